/*
 * Supplies the tests' start-up: installs the widgets application before reporting its kind, and
 * registers widget classes before starting widgets.
 */
#include "tests/support/registration.h"

#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/register.h"

namespace zt::test {
ui::TApplicationKind TestApplicationKind() {
  ui::InstallWidgetsApplication();
  return ui::TApplicationKind::Widgets;
}
std::shared_ptr<void> StartTestScope() {
  ui::RegisterWidgetClasses();
  ui::StartWidgets();
  return nullptr;
}
}  // namespace zt::test
