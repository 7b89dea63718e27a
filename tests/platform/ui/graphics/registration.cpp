#include "tests/support/registration.h"

#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/register.h"

namespace zt::test {
ui::TApplicationKind TestApplicationKind() {
  ui::InstallWidgetsApplication();
  return ui::TApplicationKind::Widgets;
}
void RegisterAllClasses() {
  ui::RegisterWidgetClasses();
  ui::StartWidgets();
}
}  // namespace zt::test
