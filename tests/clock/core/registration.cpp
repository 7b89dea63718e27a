#include "tests/support/registration.h"

#include "clock/core/register.h"
#include "framework/core/register.h"

namespace zt::test {
void RegisterAllClasses() {
  vl::RegisterCoreClasses();
  zentick::RegisterClockCoreClasses();
}
}  // namespace zt::test
