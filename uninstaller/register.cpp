#include "uninstaller/register.h"

#include "uninstaller/base.h"
#include "uninstaller/errors.h"

namespace xu {
void RegisterUninstallerClasses() {
  RegisterErrorClasses();
  RegisterBaseClasses();
}
}  // namespace xu
