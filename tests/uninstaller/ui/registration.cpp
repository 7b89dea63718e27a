/*
 * Supplies the widgets application for a test program and a scope object that exists before the
 * uninstaller's base, model and user interface classes are registered.
 */
#include "tests/support/registration.h"

#include "framework/dialogs/register.h"
#include "framework/visual/scope.h"
#include "platform/ui/widgets/forms.h"
#include "uninstaller/base/register.h"
#include "uninstaller/model/register.h"
#include "uninstaller/ui/register.h"

namespace zt::test {
ui::TApplicationKind TestApplicationKind() {
  ui::InstallWidgetsApplication();
  return ui::TApplicationKind::Widgets;
}
std::shared_ptr<void> StartTestScope() {
  auto scope = std::make_shared<vl::TVisualScope>();
  xu::RegisterUninstallerBaseClasses();
  xu::RegisterInstallModelClasses();
  xu::RegisterUninstallerUIClasses();
  // The shared pointer keeps the deleter for TVisualScope despite the untyped result, so the scope
  // ends when its last copy goes.
  return scope;
}
}  // namespace zt::test
