/*
 * Provides system-wide hot keys on X11. RegisterHotKey translates a virtual key into a key code of
 * the present keyboard, grabs it on the root window and records it in one table. A native event
 * filter, installed with the first successful registration, compares key presses with that table
 * and posts WM_HOTKEY to the window of the matching entry. UnregisterHotKey drops the entry and
 * gives the grab back. The table has no lock, so registration and the filter must run on the same
 * thread.
 */
#include "platform/ui/widgets/hotkeys.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/types.h"

namespace ui {

namespace {

// The modifier bits of the core protocol, with the usual assignment of Alt, NumLock and the Windows key.
constexpr uint16_t kShiftMask = XCB_MOD_MASK_SHIFT, kLockMask = XCB_MOD_MASK_LOCK,
                   kControlMask = XCB_MOD_MASK_CONTROL, kAltMask = XCB_MOD_MASK_1,
                   kNumLockMask = XCB_MOD_MASK_2, kWinMask = XCB_MOD_MASK_4;
constexpr uint16_t kHotKeyMods = kShiftMask | kControlMask | kAltMask | kWinMask;
// A grab names exact modifiers: the same key is grabbed once per state of CapsLock and NumLock, so that
// neither keeps the hot key from working.
constexpr uint16_t kLockVariants[] = {0, kLockMask, kNumLockMask, kLockMask | kNumLockMask};
// The X error for a grab that another client already holds.
constexpr uint8_t kBadAccess = 10;

// Keeps the caller's modifiers and virtual key, which WM_HOTKEY reports back, beside the X values
// that match presses and undo the grab.
struct HotKey {
  HWND hwnd;
  int id;
  UINT modifiers;
  UINT virtualKey;
  uint8_t keyCode;
  uint16_t xMods;
};

struct X11 {
  xcb_connection_t* connection;
  xcb_window_t root;
};

// Allocated once and not freed, so the table stays usable while other static objects are
// destroyed.
std::vector<HotKey>& HotKeys() {
  static auto* keys = new std::vector<HotKey>;
  return *keys;
}

// Empty when there is no application object, Qt runs on a platform other than X11, or the setup
// lists no screen. The connection belongs to Qt and must not be closed here.
std::optional<X11> Display() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return std::nullopt;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return std::nullopt;
  return X11{c, screen->root};
}

// Bits other than these four are dropped. MOD_CONTROL | MOD_ALT gives 0x04 | 0x08 = 0x0C.
uint16_t XModsOf(UINT modifiers) {
  uint16_t m = 0;
  if (modifiers & MOD_SHIFT) m |= kShiftMask;
  if (modifiers & MOD_CONTROL) m |= kControlMask;
  if (modifiers & MOD_ALT) m |= kAltMask;
  if (modifiers & MOD_WIN) m |= kWinMask;
  return m;
}

// Takes the same key code and modifiers as Grab, since an ungrab names one exact combination. The
// flush sends the requests now; otherwise they could sit in the connection's buffer.
void Ungrab(const X11& x, uint8_t keyCode, uint16_t xMods) {
  for (uint16_t lock : kLockVariants) xcb_ungrab_key(x.connection, keyCode, x.root, xMods | lock);
  xcb_flush(x.connection);
}

// Grabs every lock variant; on the first refusal gives back what it took. Answers the error code, 0 when
// the grab holds.
uint8_t Grab(const X11& x, uint8_t keyCode, uint16_t xMods) {
  for (size_t i = 0; i < std::size(kLockVariants); ++i) {
    // Events of the grab always go to the root window, so the filter sees them whatever has the focus.
    xcb_void_cookie_t cookie = xcb_grab_key_checked(x.connection, 0, x.root, xMods | kLockVariants[i],
                                                    keyCode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    // Waits for the server's answer, so a refusal arrives here and not later as an error in Qt's
    // event loop. The error is malloc'ed by xcb, hence free.
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(x.connection, cookie),
                                                                     &std::free);
    if (error) {
      // If variant 2 is refused, variants 0 and 1 are released; variant 2 itself was not obtained.
      for (size_t j = 0; j < i; ++j) xcb_ungrab_key(x.connection, keyCode, x.root, xMods | kLockVariants[j]);
      xcb_flush(x.connection);
      return error->error_code;
    }
  }
  return 0;
}

// Turns presses of grabbed keys into WM_HOTKEY for their windows.
class HotKeyFilter : public QAbstractNativeEventFilter {
 public:
  // Returning true keeps the press from Qt's own handling; anything that matches no hot key passes
  // on.
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by a client, so it is masked off to get the type.
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS) return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Drops CapsLock, NumLock and mouse button bits. Ctrl with NumLock on arrives as 0x14 and
    // becomes 0x04, which equals the stored xMods.
    const uint16_t mods = press->state & kHotKeyMods;
    bool taken = false;
    std::vector<HotKey>& keys = HotKeys();
    // The index stays put after an erase, because the next entry slides into its place. The entry
    // is copied, as its values are still needed for the ungrab after the erase.
    for (size_t i = 0; i < keys.size();) {
      const HotKey k = keys[i];
      if (k.keyCode != press->detail || k.xMods != mods) {
        ++i;
        continue;
      }
      taken = true;
      if (PostMessage(k.hwnd, WM_HOTKEY, static_cast<WPARAM>(k.id),
                      MakeLParam(static_cast<int32_t>(k.modifiers), static_cast<int32_t>(k.virtualKey)))) {
        ++i;
        continue;
      }
      // The window is gone without giving its hot key back.
      keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
      if (auto x = Display()) Ungrab(*x, k.keyCode, k.xMods);
    }
    return taken;
  }
};

