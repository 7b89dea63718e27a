#include "tests/support/registration.h"

#include "platform/ui/widgets/forms.h"
#include "uninstaller/app/scope.h"

namespace zt::test {
// The timers and drawing of the uninstaller need the widgets' application.
ui::TApplicationKind TestApplicationKind() {
  ui::InstallWidgetsApplication();
  return ui::TApplicationKind::Widgets;
}
std::shared_ptr<void> StartTestScope() { return std::make_shared<xu::TDrovanScope>(); }
}  // namespace zt::test
