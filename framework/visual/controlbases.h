// The bases of the library's own controls: a graphic (windowless) and a windowed one. Both carry a control
// skin, offer its observable interface as their own and share a small control interface. The graphic base
// announces its moves and size changes; the windowed base announces losing the focus, routes its messages
// through the style engine when its style asks for that, answers the non-client hit test through HitTest
// and can hand non-client presses to its form, so that the form is dragged by the control.
#pragma once

#include "framework/core/engine.h"
#include "framework/visual/skins.h"
#include "platform/ui/widgets/controls.h"

namespace vl {

// Hands the observable interface to the observable the object names, and answers its class's interfaces
// without counting (the object's owner frees it).
template <class Base>
class TXObservableMixin : public Base, public virtual IXObservable, public virtual rtl::IXObjectRef {
 public:
  using Base::Base;
  virtual IXObservable* GetObservable() = 0;

  void Attach(TClass aspectClass, const TXNotificationMethod& handler) override {
    GetObservable()->Attach(aspectClass, handler);
  }
  void AttachAll(const TXNotificationMethod& handler) override { GetObservable()->AttachAll(handler); }
  void Detach(TClass aspectClass, const TXNotificationMethod& handler) override {
    GetObservable()->Detach(aspectClass, handler);
  }
  void DetachMethod(const TXNotificationMethod& handler) override { GetObservable()->DetachMethod(handler); }
  void DetachObserver(rtl::TObject* observer) override { GetObservable()->DetachObserver(observer); }
  void DetachObserverInterface(IInterface* observer) override {
    GetObservable()->DetachObserverInterface(observer);
  }
  void Notify(IXNotification* notification) override { GetObservable()->Notify(notification); }
  void Send(IXNotification* notification) override { GetObservable()->Send(notification); }
  void Post(IXNotification* notification) override { GetObservable()->Post(notification); }
  rtl::TObject* GetSender() override { return GetObservable()->GetSender(); }

  int32_t QueryInterface(const TGUID& iid, void** obj) override {
    *obj = nullptr;
    if (iid == IInterface::IID)
      *obj = static_cast<IInterface*>(static_cast<rtl::IXObjectRef*>(this));
    else if (iid == rtl::IXObjectRef::IID)
      *obj = static_cast<rtl::IXObjectRef*>(this);
    else
      *obj = this->GetInterfaceEntry(iid);
    return *obj ? rtl::S_OK : rtl::E_NOINTERFACE;
  }
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }
  rtl::TObject* GetObject() override { return this; }
  IInterface* AsInterface() override { return static_cast<rtl::IXObjectRef*>(this); }
};

// Scales a control's bounds and font (and a windowed control's children) by m / d.
void ScaleControl(ui::TControl* control, int m, int d);
// The screen's horizontal pixels per inch.
int ScreenPixelsPerInch();

// The window parameters a window is made with: the platform's.
using TXCreateParams = ui::TCreateParams;
// WS_POPUP | WS_CLIPCHILDREN, exactly WS_EX_TOOLWINDOW, and CS_DROPSHADOW | CS_SAVEBITS added to the class.
void SetPopupParams(TXCreateParams& params);

// The small control interface that the two control bases share, over a control that holds its skin.
template <class Base>
class TXControlMixin : public TXObservableMixin<Base> {
 public:
  explicit TXControlMixin(rtl::TComponent* owner)
      : TXObservableMixin<Base>(owner), skin_(rtl::MakeOwned<TXControlSkin>(this)) {}