// Needs the application object to exist; RegisterHotKey gets here only after Display() has found
// it.
void InstallFilter() {
  static HotKeyFilter* filter = nullptr;
  if (filter) return;
  filter = new HotKeyFilter;  // lives as long as the application object
  QCoreApplication::instance()->installNativeEventFilter(filter);
}

std::vector<HotKey>::iterator FindHotKey(HWND hwnd, int id) {
  std::vector<HotKey>& keys = HotKeys();
  return std::find_if(keys.begin(), keys.end(),
                      [&](const HotKey& k) { return k.hwnd == hwnd && k.id == id; });
}

}  // namespace

namespace detail {

// Letters map to their lowercase keysyms, so 'A' (0x41) gives 0x61; VK_F1 + 4 gives 0xFFBE + 4 =
// 0xFFC2. Answers 0 for a key without a mapping, which RegisterHotKey refuses.
uint32_t KeySymOfVirtualKey(UINT vk) {
  if ((vk >= '0' && vk <= '9') || vk == VK_SPACE) return vk;
  if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 'a';
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return 0xFFB0 + (vk - VK_NUMPAD0);
  if (vk >= VK_F1 && vk <= VK_F24) return 0xFFBE + (vk - VK_F1);
  // clang-format off
  static constexpr struct { UINT vk; uint32_t sym; } kKeys[] = {
      {VK_BACK, 0xFF08}, {VK_TAB, 0xFF09}, {VK_RETURN, 0xFF0D}, {VK_PAUSE, 0xFF13}, {VK_ESCAPE, 0xFF1B},
      {VK_PRIOR, 0xFF55}, {VK_NEXT, 0xFF56}, {VK_END, 0xFF57}, {VK_HOME, 0xFF50}, {VK_LEFT, 0xFF51},
      {VK_UP, 0xFF52}, {VK_RIGHT, 0xFF53}, {VK_DOWN, 0xFF54}, {VK_SNAPSHOT, 0xFF61}, {VK_INSERT, 0xFF63},
      {VK_DELETE, 0xFFFF}, {VK_MULTIPLY, 0xFFAA}, {VK_ADD, 0xFFAB}, {VK_SUBTRACT, 0xFFAD},
      {VK_DECIMAL, 0xFFAE}, {VK_DIVIDE, 0xFFAF},
  };
  // clang-format on
  for (const auto& k : kKeys)
    if (k.vk == vk) return k.sym;
  return 0;
}

// Reads the server's keyboard table, perCode keysyms in a row for each key code. With first = 8
// and perCode = 7, the entry at index 210 is column 0 of key code 38. X key codes start at 8, so 0
// is free to mean not found.
uint8_t KeyCodeOfKeySym(xcb_connection_t* c, uint32_t keySym) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const uint8_t first = setup->min_keycode;
  const int count = setup->max_keycode - first + 1;
  if (count <= 0) return 0;
  xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
      c, xcb_get_keyboard_mapping(c, first, static_cast<uint8_t>(count)), nullptr);
  if (!reply) return 0;
  // Frees the reply on every return below; syms points into it.
  std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> owned(reply, &std::free);
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
  const int perCode = reply->keysyms_per_keycode;
  const int total = xcb_get_keyboard_mapping_keysyms_length(reply);
  if (perCode <= 0) return 0;
  // The unshifted column first, so that 'A' finds the key that types 'a'.
  for (int column = 0; column < perCode; ++column)
    for (int code = 0; code < count && code * perCode + column < total; ++code)
      if (syms[code * perCode + column] == keySym) return static_cast<uint8_t>(first + code);
  return 0;
}

}  // namespace detail

