#include "uninstaller/register.h"

#include "uninstaller/base.h"
#include "uninstaller/errors.h"
#include "uninstaller/installfiler.h"
#include "uninstaller/installlog.h"

namespace xu {
void RegisterUninstallerClasses() {
  RegisterErrorClasses();
  RegisterBaseClasses();
  RegisterInstallLogClasses();
  RegisterInstallFilerClasses();
  UseInstallLogReaders();
}
}  // namespace xu
