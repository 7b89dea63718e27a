/*
 * Turns window messages and visibility changes into notifications, and asks observers before a
 * system command, a sizing step or a close goes ahead. A form speaks through its skin and a frame
 * through its contained observable; by default, what either hears from objects it observes goes
 * out the same way, so notifications can travel along a chain. RequestAction is the gate for
 * requests: ask, run the operation, announce the action. Setup hooks run from AfterConstruction
 * and teardown hooks from BeforeDestruction, when virtual calls still reach the descendants'
 * overrides.
 */
#include "framework/visual/visualforms.h"

#include "framework/core/app.h"
#include "framework/core/language.h"
#include "framework/visual/skindata.h"
#include "platform/ui/widgets/popups.h"

namespace vl {

// For example, SC_MOVE is 0xF010 and gives xacMove, while a caption drag sends 0xF012 and gives 0,
// so Dispatch hands it straight to the platform. All the codes are negative, which leaves 0 free
// to mean no request.
int32_t SysCommandRequestCode(ui::WPARAM command) {
  // The whole command counts: a move or size that carries a hit-test code in its low bits is no request.
  switch (command) {
    case ui::SC_SIZE: return xacSize;
    case ui::SC_MOVE: return xacMove;
    case ui::SC_MINIMIZE: return xacMinimize;
    case ui::SC_MAXIMIZE: return xacMaximize;
    default: return 0;
  }
}

namespace {

// The framework observable behind an observable interface: an observable itself, or the one an observable
// control or form hands its calls to.
TXObservable* FrameworkObservable(IXObservable* observable) {
  // Each pass either finds the observable or steps to the one the object hands out. The limit of
  // four passes ends the search when objects name each other in a circle.
  for (int depth = 0; observable && depth < 4; ++depth) {
    rtl::TObject* o = rtl::ObjectOfInterface(observable);
    if (auto* x = dynamic_cast<TXObservable*>(o)) return x;
    IXObservable* inner = nullptr;
    if (auto* f = dynamic_cast<TXCustomForm*>(o))
      inner = f->GetObservable();
    else if (auto* c = dynamic_cast<TXCustomControl*>(o))
      inner = c->GetObservable();
    else if (auto* g = dynamic_cast<TXGraphicControl*>(o))
      inner = g->GetObservable();
    else if (auto* fr = dynamic_cast<TXCustomFrame*>(o))
      inner = fr->GetObservable();
    // An object that names itself can lead no further, so the search ends with null and Add falls
    // back to Attach.
    if (inner == observable) break;
    observable = inner;
  }
  return nullptr;
}

}  // namespace

// Keeping the subscription in the vector is what lets Clear end it later. A null observable is
// ignored, so callers need not test for one.
void TXObserverSubscriptions::Add(IXObservable* observable, TClass aspectClass,
                                  const TXNotificationMethod& handler) {
  if (!observable) return;
  if (TXObservable* o = FrameworkObservable(observable))
    subscriptions_.push_back(o->Subscribe(aspectClass, handler));
  else
    observable->Attach(aspectClass, handler);
}

// ---- TXCustomForm ----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCustomForm) {
  b.Implements<IXFormOptions>();
  b.Implements<IXForm>();
  b.Implements<IXNotifiable>();
  b.Implements<IXObservable>();
  b.Implements<IXObserver>();
}

TXCustomForm::TXCustomForm(rtl::TComponent* owner) : TXObservableMixin<ui::TCustomForm>(owner) {
  skin_ = rtl::MakeOwned<TXControlSkin>(this);
}

TXCustomForm::~TXCustomForm() = default;

// The shared font is assigned after DoCreate, so it replaces a font set in InitForm or OnCreate.
// The language callback is also added after them, so it cannot reach a form whose InitForm has not
// run.
void TXCustomForm::AfterConstruction() {
  TXObservableMixin<ui::TCustomForm>::AfterConstruction();
  DoCreate();
  Font()->Assign(SkinFontDefault());
  AddLanguageChangedProc(TXAnyProcedure::FromMethod<&TXCustomForm::LanguageChanged>(this));
  UpdateTaskBarEntry();
}

