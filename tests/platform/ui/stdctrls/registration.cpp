#include "tests/support/registration.h"

#include "platform/ui/stdctrls/register.h"
#include "platform/ui/widgets/forms.h"

namespace zt::test {
ui::TApplicationKind TestApplicationKind() {
  ui::InstallWidgetsApplication();
  return ui::TApplicationKind::Widgets;
}
void RegisterAllClasses() {
  ui::RegisterStdCtrlClasses();
  ui::StartWidgets();
}
}  // namespace zt::test
