#include "framework/visual/register.h"

#include "framework/visual/gears.h"

namespace vl {
void RegisterVisualClasses() { gears::RegisterGearClasses(); }
}  // namespace vl
