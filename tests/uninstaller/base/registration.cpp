#include "tests/support/registration.h"

#include "framework/visual/scope.h"
#include "platform/ui/widgets/forms.h"
#include "uninstaller/base/register.h"

namespace zt::test {
// The timers and drawing of the uninstaller need the widgets' application.
ui::TApplicationKind TestApplicationKind() {
  ui::InstallWidgetsApplication();
  return ui::TApplicationKind::Widgets;
}
std::shared_ptr<void> StartTestScope() {
  auto scope = std::make_shared<vl::TVisualScope>();
  xu::RegisterUninstallerBaseClasses();
  return scope;
}
}  // namespace zt::test
