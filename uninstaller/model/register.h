// Registers the install log's classes with the class registry, at start-up (after the foundation's).
#pragma once

namespace xu {
void RegisterInstallModelClasses();
}  // namespace xu
