#include "tests/support/registration.h"

#include "platform/ui/media/register.h"
#include "platform/ui/widgets/forms.h"

namespace zt::test {
// Qt Multimedia wants a GUI application object.
ui::TApplicationKind TestApplicationKind() {
  ui::InstallWidgetsApplication();
  return ui::TApplicationKind::Widgets;
}
std::shared_ptr<void> StartTestScope() {
  ui::RegisterMediaClasses();
  return nullptr;
}
}  // namespace zt::test
