#pragma once

namespace zentick {
// Registers the classes of the clock's controls with the class registry.
void RegisterClockUiClasses();
}  // namespace zentick