// The order matters: the language callback goes first, then observers hear of the destruction
// while the form is still intact, and only then does DoneForm take things down. The form's own
// subscriptions end last, before the inherited teardown.
void TXCustomForm::BeforeDestruction() {
  RemoveLanguageChangedProc(TXAnyProcedure::FromMethod<&TXCustomForm::LanguageChanged>(this));
  // The exchange returns the old flag while setting it, so a second call skips the notification
  // and DoneForm.
  if (!std::exchange(doneForm_, true)) {
    skin_->Notify(MakeDestroyingNotification(rtl::New<TXDestroyingAspect>(), this).Get());
    DoneForm();
    VLApp().RemoveComponent(this);
  }
  observed_.Clear();
  TXObservableMixin<ui::TCustomForm>::BeforeDestruction();
}

void TXCustomForm::DoCreate() {
  InitForm();
  if (OnCreate) OnCreate(this);
}

void TXCustomForm::SetShowTaskBar(bool value) {
  showTaskBar_ = value;
  UpdateTaskBarEntry();
}

// Covers construction and a change of the option; later showing and hiding are handled by DoShow
// and DoHide. A form that is not yet visible is left out here and added when it shows.
void TXCustomForm::UpdateTaskBarEntry() {
  if (showTaskBar_ && Visible())
    VLApp().AddComponent(this);
  else
    VLApp().RemoveComponent(this);
}

void TXCustomForm::Loaded() {
  TXObservableMixin<ui::TCustomForm>::Loaded();
  Font()->Assign(SkinFontDefault());
  // An icon the form already has wins over the shared picture.
  if (!Icon()->Empty()) return;
  TXImageItem* item = GetApplicationImages()->FindByName(u"Application16");
  if (!item) return;
  // Through a picture of its own: damaged data leaves the form without an icon.
  auto icon = rtl::MakeOwned<ui::TIcon>();
  try {
    rtl::TMemoryStream* data = item->Data()->DataStream();
    // The stream belongs to the image item and may have been read before, so it is rewound;
    // otherwise a later form could start reading at its end.
    data->SetPosition(0);
    icon->LoadFromStream(*data);
    Icon()->Assign(icon.get());
  } catch (const rtl::Exception&) {
  }
}

void TXCustomForm::SetName(const String& value) {
  String name;
  UniqueComponentName(this, value, name);
  TXObservableMixin<ui::TCustomForm>::SetName(name);
}

void TXCustomForm::SetParent(ui::TWinControl* value) {
  TXObservableMixin<ui::TCustomForm>::SetParent(value);
  if (value) LanguageChanged();
}

void TXCustomForm::WndProc(ui::TMessage& message) {
  // The style engine gets the message first, and true means it is finished with. The callback it
  // receives goes to the platform form's WndProc directly, bypassing the mixin's, which runs only
  // when the engine declines.
  if (!ui::StyleManager().EngineIsBase() &&
      OfferToStyleEngine(this, skin_.get(), false, message,
                         [this](ui::TMessage& m) { ui::TCustomForm::WndProc(m); }))
    return;
  TXObservableMixin<ui::TCustomForm>::WndProc(message);
}

// Observers refuse by marking the request handled. A refused minimise, for instance, returns false
// before the operation runs, so the window stays as it is and no action is announced. An accepted
// one runs the operation first, so observers of the action see its result.
bool TXCustomForm::RequestAction(int32_t code, const std::function<void()>& operation) {
  auto* request = rtl::New<TXRequestActionAspect>(code, 0);
  // Held in a variable because the request is still read after Notify returns.
  IPtr<IXNotification> n = TXNotification<TXRequestActionAspect>::Create(this, request);
  skin_->Notify(n.Get());
  if (request->Handled()) return false;
  if (operation) operation();
  skin_->Notify(MakeNotification<TXActionAspect>(this, code, 0).Get());
  return true;
}

// The platform is asked first, so observers are not troubled when it already refuses. No operation
// is passed, so the xacClose action is announced once closing is allowed, before the form has
// closed.
bool TXCustomForm::CloseQuery() {
  if (!TXObservableMixin<ui::TCustomForm>::CloseQuery()) return false;
  if (!RequestAction(xacClose)) return false;
  if (ui::Application() && ui::Application()->MainForm() == this) AppTerminate();
  return true;
}