  TXControlSkin* Skin() const { return skin_.get(); }
  ui::TRect GetBoundsRect() const { return this->BoundsRect(); }
  void SetBoundsRect(const ui::TRect& r) { Base::SetBoundsRect(r); }
  int GetClientWidth() const { return this->ClientWidth(); }
  void SetClientWidth(int value) { this->SetClientSize(value, this->ClientHeight()); }
  int GetClientHeight() const { return this->ClientHeight(); }
  void SetClientHeight(int value) { this->SetClientSize(this->ClientWidth(), value); }
  ui::TWinControl* GetParent() const { return this->Parent(); }
  bool GetVisible() const { return this->Visible(); }
  IXObservable* GetObservable() override { return skin_.get(); }
  // The parent, then the alignment unless alNone, then visible.
  void PlaceOn(ui::TWinControl* parent, ui::TAlign align) {
    this->SetParent(parent);
    if (align != ui::alNone) this->SetAlign(align);
    this->SetVisible(true);
  }
  // From 96 pixels per inch to the screen's.
  void ScaleToScreen() { ScaleControl(this, ScreenPixelsPerInch(), ui::kLogicalDpi); }

 private:
  rtl::Owned<TXControlSkin> skin_;
};

// The style engine's turn at a message of a windowed control that follows its own skin: true when the
// engine handled it. Used by the windowed bases and the forms.
bool OfferToStyleEngine(ui::TWinControl* control, TXControlSkin* skin, bool overrideStylePaint,
                        ui::TMessage& message, const ui::TWndMethod& defaultProc);

// A windowed control of the library: while a style engine runs, its messages go to the engine first when
// its skin's style asks for that; otherwise the platform's procedure handles each message once.
template <class Base>
class TXSkinnedWinControl : public TXControlMixin<Base> {
 public:
  using TXControlMixin<Base>::TXControlMixin;

  void WndProc(ui::TMessage& message) override {
    if (!ui::StyleManager().EngineIsBase() &&
        OfferToStyleEngine(this, this->Skin(), OverridesStylePaint(), message,
                           [this](ui::TMessage& m) { Base::WndProc(m); }))
      return;
    Base::WndProc(message);
  }

 protected:
  // A control that paints itself over the style keeps its messages from the engine.
  virtual bool OverridesStylePaint() const { return false; }
  // The style of the control's skin; the system style when the skin names none.
  ui::TCustomStyleServices& SkinStyle() const {
    TXStyleSkin* skin = this->Skin()->StyleSkin();
    return skin && skin->Style() ? *skin->Style() : ui::SystemStyle();
  }
};

class TXGraphicControl : public TXControlMixin<ui::TGraphicControl> {
  RTL_CLASS(TXGraphicControl, ui::TGraphicControl)
 public:
  explicit TXGraphicControl(rtl::TComponent* owner) : TXControlMixin<ui::TGraphicControl>(owner) {}

  // Announces a move (TXMovedAspect, then OnMoved) and a size change (TXSizeChangedAspect, then
  // OnSizeChanged), in that order, each only when it happened.
  void SetBounds(int left, int top, int width, int height) override;

  ui::TNotifyEvent OnMoved, OnSizeChanged;
};

class TXCustomControl : public TXSkinnedWinControl<ui::TCustomControl> {
  RTL_CLASS(TXCustomControl, ui::TCustomControl)
 public:
  explicit TXCustomControl(rtl::TComponent* owner) : TXSkinnedWinControl<ui::TCustomControl>(owner) {}

  // Non-client presses go to the control's form.
  bool MoveParentForm() const { return moveParentForm_; }
  void SetMoveParentForm(bool value) { moveParentForm_ = value; }
  // Paints itself over the style: keeps its messages from the style engine.
  bool OverrideStylePaint() const { return overrideStylePaint_; }
  void SetOverrideStylePaint(bool value) { overrideStylePaint_ = value; }

  void Dispatch(ui::TMessage& message) override;

 protected:
  using ui::TCustomControl::HitTest;
  // The window hit-test code of a point in client coordinates; HTCLIENT here.
  virtual ui::LRESULT HitTest(ui::TPoint point) { return ui::HTCLIENT; }
  // Leaving the focus: OnExit, then a focus-changed notification.
  void DoExit() override;
  bool OverridesStylePaint() const override { return overrideStylePaint_; }

 private:
  bool moveParentForm_ = false;
  bool overrideStylePaint_ = false;
};

void RegisterControlBaseClasses();

}  // namespace vl
