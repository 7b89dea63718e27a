// The classes the skin's tests and the program's tests register: everything below the clock program.
#pragma once

#include "clock/core/register.h"
#include "clock/skin/register.h"
#include "clock/ui/register.h"
#include "framework/core/register.h"
#include "framework/persistence/register.h"
#include "framework/visual/register.h"
#include "platform/ui/media/register.h"
#include "platform/ui/widgets/register.h"

namespace zt::test {
inline void RegisterSkinClasses() {
  vl::RegisterCoreClasses();
  vl::RegisterPersistenceClasses();
  ui::RegisterWidgetClasses();
  vl::RegisterVisualClasses();
  zentick::RegisterClockCoreClasses();
  zentick::RegisterClockUiClasses();
  ui::RegisterMediaClasses();
  zentick::RegisterClockSkinClasses();
}
}  // namespace zt::test
