// The dialog layer: the framework's dialogs stand here, above the visual framework and below the programs.
#pragma once

namespace vl {
// Registers the dialog layer's classes with the class registry, at start-up.
void RegisterDialogClasses();
}  // namespace vl
