#pragma once

namespace ui {
// Registers the streamable classes of the controls and forms with the class registry.
void RegisterWidgetClasses();
}  // namespace ui
