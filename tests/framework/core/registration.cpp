#include "tests/support/registration.h"

#include "framework/core/register.h"

namespace zt::test {
void RegisterAllClasses() { vl::RegisterCoreClasses(); }
}  // namespace zt::test
