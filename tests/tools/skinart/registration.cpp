#include "tests/support/registration.h"

#include "platform/ui/widgets/forms.h"

namespace zt::test {
// The pictures are drawn with text: a GUI application object is needed.
ui::TApplicationKind TestApplicationKind() {
  ui::InstallWidgetsApplication();
  return ui::TApplicationKind::Widgets;
}
std::shared_ptr<void> StartTestScope() { return nullptr; }
}  // namespace zt::test
