/*
 * Gathers the program layer's registrations into one call, which TDrovanScope makes last.
 */
#include "uninstaller/app/register.h"

#include "uninstaller/app/engine.h"
#include "uninstaller/app/program.h"
#include "uninstaller/app/wizard.h"

namespace xu {
void RegisterUninstallerAppClasses() {
  RegisterEngineClasses();
  RegisterWizardClasses();
  RegisterProgramClasses();
}
}  // namespace xu
