/*
 * Chooses the widgets application for a test program and registers the clock's core, UI, media and
 * skin classes under a visual scope that the caller keeps alive through the returned pointer.
 */
#include "tests/support/registration.h"

#include "clock/core/register.h"
#include "clock/skin/register.h"
#include "clock/ui/register.h"
#include "framework/visual/scope.h"
#include "platform/ui/media/register.h"
#include "platform/ui/widgets/forms.h"

namespace zt::test {
ui::TApplicationKind TestApplicationKind() {
  ui::InstallWidgetsApplication();
  return ui::TApplicationKind::Widgets;
}
// The clock's layers below its program.
std::shared_ptr<void> StartTestScope() {
  // Created first, so the registrations below run while the scope exists.
  auto scope = std::make_shared<vl::TVisualScope>();
  zentick::RegisterClockCoreClasses();
  zentick::RegisterClockUiClasses();
  ui::RegisterMediaClasses();
  zentick::RegisterClockSkinClasses();
  return scope;
}
}  // namespace zt::test
