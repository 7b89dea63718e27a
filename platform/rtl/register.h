#pragma once

namespace rtl {
// Registers the run-time library's own streamable classes with the class registry.
void RegisterRtlClasses();
}  // namespace rtl
