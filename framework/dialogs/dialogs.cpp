/*
 * Runs dialogs that are components: each has a form, or a content frame placed in a form or a
 * host, and shows it modally or modelessly. ShowModal creates what is missing, runs the modal loop
 * through RunModal and ends in FinishRun; Show does the same without a loop, and Close ends either
 * kind. A dynamic dialog gives its form up after each showing, while others keep it hidden for the
 * next one. Event handlers may free the dialog in the middle of a run, so the modal path holds a
 * weak reference to itself and tests it after such calls. Placement is computed apart from the
 * dialog, by PlaceFormAt on a snapshot of the monitors.
 */
#include "framework/dialogs/dialogs.h"

#include <algorithm>
#include <any>

#include "framework/core/app.h"
#include "framework/core/language.h"
#include "framework/visual/skindata.h"
#include "framework/visual/windowutils.h"

namespace vl::dialogs {

namespace {
// One procedure shared by all dialogs. As a function's static it is built on first use, whatever
// the order in which the units' globals are initialized.
TXFailureMessageProc& FailureProc() {
  static TXFailureMessageProc proc;
  return proc;
}

void ShowFailureMessage() {
  if (const TXFailureMessageProc& proc = FailureProc())
    proc(CurrentLg().GetText(kTxtDialogFailure), kFailureIcon, ui::mrOk);
}

// Errors of the modeless and query paths are ignored.
// value at 96 pixels per inch, at ppi, to the nearest whole number.
int ScaleTo(int value, int ppi) {
  // 64 bits keep the product from overflowing an int.
  const int64_t v = static_cast<int64_t>(value) * ppi;
  // Half the divisor is added away from zero before the truncating division: 75 at 120 ppi is
  // 9000, plus 48 is 9048, and 9048 / 96 gives 94 (exactly 93.75); -75 gives -94.
  return static_cast<int>((v >= 0 ? v + 48 : v - 48) / 96);
}

// Swallows whatever f throws, but what f did before the throw stays done. Callers therefore set
// their fallback result first, as IsFormVisible does with false.
template <class F>
void Quietly(F&& f) {
  try {
    f();
  } catch (...) {
  }
}
}  // namespace

// An empty procedure turns the failure message off.
void SetDialogFailureMessageProc(TXFailureMessageProc proc) { FailureProc() = std::move(proc); }

// ---- TXCustomWinDialog ------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCustomWinDialog) {
  b.Boolean(u"optSilentError", &TXCustomWinDialog::optSilentError, &TXCustomWinDialog::SetoptSilentError,
            false);
  b.Boolean(u"optAlwaysRearrange", &TXCustomWinDialog::optAlwaysRearrange,
            &TXCustomWinDialog::SetoptAlwaysRearrange, false);
  b.Text(u"Caption", &TXCustomWinDialog::Caption, &TXCustomWinDialog::SetCaption);
  b.Object(u"XStyle", &TXCustomWinDialog::XStyle, &TXCustomWinDialog::SetXStyle);
  b.Integer(u"CustomTag", &TXCustomWinDialog::CustomTag, &TXCustomWinDialog::SetCustomTag, 0);
  b.Event(u"OnExecute", &TXCustomWinDialog::OnExecute, &TXCustomWinDialog::SetOnExecute);
  b.Event(u"OnExecuted", &TXCustomWinDialog::OnExecuted, &TXCustomWinDialog::SetOnExecuted);
}

TXCustomWinDialog::TXCustomWinDialog(rtl::TComponent* owner)
    : gears::TXGear(owner), xstyle_(rtl::MakeOwned<TXFormStyle>()) {
  xstyle_->SetOwner(this);
  xstyle_->SetBorderStyle(ui::bsDialog);
  xstyle_->SetPosition(ui::poScreenCenter);
  // UpdatePlace reads this value: dmDesktop would centre the dialog on the monitor of the place
  // point, while this default centres it on the first monitor.
  xstyle_->SetDefaultMonitor(dmActiveForm);
}

