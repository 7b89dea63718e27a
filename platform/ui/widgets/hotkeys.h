// System-wide hot keys: a key combination claimed for the whole desktop, reported to a window as WM_HOTKEY
// (wParam the hot key's id; lParam the modifiers in the low word and the virtual key in the high word).
// On X11 a hot key is a key grab on the root window, so it works whichever program has the focus. A
// combination that another program holds, or any hot key without an X display, is refused: the calls answer
// false (with one line on standard error for a refused grab), never raise. User-interface thread only.
#pragma once

#include <cstdint>

#include "platform/ui/loop.h"
#include "platform/ui/types.h"

struct xcb_connection_t;

namespace ui {

constexpr UINT MOD_ALT = 0x0001, MOD_CONTROL = 0x0002, MOD_SHIFT = 0x0004, MOD_WIN = 0x0008;

// Claims the combination for the window under the id. Registering an id of the window again replaces its
// combination. False for an unknown window or key, a combination already registered here under another id,
// one that another program holds, and when there is no X display.
bool RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT virtualKey);
// Gives the combination back; false when the window has no hot key of that id.
bool UnregisterHotKey(HWND hwnd, int id);

namespace detail {
// The X key symbol of a virtual key; 0 for keys that hot keys cannot use.
uint32_t KeySymOfVirtualKey(UINT virtualKey);
// The first key code whose keyboard mapping holds the key symbol; 0 for none.
uint8_t KeyCodeOfKeySym(xcb_connection_t* connection, uint32_t keySym);
}  // namespace detail

}  // namespace ui
