/*
 * Keeps a TRunTimeScope alive while the caller holds the result.
 */
#include "tests/support/registration.h"

#include "platform/os/scope.h"

namespace zt::test {
std::shared_ptr<void> StartTestScope() { return std::make_shared<os::TRunTimeScope>(); }
}  // namespace zt::test
