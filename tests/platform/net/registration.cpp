#include "tests/support/registration.h"

#include "platform/rtl/register.h"

namespace zt::test {
void RegisterAllClasses() { rtl::RegisterRtlClasses(); }
}  // namespace zt::test
