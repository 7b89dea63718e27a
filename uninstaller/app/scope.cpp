#include "uninstaller/app/scope.h"

#include "framework/dialogs/register.h"
#include "uninstaller/base/graphics.h"
#include "uninstaller/base/register.h"
#include "uninstaller/base/shellfolders.h"
#include "uninstaller/base/sysutils.h"
#include "uninstaller/model/register.h"

namespace xu {

TDrovanScope::TDrovanScope() {
  vl::RegisterDialogClasses();
  RegisterUninstallerBaseClasses();
  RegisterInstallModelClasses();
  InitializeShellFolders();
}

TDrovanScope::~TDrovanScope() {
  FinalizeShellFolders();
  FinalizeScreenValues();
  FinalizeGraphics();
}

}  // namespace xu
