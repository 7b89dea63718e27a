// Where the mouse pointer is, and whether a window is on the screen.
#pragma once

#include "platform/ui/types.h"

namespace ui {

class TWinControl;

// The pointer's position in screen coordinates.
TPoint CursorPos();
// Whether the window system shows the control's top-level window (mapped and exposed, not merely shown by
// the program): what is painted from then on reaches the screen.
bool WindowExposed(const TWinControl& control);

}  // namespace ui
