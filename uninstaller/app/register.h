// Registers the classes of the uninstaller program (its engines, wizard and data module), at start-up.
#pragma once

namespace xu {
void RegisterUninstallerAppClasses();
}  // namespace xu
