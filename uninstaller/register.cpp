/*
 * Runs the registration steps of the uninstaller's modules in a fixed order, errors first and
 * languages last. The three install steps in the middle are the same, in the same order, as in
 * RegisterInstallModelClasses.
 */
#include "uninstaller/register.h"

#include "uninstaller/base.h"
#include "uninstaller/datamaps.h"
#include "uninstaller/errors.h"
#include "uninstaller/graphics.h"
#include "uninstaller/images.h"
#include "uninstaller/installfiler.h"
#include "uninstaller/installlog.h"
#include "uninstaller/language.h"
#include "uninstaller/sysutils.h"

namespace xu {
void RegisterUninstallerClasses() {
  RegisterErrorClasses();
  RegisterBaseClasses();
  RegisterInstallLogClasses();
  RegisterInstallFilerClasses();
  UseInstallLogReaders();
  RegisterSysUtilsClasses();
  RegisterDataMapClasses();
  RegisterGraphicsClasses();
  RegisterImagesClasses();
  RegisterLanguageClasses();
}
}  // namespace xu
