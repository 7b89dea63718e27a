/*
 * Ties the uninstaller's process-wide state to one object's life. The destructor's body runs
 * before the member visual_ is destroyed, so the clean-up still finds the visual layer standing.
 */
#include "uninstaller/app/scope.h"

#include "framework/dialogs/register.h"
#include "uninstaller/app/register.h"
#include "uninstaller/base/graphics.h"
#include "uninstaller/base/register.h"
#include "uninstaller/base/shellfolders.h"
#include "uninstaller/base/sysutils.h"
#include "uninstaller/model/register.h"
#include "uninstaller/ui/register.h"

namespace xu {

TDrovanScope::TDrovanScope() {
  vl::RegisterDialogClasses();
  RegisterUninstallerBaseClasses();
  RegisterInstallModelClasses();
  RegisterUninstallerUIClasses();
  RegisterUninstallerAppClasses();
  InitializeShellFolders();
}

TDrovanScope::~TDrovanScope() {
  FinalizeShellFolders();
  FinalizeScreenValues();
  FinalizeGraphics();
}

}  // namespace xu
