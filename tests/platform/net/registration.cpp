/*
 * Registers the RTL classes; with nothing to undo afterwards, the scope is null.
 */
#include "tests/support/registration.h"

#include "platform/rtl/register.h"

namespace zt::test {
std::shared_ptr<void> StartTestScope() {
  rtl::RegisterRtlClasses();
  return nullptr;
}
}  // namespace zt::test
