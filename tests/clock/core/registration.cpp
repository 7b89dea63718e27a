/*
 * Keeps the framework running while the returned pointer lives, with the clock's core classes
 * registered.
 */
#include "tests/support/registration.h"

#include "clock/core/register.h"
#include "framework/persistence/scope.h"

namespace zt::test {
std::shared_ptr<void> StartTestScope() {
  auto scope = std::make_shared<vl::TFrameworkScope>();
  zentick::RegisterClockCoreClasses();
  return scope;
}
}  // namespace zt::test
