// The framework's message box: a skinned form built at run time with an icon, a word-wrapped text, an
// optional check box and a command frame whose buttons give the result. The program calls it through two
// process-wide procedures, so that it can put other boxes in their place.
#pragma once

#include <cstdint>
#include <functional>
#include <variant>

#include "platform/rtl/strings.h"
#include "platform/rtl/typinfo.h"
#include "platform/ui/types.h"

namespace vl {

using rtl::String;

// The system's icon numbers: the skin's standard pictures.
constexpr int32_t kIconApplication = 32512, kIconError = 32513, kIconQuestion = 32514, kIconWarning = 32515,
                  kIconInformation = 32516;
// The check box's caption when the caller gives none.
constexpr uint32_t kTxtDontShowAgain = 0x8200B1F5;

// No icon, one of the system's icon numbers, or the name of a picture in the skin's "ImagesBox".
using TXMessageIcon = std::variant<std::monostate, int32_t, String>;

// Builds, runs and frees a box; its result is the Tag of the pressed button, or 2 when it was closed from its
// window menu. checked is the check box's state on entry and on return. An empty caption is the
// application's title; an empty check caption the language's default one.
int32_t ShowMessageBox(bool showCheckBox, const String& text, const String& caption,
                       const String& checkCaption, const TXMessageIcon& icon, int32_t defaultResult,
                       int32_t checkResult, const rtl::ClassInfo& frameClass, bool& checked);

using TXMessageBoxProc =
    std::function<int32_t(const String& text, const String& caption, const TXMessageIcon& icon,
                          int32_t defaultResult, const rtl::ClassInfo& frameClass)>;
using TXMessageBoxCheckProc = std::function<int32_t(
    const String& text, const String& caption, const String& checkCaption, const TXMessageIcon& icon,
    int32_t defaultResult, int32_t checkResult, const rtl::ClassInfo& frameClass, bool& checked)>;

// The procedures every message goes through; they start as the box above (without and with its check box).
TXMessageBoxProc& MessageBoxProc();
TXMessageBoxCheckProc& MessageBoxCheckProc();

// The two entries the procedures start with.
int32_t MessageBoxEntry(const String& text, const String& caption, const TXMessageIcon& icon,
                        int32_t defaultResult, const rtl::ClassInfo& frameClass);
int32_t MessageBoxCheckEntry(const String& text, const String& caption, const String& checkCaption,
                             const TXMessageIcon& icon, int32_t defaultResult, int32_t checkResult,
                             const rtl::ClassInfo& frameClass, bool& checked);

// Shows an OK box with the text and icon once the current message has been handled, so that a report from
// deep inside an operation never runs a modal loop there.
void PostMessageBox(const String& text, const TXMessageIcon& icon);

// The layout of a box, worked out from the measured parts (all lengths already scaled to the screen).
struct TXMessageBoxLayout {
  int ClientWidth = 0;
  int ClientHeight = 0;
  ui::TRect Label;  // in client coordinates
  int CheckBoxTop = 0;
  int CheckBoxWidth = 0;
};
struct TXMessageBoxParts {
  int TextWidth = 0, TextHeight = 0;  // the wrapped text's extent
  int IconWidth = 0, IconHeight = 0;  // 0 without an icon
  int ButtonsWidth = 0;               // the frame's buttons with their margin
  int CaptionWidth = 0;               // the caption with two caption buttons
  int PanelHeight = 0;
  int CheckBoxHeight = -1;  // -1 without a check box
  int Margin = 16;          // S(16)
  int CheckGap = 8;         // S(8)
};
TXMessageBoxLayout LayOutMessageBox(const TXMessageBoxParts& parts);

}  // namespace vl
