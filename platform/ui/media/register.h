#pragma once

namespace ui {
// Registers the media player's class with the class registry.
void RegisterMediaClasses();
}  // namespace ui
