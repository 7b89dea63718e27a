#pragma once

namespace vl {
// Registers the visual framework's streamable classes with the class registry.
void RegisterVisualClasses();
}  // namespace vl