void TXCustomForm::Dispatch(ui::TMessage& m) {
  using Base = TXObservableMixin<ui::TCustomForm>;
  switch (m.Msg) {
    case ui::WM_SYSCOMMAND: {
      int32_t code = SysCommandRequestCode(m.WParam);
      if (!code) break;
      RequestAction(code, [&] { Base::Dispatch(m); });
      // The operation has already dispatched the message, so falling through would handle it
      // twice. After a refusal, returning here is what swallows the command.
      return;
    }
    case ui::WM_SIZING:
      // A refused size keeps the form where it is while the border is dragged.
      if (!RequestAction(xacSize, [&] { Base::Dispatch(m); })) {
        // The message's LPARAM points to the proposed window rectangle, and writing the current
        // bounds over it cancels this step: a 400-wide form dragged to 420 stays 400. The request
        // is repeated for each sizing message, so observers may be asked many times in one drag.
        if (auto* proposed = reinterpret_cast<ui::TRect*>(m.LParam)) *proposed = BoundsRect();
        m.Result = 1;
      }
      return;
    case ui::WM_MOVING:
    case ui::WM_MOVE:
      // The window manager moves windows without asking first, so a move is announced after it happened,
      // when the form's position is the new one.
      Base::Dispatch(m);
      skin_->Notify(MakeNotification<TXMovingAspect>(this).Get());
      return;
    case ui::WM_SIZE:
      Base::Dispatch(m);
      skin_->Notify(MakeNotification<TXSizeChangedAspect>(this).Get());
      return;
    case ui::CM_SHOWINGCHANGED: VLApp().ComponentsChanged(); break;
    default: break;
  }
  Base::Dispatch(m);
}

// BeforeShow runs ahead of the platform's own handling and the shown notification follows it.
// DoHide keeps the same order.
void TXCustomForm::DoShow() {
  if (showTaskBar_) VLApp().AddComponent(this);
  BeforeShow();
  TXObservableMixin<ui::TCustomForm>::DoShow();
  skin_->Notify(MakeNotification<TXShownAspect>(this).Get());
}

void TXCustomForm::DoHide() {
  BeforeHide();
  TXObservableMixin<ui::TCustomForm>::DoHide();
  // Done whatever showTaskBar_ says, so the option may change while the form is visible without
  // leaving an entry behind.
  VLApp().RemoveComponent(this);
  skin_->Notify(MakeNotification<TXHiddenAspect>(this).Get());
}

void TXCustomForm::Observe(IXObservable* observable, TClass aspectClass) {
  observed_.Add(observable, aspectClass, TXNotificationMethod::Of<&TXCustomForm::Notify>(this));
}

void TXCustomForm::Notify(IXNotification* notification) { skin_->Notify(notification); }

ui::TModalResult TXCustomForm::ShowModal() { return TXObservableMixin<ui::TCustomForm>::ShowModal(); }

// ---- TXCustomFrame ---------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCustomFrame) {
  b.Implements<IXInitUpdateDataObserver>();
  b.Implements<IXFrameControl>();
  b.Implements<IXObservable>();
  b.Implements<IXObserver>();
}

TXCustomFrame::TXCustomFrame(rtl::TComponent* owner)
    : TXObservableMixin<ui::TFrame>(owner),
      observable_(rtl::MakeOwned<TXContainedObservable<rtl::TComponent>>(this, OwnerOrAppEngine(owner))) {}

TXCustomFrame::~TXCustomFrame() = default;

void TXCustomFrame::AfterConstruction() {
  TXObservableMixin<ui::TFrame>::AfterConstruction();
  InitFrame();
  AddLanguageChangedProc(TXAnyProcedure::FromMethod<&TXCustomFrame::LanguageChanged>(this));
}

// Same order and same run-once guard as the form's, with the frame's own observable carrying the
// notification.
void TXCustomFrame::BeforeDestruction() {
  RemoveLanguageChangedProc(TXAnyProcedure::FromMethod<&TXCustomFrame::LanguageChanged>(this));
  if (!std::exchange(doneFrame_, true)) {
    observable_->Notify(MakeDestroyingNotification(rtl::New<TXDestroyingAspect>(), this).Get());
    DoneFrame();
  }
  observed_.Clear();
  TXObservableMixin<ui::TFrame>::BeforeDestruction();
}