bool RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT virtualKey) {
  if (!IsWindow(hwnd)) return false;
  std::optional<X11> x = Display();
  if (!x) return false;
  const uint32_t keySym = detail::KeySymOfVirtualKey(virtualKey);
  const uint8_t keyCode = keySym ? detail::KeyCodeOfKeySym(x->connection, keySym) : 0;
  if (!keyCode) {
    std::fprintf(stderr, "Hot key refused: virtual key 0x%X has no key on this keyboard\n", virtualKey);
    return false;
  }
  const uint16_t xMods = XModsOf(modifiers);
  // Compares key code and X modifiers, as those are what a grab covers. The server lets one client
  // repeat its own grab, so a duplicate within the program has to be caught here.
  for (const HotKey& k : HotKeys())
    if (k.keyCode == keyCode && k.xMods == xMods && !(k.hwnd == hwnd && k.id == id)) {
      std::fprintf(stderr, "Hot key refused: modifiers 0x%X, virtual key 0x%X is already registered\n",
                   modifiers, virtualKey);
      return false;
    }
  // Must precede the grab: when the same combination is registered again, ungrabbing afterwards
  // would release the new grab. Earlier refusals leave the window's previous hot key with this id
  // in place; from here on it is gone, even if the grab fails.
  UnregisterHotKey(hwnd, id);
  if (uint8_t error = Grab(*x, keyCode, xMods)) {
    if (error == kBadAccess)
      std::fprintf(stderr, "Hot key refused: modifiers 0x%X, virtual key 0x%X is held by another program\n",
                   modifiers, virtualKey);
    else
      std::fprintf(stderr, "Hot key refused: modifiers 0x%X, virtual key 0x%X: X error %u\n", modifiers,
                   virtualKey, error);
    return false;
  }
  InstallFilter();
  // Recorded only once the grab holds, so a refused key leaves no entry.
  HotKeys().push_back(HotKey{hwnd, id, modifiers, virtualKey, keyCode, xMods});
  return true;
}

bool UnregisterHotKey(HWND hwnd, int id) {
  auto it = FindHotKey(hwnd, id);
  if (it == HotKeys().end()) return false;
  // Copied first, because the erase invalidates the iterator. The entry goes even when no display
  // is left to ungrab on.
  const HotKey k = *it;
  HotKeys().erase(it);
  if (auto x = Display()) Ungrab(*x, k.keyCode, k.xMods);
  return true;
}

}  // namespace ui
