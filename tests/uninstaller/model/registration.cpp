/*
 * Gives the test support code its two hooks for this test program: one installs the widgets'
 * application and reports its kind, the other registers the streamable classes layer by layer and
 * starts the widgets last.
 */
#include "tests/support/registration.h"

#include "framework/persistence/register.h"
#include "framework/visual/register.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/register.h"
#include "uninstaller/base/register.h"
#include "uninstaller/model/register.h"

namespace zt::test {
// The timers and drawing of the uninstaller need the widgets' application.
ui::TApplicationKind TestApplicationKind() {
  ui::InstallWidgetsApplication();
  return ui::TApplicationKind::Widgets;
}
void RegisterAllClasses() {
  vl::RegisterPersistenceClasses();
  ui::RegisterWidgetClasses();
  vl::RegisterVisualClasses();
  xu::RegisterUninstallerBaseClasses();
  xu::RegisterInstallModelClasses();
  ui::StartWidgets();
}
}  // namespace zt::test
