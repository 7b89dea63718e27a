/*
 * Builds rows of result buttons and turns a click into a dialog's result. Construction has two
 * stages: the constructor places the empty frame, then AfterConstruction links it to a form, has
 * the descendant create its buttons, scales them and starts following the language, which fills in
 * captions and tags. From then on the Tag is what identifies a button, for clicks, for the default
 * button and for the messages that show, enable or retag it. Child order is also the order from
 * left to right. The linked and parent forms are held weakly, since either may be freed before the
 * frame.
 */
#include "framework/visual/commandframes.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/core/classes.h"
#include "framework/core/language.h"
#include "framework/visual/controlbases.h"
#include "framework/visual/skindata.h"
#include "framework/visual/windowutils.h"
#include "platform/rtl/scope.h"

namespace vl {

namespace {

// ScaleOnCreate of the frame being made by CreateForParent: taken by the constructor, so that it holds
// from the first step of the construction on.
bool g_scaleNextFrame = false;

// A message's wParam names a Tag; it is unsigned, so a negative Tag never matches.
bool TagMatches(const ui::TControl* control, ui::WPARAM wParam) {
  // Without the sign test a Tag of -1 would convert to 2^64 - 1 and match a 64-bit wParam with all
  // bits set.
  return control->Tag() >= 0 && static_cast<uint64_t>(control->Tag()) == static_cast<uint64_t>(wParam);
}

}  // namespace

RTL_DEFINE_CLASS(TXCommandFrame) {}

// The exchange takes the flag and clears it in one step, so a frame made while this one is being
// built does not inherit it.
TXCommandFrame::TXCommandFrame(rtl::TComponent* owner)
    : ui::TFrame(owner), scaleOnCreate_(std::exchange(g_scaleNextFrame, false)) {
  SetName(u"XCommandFrame");
  SetBounds(0, 0, 451, 35);
  SetAlign(ui::alBottom);
  SetTabOrder(0);
}

void TXCommandFrame::AfterConstruction() {
  ui::TFrame::AfterConstruction();
  ui::TCustomForm* link = nullptr;
  // The owner is either the dialog component itself or a form that knows its dialog. With any
  // other owner the frame stays unlinked.
  if (auto* dialog = dynamic_cast<IXFrameDialog*>(Owner()))
    link = dialog->FrameLinkForm();
  else if (auto* form = dynamic_cast<IXDialogForm*>(Owner()))
    if (IXFrameDialog* dialog = form->LinkedDialog()) link = dialog->FrameLinkForm();
  if (link) {
    // Stored before the message goes out, so the form already finds itself in LinkedForm() while
    // handling it.
    linkedForm_ = link;
    link->Perform(XM_CMDFRAMELINK, reinterpret_cast<ui::WPARAM>(this), 0);
  }
  // Called here because a virtual call from the base constructor would not reach a descendant's
  // override.
  CreateButtons();
  const int ppi = ScreenPixelsPerInch();
  // Runs once the buttons exist, so they grow with the frame: at 192 pixels per inch a width of 75
  // becomes 150.
  if (scaleOnCreate_ && ppi != ui::kLogicalDpi) ScaleBy(ppi, ui::kLogicalDpi);
  // Must follow creation and scaling: the first call sets captions on existing buttons and
  // compares their widths with scaled sizes.
  AddLanguageChangedProc(TXAnyProcedure::FromMethod<&TXCommandFrame::RunLanguageChanged>(this));
  AfterCreate();
}

void TXCommandFrame::BeforeDestruction() {
  // An equal method and object pair identifies the entry to remove. Left in place, it would call a
  // destroyed frame at the next language change.
  RemoveLanguageChangedProc(TXAnyProcedure::FromMethod<&TXCommandFrame::RunLanguageChanged>(this));
  ui::TFrame::BeforeDestruction();
}

TXCommandFrame* TXCommandFrame::CreateForParent(const rtl::ClassInfo& frameClass, rtl::TComponent* owner,
                                                bool scaleOnCreate) {
  // This check is what makes the static_cast below valid; a class without a factory is refused
  // too.
  if (!frameClass.InheritsFrom(&TXCommandFrame::StaticClass()) || !frameClass.NewComponent)
    throw rtl::EInvalidOperation(u"Not a command frame class: " + frameClass.Name());
  g_scaleNextFrame = scaleOnCreate;
  // The constructor normally clears the flag; this covers a factory that throws before getting
  // there, which would otherwise scale the next frame.
  auto reset = rtl::OnScopeExit([] { g_scaleNextFrame = false; });
  auto* frame = static_cast<TXCommandFrame*>(frameClass.NewComponent(owner));
  // At 96 pixels per inch the height goes from 35 to 29.
  if (frame->Align() == ui::alBottom) frame->SetHeight(frame->Height() - ScaleByDpi(6));
  return frame;
}

void TXCommandFrame::SetName(const rtl::String& value) {
  rtl::String name;
  // The name set may differ from the one asked for, so two frames can share an owner without a
  // clash.
  UniqueComponentName(this, value, name);
  ui::TFrame::SetName(name);
}

void TXCommandFrame::SetParent(ui::TWinControl* value) {
  ui::TFrame::SetParent(value);
  // The parent must be set first, as the top-level control is found through it.
  ui::TWinControl* top = value ? TopLevelControl() : nullptr;
  parentForm_ = dynamic_cast<ui::TCustomForm*>(top);
}

ui::TButton* TXCommandFrame::Button(int index) const {
  // The index counts all children, so a check box among them takes up a position and yields null.
  return index >= 0 && index < ControlCount() ? dynamic_cast<ui::TButton*>(Controls(index)) : nullptr;
}

void TXCommandFrame::AddButtons(int count) {
  for (int i = 0; i < count; ++i) {
    auto* button = rtl::New<TXButton>(this);
    button->SetParent(this);
    // In a frame 451 wide with two buttons, the lefts are 451 - 162 = 289 and 451 - 81 = 370; the
    // second ends at 445, 6 short of the edge.
    button->SetBounds(ClientWidth() - 81 * (count - i), 6, 75, 23);
    button->SetAnchors({ui::akRight, ui::akBottom});
    button->OnClick = [this](rtl::TObject* sender) { ButtonClick(sender); };
  }
}

void TXCommandFrame::SetButtonTexts(std::initializer_list<TXButtonText> texts) {
  const TXLg& lg = CurrentLg();
  int index = 0;
  for (const TXButtonText& t : texts) {
    // The index advances even when the child is no button, so that entry is skipped, not passed to
    // the next child. Entries beyond the last child are ignored.
    if (ui::TButton* button = Button(index++)) {
      button->SetCaption(lg.GetText(t.TextID));
      // Written again at each language change, so a Tag given by XM_CMDFRAMERETAG lasts until
      // then.
      button->SetTag(t.Tag);
      button->SetCancel(t.Cancel);
    }
  }
  WidenButtons();
}

void TXCommandFrame::SetDefaultButton(int32_t result) {
  int k = 0;
  ui::TButton* chosen = nullptr;
  for (int i = 0; i < ControlCount() && !chosen; ++i) {
    ui::TButton* button = Button(i);
    if (button && button->Tag() == result) {
      chosen = button;
      k = i;
    }
  }
  if (chosen) {
    // One default button: Enter must not click an earlier one.
    for (int i = 0; i < ControlCount(); ++i)
      if (ui::TButton* button = Button(i); button && button != chosen && button->Default())
        button->SetDefault(false);
    chosen->SetDefault(true);
  }
  // With no match k is still 0: the default button stays as it was and tab orders run from the
  // first child. With Yes, No, Cancel and No chosen, k is 1 and the orders are No 0, Cancel 1, Yes
  // 2.
  int order = 0;
  for (int n = 0; n < ControlCount(); ++n)
    if (ui::TButton* button = Button((k + n) % ControlCount())) button->SetTabOrder(order++);
}

void TXCommandFrame::EnableButtonByCheckBox(rtl::TObject* sender) {
  // Tested first, as a button whose Tag is -1 would otherwise be matched.
  if (checkBoxResult_ == -1) return;
  ui::TButton* target = nullptr;
  for (int i = 0; i < ControlCount() && !target; ++i)
    if (ui::TButton* button = Button(i); button && button->Tag() == checkBoxResult_) target = button;
  auto* box = dynamic_cast<ui::TCustomCheckBox*>(sender);
  if (target && box) target->SetEnabled(box->Checked());
}

void TXCommandFrame::WidenButtons() {
  int w = ScaleByDpi(75);
  for (int i = 0; i < ControlCount(); ++i) {
    int width = 0, height = 0;
    MeasureText(*SkinFontDefault(), Controls(i)->Caption(), width, height);
    w = std::max(w, width + ScaleByDpi(20));
  }
  // All children get one width, so the first stands for the rest. A difference either way leads to
  // a new layout, so buttons also shrink back when captions get shorter.
  if (ControlCount() == 0 || w == Controls(0)->Width()) return;
  int x = Width() - ScaleByDpi(8);
  // Works from the last child leftwards to keep the order. At 96 pixels per inch, frame width 451
  // and w = 100, the last button spans 343 to 443 and the one before it 236 to 336.
  for (int i = ControlCount() - 1; i >= 0; --i) {
    ui::TControl* c = Controls(i);
    c->SetBounds(x - w, c->Top(), w, c->Height());
    x -= ScaleByDpi(7) + w;
  }
}

void TXCommandFrame::ButtonClick(rtl::TObject* sender) {
  auto* button = dynamic_cast<ui::TControl*>(sender);
  if (!button) return;
  int64_t result = button->Tag();
  if (ui::TCustomForm* linked = linkedForm_.Get()) {
    // The handler may free the frame, so no member is touched after the call until this weak
    // reference has been checked.
    rtl::Weak<TXCommandFrame> self(this);
    const ui::LRESULT answer = linked->Perform(XM_CMDFRAMECLICK, static_cast<ui::WPARAM>(button->Tag()), 0);
    if (!self) return;  // the form's answer freed the frame
    if (answer != 0) result = answer;
  }
  // A form can cancel a click by answering with a negative number: it becomes 0 and nothing is
  // delivered. A button with Tag 0 likewise delivers nothing unless the form supplies a result.
  if (result < 0) result = 0;
  ui::TCustomForm* form = parentForm_.Get();
  if (!form || result < 1) return;

  IXFrameDialog* dialog = dynamic_cast<IXFrameDialog*>(Owner());
  if (!dialog)
    if (auto* dialogForm = dynamic_cast<IXDialogForm*>(form)) dialog = dialogForm->LinkedDialog();
  if (dialog) {
    // The result travels as decimal text, so 6 is sent as "6". A dialog without a gear gets
    // nothing, and the form is not closed in its place.
    if (gears::TXGear* gear = dialog->DialogGear())
      gear->PostIntCommand(nullptr, MonitorIndexOfWindow(Handle(), MONITOR_DEFAULTTONEAREST), xhtCustom, u"",
                           kDialogResultCommand, rtl::IntToStr(result));
  } else if (ui::Application() && ui::Application()->MainForm() == form) {
    form->Close();
  } else if (form->Modal()) {
    // Setting the modal result is what ends the form's modal loop.
    form->SetModalResult(static_cast<ui::TModalResult>(result));
  } else {
    form->Hide();
  }
}

void TXCommandFrame::Dispatch(ui::TMessage& message) {
  switch (message.Msg) {
    case XM_CMDFRAMESHOW:
    case XM_CMDFRAMEENABLE:
    case XM_CMDFRAMERETAG: {
      // Matches are collected before anything changes, because a new Tag or the ButtonTagChanged
      // hook could alter the children during the search. The hook must leave the collected
      // controls alive.
      std::vector<ui::TControl*> children;
      for (int i = 0; i < ControlCount(); ++i)
        if (TagMatches(Controls(i), message.WParam)) children.push_back(Controls(i));
      // Only the low byte counts, so an lParam of 0x100 means off. Retagging uses the full lParam.
      const bool on = (message.LParam & 0xFF) != 0;
      for (ui::TControl* c : children) {
        if (message.Msg == XM_CMDFRAMESHOW) {
          c->SetVisible(on);
        } else if (message.Msg == XM_CMDFRAMEENABLE) {
          c->SetEnabled(on);
        } else {
          c->SetTag(message.LParam);
          ButtonTagChanged(c);
        }
      }
      return;
    }
    default: break;
  }
  ui::TFrame::Dispatch(message);
}

// ---- Button sets -----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCmd2ButtonFrame) {}
RTL_DEFINE_CLASS(TXCmd3ButtonFrame) {}
RTL_DEFINE_CLASS(TXCmdOK) {}
RTL_DEFINE_CLASS(TXCmdClose) {}
RTL_DEFINE_CLASS(TXCmdCheckNowNoThanks) {}
RTL_DEFINE_CLASS(TXCmdRetryCancel) {}
RTL_DEFINE_CLASS(TXCmdYesNo) {}
RTL_DEFINE_CLASS(TXCmdRunOpenFolderCancel) {}
RTL_DEFINE_CLASS(TXCmdOpenOpenFolderCancel) {}

void TXCmdOK::CreateButtons() {
  AddButtons(1);
  Button(0)->SetTag(ui::mrOk);
}

void TXCmdOK::LanguageChanged() {
  // Leaves the Tag alone, unlike the sets that use SetButtonTexts, so a changed Tag survives a
  // language change.
  if (ui::TButton* button = Button(0)) button->SetCaption(CurrentLg().GetText(kTxtCmdOK));
  WidenButtons();
}

// The button itself comes from the inherited CreateButtons; Tag and Cancel flag are written along
// with the caption.
void TXCmdClose::LanguageChanged() { SetButtonTexts({{kTxtCmdClose, ui::mrOk, false}}); }

void TXCmdCheckNowNoThanks::LanguageChanged() {
  // Entries run from left to right, and the true flag marks the cancel button.
  SetButtonTexts({{kTxtCmdCheckNow, ui::mrOk, false}, {kTxtCmdNoThanks, ui::mrCancel, true}});
}

void TXCmdRetryCancel::LanguageChanged() {
  SetButtonTexts({{kTxtCmdRetry, ui::mrRetry, false}, {kTxtCmdCancel, ui::mrCancel, true}});
}

void TXCmdYesNo::LanguageChanged() {
  SetButtonTexts({{kTxtCmdYes, ui::mrYes, false}, {kTxtCmdNo, ui::mrNo, true}});
}

// Open Folder shares the number of Yes: the download question tells it by that.
void TXCmdRunOpenFolderCancel::LanguageChanged() {
  SetButtonTexts({{kTxtCmdRun, ui::mrOk, false},
                  {kTxtCmdOpenFolder, ui::mrYes, false},
                  {kTxtCmdCancel, ui::mrCancel, true}});
}

void TXCmdOpenOpenFolderCancel::LanguageChanged() {
  // Same tags in the same order as the Run set, so one handler can serve both; only the first
  // caption differs.
  SetButtonTexts({{kTxtCmdOpen, ui::mrOk, false},
                  {kTxtCmdOpenFolder, ui::mrYes, false},
                  {kTxtCmdCancel, ui::mrCancel, true}});
}

void RegisterCommandFrameClasses() {
  // Covers the plain base frame and the uncaptioned two- and three-button frames as well as the
  // finished sets.
  rtl::RegisterClasses({&TXCommandFrame::StaticClass(), &TXCmd2ButtonFrame::StaticClass(),
                        &TXCmd3ButtonFrame::StaticClass(), &TXCmdOK::StaticClass(),
                        &TXCmdClose::StaticClass(), &TXCmdCheckNowNoThanks::StaticClass(),
                        &TXCmdRetryCancel::StaticClass(), &TXCmdYesNo::StaticClass(),
                        &TXCmdRunOpenFolderCancel::StaticClass(), &TXCmdOpenOpenFolderCancel::StaticClass()});
}

}  // namespace vl
