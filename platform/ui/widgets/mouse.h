// Where the mouse pointer is.
#pragma once

#include "platform/ui/types.h"

namespace ui {

// The pointer's position in screen coordinates.
TPoint CursorPos();

}  // namespace ui
