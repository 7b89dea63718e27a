#include "clock/app/register.h"

#include "clock/app/uniq.h"

namespace zentick {
void RegisterClockAppClasses() { rtl::RegisterClasses({&TUniQ::StaticClass()}); }
}  // namespace zentick
