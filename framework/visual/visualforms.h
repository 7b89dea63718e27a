// The bases of the programs' screens and of the frames they embed. Both are observable: moves, resizes,
// showing, hiding, destruction and actions reach whoever subscribed. Requests that can be refused (close,
// move, size, minimise, maximise) are first sent as request-action notifications and go ahead only when no
// observer refused them. Both follow the language through a language-changed callback. A form carries its
// own style skin; a pop-up frame floats as a tool window that clicks never activate.
#pragma once

#include <vector>

#include "framework/core/engine.h"
#include "framework/visual/controlbases.h"
#include "platform/ui/widgets/forms.h"

namespace vl {

// Action codes of the requests.
constexpr int32_t xacClose = -3, xacMove = -4, xacSize = -5, xacMaximize = -6, xacMinimize = -7;
// The request code of a system command (the whole wParam), or 0 when it is none.
int32_t SysCommandRequestCode(ui::WPARAM command);

struct IXFormOptions : public virtual IInterface {
  RTL_INTERFACE(IXFormOptions, "{0F753ED4-5346-45B9-9B7F-ED1051C22A15}")
  virtual String GetCaption() = 0;
  virtual void SetCaption(const String& value) = 0;
  virtual ui::TFormBorderStyle GetBorderStyle() = 0;
  virtual void SetBorderStyle(ui::TFormBorderStyle value) = 0;
  virtual ui::TRect GetBoundsRect() = 0;
  virtual void SetBoundsRect(const ui::TRect& value) = 0;
  virtual int GetClientWidth() = 0;
  virtual void SetClientWidth(int value) = 0;
  virtual int GetClientHeight() = 0;
  virtual void SetClientHeight(int value) = 0;
  virtual int GetLeft() = 0;
  virtual void SetLeft(int value) = 0;
  virtual int GetTop() = 0;
  virtual void SetTop(int value) = 0;
  virtual ui::TPosition GetPosition() = 0;
  virtual void SetPosition(ui::TPosition value) = 0;
  virtual ui::TWindowState GetWindowState() = 0;
  virtual void SetWindowState(ui::TWindowState value) = 0;

};

struct IXForm : public virtual IInterface {
  RTL_INTERFACE(IXForm, "{51FD8AED-6CE6-4E4D-BA75-E390FE3DBDFA}")
  virtual IXObservable* GetObservable() = 0;
  virtual IXFormOptions* GetFormOptions() = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual ui::TModalResult ShowModal() = 0;
  virtual void SetModalResult(ui::TModalResult value) = 0;
  virtual void Release() = 0;
  virtual bool IsModal() = 0;
  virtual bool IsVisible() = 0;

};

struct IXInitUpdateDataObserver : public virtual IInterface {
  RTL_INTERFACE(IXInitUpdateDataObserver, "{3C267B3E-58C7-4A85-88B7-AC058ACE53AE}")
  virtual void InitData() = 0;
  virtual void UpdateData() = 0;

};

struct IXFrameControl : public virtual IInterface {
  RTL_INTERFACE(IXFrameControl, "{DFCEA3AC-A91A-4868-A527-F39048899BF0}")
  virtual ui::TRect GetBoundsRect() = 0;
  virtual void SetBoundsRect(const ui::TRect& value) = 0;
  virtual int GetClientWidth() = 0;
  virtual void SetClientWidth(int value) = 0;
  virtual int GetClientHeight() = 0;
  virtual void SetClientHeight(int value) = 0;
  virtual ui::TWinControl* GetParent() = 0;
  virtual void SetParent(ui::TWinControl* value) = 0;
  virtual bool GetVisible() = 0;
  virtual void SetVisible(bool value) = 0;
  virtual IXObservable* GetObservable() = 0;
  virtual void Embed(ui::TWinControl* parent, ui::TAlign align) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void ScaleToScreen() = 0;

};

// The subscriptions of an observer, ended when it goes, so that no observable calls into a freed one.
class TXObserverSubscriptions {
 public:
  // Attaches the handler for the aspect class; an observable that is no framework observable is attached to
  // without a subscription.
  void Add(IXObservable* observable, TClass aspectClass, const TXNotificationMethod& handler);
  void Clear() { subscriptions_.clear(); }

