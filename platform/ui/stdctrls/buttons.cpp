/*
 * Keeps each control's state in its own fields and mirrors it to a Qt button that may not exist
 * yet: a setter stores the value and updates the native widget if there is one, and
 * CreateNativeWidget starts a new widget from the stored values. Clicks on the native widget come
 * back through weak references inside RunGuarded, so a destroyed control is skipped and an
 * exception goes to the application's handler. Dialog keys and accelerators arrive as messages in
 * Dispatch and end in the same Click or Toggle as the mouse.
 */
#include "platform/ui/stdctrls/buttons.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>

#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/keys.h"

namespace ui {

namespace {

// Qt's push button without its own Enter handling and shortcut: the dialog keys and the accelerator reach
// the control as messages.
class TNativePushButton : public THookedWidget<QPushButton> {
 public:
  using THookedWidget<QPushButton>::THookedWidget;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      // An ignored key event goes on to the parent widget; the base class would click a default
      // button here by itself.
      e->ignore();
      return;
    }
    QPushButton::keyPressEvent(e);
  }
};

// Qt's check box whose click asks the control for the next state.
class TNativeCheckBox : public THookedWidget<QCheckBox> {
 public:
  using THookedWidget<QCheckBox>::THookedWidget;
  std::function<void()> OnToggle;

 protected:
  // The base version would advance the box on its own. Without it a click changes the box only
  // when ApplyState writes the control's state back.
  void nextCheckState() override {
    if (OnToggle) OnToggle();
  }
};

}  // namespace

// ---- TButtonControl --------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TButtonControl) {}

TButtonControl::TButtonControl(rtl::TComponent* owner) : TWinControl(owner) { SetTabStop(true); }
TButtonControl::~TButtonControl() = default;

// Both left-button messages stop here and do not reach TWinControl::Dispatch; a disabled control
// swallows them without an event.
void TButtonControl::Dispatch(TMessage& m) {
  if (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONUP) {
    // The native button clicks itself (mouse and Space): the mouse message gives the mouse events only.
    if (!Enabled()) return;
    const TPoint p = PointOfLParam(m.LParam);
    const TShiftState shift = KeysToShiftState(m.WParam);
    if (m.Msg == WM_LBUTTONDOWN)
      MouseDown(mbLeft, shift, p.X, p.Y);
    else
      MouseUp(mbLeft, shift, p.X, p.Y);
    return;
  }
  TWinControl::Dispatch(m);
}

// The native widget may outlive the control: the hook then returns false and Qt paints the button
// itself.
TNativePaintHook TButtonControl::NativePaintHook() {
  return [self = rtl::Weak<TButtonControl>(this)](TCanvas& canvas) {
    TButtonControl* c = self.Get();
    return c && c->PaintNative(canvas);
  };
}

bool TButtonControl::NativeDown() const {
  auto* button = dynamic_cast<QAbstractButton*>(NativeWidget());
  return button && button->isDown();
}

bool TButtonControl::NativeHot() const {
  QWidget* native = NativeWidget();
  return native && native->underMouse();
}

// Before the native widget exists ApplyNativeLook gets null and does nothing; CreateNativeWidget
// applies the look later.
void TButtonControl::FontChanged() {
  TWinControl::FontChanged();
  ApplyNativeLook(NativeWidget(), *this);
}

void TButtonControl::ColorChanged() {
  TWinControl::ColorChanged();
  ApplyNativeLook(NativeWidget(), *this);
}

void TButtonControl::TextChanged() {
  TWinControl::TextChanged();
  ApplyCaption(dynamic_cast<QAbstractButton*>(NativeWidget()));
}

// setText makes a shortcut from the "&" letter each time, so the shortcut is cleared after it and
// on every caption change.
void TButtonControl::ApplyCaption(QAbstractButton* button) {
  if (!button) return;
  button->setText(ToQString(Caption()));
  // Qt would take the accelerator as a shortcut of its own and click twice.
  button->setShortcut(QKeySequence());
}

// ---- TButton ---------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TButton) {
  b.Text(u"Caption", &TButton::Caption, &TButton::SetCaption);
  b.Boolean(u"Default", &TButton::Default, &TButton::SetDefault, false);
  b.Boolean(u"Cancel", &TButton::Cancel, &TButton::SetCancel, false);
  b.Integer(u"ModalResult", &TButton::ModalResult, &TButton::SetModalResult, mrNone);
}

TButton::TButton(rtl::TComponent* owner) : TButtonControl(owner) { SetBounds(0, 0, 75, 25); }
TButton::~TButton() = default;

QWidget* TButton::CreateNativeWidget() {
  auto* button = new TNativePushButton();
  button->PaintHook = NativePaintHook();
  button->setAutoDefault(false);
  button->setFocusPolicy(Qt::StrongFocus);
  ApplyNativeLook(button, *this);
  QObject::connect(button, &QPushButton::clicked, [self = rtl::Weak<TButton>(this)] {
    RunGuarded([&] {
      if (TButton* b = self.Get()) b->Click();
    });
  });
  // A new widget starts from default_ whatever has the focus; the next CM_FOCUSCHANGED corrects
  // it.
  active_ = default_;
  button->setDefault(active_);
  ApplyCaption(button);
  return button;
}

// With a form and a handle the focus decides: if another button has the focus, setting Default
// here leaves active_ false.
void TButton::SetDefault(bool value) {
  default_ = value;
  TCustomForm* form = ParentFormOf(this);
  if (form && HandleAllocated())
    // Every button works out again which one Enter clicks.
    form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
  else
    SetActive(default_);
}

// The flag is kept even without a native widget, because DialogCode and the CM_DIALOGKEY case read
// it.
void TButton::SetActive(bool value) {
  active_ = value;
  if (auto* button = dynamic_cast<QPushButton*>(NativeWidget())) button->setDefault(value);
}