TXCustomWinDialog::~TXCustomWinDialog() = default;

// Init and CreateForm are virtual and run here because a constructor would not reach the overrides
// of derived classes. Init comes before the dynamicDlg_ test, so a value it sets there counts. A
// dynamic dialog gets its form later, in ShowModal or Show.
void TXCustomWinDialog::AfterConstruction() {
  gears::TXGear::AfterConstruction();
  Init();
  AddLanguageChangedProc(TXAnyProcedure::FromMethod<&TXCustomWinDialog::RunLanguageChanged>(this));
  languageHooked_ = true;
  if (!dynamicDlg_) CreateForm();
}

// Closes and releases while the object is still complete, so overrides of Close and ReleaseForm
// are reached. The language hook goes first, so no language change can call into a dialog that is
// being taken down.
void TXCustomWinDialog::BeforeDestruction() {
  if (languageHooked_) {
    RemoveLanguageChangedProc(TXAnyProcedure::FromMethod<&TXCustomWinDialog::RunLanguageChanged>(this));
    languageHooked_ = false;
  }
  // Close runs event handlers, which may throw; the release below has to happen all the same.
  Quietly([&] { Close(ui::mrCancel); });
  ReleaseForm();
  gears::TXGear::BeforeDestruction();
}

void TXCustomWinDialog::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  gears::TXGear::Notification(component, operation);
  // The application owns the form and may free it first. Dropping the pointer here keeps later
  // calls from using a dead form; it depends on the FreeNotification made in CreateForm.
  if (operation == rtl::TOperation::opRemove && component == form_) form_ = nullptr;
}

void TXCustomWinDialog::DoIntCommand(rtl::TObject* sender, int32_t monitor, TXHitType hit,
                                     const String& hitName, int32_t command, const String& args) {
  if (command != kDialogResultCommand) {
    gears::TXGear::DoIntCommand(sender, monitor, hit, hitName, command, args);
    return;
  }
  // The argument text is the modal result, so "1" closes with 1; text that is no number counts as
  // cancel.
  Close(rtl::StrToIntDef(args, ui::mrCancel));
}

void TXCustomWinDialog::SetCaption(const String& value) {
  caption_ = value;
  ApplyCaption();
}

void TXCustomWinDialog::ApplyCaption() {
  if ((ComponentState() & rtl::csDesigning) || !form_) return;
  form_->SetCaption(caption_.empty() ? defaultCaption_ : caption_);
  if (!autoWidth_) return;
  // Keeps the client width from before the first widening, so a shorter caption lets the form
  // shrink again. With 300 remembered, a caption that needs 380 gives 380, and a later one that
  // needs 200 gives 300, not 380. UpdateSize resets it to 0.
  if (rememberedWidth_ == 0) rememberedWidth_ = form_->ClientWidth();
  const int width =
      MeasureTextWidth(*SkinFontCaption(), form_->Caption()) + 2 * WindowValues().CaptionButtonWidth;
  form_->SetClientSize(std::max(width, rememberedWidth_), form_->ClientHeight());
}

// A TXForm is given the dialog's own style object, which the dialog still owns, and reports its
// moves back; a TXWinForm has the style applied to it once, here.
void TXCustomWinDialog::LinkForm(ui::TCustomForm* form) {
  if (auto* skinned = dynamic_cast<TXForm*>(form)) {
    skinned->SetDialog(this);
    skinned->SetXStyle(xstyle_.get());
    skinned->OnMoved = [this](rtl::TObject* sender) { FormMoved(sender); };
  } else if (auto* winForm = dynamic_cast<TXWinForm*>(form)) {
    xstyle_->AssignTo(winForm);
  }
}

