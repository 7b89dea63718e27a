/*
 * Registers the persistence classes first, then the net data classes.
 */
#include "tests/support/registration.h"

#include "catalogue/netdata.h"
#include "framework/persistence/register.h"

namespace zt::test {
void RegisterAllClasses() {
  vl::RegisterPersistenceClasses();
  vl::RegisterNetDataClasses();
}
}  // namespace zt::test
