#pragma once

namespace zentick {
// Registers the classes of the clock's core: the time source, the clock gear and the reminder classes.
void RegisterClockCoreClasses();
}  // namespace zentick