void TXCustomWinDialog::CreateForm() {
  // Set ahead of the early return, so the next InitializeFormOnce calls FormCreated even when no
  // form is made here.
  justCreated_ = true;
  if ((ComponentState() & rtl::csDesigning) || !formClass_ || form_) return;
  // Tested before the static_cast below, which would otherwise treat any component as a form.
  if (!formClass_->NewComponent || !formClass_->InheritsFrom(&ui::TCustomForm::StaticClass()))
    throw rtl::EInvalidOperation(u"The dialog's form class makes no form");
  form_ = static_cast<ui::TCustomForm*>(formClass_->NewComponent(ui::Application()));
  form_->FreeNotification(this);
  LinkForm(form_);
}

// The field is cleared before the form is touched, so calls that come back during the release find
// no form, and a second ReleaseForm does nothing.
void TXCustomWinDialog::ReleaseForm() {
  ui::TCustomForm* form = form_;
  form_ = nullptr;
  if (!form) return;
  Quietly([&] {
    // The released form outlives this call; it must not keep a link to a dialog that may go first.
    if (auto* winForm = dynamic_cast<TXWinForm*>(form)) winForm->SetDialog(nullptr);
    form->RemoveFreeNotification(this);
    form->Release();
  });
}

void TXCustomWinDialog::DoExecute() {
  if (onExecute_) onExecute_(form_);
}

void TXCustomWinDialog::DoExecuted() {
  if (onExecuted_) onExecuted_(form_);
}

void TXCustomWinDialog::FormMoved(rtl::TObject*) {
  if (onMove_) onMove_(form_);
}

// The flag is cleared after FormCreated, so when that throws the next showing tries again.
void TXCustomWinDialog::InitializeFormOnce() {
  if (!justCreated_) return;
  FormCreated();
  justCreated_ = false;
}

// Gives mrNone when the dialog is already running modally, and then IsModal has brought it to the
// front. A failure gives mrCancel, with the failure message unless silentError_ is set.
ui::TModalResult TXCustomWinDialog::ShowModal() {
  modalResult_ = ui::mrNone;
  if (IsModal()) return ui::mrNone;
  rtl::Weak<TXCustomWinDialog> self(this);
  try {
    if (!HasForm()) CreateForm();
    const ui::TModalResult result = RunModal();
    // Freed during its own run: the run ended with 2 and nothing of the component is left to touch.
    if (!self) return ui::mrCancel;
    modalResult_ = result;
    // Has no effect when FinishRun has already released the form.
    if (dynamicDlg_) ReleaseForm();
    VLApp().ComponentsChanged();
  } catch (...) {
    if (!self) return ui::mrCancel;
    modalResult_ = ui::mrCancel;
    if (!silentError_) Quietly(ShowFailureMessage);
  }
  // Tested once more because the failure message procedure is outside code and may have freed the
  // dialog.
  return self ? modalResult_ : ui::mrCancel;
}

ui::TModalResult TXCustomWinDialog::RunModal() {
  modalResult_ = ui::mrNone;
  ui::TCustomForm* form = form_;
  if (!form) return ui::mrNone;
  rtl::Weak<TXCustomWinDialog> self(this);
  // The order matters: FormCreated sees the new form first, then the caption is set, and OnExecute
  // can still prepare the form before DoShow sizes and places it.
  InitializeFormOnce();
  ApplyCaption();
  DoExecute();
  DoShow();
  // Cleared right before the loop, so the flag tells FinishRun about a Close made during this run
  // and not about an earlier one.
  closedInRun_ = false;
  const ui::TModalResult result = form->ShowModal();
  if (!self) return ui::mrCancel;
  modalResult_ = result;
  DoExecuted();
  if (!self) return ui::mrCancel;
  FinishRun(result);
  return result;
}

