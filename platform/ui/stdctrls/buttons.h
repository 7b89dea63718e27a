// Push buttons and check boxes on Qt's buttons. A button clicks from the mouse and Space (the native
// button's click), from Enter when it is the active default button, from Escape when it is the cancel
// button, and from its accelerator; its click sets the parent form's ModalResult. A check box's click comes
// with every change of its state, the user's and the program's.
#pragma once

#include "platform/ui/stdctrls/appearance.h"

class QAbstractButton;
class QCheckBox;

namespace ui {

class TButtonControl : public TWinControl {
  RTL_CLASS(TButtonControl, TWinControl)

 public:
  explicit TButtonControl(rtl::TComponent* owner);
  ~TButtonControl() override;
  void Dispatch(TMessage& message) override;

 protected:
  // Paints the native button instead of the platform's look; false leaves it to the platform.
  virtual bool PaintNative(TCanvas& canvas) { return false; }
  // The hook that native buttons call for their painting.
  TNativePaintHook NativePaintHook();
  // Whether the native button is held down, and whether the mouse is over it.
  bool NativeDown() const;
  bool NativeHot() const;
  void FontChanged() override;
  void ColorChanged() override;
  void TextChanged() override;
  // The caption on the native button: its "&" underlines the accelerator (the control handles the key).
  void ApplyCaption(QAbstractButton* button);
};

class TButton : public TButtonControl {
  RTL_CLASS(TButton, TButtonControl)

 public:
  explicit TButton(rtl::TComponent* owner);
  ~TButton() override;

  // Enter clicks the default button unless another button has the focus.
  bool Default() const { return default_; }
  void SetDefault(bool value);
  // Escape clicks the cancel button.
  bool Cancel() const { return cancel_; }
  void SetCancel(bool value) { cancel_ = value; }
  // Given to the parent form's ModalResult by a click.
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult value) { modalResult_ = value; }
  // Whether Enter clicks this button now: it has the focus, or it is the default and no button has it.
  bool Active() const { return active_; }
  void Click() override;
  void Dispatch(TMessage& message) override;

 protected:
  QWidget* CreateNativeWidget() override;
  LRESULT DialogCode() const override;

 private:
  void SetActive(bool value);

  bool default_ = false;
  bool cancel_ = false;
  bool active_ = false;
  TModalResult modalResult_ = mrNone;
};

RTL_ENUM(TCheckBoxState, uint8_t, cbUnchecked, cbChecked, cbGrayed)

class TCustomCheckBox : public TButtonControl {
  RTL_CLASS(TCustomCheckBox, TButtonControl)

 public:
  explicit TCustomCheckBox(rtl::TComponent* owner);
  ~TCustomCheckBox() override;

  TCheckBoxState State() const { return state_; }
  void SetState(TCheckBoxState value);
  bool Checked() const { return state_ == cbChecked; }
  void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }
  // Whether a click passes through the grayed state.
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool value);
  // taRightJustify puts the caption right of the box, taLeftJustify left of it.
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  void Dispatch(TMessage& message) override;

 protected:
  // The next state of a click: unchecked, grayed (when allowed), checked, and round again.
  virtual void Toggle();
  QWidget* CreateNativeWidget() override;
  LRESULT DialogCode() const override { return DLGC_BUTTON; }
  // The native box paints only its box and caption: what lies behind it goes first.
  bool PaintNative(TCanvas& canvas) override;

 private:
  void ApplyState(QCheckBox* box);

  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false;
  TAlignment alignment_ = taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
  RTL_CLASS(TCheckBox, TCustomCheckBox)

 public:
  explicit TCheckBox(rtl::TComponent* owner) : TCustomCheckBox(owner) {}
};

}  // namespace ui
