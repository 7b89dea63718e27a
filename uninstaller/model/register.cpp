/*
 * Registers the install log classes, then the filer's, before it calls UseInstallLogReaders.
 */
#include "uninstaller/model/register.h"

#include "uninstaller/model/installfiler.h"
#include "uninstaller/model/installlog.h"

namespace xu {
void RegisterInstallModelClasses() {
  RegisterInstallLogClasses();
  RegisterInstallFilerClasses();
  UseInstallLogReaders();
}
}  // namespace xu