bool TXCustomWinDialog::Show() {
  modalResult_ = ui::mrNone;
  bool result = false;
  Quietly([&] {
    if (!HasForm()) CreateForm();
    if (!form_) return;
    // Set as soon as there is a form, so Show answers true even when a later step throws.
    result = true;
    InitializeFormOnce();
    ApplyCaption();
    // A dialog that is already on screen keeps its size and place unless optAlwaysRearrange is
    // set.
    if (alwaysRearrange_ || !IsFormVisible()) DoShow();
    // Tested again because the hooks run by DoShow may have released the form.
    if (form_) form_->ShowForm();
  });
  return result;
}

// True means that a modal run is still waiting in the form's loop and will do the release; Close
// then leaves the form alone.
bool TXCustomWinDialog::EndForm(ui::TCustomForm* form, ui::TModalResult result) {
  if (!form) return false;
  if (form->Modal()) {
    // The run that waits in the form's loop releases the form once the loop has ended: a form freed
    // under its own loop would lose the result.
    form->SetModalResult(result);
    closedInRun_ = true;
    return true;
  }
  if (form->Visible()) form->Hide();
  return false;
}

// False means there was no form to close. The result is stored and the form ended before DoClose
// and DoHide run, so their handlers already see the final ModalResult.
bool TXCustomWinDialog::Close(ui::TModalResult result) {
  if (!form_) return false;
  modalResult_ = result;
  const bool inRun = EndForm(form_, result);
  DoClose();
  DoHide();
  if (dynamicDlg_ && !inRun) ReleaseForm();
  return true;
}

// A loop can end in two ways. When the form ended it, for instance by a button's modal result,
// Close still has to run the closing hooks. When Close ended it, the hooks have run, and just the
// postponed release of a dynamic form is left.
void TXCustomWinDialog::FinishRun(ui::TModalResult result) {
  if (!closedInRun_) {
    Close(result);
    return;
  }
  closedInRun_ = false;
  if (dynamicDlg_) ReleaseForm();
}

bool TXCustomWinDialog::IsFormVisible() {
  bool visible = false;
  Quietly([&] { visible = form_ && form_->Visible(); });
  return visible;
}

// More than a query: a form found running modally is also brought to the front.
bool TXCustomWinDialog::IsModal() {
  bool modal = false;
  Quietly([&] {
    modal = form_ && form_->Modal();
    if (modal) form_->BringToFront();
  });
  return modal;
}

// ---- Placement ------------------------------------------------------------------------------------------

TXPlaceScreen TXPlaceScreen::Current(ui::TPoint placePoint) {
  TXPlaceScreen s;
  ui::TScreen* screen = ui::Screen();
  for (int i = 0; i < screen->MonitorCount(); ++i) s.Monitors.push_back(screen->Monitors(i));
  // Without monitors an empty one stands in, so front() below and the index 0 have something to
  // refer to.
  if (s.Monitors.empty())
    s.Monitors.push_back(ui::TMonitor{0, true, ui::Rect(0, 0, 0, 0), ui::Rect(0, 0, 0, 0)});
  // Starts from a real monitor and grows to the union of all: monitors at 0..1920 and -1280..0
  // give -1280..1920, a width of 3200.
  s.VirtualScreen = s.Monitors.front().BoundsRect;
  for (const ui::TMonitor& m : s.Monitors) {
    s.VirtualScreen.Left = std::min(s.VirtualScreen.Left, m.BoundsRect.Left);
    s.VirtualScreen.Top = std::min(s.VirtualScreen.Top, m.BoundsRect.Top);
    s.VirtualScreen.Right = std::max(s.VirtualScreen.Right, m.BoundsRect.Right);
    s.VirtualScreen.Bottom = std::max(s.VirtualScreen.Bottom, m.BoundsRect.Bottom);
  }
  // A negative index, for no monitor found, becomes 0.
  s.PointMonitor = std::max(0, MonitorIndexOfPoint(placePoint, MONITOR_DEFAULTTOPRIMARY));
  return s;
}

