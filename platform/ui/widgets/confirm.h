// A yes/no question put to the user before the program does something that outside data asked for.
#pragma once

#include "platform/rtl/strings.h"

namespace ui {

// Asks in a modal message box whose default button is No (Return and Escape both answer No). False when no
// one can be asked: without a screen (the offscreen platform) the answer is always No.
bool AskYesNoDefaultNo(rtl::StringView title, rtl::StringView text);

}  // namespace ui
