// Keys as the controls see them: Qt's key codes turned into the virtual-key numbers that key messages carry,
// and the shift state of the modifiers. One table for every Qt platform (under xcb and offscreen alike), so a
// key means the same whatever reported it.
#pragma once

#include "platform/ui/types.h"

class QKeyEvent;

namespace ui {

// The virtual key of a Qt key code (Qt::Key); keypad says the key lies on the numeric keypad. 0 for keys
// without one. Shifted symbols give their key on a US keyboard ('!' is '1').
UINT VirtualKeyOfQtKey(int qtKey, bool keypad = false);
// The key's virtual key and the modifiers of the event as a shift state.
UINT VirtualKeyOf(const QKeyEvent& e);
TShiftState ShiftStateOf(const QKeyEvent& e);
// The shift state that GetKeyState reports for a key message's handler: the modifiers held now.
TShiftState KeyboardShiftState();
// A key message's lParam: repeat count 1, the Alt bit, and the released bits for key-up messages.
LPARAM KeyDataOf(const QKeyEvent& e, bool up);
TShiftState KeyDataToShiftState(LPARAM keyData);

// Whether the character is the accelerator of the caption: the character after a single "&" (a doubled
// "&&" is a plain ampersand), compared without case.
bool IsAccel(char16_t key, rtl::StringView caption);

}  // namespace ui
