/*
 * Decides who handles a control's messages and reports its changes through its skin, which serves
 * as the control's observable. Bounds and focus changes first go through the platform's base class
 * and are announced afterwards, so observers see the new state.
 */
#include "framework/visual/controlbases.h"

#include "framework/visual/windowutils.h"
#include "platform/ui/widgets/forms.h"

namespace vl {

int ScreenPixelsPerInch() { return ui::LogicalPixelsPerInch(); }

void ScaleControl(ui::TControl* control, int m, int d) {
  // With m 144 and d 96, a width of 100 becomes 150; a null control is ignored.
  if (control) control->ChangeScale(m, d);
}

void SetPopupParams(TXCreateParams& params) {
  // Style and ExStyle are replaced, dropping flags set earlier, while the class style keeps its
  // own.
  params.Style = ui::WS_POPUP | ui::WS_CLIPCHILDREN;
  params.ExStyle = ui::WS_EX_TOOLWINDOW;
  params.WindowClassStyle |= ui::CS_DROPSHADOW | ui::CS_SAVEBITS;
}

// False means the message is still unhandled and the caller must run its own procedure, as
// TXSkinnedWinControl::WndProc does.
bool OfferToStyleEngine(ui::TWinControl* control, TXControlSkin* skin, bool overrideStylePaint,
                        ui::TMessage& message, const ui::TWndMethod& defaultProc) {
  if (!control->HandleAllocated() || control->IsDestroying() || overrideStylePaint || !skin) return false;
  ui::TCustomStyleServices* style = skin->StyleSkin() ? skin->StyleSkin()->Style() : nullptr;
  if (!style || !style->HandlesMessages()) return false;
  ui::TStyleEngine* engine = ui::StyleManager().Engine();
  return engine && engine->HandleMessage(control, message, defaultProc);
}

// ---- TXGraphicControl ------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXGraphicControl) { b.Implements<IXObservable>(); }

void TXGraphicControl::SetBounds(int left, int top, int width, int height) {
  ui::TRect old = BoundsRect();
  ui::TGraphicControl::SetBounds(left, top, width, height);
  // Bounds are read back rather than taken from the arguments, so only a change that took effect
  // is announced.
  ui::TRect now = BoundsRect();
  if (now.Left != old.Left || now.Top != old.Top) {
    Skin()->Notify(MakeNotification<TXMovedAspect>(this).Get());
    if (OnMoved) OnMoved(this);
  }
  if (now.Width() != old.Width() || now.Height() != old.Height()) {
    Skin()->Notify(MakeNotification<TXSizeChangedAspect>(this).Get());
    if (OnSizeChanged) OnSizeChanged(this);
  }
}

// ---- TXCustomControl -------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCustomControl) { b.Implements<IXObservable>(); }

void TXCustomControl::Dispatch(ui::TMessage& m) {
  switch (m.Msg) {
    // The message carries screen coordinates, while HitTest expects client ones.
    case ui::WM_NCHITTEST: m.Result = HitTest(ScreenToClient(ui::PointOfLParam(m.LParam))); return;
    case ui::WM_NCLBUTTONDOWN:
      // Leaves the switch, so the press gets the inherited handling. Windows sends this message
      // only where the hit test gave a non-client code, so HitTest must be overridden for the
      // hand-over to happen.
      if (!moveParentForm_) break;
      // The nearest form up the parent chain drags; without one the press goes nowhere.
      for (ui::TControl* c = Parent(); c; c = c->Parent()) {
        if (auto* form = dynamic_cast<ui::TCustomForm*>(c)) {
          // WParam still holds the hit-test code, so a caption code makes the form drag as if by
          // its title bar.
          ui::PostMessage(form->Handle(), ui::WM_NCLBUTTONDOWN, m.WParam, m.LParam);
          break;
        }
      }
      return;
    default: break;
  }
  ui::TCustomControl::Dispatch(m);
}

void TXCustomControl::DoExit() {
  ui::TCustomControl::DoExit();
  Skin()->Notify(MakeNotification<TXFocusChangedAspect>(this).Get());
}

void RegisterControlBaseClasses() {
  rtl::RegisterClasses({&TXGraphicControl::StaticClass(), &TXCustomControl::StaticClass()});
}

}  // namespace vl
