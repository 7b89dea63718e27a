// Pop-up windows of controls that are no forms: a frameless tool window that showing and clicking never
// activate.
#pragma once

#include "platform/ui/widgets/controls.h"

namespace ui {

// Makes the control's window (made now when needed) a pop-up of that style (WS_POPUP), kept out of the task
// bar (WS_EX_TOOLWINDOW).
void ApplyPopupWindow(TWinControl* control, uint32_t style, uint32_t exStyle);
// Shows or hides the pop-up at its bounds, in screen coordinates, without activating it.
void ShowPopupWindow(TWinControl* control, bool show);
// Whether the control's window is a pop-up that clicks do not activate.
bool IsNoActivatePopup(const TWinControl* control);

}  // namespace ui
