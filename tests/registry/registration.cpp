#include "tests/support/registration.h"

#include "clock/app/scope.h"
#include "platform/ui/stdctrls/register.h"
#include "platform/ui/widgets/forms.h"
#include "uninstaller/app/register.h"
#include "uninstaller/base/register.h"
#include "uninstaller/model/register.h"
#include "uninstaller/ui/register.h"

namespace zt::test {
// The clock program's scope starts the windows.
ui::TApplicationKind TestApplicationKind() {
  ui::InstallWidgetsApplication();
  return ui::TApplicationKind::Widgets;
}
std::shared_ptr<void> StartTestScope() {
  // The clock program's scope registers everything below it; the uninstaller's classes join it.
  auto scope = std::make_shared<zentick::TZentickScope>();
  xu::RegisterUninstallerBaseClasses();
  xu::RegisterInstallModelClasses();
  xu::RegisterUninstallerUIClasses();
  xu::RegisterUninstallerAppClasses();
  ui::RegisterStdCtrlClasses();
  return scope;
}
}  // namespace zt::test
