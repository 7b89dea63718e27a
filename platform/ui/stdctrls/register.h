#pragma once

namespace ui {
// Registers the standard controls' classes.
void RegisterStdCtrlClasses();
}  // namespace ui
