#include "tests/support/registration.h"

#include "catalogue/net/netdata.h"
#include "catalogue/net/netprotocol.h"
#include "framework/persistence/register.h"

namespace zt::test {
void RegisterAllClasses() {
  vl::RegisterPersistenceClasses();
  vl::RegisterNetDataClasses();
  vl::RegisterNetProtocolClasses();
}
}  // namespace zt::test
