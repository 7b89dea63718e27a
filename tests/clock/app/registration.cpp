/*
 * Supplies the setup for the clock's tests: one function installs the widgets application and
 * reports its kind, the other registers the framework, platform and clock classes.
 */
#include "tests/support/registration.h"

#include "clock/app/register.h"
#include "clock/core/register.h"
#include "clock/skin/register.h"
#include "clock/ui/register.h"
#include "framework/core/register.h"
#include "framework/persistence/register.h"
#include "framework/visual/register.h"
#include "platform/ui/media/register.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/register.h"

namespace zt::test {
ui::TApplicationKind TestApplicationKind() {
  ui::InstallWidgetsApplication();
  return ui::TApplicationKind::Widgets;
}
void RegisterAllClasses() {
  vl::RegisterCoreClasses();
  vl::RegisterPersistenceClasses();
  ui::RegisterWidgetClasses();
  ui::RegisterMediaClasses();
  vl::RegisterVisualClasses();
  zentick::RegisterClockCoreClasses();
  zentick::RegisterClockUiClasses();
  zentick::RegisterClockSkinClasses();
  zentick::RegisterClockAppClasses();
  // Comes last, so the widgets start with the classes above already registered.
  ui::StartWidgets();
}
}  // namespace zt::test