// Centring wins over the other flags, then out of sight, then placement by the control, then by
// the point. Flags that ask for nothing on an axis leave the form's present coordinate there when
// placing by the point.
ui::TPoint PlaceFormAt(uint8_t flags, ui::TPoint placePoint, ui::TRect formBounds, const ui::TRect* control,
                       const TXPlaceScreen& screen) {
  const int w = formBounds.Width(), h = formBounds.Height();
  if (flags == 0 || (flags & kPlaceCenter)) {
    const bool first = !screen.CentreOnPointMonitor;
    const size_t index = first ? 0 : static_cast<size_t>(screen.PointMonitor);
    if (index >= screen.Monitors.size()) return formBounds.TopLeft();
    const ui::TMonitor& m = screen.Monitors[index];
    // The monitor's origin plus half the spare work area: a 400 x 300 form on a monitor at 0, 0
    // with a work area of 1920 x 1040 goes to 760, 370.
    int x = m.BoundsRect.Left + (m.WorkareaRect.Width() - w) / 2;
    int y = m.BoundsRect.Top + (m.WorkareaRect.Height() - h) / 2;
    // A form larger than the first monitor keeps its top left corner visible: a height of 1200 on
    // 1040 gives -80, which becomes 0. Other monitors may lie at negative coordinates, so the
    // limit is not applied to them.
    if (first) {
      x = std::max(x, 0);
      y = std::max(y, 0);
    }
    return {x, y};
  }
  // Below the desktop: with a virtual screen 1080 high the top becomes 1100. The left coordinate
  // stays.
  if (flags & kPlaceOutOfSight) return {formBounds.Left, screen.VirtualScreen.Height() + 20};
  int x = formBounds.Left, y = formBounds.Top;
  if ((flags & kPlaceByControl) && control) {
    // Here the point is a distance from the control. For a control at 100..200 by 50..70 and a
    // point of 0, 4, kPlaceLeft without kPlaceTop gives 100, 74: left edges in line, the form 4
    // below. With kPlaceTop the form's height is taken off too, so it ends above the control.
    x = (flags & kPlaceLeft) ? control->Left - placePoint.X : control->Right + placePoint.X;
    y = (flags & kPlaceTop) ? control->Top - placePoint.Y - h : control->Bottom + placePoint.Y;
  } else {
    // kPlaceRight puts the form's right edge on the point, so 500 with a width of 200 gives 300;
    // it wins over kPlaceLeft, as kPlaceBottom does over kPlaceTop.
    if (flags & kPlaceRight)
      x = placePoint.X - w;
    else if (flags & kPlaceLeft)
      x = placePoint.X;
    if (flags & kPlaceBottom)
      y = placePoint.Y - h;
    else if (flags & kPlaceTop)
      y = placePoint.Y;
  }
  return {std::max(x, screen.VirtualScreen.Left), std::max(y, screen.VirtualScreen.Top)};
}

// ---- TXCustomDialog ---------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCustomDialog) {
  b.Event(u"OnCmdClick", &TXCustomDialog::OnCmdClick, &TXCustomDialog::SetOnCmdClick);
  b.Event(u"OnResize", &TXCustomDialog::OnResize, &TXCustomDialog::SetOnResize);
  b.Event(u"OnRealign", &TXCustomDialog::OnRealign, &TXCustomDialog::SetOnRealign);
  b.Event(u"OnShow", &TXCustomDialog::OnShow, &TXCustomDialog::SetOnShow);
  b.Event(u"OnHide", &TXCustomDialog::OnHide, &TXCustomDialog::SetOnHide);
  b.Event(u"OnMove", &TXCustomDialog::OnMove, &TXCustomDialog::SetOnMove);
}

TXCustomDialog::TXCustomDialog(rtl::TComponent* owner) : TXCustomWinDialog(owner) {
  SetFormClass(&TXForm::StaticClass());
}

