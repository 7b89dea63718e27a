/*
 * Installs the widgets application and reports its kind, and opens a visual scope before
 * registering the dialog, net, catalogue item and panel classes.
 */
#include "tests/support/registration.h"

#include "catalogue/model/tocfilers.h"
#include "catalogue/model/tocitems.h"
#include "catalogue/net/netdata.h"
#include "catalogue/net/netprotocol.h"
#include "catalogue/ui/itempanels.h"
#include "catalogue/ui/netdialogs.h"
#include "catalogue/ui/netengine.h"
#include "catalogue/ui/tocdialog.h"
#include "framework/dialogs/register.h"
#include "framework/visual/scope.h"
#include "platform/ui/widgets/forms.h"

namespace zt::test {
ui::TApplicationKind TestApplicationKind() {
  ui::InstallWidgetsApplication();
  return ui::TApplicationKind::Widgets;
}
// The caller must hold the returned pointer for as long as the scope is needed. Although typed
// void, it still destroys a TVisualScope.
std::shared_ptr<void> StartTestScope() {
  auto scope = std::make_shared<vl::TVisualScope>();
  vl::RegisterDialogClasses();
  vl::RegisterNetDataClasses();
  vl::RegisterNetProtocolClasses();
  vl::RegisterNetEngineClasses();
  vl::RegisterNetDialogClasses();
  vl::RegisterTocItemClasses();
  vl::RegisterTocFilerClasses();
  vl::RegisterItemPanelClasses();
  vl::RegisterTocDialogClasses();
  return scope;
}
}  // namespace zt::test
