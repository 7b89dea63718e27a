#include "tests/support/registration.h"

#include "framework/persistence/register.h"
#include "tests/framework/persistence/fixtures.h"

namespace zt::test {
void RegisterAllClasses() {
  vl::RegisterPersistenceClasses();
  vl::test::RegisterPersistenceTestClasses();
}
}  // namespace zt::test
