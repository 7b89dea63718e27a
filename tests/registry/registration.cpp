#include "tests/support/registration.h"

#include "catalogue/netdata.h"
#include "catalogue/netprotocol.h"
#include "clock/app/register.h"
#include "clock/core/register.h"
#include "clock/skin/register.h"
#include "clock/ui/register.h"
#include "framework/persistence/register.h"
#include "framework/visual/register.h"
#include "platform/ui/media/register.h"
#include "platform/ui/stdctrls/register.h"
#include "platform/ui/widgets/register.h"
#include "uninstaller/register.h"

namespace zt::test {
void RegisterAllClasses() {
  vl::RegisterPersistenceClasses();
  zentick::RegisterClockCoreClasses();
  zentick::RegisterClockSkinClasses();
  zentick::RegisterClockAppClasses();
  zentick::RegisterClockUiClasses();
  ui::RegisterWidgetClasses();
  ui::RegisterMediaClasses();
  ui::RegisterStdCtrlClasses();
  vl::RegisterNetDataClasses();
  vl::RegisterNetProtocolClasses();
  vl::RegisterVisualClasses();
  xu::RegisterUninstallerClasses();
}
}  // namespace zt::test
