// Registers the classes of the uninstaller's controls and dialogs with the class registry, at start-up.
#pragma once

namespace xu {
void RegisterUninstallerUIClasses();
}  // namespace xu
