#include "uninstaller/register.h"

#include "uninstaller/errors.h"
#include "uninstaller/sysutils.h"

namespace xu {
void RegisterUninstallerClasses() {
  RegisterErrorClasses();
  RegisterSysUtilsClasses();
}
}  // namespace xu
