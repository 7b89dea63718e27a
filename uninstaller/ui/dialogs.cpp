/*
 * Keeps the application window's state in step with the shown forms, builds the message box and
 * runs the dialog component. Forms enter and leave one shared list as they show, hide or are
 * destroyed, and the application window is reported hidden once that list is empty. The message
 * box lays out its form from measured text, runs it modally or through a replacement runner, and
 * reads its result before freeing it. The dialog component notes failures on their way through and
 * reports them with that box.
 */
#include "uninstaller/ui/dialogs.h"

#include <algorithm>

#include "platform/ui/stdctrls/buttons.h"
#include "platform/ui/stdctrls/labels.h"
#include "platform/ui/stdctrls/panels.h"
#include "uninstaller/base/sysutils.h"
#include "uninstaller/ui/commandframes.h"
#include "uninstaller/ui/imagectrls.h"
#include "uninstaller/ui/windata.h"

namespace xu {

// ---- Shown forms -----------------------------------------------------------------------------------------

namespace {
// A function-local static is created on first use, so the list is ready even for calls made during
// static initialisation; the two procedures below are held the same way.
std::vector<ui::TCustomForm*>& Shown() {
  static std::vector<ui::TCustomForm*> forms;
  return forms;
}
std::function<void(bool)>& AppWindowProc() {
  static std::function<void(bool)> proc;
  return proc;
}
bool g_appWindowVisible = false;

// The state is stored before the call, so the procedure already sees the new value in
// AppWindowVisible. It may be told the same value several times in a row.
void ShowAppWindow(bool visible) {
  g_appWindowVisible = visible;
  if (AppWindowProc()) AppWindowProc()(visible);
}

// A form is listed once however often it joins, which lets a single LeaveShown remove it.
void JoinShown(ui::TCustomForm* form) {
  if (std::find(Shown().begin(), Shown().end(), form) == Shown().end()) Shown().push_back(form);
  ShowAppWindow(true);
}

// Leaving without being listed is harmless to the list, but still reports the window hidden if the
// list is empty.
void LeaveShown(ui::TCustomForm* form) {
  std::erase(Shown(), form);
  if (Shown().empty()) ShowAppWindow(false);
}

TXMessageBoxRunner& Runner() {
  static TXMessageBoxRunner runner;
  return runner;
}
}  // namespace

const std::vector<ui::TCustomForm*>& ShownForms() { return Shown(); }
void SetAppWindowProc(std::function<void(bool visible)> proc) { AppWindowProc() = std::move(proc); }
bool AppWindowVisible() { return g_appWindowVisible; }

RTL_DEFINE_CLASS(TXuWinForm) {}

void TXuWinForm::BeforeDestruction() {
  // The list holds plain pointers, so the form must be out of it before it is destroyed. The check
  // avoids a needless report for a form that was never listed.
  if (std::find(Shown().begin(), Shown().end(), this) != Shown().end()) LeaveShown(this);
  vl::TXWinForm::BeforeDestruction();
}

void TXuWinForm::SetShowTaskBar(bool value) {
  vl::TXWinForm::SetShowTaskBar(value);
  if (ComponentState().Contains(rtl::csDesigning)) return;
  // A hidden form never joins here, even when value is true; DoShow adds it when it appears.
  if (Visible() && value)
    JoinShown(this);
  else
    LeaveShown(this);
}

void TXuWinForm::DoShow() {
  if (ShowTaskBar())
    JoinShown(this);
  else if (Shown().empty())
    ShowAppWindow(false);
  vl::TXWinForm::DoShow();
}

void TXuWinForm::DoHide() {
  vl::TXWinForm::DoHide();
  LeaveShown(this);
}

// ---- Message box -----------------------------------------------------------------------------------------

void SetMessageBoxRunner(TXMessageBoxRunner runner) { Runner() = std::move(runner); }

namespace {

// A null checkCaption means no check box, and checked is then not touched. With a caption, checked
// must point to a value: it sets the initial tick and receives the final one.
int32_t RunMessageBox(const String& text, const String& caption, int32_t iconID,
                      const rtl::ClassInfo& frameClass, int32_t defaultResult, const String* checkCaption,
                      bool* checked) {
  ui::TCustomForm* active = ui::Screen() ? ui::Screen()->ActiveForm() : nullptr;
  // The active form may be destroyed while the box runs; the weak reference then yields null
  // instead of a stale pointer.
  rtl::Weak<ui::TCustomForm> reactivate(active);
  const TXuScreenValues& sv = ScreenValues();
  auto form = rtl::MakeOwned<TXuWinForm>(nullptr);
  form->SetBorderStyle(ui::bsDialog);
  form->SetFormStyle(ui::fsStayOnTop);
  form->SetPosition(ui::poScreenCenter);
  form->SetCaption(!caption.empty() ? caption : (ui::Application() ? ui::Application()->Title() : String()));
  // A caption 200 wide with a CaptionWidth of 18 needs a form at least 236 wide.
  const int captionNeed = MeasureTextWidth(*sv.CaptionFont, form->Caption()) + 2 * sv.CaptionWidth;

  auto* panel = rtl::New<ui::TPanel>(form.get());
  panel->SetParent(form.get());
  panel->SetBevelOuter(ui::bvNone);
  panel->SetAlign(ui::alBottom);
  panel->SetHeight(ScaleByDpi(2 * 6 + 23 + 2));
  auto* line = rtl::New<ui::TPanel>(form.get());
  line->SetParent(panel);
  line->SetBevelOuter(ui::bvLowered);
  line->SetAlign(ui::alTop);
  line->SetHeight(2);
  vl::TXCommandFrame* frame = vl::TXCommandFrame::CreateForParent(frameClass, form.get(), true);
  frame->SetParent(panel);
  frame->SetDefaultButton(defaultResult);
  int frameNeed = 0;
  // Measures from the first control's left edge to the frame's right end: a frame 400 wide whose
  // first control starts at 220 needs 180 plus the scaled 8. That control has to be the leftmost
  // for this to hold.
  if (frame->ControlCount() > 0) frameNeed = frame->Width() - frame->Controls(0)->Left() + ScaleByDpi(8);

  const int gap = ScaleByDpi(16);
  int textLeft = gap, iconSize = 0;
  if (iconID != 0) {
    iconSize = ScaleByDpi(32);
    auto* icon = rtl::New<TXuImage>(form.get());
    icon->SetName(u"IconImage");
    icon->SetParent(form.get());
    icon->SetBounds(gap, gap, iconSize, iconSize);
    icon->SetImageSize(iconSize);
    // Without images for the id the icon stays blank, but its space is still reserved and the text
    // still moves right.
    if (TXStoredSkinImages* images = WinData().ImagesOfIcon(iconID)) icon->SetImages(images);
    textLeft += iconSize + gap;
  }

  auto* label = rtl::New<ui::TLabel>(form.get());
  label->SetName(u"MessageLabel");
  label->SetParent(form.get());
  label->Font()->Assign(sv.MessageFont.get());
  label->SetWordWrap(true);
  // AutoSize stays off while the label gets its limit of half the screen width, and goes on only
  // after the text is set, so the label wraps within that limit before its size is read.
  label->SetAutoSize(false);
  label->SetBounds(textLeft, gap, std::max(1, (ui::Screen() ? ui::Screen()->Width() : 1024) / 2), 1);
  label->SetCaption(text);
  label->SetAutoSize(true);
  const int textW = label->Width(), textH = label->Height();
  // Text lower than the icon is centred on it: at a gap of 16, an icon of 32 and text of 13 give a
  // top of 25.
  if (iconID != 0 && textH < iconSize) label->SetTop(gap + (iconSize - textH) / 2);

  // The widest need wins. At normal scale, with an icon, the text starts at 64, so text 200 wide
  // asks for 64 + 200 + 32 = 296. With text 13 high, the height is 37 + 32 + 32 = 101.
  const int width = std::max({captionNeed, textLeft + textW + 2 * gap, frameNeed});
  int height = panel->Height() + std::max(textH, iconSize) + 2 * gap;
  ui::TCheckBox* box = nullptr;
  if (checkCaption) {
    box = rtl::New<ui::TCheckBox>(form.get());
    box->SetParent(form.get());
    box->SetCaption(!checkCaption->empty() ? *checkCaption : CurrentXuLg().GetText(kTxtDoNotAskAgain));
    box->SetChecked(*checked);
    box->SetBounds(textLeft, gap + std::max(textH, iconSize) + gap / 2, width - textLeft - gap,
                   ScaleByDpi(17));
    box->OnClick = [frame](rtl::TObject* sender) { frame->EnableButtonByCheckBox(sender); };
    // The box sits half a gap below the content, so the form grows by that half gap as well: 17 +
    // 8 = 25 at normal scale.
    height += box->Height() + gap / 2;
  }
  form->SetClientSize(width, height);

  ui::TModalResult result = Runner() ? Runner()(*form) : form->ShowModal();
  // The check box belongs to the form, so its state must be read before the form is freed.
  if (box) *checked = box->Checked();
  form.reset();
  // Focus goes back only after the box is gone, and only to a form that still exists and is
  // visible.
  if (ui::TCustomForm* again = reactivate.Get(); again && again->Visible()) again->SetFocus();
  return result;
}

}  // namespace

int32_t MessageBox(const String& text, const String& caption, int32_t iconID,
                   const rtl::ClassInfo& frameClass, int32_t defaultResult) {
  return RunMessageBox(text, caption, iconID, frameClass, defaultResult, nullptr, nullptr);
}

int32_t MessageBoxCheck(const String& text, const String& caption, int32_t iconID,
                        const rtl::ClassInfo& frameClass, int32_t defaultResult, const String& checkCaption,
                        bool& checked) {
  return RunMessageBox(text, caption, iconID, frameClass, defaultResult, &checkCaption, &checked);
}

// ---- Dialog component ------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXuCustomWinDialog) {}

TXuCustomWinDialog::TXuCustomWinDialog(rtl::TComponent* owner) : vl::dialogs::TXCustomWinDialog(owner) {
  // Forms made by this dialog thus follow the shown-forms rule.
  SetFormClass(&TXuWinForm::StaticClass());
}

void TXuCustomWinDialog::AfterConstruction() {
  vl::dialogs::TXCustomWinDialog::AfterConstruction();
  RegisterLanguageChanged(LanguageMethod(), this);
}

void TXuCustomWinDialog::BeforeDestruction() {
  // The registered method is bound to this object, so it must be withdrawn before destruction goes
  // on.
  UnregisterLanguageChanged(LanguageMethod(), this);
  vl::dialogs::TXCustomWinDialog::BeforeDestruction();
}

// Records that an exception passed and rethrows it, so the base still handles it while Execute
// learns of it from failed_. The return type is deduced, so this body must stand above the methods
// that use it.
template <class F>
auto TXuCustomWinDialog::Noting(F&& f) {
  try {
    return f();
  } catch (...) {
    failed_ = true;
    throw;
  }
}

void TXuCustomWinDialog::CreateForm() {
  Noting([&] { vl::dialogs::TXCustomWinDialog::CreateForm(); });
}

ui::TModalResult TXuCustomWinDialog::RunModal() {
  return Noting([&] { return vl::dialogs::TXCustomWinDialog::RunModal(); });
}

ui::TModalResult TXuCustomWinDialog::Execute() {
  failed_ = false;
  const bool silent = optSilentError();
  // The dialog may be destroyed during its own modal run. In that case Execute returns at once,
  // without touching a member.
  rtl::Weak<TXuCustomWinDialog> self(this);
  // The base reports failures with the clock's texts: ours come from the uninstaller's language.
  SetoptSilentError(true);
  const ui::TModalResult result = ShowModal();
  if (!self) return ui::mrCancel;
  SetoptSilentError(silent);
  // A form that failed is not kept for the next run.
  if (failed_ && DynamicDlg()) ReleaseForm();
  if (failed_ && !silent) {
    // The box is a form too and can fail itself; swallowing that keeps Execute to its result of
    // mrCancel.
    try {
      MessageBox(CurrentXuLg().GetMessage(kTxtDialogFailure), u"", 32515, TXuCmdOK::StaticClass(), ui::mrOk);
    } catch (...) {
    }
  }
  // Comes last because the failure box, too, may have changed the window's state.
  if (Shown().empty()) ShowAppWindow(false);
  return failed_ ? ui::mrCancel : result;
}

void RegisterDialogClasses() {
  rtl::RegisterClasses({&TXuWinForm::StaticClass(), &TXuCustomWinDialog::StaticClass()});
}

}  // namespace xu