void TXCustomDialog::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  TXCustomWinDialog::Notification(component, operation);
  if (operation != rtl::TOperation::opRemove) return;
  // Both frames can be freed by others; CreateForm asks for these notices with FreeNotification.
  if (component == contentFrame_) contentFrame_ = nullptr;
  if (component == commandFrame_) commandFrame_ = nullptr;
}

void TXCustomDialog::CreateForm() {
  TXCustomWinDialog::CreateForm();
  if ((ComponentState() & rtl::csDesigning) || !contentFrameClass_) return;
  if (!contentFrame_) {
    if (!contentFrameClass_->NewComponent || !contentFrameClass_->InheritsFrom(&ui::TFrame::StaticClass()))
      throw rtl::EInvalidOperation(u"The dialog's content class makes no frame");
    // The dialog owns the frame, unlike the form, which belongs to the application.
    contentFrame_ = static_cast<ui::TFrame*>(contentFrameClass_->NewComponent(this));
    contentFrame_->FreeNotification(this);
    const int ppi = ui::Screen()->PixelsPerInch();
    // Frames are designed for 96 ppi; at 144 ppi this is a factor of 1.5. UpdateSize relies on it
    // and takes the frame's size without scaling it again.
    if (ppi != 96) contentFrame_->ScaleBy(ppi, 96);
    // A frame that publishes OnCmdClick of the message-event kind hears the clicks through this dialog.
    if (const rtl::PropInfo* p = rtl::GetPropInfo(contentFrame_, u"OnCmdClick");
        p && p->Kind == rtl::TypeKind::Method && p->SetMethod) {
      // The handler holds a weak reference, so a click that arrives after the dialog has gone does
      // nothing. A property of another event type fails the any cast, and the frame simply stays
      // unconnected.
      rtl::Weak<TXCustomDialog> self(this);
      try {
        p->SetMethod(contentFrame_, std::any(TXMessageEvent([self](ui::TMessage& msg) {
                       if (TXCustomDialog* d = self.Get()) d->DoCmdClick(msg);
                     })));
      } catch (const std::bad_any_cast&) {
      }
    }
  }
  if (!commandFrame_ && commandFrameClass_) {
    commandFrame_ = TXCommandFrame::CreateForParent(*commandFrameClass_, this, true);
    commandFrame_->FreeNotification(this);
  }
}

// The fields are cleared before the frames are freed, so nothing called meanwhile reaches a
// half-destroyed frame. The frames go before the form, which may still be their parent.
void TXCustomDialog::ReleaseForm() {
  if (TXCommandFrame* frame = commandFrame_) {
    commandFrame_ = nullptr;
    rtl::Free(frame);
  }
  if (ui::TFrame* frame = contentFrame_) {
    contentFrame_ = nullptr;
    rtl::Free(frame);
  }
  TXCustomWinDialog::ReleaseForm();
}

// The size comes first, because centring and right or bottom placement are worked out from the
// form's bounds.
void TXCustomDialog::DoShow() {
  UpdateSize();
  UpdatePlace();
  if (onShow_) onShow_(this);
}

void TXCustomDialog::DoHide() {
  if (onHide_) onHide_(this);
}

void TXCustomDialog::DoCmdClick(ui::TMessage& msg) {
  if (onCmdClick_) onCmdClick_(msg);
}

// Needs a content frame and a parent, both tested by RunModal. FormCreated runs once the frame has
// its parent, and in a host the tab order is left to the host.
void TXCustomDialog::PutFrames(ui::TWinControl* parent) {
  contentFrame_->SetParent(parent);
  InitializeFormOnce();
  if (!host_) contentFrame_->SetTabOrder(0);
  contentFrame_->Show();
  if (commandFrame_) commandFrame_->SetParent(parent);
}

