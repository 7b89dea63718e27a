/*
 * Supplies the two hooks that prepare the clock's UI tests: one installs the widgets application,
 * the other registers the clock's classes.
 */
#include "tests/support/registration.h"

#include "clock/core/register.h"
#include "clock/ui/register.h"
#include "framework/visual/scope.h"
#include "platform/ui/widgets/forms.h"

namespace zt::test {
ui::TApplicationKind TestApplicationKind() {
  ui::InstallWidgetsApplication();
  return ui::TApplicationKind::Widgets;
}
// The scope is created before the classes register and lives as long as the returned pointer;
// shared_ptr<void> still runs the real destructor.
std::shared_ptr<void> StartTestScope() {
  auto scope = std::make_shared<vl::TVisualScope>();
  zentick::RegisterClockCoreClasses();
  zentick::RegisterClockUiClasses();
  return scope;
}
}  // namespace zt::test
