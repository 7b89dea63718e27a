/*
 * Adds the clock control, its style and the style's point classes to the registry.
 */
#include "clock/ui/register.h"

#include "clock/ui/clockcontrol.h"

namespace zentick {
void RegisterClockUiClasses() {
  rtl::RegisterClasses({&TXPointItem::StaticClass(), &TXPointCollection::StaticClass(),
                        &TXClockStyle::StaticClass(), &TXClock::StaticClass()});
}
}  // namespace zentick
