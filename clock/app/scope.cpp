#include "clock/app/scope.h"

#include "catalogue/model/tocfilers.h"
#include "catalogue/model/tocitems.h"
#include "catalogue/net/netdata.h"
#include "catalogue/net/netprotocol.h"
#include "catalogue/ui/itempanels.h"
#include "catalogue/ui/netdialogs.h"
#include "catalogue/ui/netengine.h"
#include "catalogue/ui/tocdialog.h"
#include "clock/app/programicon.h"
#include "clock/app/register.h"
#include "clock/core/clocksource.h"
#include "clock/core/register.h"
#include "clock/core/zentickini.h"
#include "clock/skin/register.h"
#include "clock/ui/register.h"
#include "framework/dialogs/register.h"
#include "framework/visual/skins.h"
#include "platform/ui/media/register.h"

namespace zentick {

TZentickScope::TZentickScope() {
  ui::RegisterMediaClasses();
  vl::RegisterDialogClasses();
  vl::RegisterNetDataClasses();
  vl::RegisterNetProtocolClasses();
  vl::RegisterNetEngineClasses();
  vl::RegisterNetDialogClasses();
  vl::UseScreenInClientEnvironment();
  vl::RegisterTocItemClasses();
  vl::RegisterTocFilerClasses();
  vl::RegisterItemPanelClasses();
  vl::RegisterTocDialogClasses();
  RegisterClockCoreClasses();
  RegisterClockUiClasses();
  RegisterClockSkinClasses();
  RegisterClockAppClasses();
  // The tray, the task bar and the menu entry show one icon: the one drawn with the skin.
  vl::SetIconResourceLoader(&LoadProgramIcon);
}

// The time source goes before the framework's application objects, whose engine it watches.
TZentickScope::~TZentickScope() {
  FinalizeZentickIni();
  vl::SetIconResourceLoader({});
  FinalizeVLClock();
  vl::UseScreenInClientEnvironment(false);
  vl::FinalizeProxySettings();
  vl::FinalizeDefaultServerList();
}

}  // namespace zentick