ui::TModalResult TXCustomDialog::RunModal() {
  SetModalResult(ui::mrNone);
  if (!contentFrameClass_) return TXCustomWinDialog::RunModal();
  if (!contentFrame_) return ui::mrNone;
  ui::TWinControl* parent = host_ ? host_ : Form();
  if (!parent) return ui::mrNone;
  rtl::Weak<TXCustomWinDialog> self(this);
  PutFrames(parent);
  ApplyCaption();
  DoExecute();
  DoShow();
  // The handlers of OnExecute and OnShow have run by now, and either may have freed the dialog.
  if (!self) return ui::mrCancel;
  ui::TModalResult result = ui::mrNone;
  closedInRun_ = false;
  if (auto* form = dynamic_cast<ui::TCustomForm*>(parent)) result = form->ShowModal();
  if (!self) return ui::mrCancel;
  SetModalResult(result);
  DoExecuted();
  if (!self) return ui::mrCancel;
  FinishRun(result);
  return result;
}

bool TXCustomDialog::Show() {
  bool result = false;
  Quietly([&] {
    if (!HasForm()) CreateForm();
    if (!contentFrame_) {
      result = TXCustomWinDialog::Show();
      return;
    }
    result = true;
    ui::TWinControl* parent = host_ ? host_ : Form();
    contentFrame_->SetParent(parent);
    InitializeFormOnce();
    ApplyCaption();
    if (commandFrame_) commandFrame_->SetParent(parent);
    // Asked after the frame has its parent and before that parent is shown, so the answer tells
    // whether the parent was on screen already.
    if (optAlwaysRearrange() || !IsFormVisible()) DoShow();
    contentFrame_->Show();
    if (parent) {
      parent->Show();
      parent->BringToFront();
    }
  });
  return result;
}

bool TXCustomDialog::Close(ui::TModalResult result) {
  if (!contentFrame_) return TXCustomWinDialog::Close(result);
  SetModalResult(result);
  // The form that shows the frame: the host's when it is one, else the dialog's own.
  auto* shown = dynamic_cast<ui::TCustomForm*>(contentFrame_->Parent());
  const bool inRun = EndForm(shown ? shown : Form(), result);
  DoClose();
  DoHide();
  // Tested again because the closing hooks may have released the frames. Without a parent the
  // frame counts as neither visible nor modal, and the next showing puts it into a form again.
  if (contentFrame_) contentFrame_->SetParent(nullptr);
  if (commandFrame_) commandFrame_->SetParent(nullptr);
  if (DynamicDlg() && !inRun) ReleaseForm();
  return true;
}

bool TXCustomDialog::HasForm() {
  // With a frame class the frame decides: when it is gone but the form is left, ShowModal and Show
  // still call CreateForm, which keeps the form and makes a new frame.
  return contentFrameClass_ ? contentFrame_ != nullptr : TXCustomWinDialog::HasForm();
}

bool TXCustomDialog::IsFormVisible() {
  if (!contentFrameClass_) return TXCustomWinDialog::IsFormVisible();
  bool visible = false;
  Quietly([&] { visible = contentFrame_ && contentFrame_->Parent() && contentFrame_->Parent()->Visible(); });
  return visible;
}

bool TXCustomDialog::IsModal() {
  if (!contentFrameClass_) return TXCustomWinDialog::IsModal();
  bool modal = false;
  Quietly([&] {
    auto* form = contentFrame_ ? dynamic_cast<ui::TCustomForm*>(contentFrame_->Parent()) : nullptr;
    modal = form && form->Modal();
    if (modal) form->BringToFront();
  });
  return modal;
}

// Index 0 is the width, any other the height, both at 96 ppi; 0 means no design size.
void TXCustomDialog::SetDesignSize(int index, int value) {
  (index == 0 ? designWidth_ : designHeight_) = value;
  UpdateSize();
}

