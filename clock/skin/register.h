#pragma once

namespace zentick {
// Registers the classes of the skin: the pack and its containers, the package filer.
void RegisterClockSkinClasses();
}  // namespace zentick