void TXCustomFrame::SetName(const String& value) {
  String name;
  UniqueComponentName(this, value, name);
  TXObservableMixin<ui::TFrame>::SetName(name);
}

void TXCustomFrame::SetParent(ui::TWinControl* value) {
  TXObservableMixin<ui::TFrame>::SetParent(value);
  if (!value) return;
  // The texts are set before FrameShown, so that hook can rely on them. A visible frame without a
  // parent gets FrameShown only once it receives one.
  LanguageChanged();
  if (Visible()) FrameShown();
}

void TXCustomFrame::SetVisible(bool value) {
  // Setting the value it already has runs no hook and sends nothing, though the inherited setter
  // is still called.
  if (value != Visible()) {
    // Told before the change, as the platform's visibility hook runs.
    if (Showing()) {
      FrameHidden();
      observable_->Notify(MakeNotification<TXHiddenAspect>(this).Get());
    } else {
      FrameShown();
      observable_->Notify(MakeNotification<TXShownAspect>(this).Get());
    }
  }
  TXObservableMixin<ui::TFrame>::SetVisible(value);
}

void TXCustomFrame::Resized() {
  BeforeResize();
  TXObservableMixin<ui::TFrame>::Resized();
}

void TXCustomFrame::Observe(IXObservable* observable, TClass aspectClass) {
  // Only the exact action class matches; a descendant aspect goes to Forward. Forward is not
  // virtual, so overriding Notify changes the handling of observed actions without cutting off the
  // other notifications.
  if (aspectClass == &TXActionAspect::StaticClass())
    observed_.Add(observable, aspectClass, TXNotificationMethod::Of<&TXCustomFrame::Notify>(this));
  else
    observed_.Add(observable, aspectClass, TXNotificationMethod::Of<&TXCustomFrame::Forward>(this));
}

void TXCustomFrame::Notify(IXNotification* notification) { observable_->Notify(notification); }

void TXCustomFrame::Forward(IXNotification* notification) { observable_->Notify(notification); }

// FrameShown runs once either way: a visible frame gets it from SetParent, after which SetVisible
// sees no change, and a hidden one gets it from SetVisible. Only the second path sends the shown
// notification. Passing alNone keeps the frame's present alignment.
void TXCustomFrame::Embed(ui::TWinControl* parent, ui::TAlign align) {
  SetParent(parent);
  if (align != ui::alNone) SetAlign(align);
  SetVisible(true);
}

void TXCustomFrame::ScaleToScreen() { ScaleControl(this, ScreenPixelsPerInch(), ui::kLogicalDpi); }

// ---- TXPopupFrame ----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXPopupFrame) {}

TXCreateParams TXPopupFrame::CreateParams() const {
  TXCreateParams params;
  SetPopupParams(params);
  return params;
}

void TXPopupFrame::CreateWnd() {
  TXCustomFrame::CreateWnd();
  TXCreateParams params = CreateParams();
  // Applied after the inherited call because the styles go onto a window that must already exist.
  ui::ApplyPopupWindow(this, params.Style, params.ExStyle);
}

void TXPopupFrame::VisibleChanged() {
  TXCustomFrame::VisibleChanged();
  // The window is made before it is shown; hiding does not create one.
  if (Visible()) HandleNeeded();
  ui::ShowPopupWindow(this, Visible());
}

void TXPopupFrame::Dispatch(ui::TMessage& m) {
  if (m.Msg == ui::WM_MOUSEACTIVATE) {
    // MA_NOACTIVATE leaves the active window as it is but still delivers the click, so controls on
    // the pop-up keep working. The message stops here because the inherited handling could answer
    // otherwise.
    m.Result = ui::MA_NOACTIVATE;
    return;
  }
  TXCustomFrame::Dispatch(m);
}

void RegisterFormClasses() {
  rtl::RegisterClasses(
      {&TXCustomForm::StaticClass(), &TXCustomFrame::StaticClass(), &TXPopupFrame::StaticClass()});
}

}  // namespace vl
