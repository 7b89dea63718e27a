#pragma once

namespace zentick {
// Registers the classes of the clock program: its main data module.
void RegisterClockAppClasses();
}  // namespace zentick
