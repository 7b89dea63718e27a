#include "tests/support/registration.h"

#include "clock/core/register.h"
#include "framework/core/register.h"
#include "framework/persistence/register.h"

namespace zt::test {
void RegisterAllClasses() {
  vl::RegisterCoreClasses();
  vl::RegisterPersistenceClasses();
  zentick::RegisterClockCoreClasses();
}
}  // namespace zt::test
