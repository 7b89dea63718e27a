/*
 * Translates Qt key events into the key numbers, flags and shift states that key messages use. A
 * key code goes through ranges computed by offset, then the keypad operators, then one lookup
 * table, and gives 0 when none of them knows it. Modifiers come either from the event itself or
 * from the keyboard as it is at the time of the call. The only thing kept between calls is the
 * constant table.
 */
#include "platform/ui/widgets/keys.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <unordered_map>

namespace ui {

UINT VirtualKeyOfQtKey(int key, bool keypad) {
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return keypad ? VK_NUMPAD0 + (key - Qt::Key_0) : key;
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;  // Qt's letters are the upper-case characters
  // Both ranges are contiguous, so the distance from F1 carries over: Key_F5 is 4 past Key_F1 and
  // gives VK_F1 + 4.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
  // This must come before the table, which holds the same codes for the main keyboard: Key_Plus is
  // VK_ADD here but VK_OEM_PLUS there. Keypad keys without a case, such as Enter and the arrows,
  // go on to the table and share the number of their main-keyboard twins.
  if (keypad) {
    switch (key) {
      case Qt::Key_Asterisk: return VK_MULTIPLY;
      case Qt::Key_Plus: return VK_ADD;
      case Qt::Key_Minus: return VK_SUBTRACT;
      case Qt::Key_Period:
      case Qt::Key_Comma: return VK_DECIMAL;
      case Qt::Key_Slash: return VK_DIVIDE;
      default: break;
    }
  }
  static const std::unordered_map<int, UINT> table = {
      {Qt::Key_Backspace, VK_BACK},
      {Qt::Key_Tab, VK_TAB},
      {Qt::Key_Backtab, VK_TAB},
      {Qt::Key_Clear, VK_CLEAR},
      {Qt::Key_Return, VK_RETURN},
      {Qt::Key_Enter, VK_RETURN},
      {Qt::Key_Shift, VK_SHIFT},
      {Qt::Key_Control, VK_CONTROL},
      {Qt::Key_Alt, VK_MENU},
      {Qt::Key_AltGr, VK_MENU},
      {Qt::Key_Pause, VK_PAUSE},
      {Qt::Key_CapsLock, VK_CAPITAL},
      {Qt::Key_Escape, VK_ESCAPE},
      {Qt::Key_Space, VK_SPACE},
      {Qt::Key_PageUp, VK_PRIOR},
      {Qt::Key_PageDown, VK_NEXT},
      {Qt::Key_End, VK_END},
      {Qt::Key_Home, VK_HOME},
      {Qt::Key_Left, VK_LEFT},
      {Qt::Key_Up, VK_UP},
      {Qt::Key_Right, VK_RIGHT},
      {Qt::Key_Down, VK_DOWN},
      {Qt::Key_Select, VK_SELECT},
      {Qt::Key_Print, VK_SNAPSHOT},
      {Qt::Key_Insert, VK_INSERT},
      {Qt::Key_Delete, VK_DELETE},
      {Qt::Key_Help, VK_HELP},
      {Qt::Key_Meta, VK_LWIN},
      {Qt::Key_Super_L, VK_LWIN},
      {Qt::Key_Super_R, VK_RWIN},
      {Qt::Key_Menu, VK_APPS},
      {Qt::Key_NumLock, VK_NUMLOCK},
      {Qt::Key_ScrollLock, VK_SCROLL},
      // Punctuation by its key on a US keyboard, shifted or not.
      {Qt::Key_Semicolon, VK_OEM_1},
      {Qt::Key_Colon, VK_OEM_1},
      {Qt::Key_Equal, VK_OEM_PLUS},
      {Qt::Key_Plus, VK_OEM_PLUS},
      {Qt::Key_Comma, VK_OEM_COMMA},
      {Qt::Key_Less, VK_OEM_COMMA},
      {Qt::Key_Minus, VK_OEM_MINUS},
      {Qt::Key_Underscore, VK_OEM_MINUS},
      {Qt::Key_Period, VK_OEM_PERIOD},
      {Qt::Key_Greater, VK_OEM_PERIOD},
      {Qt::Key_Slash, VK_OEM_2},
      {Qt::Key_Question, VK_OEM_2},
      {Qt::Key_QuoteLeft, VK_OEM_3},
      {Qt::Key_AsciiTilde, VK_OEM_3},
      {Qt::Key_BracketLeft, VK_OEM_4},
      {Qt::Key_BraceLeft, VK_OEM_4},
      {Qt::Key_Backslash, VK_OEM_5},
      {Qt::Key_Bar, VK_OEM_5},
      {Qt::Key_BracketRight, VK_OEM_6},
      {Qt::Key_BraceRight, VK_OEM_6},
      {Qt::Key_Apostrophe, VK_OEM_7},
      {Qt::Key_QuoteDbl, VK_OEM_7},
      {Qt::Key_Exclam, '1'},
      {Qt::Key_At, '2'},
      {Qt::Key_NumberSign, '3'},
      {Qt::Key_Dollar, '4'},
      {Qt::Key_Percent, '5'},
      {Qt::Key_AsciiCircum, '6'},
      {Qt::Key_Ampersand, '7'},
      {Qt::Key_Asterisk, '8'},
      {Qt::Key_ParenLeft, '9'},
      {Qt::Key_ParenRight, '0'},
  };
  auto it = table.find(key);
  return it == table.end() ? 0 : it->second;
}

UINT VirtualKeyOf(const QKeyEvent& e) {
  return VirtualKeyOfQtKey(e.key(), (e.modifiers() & Qt::KeypadModifier) != 0);
}

namespace {
TShiftState ShiftStateOfModifiers(Qt::KeyboardModifiers mods) {
  TShiftState s;
  if (mods & Qt::ShiftModifier) s.Include(ssShift);
  if (mods & Qt::ControlModifier) s.Include(ssCtrl);
  if (mods & Qt::AltModifier) s.Include(ssAlt);
  return s;
}
}  // namespace

TShiftState ShiftStateOf(const QKeyEvent& e) {
  TShiftState s = ShiftStateOfModifiers(e.modifiers());
  // Back-tab is Shift+Tab even where the platform reports the shift in the key alone.
  if (e.key() == Qt::Key_Backtab) s.Include(ssShift);
  return s;
}

TShiftState KeyboardShiftState() { return ShiftStateOfModifiers(QGuiApplication::queryKeyboardModifiers()); }

LPARAM KeyDataOf(const QKeyEvent& e, bool up) {
  LPARAM data = 1;
  if (e.modifiers() & Qt::AltModifier) data |= KF_ALTDOWN_LPARAM;
  if (e.isAutoRepeat()) data |= 0x40000000;
  // Sets bits 30 and 31 together, so auto-repeat makes no difference to a key-up value.
  if (up) data |= 0xC0000000;
  return data;
}

// Alt can only be added from the message: an Alt held now stays in the result even when the
// message lacks the bit. Shift and Ctrl come from the keyboard alone, since the message does not
// carry them.
TShiftState KeyDataToShiftState(LPARAM keyData) {
  TShiftState s = KeyboardShiftState();
  if (keyData & KF_ALTDOWN_LPARAM) s.Include(ssAlt);
  return s;
}

bool IsAccel(char16_t key, rtl::StringView caption) {
  // Comparing i + 1 with the size keeps an empty caption from wrapping below zero and ignores an
  // "&" at the very end.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] == u'&') {
      ++i;
      continue;
    }
    // The first single "&" decides, and later ones are not looked at. In "A && &B" the pair is
    // skipped whole, so the answer rests on 'B'.
    return QChar(caption[i + 1]).toUpper() == QChar(key).toUpper();
  }
  return false;
}

}  // namespace ui
