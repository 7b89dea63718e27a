/*
 * Creates the framework scope, then registers the persistence test classes, and returns the scope
 * as an opaque handle.
 */
#include "tests/support/registration.h"

#include "framework/persistence/scope.h"
#include "tests/framework/persistence/fixtures.h"

namespace zt::test {
std::shared_ptr<void> StartTestScope() {
  auto scope = std::make_shared<vl::TFrameworkScope>();
  vl::test::RegisterPersistenceTestClasses();
  return scope;
}
}  // namespace zt::test
