#pragma once

namespace vl {
// Registers the core framework's streamable classes (and the run-time library's) with the class registry.
void RegisterCoreClasses();
}  // namespace vl
