// Registers the classes of the uninstaller's foundation with the class registry, at start-up.
#pragma once

namespace xu {
void RegisterUninstallerBaseClasses();
}  // namespace xu
