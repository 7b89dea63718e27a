/*
 * Calls the registration function of each foundation module in a fixed order: errors and base
 * classes first, then system utilities, data maps, graphics and images, and languages last.
 */
#include "uninstaller/base/register.h"

#include "uninstaller/base/base.h"
#include "uninstaller/base/datamaps.h"
#include "uninstaller/base/errors.h"
#include "uninstaller/base/graphics.h"
#include "uninstaller/base/images.h"
#include "uninstaller/base/language.h"
#include "uninstaller/base/sysutils.h"

namespace xu {
void RegisterUninstallerBaseClasses() {
  RegisterErrorClasses();
  RegisterBaseClasses();
  RegisterSysUtilsClasses();
  RegisterDataMapClasses();
  RegisterGraphicsClasses();
  RegisterImagesClasses();
  RegisterLanguageClasses();
}
}  // namespace xu
