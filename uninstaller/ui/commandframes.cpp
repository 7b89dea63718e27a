/*
 * Gives the uninstaller's button frames their captions, modal results and cancel flags. A frame
 * class only supplies its row of texts in ApplyTexts, which the frame template calls again on a
 * language change; one shared routine writes the row to the buttons.
 */
#include "uninstaller/ui/commandframes.h"

namespace xu {

namespace {
constexpr const char16_t* kCaptionOK = u"ycuwlbrdgkyh";
constexpr const char16_t* kCaptionCancel = u"ycmrxtrdrmcs";
constexpr const char16_t* kCaptionDelete = u"ycooicumubky";
constexpr const char16_t* kCaptionRename = u"ycplrnlljwwi";
constexpr const char16_t* kCaptionOverwrite = u"ycmdrfptoudk";
}  // namespace

// Texts and controls are matched by position, so a list must follow the frame's control order. A
// control that is not a button still uses up its text, and texts beyond the last control are
// dropped.
void ApplyButtonTexts(vl::TXCommandFrame& frame, std::initializer_list<TXuButtonText> texts) {
  const TXuLg& lg = CurrentXuLg();
  int index = 0;
  for (const TXuButtonText& t : texts) {
    auto* button = index < frame.ControlCount() ? dynamic_cast<ui::TButton*>(frame.Controls(index)) : nullptr;
    ++index;
    if (!button) continue;
    button->SetCaption(lg.GetCaption(t.CaptionID));
    button->SetTag(t.Tag);
    button->SetCancel(t.Cancel);
  }
  frame.WidenButtons();
}

RTL_DEFINE_CLASS(TXCmdOKCancel) {}
RTL_DEFINE_CLASS(TXCmdDeleteCancel) {}
RTL_DEFINE_CLASS(TXCmdRenameOverwriteCancel) {}

void TXCmdOKCancel::ApplyTexts() {
  ApplyButtonTexts(*this, {{kCaptionOK, ui::mrOk, false}, {kCaptionCancel, ui::mrCancel, true}});
}

void TXCmdDeleteCancel::ApplyTexts() {
  // Cancel answers mrNo here, not mrCancel, so a caller comparing with mrCancel will not see this
  // button.
  ApplyButtonTexts(*this, {{kCaptionDelete, ui::mrYes, false}, {kCaptionCancel, ui::mrNo, true}});
}

void TXCmdRenameOverwriteCancel::ApplyTexts() {
  ApplyButtonTexts(*this, {{kCaptionRename, ui::mrOk, false},
                           {kCaptionOverwrite, ui::mrRetry, false},
                           {kCaptionCancel, ui::mrCancel, true}});
}

}  // namespace xu

namespace xu {

RTL_DEFINE_CLASS(TXuCmdOK) {}

void TXuCmdOK::ApplyTexts() { ApplyButtonTexts(*this, {{kCaptionOK, ui::mrOk, false}}); }

void RegisterCommandFrameClasses() {
  rtl::RegisterClasses({&TXCmdOKCancel::StaticClass(), &TXCmdDeleteCancel::StaticClass(),
                        &TXCmdRenameOverwriteCancel::StaticClass(), &TXuCmdOK::StaticClass()});
}

}  // namespace xu