// Width and height are settled separately: the design size (400 becomes 600 at 144 ppi), else the
// content frame's when useFrameSize_ is set, else the form's present client size. A dialog in a
// host leaves the size to the host.
void TXCustomDialog::UpdateSize() {
  ui::TCustomForm* form = Form();
  if (host_ || !form) return;
  // The size set below becomes the new base for the automatic width in ApplyCaption.
  rememberedWidth_ = 0;
  const int ppi = ui::Screen()->PixelsPerInch();
  int w = ScaleTo(designWidth_, ppi);
  int h = ScaleTo(designHeight_, ppi);
  if (contentFrame_ && useFrameSize_) {
    if (w == 0) w = contentFrame_->Width();
    if (h == 0) h = contentFrame_->Height();
  }
  if (w == 0) w = form->ClientWidth();
  if (h == 0) h = form->ClientHeight();
  // The handler gets the size of the content alone. The command frame and the caption of a TXForm
  // are added after it: 200 + 40 + 30 makes a client height of 270.
  if (onResize_) onResize_(this, w, h);
  if (commandFrame_) h += commandFrame_->Height();
  auto* skinned = dynamic_cast<TXForm*>(form);
  form->SetClientSize(w, h + (skinned ? skinned->CaptionHeight() : 0));
  if (contentFrame_) contentFrame_->SetAlign(ui::alClient);
  // Matters when the design size changes while the dialog is on screen; otherwise DoShow goes on
  // to UpdatePlace.
  if (skinned && IsFormVisible()) skinned->KeepInWorkArea();
}

void TXCustomDialog::UpdatePlace() {
  ui::TCustomForm* form = Form();
  if (!form) return;
  TXPlaceScreen screen = TXPlaceScreen::Current(placePoint_);
  screen.CentreOnPointMonitor = XStyle()->DefaultMonitor() == dmDesktop;
  // Without a control PlaceFormAt gets null and places by the point, even with kPlaceByControl
  // set.
  const ui::TControl* control = placeControl_.Get();
  const ui::TRect controlBounds = control ? control->BoundsRect() : ui::TRect{};
  ui::TPoint p =
      PlaceFormAt(placeFlags_, placePoint_, form->BoundsRect(), control ? &controlBounds : nullptr, screen);
  const bool centre = placeFlags_ == 0 || (placeFlags_ & kPlaceCenter);
  // Centring wins over out of sight, as in PlaceFormAt. Out of sight moves just the top and does
  // not ask OnRealign, so no handler can bring the form back into view.
  if (!centre && (placeFlags_ & kPlaceOutOfSight)) {
    form->SetTop(p.Y);
    return;
  }
  if (onRealign_) onRealign_(this, p.X, p.Y);
  form->SetBounds(p.X, p.Y, form->Width(), form->Height());
}

// ---- TXCustomCancelDialog ---------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCustomCancelDialog) {
  b.Boolean(u"Canceled", &TXCustomCancelDialog::Canceled, &TXCustomCancelDialog::SetCanceled, false);
  b.Boolean(u"CanCancel", &TXCustomCancelDialog::CanCancel, &TXCustomCancelDialog::SetCanCancel, false);
  b.Event(u"OnCanceled", &TXCustomCancelDialog::OnCanceled, &TXCustomCancelDialog::SetOnCanceled);
}

// The change from false to true runs Cancel and then OnCanceled. The flag is set before both, so
// setting it again from inside them returns at once; setting false makes the dialog ready to be
// canceled anew.
void TXCustomCancelDialog::SetCanceled(bool value) {
  if (value == canceled_) return;
  canceled_ = value;
  if (!value) return;
  Cancel();
  DoCanceled();
}

void TXCustomCancelDialog::DoCanceled() {
  if (onCanceled_) onCanceled_(this);
}

void TXCustomCancelDialog::ProcessMessages() {
  // Handlers run from here and may set Canceled, so a caller that works in a loop has to read it
  // after the call.
  if (Form()) ProcessPendingMessages(Form());
}

// ---- TXCustomFolderDialog ---------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCustomFolderDialog) {
  b.Text(u"Folder", &TXCustomFolderDialog::Folder, &TXCustomFolderDialog::SetFolder);
}

}  // namespace vl::dialogs