LRESULT TButton::DialogCode() const {
  return DLGC_BUTTON | (active_ ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

// The form's result is set before the base class's Click, so code run by that click finds it set
// and can still change it. A button left at mrNone writes mrNone too.
void TButton::Click() {
  if (TCustomForm* form = ParentFormOf(this)) form->SetModalResult(modalResult_);
  TButtonControl::Click();
}

void TButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_DIALOGKEY:
      // Only the bare key counts: Shift+Enter has a non-empty shift state and goes on to the base
      // class.
      if (((m.WParam == VK_RETURN && active_) || (m.WParam == VK_ESCAPE && cancel_)) &&
          KeyDataToShiftState(m.LParam).Bits() == 0 && CanFocus()) {
        m.Result = 1;
        Click();
        return;
      }
      break;
    case CM_DIALOGCHAR:
      // The accelerator clicks without moving the focus here, unlike the check box's.
      if (IsAccel(static_cast<char16_t>(m.WParam), Caption()) && CanFocus()) {
        m.Result = 1;
        Click();
        return;
      }
      break;
    case CM_FOCUSCHANGED: {
      // The focused button is the one Enter clicks; with the focus on anything else, the default button.
      auto* focused = reinterpret_cast<TWinControl*>(m.LParam);
      // Say OK is the default: focus on Cancel makes Cancel active and OK inactive, and focus on
      // an edit makes OK active again. A check box is no TButton, so it leaves the default button
      // active, as does a null LParam.
      if (auto* button = dynamic_cast<TButton*>(focused))
        SetActive(button == this);
      else
        SetActive(default_);
      return;
    }
    default: break;
  }
  TButtonControl::Dispatch(m);
}

// ---- TCustomCheckBox -------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TCustomCheckBox) {}

RTL_DEFINE_CLASS(TCheckBox) {
  b.Text(u"Caption", &TCheckBox::Caption, &TCheckBox::SetCaption);
  b.Enum(u"State", &TCheckBox::State, &TCheckBox::SetState, EnumInfo(cbUnchecked), cbUnchecked);
  // Checked is derived from State and cannot express gray: a grayed box reads as false, and
  // setting that back would make it unchecked.
  b.Boolean(u"Checked", &TCheckBox::Checked, &TCheckBox::SetChecked, false).Stored = false;
  b.Boolean(u"AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed, false);
  b.Enum(u"Alignment", &TCheckBox::Alignment, &TCheckBox::SetAlignment, EnumInfo(taLeftJustify),
         taRightJustify);
}

TCustomCheckBox::TCustomCheckBox(rtl::TComponent* owner) : TButtonControl(owner) { SetBounds(0, 0, 97, 17); }
TCustomCheckBox::~TCustomCheckBox() = default;

// Returning false lets Qt draw the box and caption over the background just painted.
bool TCustomCheckBox::PaintNative(TCanvas& canvas) {
  PaintParentBackground(this, canvas);
  return false;
}

QWidget* TCustomCheckBox::CreateNativeWidget() {
  auto* box = new TNativeCheckBox();
  box->PaintHook = NativePaintHook();
  box->setFocusPolicy(Qt::StrongFocus);
  box->OnToggle = [self = rtl::Weak<TCustomCheckBox>(this)] {
    RunGuarded([&] {
      if (TCustomCheckBox* c = self.Get()) c->Toggle();
    });
  };
  ApplyNativeLook(box, *this);
  ApplyCaption(box);
  ApplyState(box);
  // A right-to-left layout puts Qt's box on the right, which leaves the caption on its left.
  box->setLayoutDirection(alignment_ == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
  return box;
}

void TCustomCheckBox::ApplyState(QCheckBox* box) {
  if (!box) return;
  // The program can set cbGrayed with AllowGrayed off, so the box must be tristate for that state
  // as well.
  box->setTristate(allowGrayed_ || state_ == cbGrayed);
  box->setCheckState(state_ == cbChecked  ? Qt::Checked
                     : state_ == cbGrayed ? Qt::PartiallyChecked
                                          : Qt::Unchecked);
}

void TCustomCheckBox::SetState(TCheckBoxState value) {
  // An unchanged state gives no click, which also ends the recursion when a click handler sets the
  // same state again. Field and box are updated before Click, so handlers see the new state.
  if (value == state_) return;
  state_ = value;
  ApplyState(dynamic_cast<QCheckBox*>(NativeWidget()));
  Click();
}

// Turning this off leaves a grayed box grayed; its next toggle makes it checked, and from then on
// it alternates between checked and unchecked.
void TCustomCheckBox::SetAllowGrayed(bool value) {
  allowGrayed_ = value;
  ApplyState(dynamic_cast<QCheckBox*>(NativeWidget()));
}

void TCustomCheckBox::SetAlignment(TAlignment value) {
  alignment_ = value;
  if (QWidget* box = NativeWidget())
    box->setLayoutDirection(value == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

void TCustomCheckBox::Toggle() {
  switch (state_) {
    case cbUnchecked: SetState(allowGrayed_ ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TCustomCheckBox::Dispatch(TMessage& m) {
  if (m.Msg == CM_DIALOGCHAR && IsAccel(static_cast<char16_t>(m.WParam), Caption()) && CanFocus()) {
    m.Result = 1;
    // SetFocus can run handlers that destroy this control or send the focus elsewhere; the weak
    // reference and Focused() then prevent the toggle, though the key still counts as handled.
    rtl::Weak<TCustomCheckBox> self(this);
    SetFocus();
    if (self && Focused()) Toggle();
    return;
  }
  TButtonControl::Dispatch(m);
}

}  // namespace ui
