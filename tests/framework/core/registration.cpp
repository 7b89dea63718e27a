#include "tests/support/registration.h"

#include "framework/core/register.h"
#include "platform/os/scope.h"

namespace zt::test {
std::shared_ptr<void> StartTestScope() {
  // The framework's own scope stands on persistence, above the library under test.
  auto scope = std::make_shared<os::TRunTimeScope>();
  vl::RegisterCoreClasses();
  return scope;
}
}  // namespace zt::test
