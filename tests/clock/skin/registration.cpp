#include "tests/support/registration.h"

#include "platform/ui/widgets/forms.h"
#include "tests/clock/skin/skin_classes.h"

namespace zt::test {
ui::TApplicationKind TestApplicationKind() {
  ui::InstallWidgetsApplication();
  return ui::TApplicationKind::Widgets;
}
void RegisterAllClasses() {
  RegisterSkinClasses();
  ui::StartWidgets();
}
}  // namespace zt::test
