#include "tests/support/registration.h"

#include "platform/ui/stdctrls/register.h"
#include "platform/ui/widgets/forms.h"

namespace zt::test {
ui::TApplicationKind TestApplicationKind() {
  ui::InstallWidgetsApplication();
  return ui::TApplicationKind::Widgets;
}
std::shared_ptr<void> StartTestScope() {
  ui::RegisterStdCtrlClasses();
  ui::StartWidgets();
  return nullptr;
}
}  // namespace zt::test
