/*
 * Registers the persistence classes first and the uninstaller's classes after them for a test
 * program.
 */
#include "tests/support/registration.h"

#include "framework/persistence/register.h"
#include "uninstaller/register.h"

namespace zt::test {
void RegisterAllClasses() {
  vl::RegisterPersistenceClasses();
  xu::RegisterUninstallerClasses();
}
}  // namespace zt::test
