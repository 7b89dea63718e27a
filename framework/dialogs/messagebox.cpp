/*
 * Builds a modal message box at run time, sizes it from its measured contents and returns the
 * modal result. The two replaceable procedures start with entries that end in ShowMessageBox,
 * which wraps RunBox and afterwards brings the previously active form forward. RunBox creates and
 * measures the parts first, passes the sizes to LayOutMessageBox, which is plain arithmetic, and
 * only then sizes the form and places the text. PostMessageBox instead queues its text and goes
 * through the replaceable procedure when a posted message arrives.
 */
#include "framework/dialogs/messagebox.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/core/language.h"
#include "framework/dialogs/forms.h"
#include "framework/visual/commandframes.h"
#include "framework/visual/imagecontrols.h"
#include "framework/visual/skindata.h"
#include "framework/visual/skins.h"
#include "framework/visual/windowutils.h"
#include "platform/ui/stdctrls/buttons.h"
#include "platform/ui/stdctrls/drawtext.h"
#include "platform/ui/stdctrls/labels.h"
#include "platform/ui/stdctrls/panels.h"

namespace vl {

// With text 200x16, icon 32x32, margin 16, buttons 90, caption 150 and panel 37, the content is
// 248x32, the client area 280x101, and the label starts at (64, 24).
TXMessageBoxLayout LayOutMessageBox(const TXMessageBoxParts& p) {
  int tw = p.TextWidth;
  int th = p.TextHeight;
  if (p.IconWidth > 0 || p.IconHeight > 0) {
    tw += p.IconWidth + p.Margin;
    th = std::max(th, p.IconHeight);
  }
  TXMessageBoxLayout l;
  // The caption width is compared after the margins are added, since the title bar spans the whole
  // window.
  l.ClientWidth = std::max(std::max(tw, p.ButtonsWidth) + 2 * p.Margin, p.CaptionWidth);
  const bool check = p.CheckBoxHeight >= 0;
  // Continuing the example, a check box 17 high with gap 8 adds 25: the client height becomes 126
  // and the check box runs from 64 to 81, leaving 8 above the panel.
  const int extra = check ? p.CheckBoxHeight + p.CheckGap : 0;
  l.ClientHeight = p.PanelHeight + th + 2 * p.Margin + extra;
  const int left = tw - p.TextWidth + p.Margin;
  int top = p.Margin;
  // A short text beside an icon stands at the icon's middle.
  if (p.IconHeight > 0 && p.TextHeight < p.IconHeight) top += (p.IconHeight - p.TextHeight) / 2;
  l.Label = ui::Rect(left, top, left + p.TextWidth, top + p.TextHeight);
  if (check) {
    l.CheckBoxTop = 2 * p.Margin + th;
    l.CheckBoxWidth = l.ClientWidth - 2 * p.CheckGap;
  }
  return l;
}

namespace {

// Null means no standard picture; MakeIcon handles kIconApplication itself after that.
TXImageCollection* SystemIconImages(int32_t id) {
  switch (id) {
    case kIconInformation: return GetInfoImages();
    case kIconQuestion: return GetQuestionImages();
    case kIconError: return GetErrorImages();
    case kIconWarning: return GetWarningImages();
    default: return nullptr;
  }
}

// The icon control for the icon, or null for none.
TXImage* MakeIcon(ui::TCustomForm* form, const TXMessageIcon& icon) {
  // Null leaves the icon sizes at 0, so the layout reserves no room.
  if (std::holds_alternative<std::monostate>(icon)) return nullptr;
  auto* image = rtl::New<TXImage>(form);
  image->SetName(u"IconImage");
  image->SetParent(form);
  image->SetBounds(ScaleByDpi(16), ScaleByDpi(16), ScaleByDpi(32), ScaleByDpi(32));
  if (const auto* id = std::get_if<int32_t>(&icon)) {
    image->SetAutoSize(true);
    image->SetIconSize(ScaleByDpi(32));
    if (TXImageCollection* images = SystemIconImages(*id)) {
      image->SelectImage(images);
    } else if (*id == kIconApplication) {
      TXImageCollection* app = GetApplicationImages();
      if (app && app->Count() > 0) image->SetImage(app->GetItem(0)->Data());
    }
  } else {
    image->SetAutoSize(false);
    image->SetPosition(ipStretch);
    image->SetResample(true);
    // When the box or the name is not found, the control stays without a picture but is still
    // returned, so its space is kept.
    if (TXImagesBox* box = FindImagesBox(u"ImagesBox"))
      if (TXImageItem* item = box->Images()->FindByName(std::get<String>(icon)))
        image->SetImage(item->Data());
  }
  return image;
}

int32_t RunBox(bool showCheckBox, const String& text, const String& caption, const String& checkCaption,
               const TXMessageIcon& icon, int32_t defaultResult, int32_t checkResult,
               const rtl::ClassInfo& frameClass, bool& checked) {
  // Nothing outlives the call: the form owns everything on it and goes on every way out.
  rtl::Owned<TXWinForm> owned(rtl::New<TXWinForm>(ui::Application()));
  TXWinForm* form = owned.get();
  form->SetBorderStyle(ui::bsDialog);
  form->SetFormStyle(ui::fsStayOnTop);
  form->SetPosition(ui::poDesigned);
  form->SetCaption(caption.empty() && ui::Application() ? ui::Application()->Title() : caption);

  TXMessageBoxParts parts;
  parts.Margin = ScaleByDpi(16);
  parts.CheckGap = ScaleByDpi(8);
  // Measured from the form's caption, not the argument, so that the application title is counted
  // when it stands in.
  parts.CaptionWidth =
      MeasureTextWidth(*SkinFontCaption(), form->Caption()) + 2 * WindowValues().CaptionButtonWidth;
  form->Font()->Assign(SkinFontDefault());

  auto* panel = rtl::New<ui::TPanel>(form);
  panel->SetParent(form);
  panel->SetShowCaption(false);
  panel->SetCaption(u"");
  panel->SetBevelOuter(ui::bvNone);
  // Two paddings of 6, the bevel's unscaled 2 and 23 for the buttons: 37 at 96 dpi.
  parts.PanelHeight = 2 * ScaleByDpi(6) + 2 + ScaleByDpi(23);
  panel->SetHeight(parts.PanelHeight);
  panel->SetAlign(ui::alBottom);
  auto* bevel = rtl::New<ui::TBevel>(form);
  bevel->SetParent(panel);
  bevel->SetHeight(2);
  bevel->SetAlign(ui::alTop);
  bevel->SetShape(ui::bsTopLine);
  bevel->SetStyle(ui::bsLowered);

  TXCommandFrame* frame = TXCommandFrame::CreateForParent(frameClass, form, true);
  frame->SetDefaultButton(defaultResult);
  frame->SetCheckBoxResult(checkResult);
  const int firstLeft = frame->ControlCount() > 0 ? frame->Controls(0)->Left() : 0;
  // Only the stretch from the first control to the frame's right edge counts: a frame 300 wide
  // whose first control is at 210 gives 90, plus the padding.
  parts.ButtonsWidth = frame->Width() - firstLeft + ScaleByDpi(6);
  frame->SetParent(panel);

  // The text wraps at half the primary screen's width.
  ui::TCanvas measure;
  // The label below uses the same font; a different one here would make the text wrap differently
  // from its measured rectangle.
  measure.Font()->Assign(SkinFontDefault());
  const int screenWidth = ui::Screen() && ui::Screen()->Width() > 0 ? ui::Screen()->Width() : 1024;
  ui::TRect textRect = ui::Rect(0, 0, screenWidth / 2, 0);
  // DT_CALCRECT draws nothing and writes the needed extent back into textRect, so a short text
  // ends up narrower than the wrap width.
  ui::DrawText(measure, text, textRect, ui::DT_CALCRECT | ui::DT_WORDBREAK | ui::DT_EXPANDTABS);
  parts.TextWidth = textRect.Right;
  parts.TextHeight = textRect.Bottom;

  // The size is read back after the picture is set, because an auto-sized control need not keep
  // its initial bounds.
  if (TXImage* image = MakeIcon(form, icon)) {
    parts.IconWidth = image->Width();
    parts.IconHeight = image->Height();
  }

  ui::TCheckBox* box = nullptr;
  if (showCheckBox) {
    box = rtl::New<ui::TCheckBox>(form);
    box->SetParent(form);
    parts.CheckBoxHeight = ScaleByDpi(box->Height());
  }
  // Every part must be filled in by now; the form and the remaining controls are placed from this
  // result.
  const TXMessageBoxLayout layout = LayOutMessageBox(parts);
  form->SetClientSize(layout.ClientWidth, layout.ClientHeight);
  if (box) {
    box->SetBounds(layout.Label.Left, layout.CheckBoxTop, layout.CheckBoxWidth, parts.CheckBoxHeight);
    box->SetCaption(checkCaption.empty() ? CurrentLg().GetText(kTxtDontShowAgain) : checkCaption);
    box->SetChecked(checked);
    box->OnClick = [frame](rtl::TObject* sender) { frame->EnableButtonByCheckBox(sender); };
    // Called once by hand so that the buttons match the initial check state before the first
    // click.
    frame->EnableButtonByCheckBox(box);
  }
  // Centring uses the outer size, so it has to follow SetClientSize.
  if (ui::TScreen* screen = ui::Screen())
    form->SetBounds(screen->Width() / 2 - form->Width() / 2, screen->Height() / 2 - form->Height() / 2,
                    form->Width(), form->Height());

  auto* label = rtl::New<ui::TLabel>(form);
  label->SetName(u"MessageLabel");
  label->SetParent(form);
  label->Font()->Assign(SkinFontDefault());
  label->SetWordWrap(true);
  label->SetCaption(text);
  label->SetBoundsRect(layout.Label);

  const int32_t result = form->ShowModal();
  // Read before the form is freed on return; without a check box the caller's variable is left
  // untouched.
  if (box) checked = box->Checked();
  return result;
}

}  // namespace

int32_t ShowMessageBox(bool showCheckBox, const String& text, const String& caption,
                       const String& checkCaption, const TXMessageIcon& icon, int32_t defaultResult,
                       int32_t checkResult, const rtl::ClassInfo& frameClass, bool& checked) {
  // The weak reference yields null if that form is destroyed while the box is open.
  rtl::Weak<ui::TCustomForm> active(ui::Screen() ? ui::Screen()->ActiveForm() : nullptr);
  struct Restore {
    rtl::Weak<ui::TCustomForm>& active;
    // Runs once RunBox has returned and its form is gone, also when an exception leaves it; a
    // hidden form is not raised.
    ~Restore() {
      if (ui::TCustomForm* form = active.Get(); form && form->Visible()) form->BringToFront();
    }
  } restore{active};
  return RunBox(showCheckBox, text, caption, checkCaption, icon, defaultResult, checkResult, frameClass,
                checked);
}

int32_t MessageBoxEntry(const String& text, const String& caption, const TXMessageIcon& icon,
                        int32_t defaultResult, const rtl::ClassInfo& frameClass) {
  bool unused = false;
  return ShowMessageBox(false, text, caption, u"", icon, defaultResult, -1, frameClass, unused);
}

int32_t MessageBoxCheckEntry(const String& text, const String& caption, const String& checkCaption,
                             const TXMessageIcon& icon, int32_t defaultResult, int32_t checkResult,
                             const rtl::ClassInfo& frameClass, bool& checked) {
  return ShowMessageBox(true, text, caption, checkCaption, icon, defaultResult, checkResult, frameClass,
                        checked);
}

void PostMessageBox(const String& text, const TXMessageIcon& icon) {
  static std::vector<std::pair<String, TXMessageIcon>> waiting;
  static const ui::UINT kShow = ui::WM_APP + 1;
  // Created on the first call and kept, so the box opens from the message loop of the thread that
  // made that call.
  static const ui::HWND window = ui::AllocateHWnd([](ui::TMessage& m) {
    if (m.Msg != kShow || waiting.empty()) return;
    auto [shown, shownIcon] = std::move(waiting.front());
    // The entry is removed before the box opens, because the box's modal loop can deliver the next
    // kShow here. With A and B queued, B is then at the front while A is still showing.
    waiting.erase(waiting.begin());
    MessageBoxProc()(shown, u"", shownIcon, ui::mrOk, TXCmdOK::StaticClass());
  });
  // Each queued entry gets one posted message, and entries are shown in the order they were added.
  waiting.emplace_back(text, icon);
  ui::PostMessage(window, kShow);
}

// The local static is set up on first use, and assigning through the returned reference replaces
// the procedure for later calls, including boxes already queued.
TXMessageBoxProc& MessageBoxProc() {
  static TXMessageBoxProc proc = &MessageBoxEntry;
  return proc;
}

TXMessageBoxCheckProc& MessageBoxCheckProc() {
  static TXMessageBoxCheckProc proc = &MessageBoxCheckEntry;
  return proc;
}

}  // namespace vl
