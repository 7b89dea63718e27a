// Registers the uninstaller's classes with the class registry, at start-up.
#pragma once

namespace xu {
void RegisterUninstallerClasses();
}
