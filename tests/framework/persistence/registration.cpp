#include "tests/support/registration.h"

#include "framework/core/register.h"
#include "tests/framework/persistence/fixtures.h"

namespace zt::test {
void RegisterAllClasses() {
  vl::RegisterCoreClasses();
  vl::test::RegisterPersistenceTestClasses();
}
}  // namespace zt::test
