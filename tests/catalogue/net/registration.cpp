/*
 * Opens a persistence scope, registers the net data and protocol classes inside it, and returns
 * its owner.
 */
#include "tests/support/registration.h"

#include "catalogue/net/netdata.h"
#include "catalogue/net/netprotocol.h"
#include "framework/persistence/scope.h"

namespace zt::test {
std::shared_ptr<void> StartTestScope() {
  auto scope = std::make_shared<vl::TFrameworkScope>();
  vl::RegisterNetDataClasses();
  vl::RegisterNetProtocolClasses();
  return scope;
}
}  // namespace zt::test
