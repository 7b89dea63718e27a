// The library's push button and check box: the platform's, each drawn in the style of its own skin. Leaving
// a button tells the skin's observers; a check box says nothing of its focus.
#pragma once

#include "framework/visual/controlbases.h"
#include "platform/ui/stdctrls/buttons.h"

namespace vl {

class TXButton : public TXSkinnedWinControl<ui::TButton> {
  RTL_CLASS(TXButton, ui::TButton)
 public:
  explicit TXButton(rtl::TComponent* owner) : TXSkinnedWinControl<ui::TButton>(owner) {}

 protected:
  // The platform's, then a focus-changed notification to the skin's observers, at once.
  void DoExit() override;
  bool PaintNative(ui::TCanvas& canvas) override;
};

class TXCheckBox : public TXSkinnedWinControl<ui::TCheckBox> {
  RTL_CLASS(TXCheckBox, ui::TCheckBox)
 public:
  explicit TXCheckBox(rtl::TComponent* owner) : TXSkinnedWinControl<ui::TCheckBox>(owner) {}

 protected:
  bool PaintNative(ui::TCanvas& canvas) override;
};

// What a push button or a check box looks like at one moment.
struct TXButtonLook {
  bool Enabled = true;
  bool Hot = false;
  bool Pressed = false;
  bool Focused = false;
  bool Defaulted = false;   // push buttons: Enter clicks it
  int CheckState = 0;       // check boxes: 0 unchecked, 1 checked, 2 mixed
  bool BoxOnRight = false;  // check boxes: the caption left of the box
};

// Draws a push button or a check box with its caption in the style, in the canvas's font.
void PaintPushButton(ui::TCustomStyleServices& style, ui::TCanvas& canvas, const ui::TRect& rect,
                     rtl::StringView caption, const TXButtonLook& look);
void PaintCheckBox(ui::TCustomStyleServices& style, ui::TCanvas& canvas, const ui::TRect& rect,
                   rtl::StringView caption, const TXButtonLook& look);

// The style hooks of the two controls: they paint through the style of the control's own skin.
class TXButtonStyleHook : public ui::TStyleHook {
 public:
  explicit TXButtonStyleHook(ui::TWinControl* control);
  bool HandleMessage(ui::TMessage& message) override;
  void Paint(ui::TCanvas& canvas) override;
  void PaintBackground(ui::TCanvas& canvas) override;

 protected:
  TXControlSkin* ControlSkin() const { return controlSkin_; }
  ui::TCustomStyleServices* Style() const;

 private:
  TXControlSkin* controlSkin_ = nullptr;
};

class TXCheckBoxStyleHook : public TXButtonStyleHook {
 public:
  using TXButtonStyleHook::TXButtonStyleHook;
  void Paint(ui::TCanvas& canvas) override;
};

// Registers the classes and their style hooks; Finalize takes the hooks back.
void RegisterButtonClasses();
void FinalizeButtonHooks();

}  // namespace vl
