/*
 * Start-up hooks for these tests: one picks the widgets application, the other registers the
 * catalogue's classes once a visual scope exists and returns that scope.
 */
#include "tests/support/registration.h"

#include "catalogue/model/tocfilers.h"
#include "catalogue/model/tocitems.h"
#include "framework/visual/scope.h"
#include "platform/ui/widgets/forms.h"

namespace zt::test {
ui::TApplicationKind TestApplicationKind() {
  ui::InstallWidgetsApplication();
  return ui::TApplicationKind::Widgets;
}
std::shared_ptr<void> StartTestScope() {
  auto scope = std::make_shared<vl::TVisualScope>();
  vl::RegisterTocItemClasses();
  vl::RegisterTocFilerClasses();
  return scope;
}
}  // namespace zt::test