 private:
  std::vector<TXSubscription> subscriptions_;
};

class TXCustomForm : public TXObservableMixin<ui::TCustomForm>,
                     public virtual IXFormOptions,
                     public virtual IXForm,
                     public virtual IXNotifiable,
                     public virtual IXObserver {
  RTL_CLASS(TXCustomForm, ui::TCustomForm)
 public:
  explicit TXCustomForm(rtl::TComponent* owner);
  ~TXCustomForm() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TXControlSkin* Skin() const { return skin_.get(); }
  // While true, a shown form stands in the application's component list.
  bool ShowTaskBar() const { return showTaskBar_; }
  void SetShowTaskBar(bool value);

  // The shared message font; with no icon, the skin's "Application16" picture.
  void Loaded() override;
  void SetName(const String& value) override;
  void SetParent(ui::TWinControl* value) override;
  void WndProc(ui::TMessage& message) override;
  void Dispatch(ui::TMessage& message) override;
  // The platform's answer, then the close request; the main form that may close ends the program.
  bool CloseQuery() override;

  // Subscribes Notify to the aspect class's notifications on the observable.
  void Observe(IXObservable* observable, TClass aspectClass) override;
  // At once to the form's own observers.
  void Notify(IXNotification* notification) override;
  ui::TModalResult ShowModal() override;

  // Request, and when nobody refused, the action once the operation ran: false when refused.
  bool RequestAction(int32_t code, const std::function<void()>& operation = {});

  // IXFormOptions
  String GetCaption() override { return Caption(); }
  void SetCaption(const String& value) override { ui::TCustomForm::SetCaption(value); }
  ui::TFormBorderStyle GetBorderStyle() override { return BorderStyle(); }
  void SetBorderStyle(ui::TFormBorderStyle value) override { ui::TCustomForm::SetBorderStyle(value); }
  ui::TRect GetBoundsRect() override { return BoundsRect(); }
  void SetBoundsRect(const ui::TRect& value) override { ui::TCustomForm::SetBoundsRect(value); }
  int GetClientWidth() override { return ClientWidth(); }
  void SetClientWidth(int value) override { SetClientSize(value, ClientHeight()); }
  int GetClientHeight() override { return ClientHeight(); }
  void SetClientHeight(int value) override { SetClientSize(ClientWidth(), value); }
  int GetLeft() override { return Left(); }
  void SetLeft(int value) override { ui::TCustomForm::SetLeft(value); }
  int GetTop() override { return Top(); }
  void SetTop(int value) override { ui::TCustomForm::SetTop(value); }
  ui::TPosition GetPosition() override { return Position(); }
  void SetPosition(ui::TPosition value) override { ui::TCustomForm::SetPosition(value); }
  ui::TWindowState GetWindowState() override { return WindowState(); }
  void SetWindowState(ui::TWindowState value) override { ui::TCustomForm::SetWindowState(value); }
  // IXForm
  IXObservable* GetObservable() override { return skin_.get(); }
  IXFormOptions* GetFormOptions() override { return this; }
  void Show() override { ui::TCustomForm::Show(); }
  void Hide() override { ui::TCustomForm::Hide(); }
  void SetModalResult(ui::TModalResult value) override { ui::TCustomForm::SetModalResult(value); }
  void Release() override { ui::TCustomForm::Release(); }
  bool IsModal() override { return Modal(); }
  bool IsVisible() override { return Visible(); }

 protected:
  void DoShow() override;
  void DoHide() override;
  // InitForm, then OnCreate.
  virtual void DoCreate();
  virtual void InitForm() {}
  virtual void DoneForm() {}
  virtual void BeforeHide() {}
  virtual void BeforeShow() {}
  // Descendants read their texts from the language table here.
  virtual void LanguageChanged() {}

 private:
  void UpdateTaskBarEntry();

  rtl::Owned<TXControlSkin> skin_;
  bool showTaskBar_ = true;
  bool doneForm_ = false;
  TXObserverSubscriptions observed_;
};

class TXCustomFrame : public TXObservableMixin<ui::TFrame>,
                      public virtual IXInitUpdateDataObserver,
                      public virtual IXFrameControl,
                      public virtual IXObserver {
  RTL_CLASS(TXCustomFrame, ui::TFrame)
 public:
  explicit TXCustomFrame(rtl::TComponent* owner);
  ~TXCustomFrame() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TXContainedObservable<rtl::TComponent>* Observable() const { return observable_.get(); }
  void SetName(const String& value) override;
  // Inherited; with a parent, LanguageChanged and, when visible, FrameShown.
  void SetParent(ui::TWinControl* value) override;
  // Hidden or shown hooks and notifications before the change.
  void SetVisible(bool value) override;
  // For action aspects the virtual Notify; for any other a handler that passes each on to the observers.
  void Observe(IXObservable* observable, TClass aspectClass) override;
  void Notify(IXNotification* notification) override;

  // IXInitUpdateDataObserver
  void InitData() override {}
  void UpdateData() override {}
  // IXFrameControl
  ui::TRect GetBoundsRect() override { return BoundsRect(); }
  void SetBoundsRect(const ui::TRect& value) override { ui::TFrame::SetBoundsRect(value); }
  int GetClientWidth() override { return ClientWidth(); }
  void SetClientWidth(int value) override { SetClientSize(value, ClientHeight()); }
  int GetClientHeight() override { return ClientHeight(); }
  void SetClientHeight(int value) override { SetClientSize(ClientWidth(), value); }
  ui::TWinControl* GetParent() override { return Parent(); }
  bool GetVisible() override { return Visible(); }
  IXObservable* GetObservable() override { return observable_.get(); }
  void Embed(ui::TWinControl* parent, ui::TAlign align) override;
  void Show() override { SetVisible(true); }
  void Hide() override { SetVisible(false); }
  void ScaleToScreen() override;

 protected:
  virtual void InitFrame() {}
  virtual void DoneFrame() {}
  virtual void FrameShown() {}
  virtual void FrameHidden() {}
  virtual void LanguageChanged() {}
  virtual void BeforeResize() {}
  void Resized() override;

 private:
  void Forward(IXNotification* notification);

  rtl::Owned<TXContainedObservable<rtl::TComponent>> observable_;
  bool doneFrame_ = false;
  TXObserverSubscriptions observed_;
};

// A frame that floats as a pop-up tool window and is never activated by a click.
class TXPopupFrame : public TXCustomFrame {
  RTL_CLASS(TXPopupFrame, TXCustomFrame)
 public:
  explicit TXPopupFrame(rtl::TComponent* owner) : TXCustomFrame(owner) {}
  void Dispatch(ui::TMessage& message) override;
  // The window parameters it is made with.
  TXCreateParams CreateParams() const;

 protected:
  bool IsTopLevel() const override { return true; }
  void CreateWnd() override;
  void VisibleChanged() override;
};

void RegisterFormClasses();

}  // namespace vl
