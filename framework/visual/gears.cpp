/*
 * Carries numbered commands between parts of a program, at once or after a delay, and ties a
 * hidden message window to the application's events. A posted command becomes timers in the gear's
 * pending_ list; a timer leaves the list before it runs, and a dying gear frees those still
 * waiting, so none fires into a destroyed gear. Boxes pass window handles and readiness checks
 * down to their gears, and an engine box turns hot keys into commands. Teardown belongs in
 * BeforeDestruction, with the destructors repeating parts of it harmlessly, and its order there
 * matters.
 */
#include "framework/visual/gears.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "framework/core/errors.h"
#include "platform/os/ipc.h"
#include "platform/rtl/scope.h"

namespace vl::gears {

namespace {

// The shorter delay belongs to DoIntCommand and the longer to the event handler, which keeps the
// order IntCommand has: the gear's own work first, then the event.
constexpr uint32_t kDoIntCommandDelay = 20;
constexpr uint32_t kOnIntCommandDelay = 50;
// wParam of the close request that the uninstaller sends.
constexpr ui::WPARAM kCloseRequest = 2;
// dwData of a WM_COPYDATA that brings the program forward.
constexpr int32_t kBringForward = 1;

// Registered once, on first use. The system gives the same number to each program that registers
// this text, and 0 when registration fails, which WndProc checks for.
ui::UINT ActivationMessage() {
  static const ui::UINT msg = ui::RegisterWindowMessage(u"VLMActivateApplication");
  return msg;
}

// Rethrowing is the way to look inside an exception_ptr. The pointer must not be null, as
// rethrowing a null one is undefined.
String ExceptionText(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const rtl::Exception& x) {
    return x.Message();
  } catch (const std::exception& x) {
    return rtl::Utf8ToString(x.what());
  } catch (...) {
    return u"Unknown error";
  }
}

}  // namespace

// ---- TXGear ----------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXGear) {
  b.Boolean(u"Enabled", &TXGear::Enabled, &TXGear::SetEnabled, true);
  b.Event(u"OnCommand", &TXGear::OnCommand, &TXGear::SetOnCommand);
  b.Event(u"OnIntCommand", &TXGear::OnIntCommand, &TXGear::SetOnIntCommand);
}

TXGear::TXGear(rtl::TComponent* owner) : rtl::TComponent(owner) {}

TXGear::~TXGear() { CancelPendingCommands(); }  // normally done in BeforeDestruction

// Runs while the object is still whole, so the DetachWindow call can reach a derived class, which
// a call from the destructor could not. Commands are cancelled first, so none is left waiting for
// a gear that has lost its window.
void TXGear::BeforeDestruction() {
  CancelPendingCommands();
  enabled_ = false;
  if (ownerWindow_) DetachWindow();
  rtl::TComponent::BeforeDestruction();
}

void TXGear::SetEnabled(bool value) { enabled_ = value; }

void TXGear::SetOwnerWindow(ui::HWND handle) { ownerWindow_ = handle; }

void TXGear::IntCommand(rtl::TObject* sender, int32_t monitor, TXHitType hit, const String& hitName,
                        int32_t command, const String& args) {
  DoIntCommand(sender, monitor, hit, hitName, command, args);
  if (onIntCommand_) onIntCommand_(sender, monitor, hit, hitName, command, args);
}

// The sender is not kept: the timers call their targets with a null sender, so a handler of a
// posted command must not count on one.
void TXGear::PostIntCommand(rtl::TObject*, int32_t monitor, TXHitType hit, const String& hitName,
                            int32_t command, const String& args) {
  // Both timers are taken first, so that the event handler of this moment is the one that is called.
  TXIntCommandEvent handler = onIntCommand_;
  // The lambda holds a bare this, which is sound because the gear frees its waiting timers before
  // it goes.
  NewCommandTimer(
      kDoIntCommandDelay,
      [this](rtl::TObject* s, int32_t m, TXHitType h, const String& n, int32_t c, const String& a) {
        DoIntCommand(s, m, h, n, c, a);
      },
      monitor, hit, hitName, command, args);
  if (handler) NewCommandTimer(kOnIntCommandDelay, std::move(handler), monitor, hit, hitName, command, args);
}

void TXGear::CancelPendingCommands() {
  // The list is emptied before the timers are freed, and clearing gear_ keeps LeaveGear, which
  // runs as each timer is destroyed, from reaching back into the gear. A second call finds an
  // empty list and does nothing.
  for (TXIntCommandTimer* t : std::exchange(pending_, {})) {
    t->gear_ = nullptr;
    rtl::Free(t);
  }
}

void TXGear::NewCommandTimer(uint32_t interval, TXIntCommandEvent target, int32_t monitor, TXHitType hit,
                             const String& hitName, int32_t command, const String& args) {
  // The application owns the timer, not the gear, so pending_ is what lets the gear stop it in
  // time.
  auto* t = rtl::New<TXIntCommandTimer>(ui::Application());
  t->Monitor = monitor;
  t->Hit = hit;
  t->HitName = hitName;
  t->Args = args;
  t->Command = command;
  t->Target = std::move(target);
  t->gear_ = this;
  pending_.push_back(t);
  // Started last, with the fields filled and the list entry made, so it cannot fire half prepared.
  t->SetInterval(interval);
  t->SetEnabled(true);
}

// ---- TXGearList ------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXGearList) {}

// ---- TXMessageGear ---------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXMessageGear) {}

TXMessageGear::TXMessageGear(rtl::TComponent* owner) : TXGear(owner) {
  handle_ = ui::AllocateHWnd([this](ui::TMessage& m) { WndProc(m); });
}

TXMessageGear::~TXMessageGear() {
  // The exchange makes the release happen once: after BeforeDestruction the handle is 0 and
  // nothing is left to do here.
  if (ui::HWND h = std::exchange(handle_, 0)) ui::DeallocateHWnd(h);
}

void TXMessageGear::BeforeDestruction() {
  // The base step comes first, so commands are cancelled and the gear is detached while its window
  // still exists.
  TXGear::BeforeDestruction();
  if (ui::HWND h = std::exchange(handle_, 0)) ui::DeallocateHWnd(h);
}

// A message gear works for its own hidden window, not for the window of the box that holds it.
void TXMessageGear::UpdateWindowHandle() { SetOwnerWindow(handle_); }

void TXMessageGear::WndProc(ui::TMessage& m) {
  m.Result = ui::DefWindowProc(handle_, m.Msg, m.WParam, m.LParam);
}

// ---- TXGearBox -------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXGearBox) {}

TXGearBox::TXGearBox(rtl::TComponent* owner) : TXGear(owner), gears_(rtl::MakeOwned<TXGearList>(true)) {}

TXGearBox::~TXGearBox() = default;

void TXGearBox::BeforeDestruction() {
  // The base step may call DetachWindow, which hands the call on to the gears, so the list must
  // still exist then. Once it is reset, the methods that walk it find null and return early.
  TXGear::BeforeDestruction();
  gears_.reset();
}

// Calls nest, and only the outermost pair acts: Begin, Begin, End, End runs DoBeginUpdate once and
// DoEndUpdate once.
void TXGearBox::BeginUpdate() {
  if (updateCount_++ == 0) DoBeginUpdate();
}

void TXGearBox::EndUpdate() {
  // A surplus EndUpdate is ignored, so the count never drops below zero and the next BeginUpdate
  // still starts an update.
  if (updateCount_ > 0 && --updateCount_ == 0) DoEndUpdate();
}

bool TXGearBox::CheckReady() {
  bool ready = true;
  if (gears_)
    for (int i = 0; i < gears_->Count(); ++i)
      if (!gears_->GetItem(i)->CheckReady()) ready = false;
  return ready;
}

void TXGearBox::SetOwnerWindow(ui::HWND handle) {
  TXGear::SetOwnerWindow(handle);
  if (!gears_) return;
  for (int i = 0; i < gears_->Count(); ++i) {
    TXGear* gear = gears_->GetItem(i);
    // Gears with a window of their own are told to use that one; the rest get the box's handle. A
    // plain box inside this one falls to the last branch and passes the handle on to its own
    // gears.
    if (auto* messageGear = dynamic_cast<TXMessageGear*>(gear))
      messageGear->UpdateWindowHandle();
    else if (auto* engineBox = dynamic_cast<TXEngineBox*>(gear))
      engineBox->UpdateWindowHandle();
    else
      gear->SetOwnerWindow(handle);
  }
}

void TXGearBox::DetachWindow() {
  if (!gears_) return;
  for (int i = 0; i < gears_->Count(); ++i) gears_->GetItem(i)->DetachWindow();
}

// ---- TXEngineBox -----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXEngineBox) {}

TXEngineBox::TXEngineBox(rtl::TComponent* owner) : TXGearBox(owner) {
  handle_ = ui::AllocateHWnd([this](ui::TMessage& m) { WndProc(m); });
}

TXEngineBox::~TXEngineBox() {
  if (ui::HWND h = std::exchange(handle_, 0)) ui::DeallocateHWnd(h);
}

void TXEngineBox::BeforeDestruction() {
  // The gears go first, while the window they work for still exists.
  TXGearBox::BeforeDestruction();
  if (ui::HWND h = std::exchange(handle_, 0)) ui::DeallocateHWnd(h);
}

bool TXEngineBox::CheckReady() {
  bool ready = TXGearBox::CheckReady();
  // Handed out again even when a gear is not ready, so gears added since the last time get their
  // window here.
  UpdateWindowHandle();
  return ready;
}

void TXEngineBox::UpdateWindowHandle() { SetOwnerWindow(handle_); }

void TXEngineBox::WndProc(ui::TMessage& m) {
  if (m.Msg == ui::WM_HOTKEY && Gears()) {
    bool claimed = false;
    // A command may change the list: the count is read anew for every gear.
    for (int i = 0; i < Gears()->Count(); ++i) {
      TXGear* gear = Gears()->GetItem(i);
      // A command of 0 means that the hot key is not this gear's. Several gears may claim the same
      // key, and the command of each is then run.
      int32_t command = gear->HotKeyCommand(static_cast<int>(m.WParam));
      if (command == 0) continue;
      claimed = true;
      // Copied before the command runs, since the command may remove the gear that owns the name.
      const String name = gear->Name();
      IntCommand(nullptr, 0, xhtCustom, name, command, String());
    }
    if (claimed) return;
  }
  m.Result = ui::DefWindowProc(handle_, m.Msg, m.WParam, m.LParam);
}

// ---- TXMsgWindow -----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXMsgWindow) {
  b.Event(u"OnXMessage", &TXMsgWindow::OnXMessage, &TXMsgWindow::SetOnXMessage);
  b.Event(u"OnTerminate", &TXMsgWindow::OnTerminate, &TXMsgWindow::SetOnTerminate);
  b.Event(u"OnWMCopyData", &TXMsgWindow::OnWMCopyData, &TXMsgWindow::SetOnWMCopyData);
  b.Event(u"OnActionExecute", &TXMsgWindow::OnActionExecute, &TXMsgWindow::SetOnActionExecute);
  b.Event(u"OnActionUpdate", &TXMsgWindow::OnActionUpdate, &TXMsgWindow::SetOnActionUpdate);
  b.Event(u"OnActivate", &TXMsgWindow::OnActivate, &TXMsgWindow::SetOnActivate);
  b.Event(u"OnDeactivate", &TXMsgWindow::OnDeactivate, &TXMsgWindow::SetOnDeactivate);
  b.Event(u"OnException", &TXMsgWindow::OnException, &TXMsgWindow::SetOnException);
  b.Event(u"OnIdle", &TXMsgWindow::OnIdle, &TXMsgWindow::SetOnIdle);
  b.Event(u"OnHelp", &TXMsgWindow::OnHelp, &TXMsgWindow::SetOnHelp);
  b.Event(u"OnHint", &TXMsgWindow::OnHint, &TXMsgWindow::SetOnHint);
  b.Event(u"OnMessage", &TXMsgWindow::OnMessage, &TXMsgWindow::SetOnMessage);
  b.Event(u"OnMinimize", &TXMsgWindow::OnMinimize, &TXMsgWindow::SetOnMinimize);
  b.Event(u"OnRestore", &TXMsgWindow::OnRestore, &TXMsgWindow::SetOnRestore);
  b.Event(u"OnShowHint", &TXMsgWindow::OnShowHint, &TXMsgWindow::SetOnShowHint);
  b.Event(u"OnShortCut", &TXMsgWindow::OnShortCut, &TXMsgWindow::SetOnShortCut);
  b.Event(u"OnSettingChange", &TXMsgWindow::OnSettingChange, &TXMsgWindow::SetOnSettingChange);
  b.Event(u"OnModalBegin", &TXMsgWindow::OnModalBegin, &TXMsgWindow::SetOnModalBegin);
  b.Event(u"OnModalEnd", &TXMsgWindow::OnModalEnd, &TXMsgWindow::SetOnModalEnd);
}

// The base has made the window by now, so its text can be set and the listener opened on the same
// handle and title. An owner that is not a form leaves ownerForm_ null, and ShowOwnerForm then
// does nothing.
TXMsgWindow::TXMsgWindow(rtl::TComponent* owner)
    : TXEngineBox(owner), ownerForm_(dynamic_cast<ui::TCustomForm*>(owner)) {
  rtl::String title = ui::Application() ? ui::Application()->Title() : rtl::String();
  ui::SetWindowText(Handle(), title);
  // Without a private runtime folder the program still runs; it only cannot be reached from outside.
  listener_ = os::TWindowListener::Open(Handle(), ui::kUtilWindowClass, title);
  TakeOverApplicationEvents();
}

TXMsgWindow::~TXMsgWindow() { ReleaseApplicationEvents(); }  // normally done in BeforeDestruction

void TXMsgWindow::BeforeDestruction() {
  // The listener goes first, so the window is cut off from outside before anything it needs is
  // torn down. The application's events follow while this object is still whole, as their lambdas
  // point to it.
  listener_.reset();
  ReleaseApplicationEvents();
  TXEngineBox::BeforeDestruction();
}

// Each application event has one slot, so these assignments replace the handlers that stood there,
// and releasing sets them to null instead of putting the old ones back. The lambdas look up this
// window's handlers when the event comes, so a handler set or changed later works without another
// takeover.
void TXMsgWindow::TakeOverApplicationEvents() {
  ui::TApplication* app = ui::Application();
  if (!app) return;
  holdsEvents_ = true;
  app->OnActionExecute = [this](rtl::TObject* action, bool& handled) {
    if (onActionExecute_) onActionExecute_(action, handled);
  };
  app->OnActionUpdate = [this](rtl::TObject* action, bool& handled) {
    if (onActionUpdate_) onActionUpdate_(action, handled);
  };
  app->OnActivate = [this](rtl::TObject* sender) {
    if (onActivate_) onActivate_(sender);
  };
  app->OnDeactivate = [this](rtl::TObject* sender) {
    if (onDeactivate_) onDeactivate_(sender);
  };
  app->OnException = [this](rtl::TObject* sender, std::exception_ptr e) { ApplicationException(sender, e); };
  app->OnIdle = [this](rtl::TObject* sender, bool& done) {
    if (onIdle_) onIdle_(sender, done);
  };
  app->OnHelp = [this](uint16_t command, intptr_t data, bool& callHelp) {
    // Without a handler the answer is false and callHelp keeps the value the application gave it.
    return onHelp_ ? onHelp_(command, data, callHelp) : false;
  };
  app->OnHint = [this](rtl::TObject* sender) {
    if (onHint_)
      onHint_(sender);
    else if (ui::TApplication* a = ui::Application())
      a->DoHintAction();  // status bars still show the hint
  };
  app->OnMessage = [this](ui::TMessage& msg, bool& handled) {
    // A message that is already handled is not offered again.
    if (!handled && onMessage_) onMessage_(msg, handled);
  };
  app->OnMinimize = [this](rtl::TObject* sender) {
    if (onMinimize_) onMinimize_(sender);
  };
  app->OnRestore = [this](rtl::TObject* sender) {
    if (onRestore_) onRestore_(sender);
  };
  app->OnShowHint = [this](String& hintText, bool& canShow) {
    if (onShowHint_) onShowHint_(hintText, canShow);
  };
  app->OnShortCut = [this](ui::TMessage& msg, bool& handled) {
    if (onShortCut_) onShortCut_(msg, handled);
  };
  app->OnSettingChange = [this](rtl::TObject* sender, int flag, const String& section, intptr_t& result) {
    if (onSettingChange_) onSettingChange_(sender, flag, section, result);
  };
  app->OnModalBegin = [this](rtl::TObject* sender) {
    if (onModalBegin_) onModalBegin_(sender);
  };
  app->OnModalEnd = [this](rtl::TObject* sender) {
    if (onModalEnd_) onModalEnd_(sender);
  };
}

void TXMsgWindow::ReleaseApplicationEvents() {
  ui::TApplication* app = ui::Application();
  // The flag lets the slots be cleared once. Without it the destructor, running after
  // BeforeDestruction, could wipe out handlers that someone else has set in the meantime.
  if (!app || !std::exchange(holdsEvents_, false)) return;
  app->OnActionExecute = nullptr;
  app->OnActionUpdate = nullptr;
  app->OnActivate = nullptr;
  app->OnDeactivate = nullptr;
  app->OnException = nullptr;
  app->OnIdle = nullptr;
  app->OnHelp = nullptr;
  app->OnHint = nullptr;
  app->OnMessage = nullptr;
  app->OnMinimize = nullptr;
  app->OnRestore = nullptr;
  app->OnShowHint = nullptr;
  app->OnShortCut = nullptr;
  app->OnSettingChange = nullptr;
  app->OnModalBegin = nullptr;
  app->OnModalEnd = nullptr;
}

void TXMsgWindow::ApplicationException(rtl::TObject* sender, std::exception_ptr e) {
  try {
    // Rethrown only to learn the type: EAbort ends here, and the empty catch-all lets other
    // exceptions go on to be reported below.
    std::rethrow_exception(e);
  } catch (const ui::EAbort&) {
    return;  // the silent way out of an operation
  } catch (...) {
  }
  if (onException_) {
    onException_(sender, e);
    return;
  }
  // No message box, but never without trace.
  std::fprintf(stderr, "Unhandled exception: %s\n", rtl::StringToUtf8(ExceptionText(e)).c_str());
}

void TXMsgWindow::MinimizeApplication() {
  if (ui::TApplication* app = ui::Application()) app->Minimize();
}

void TXMsgWindow::RestoreApplication() {
  if (ui::TApplication* app = ui::Application()) app->Restore();
}

void TXMsgWindow::ShowOwnerForm() {
  if (ownerForm_) ownerForm_->ShowForm();
}

void TXMsgWindow::WndProc(ui::TMessage& m) {
  const ui::UINT activation = ActivationMessage();
  // The test for 0 matters because a failed registration would otherwise make message 0 with this
  // wParam look like a close request. The request is answered with 1 even when no OnTerminate
  // handler is set.
  if (activation != 0 && m.Msg == activation && m.WParam == kCloseRequest) {
    if (onTerminate_) onTerminate_(this);
    m.Result = 1;
    return;
  }
  // Close requests and WM_COPYDATA are finished before this point and never reach OnXMessage.
  if (m.Msg == ui::WM_COPYDATA) {
    CopyData(m);
    return;
  }
  bool handled = false;
  if (onXMessage_) onXMessage_(m, handled);
  // A handler that reports the message as handled must have set m.Result itself, as the default
  // procedure is then left out.
  if (!handled) m.Result = ui::DefWindowProc(Handle(), m.Msg, m.WParam, m.LParam);
}

void TXMsgWindow::CopyData(ui::TMessage& m) {
  // The structure belongs to the sender and is valid only during this call, so the text is taken
  // out of it before any handler runs. A null pointer counts as type 0.
  const auto* data = reinterpret_cast<const ui::COPYDATASTRUCT*>(m.LParam);
  const int32_t dataType = data ? static_cast<int32_t>(data->dwData) : 0;
  String text;
  try {
    bool refused = false;
    text = CopyDataText(data, &refused);
    if (refused)
      SetError(errUnspecified, 0,
               u"WM_COPYDATA of " + rtl::IntToStr(static_cast<int64_t>(data->cbData)) + u" bytes refused");
  } catch (...) {
    // A failure is reported but does not end the message: the handler still runs, with an empty
    // text.
    text.clear();
    SetError(errUnspecified, 0, ExceptionText(std::current_exception()));
  }
  if (dataType == kBringForward) {
    // Bringing the program forward is a courtesy: its failure does not stop the message.
    rtl::IgnoreErrors([this] {
      ui::TApplication* app = ui::Application();
      // A minimised program has to be restored; one that is already open only needs to come to the
      // front.
      if (app && app->Minimized())
        RestoreApplication();
      else if (app)
        app->BringToFront();
    });
  }
  // Set before the handler runs, which is not given the message, so the sender's answer is 1
  // whatever the handler makes of the text.
  m.Result = 1;
  if (onWMCopyData_) onWMCopyData_(this, static_cast<ui::HWND>(m.WParam), dataType, text);
}

// ---- Timers ----------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXStartTimer) {}

// Fires once and then frees itself. It is switched off first, so a handler that runs a message
// loop cannot make it fire again. The scope guard frees it even when the handler throws, so
// nothing else may free the timer while its handler runs.
void TXStartTimer::Timer() {
  SetEnabled(false);
  auto free = rtl::OnScopeExit([this] { rtl::Free(this); });
  ui::TTimer::Timer();
}

RTL_DEFINE_CLASS(TXStartComponentTimer) {}

TXStartComponentTimer::TXStartComponentTimer(rtl::TComponent* owner) : TXStartTimer(owner) {
  // A tick goes from Timer through OnTimer to Fire, so derived timers put their work in Fire.
  SetOnTimer([this](rtl::TObject*) { Fire(); });
}

RTL_DEFINE_CLASS(TXIntCommandTimer) {}

// This also covers a timer freed by the application that owns it: it takes itself off the gear's
// list, and the gear will not free it a second time.
void TXIntCommandTimer::BeforeDestruction() {
  LeaveGear();
  TXStartComponentTimer::BeforeDestruction();
}

void TXIntCommandTimer::LeaveGear() {
  // gear_ is cleared as it is read, so the second call, when the timer is destroyed after firing,
  // does nothing.
  if (TXGear* gear = std::exchange(gear_, nullptr)) std::erase(gear->pending_, this);
}

void TXIntCommandTimer::Fire() {
  // Out of the gear's list first: the command may free the gear, which must not free this timer too.
  LeaveGear();
  if (Target) Target(nullptr, Monitor, Hit, HitName, Command, Args);
}

// The caller gets no handle and cannot cancel the timer, so whatever onTimer refers to must live
// until it has fired.
void StartTimer(uint32_t interval, TNotifyEvent onTimer) {
  auto* t = rtl::New<TXStartTimer>(ui::Application());
  t->SetInterval(interval);
  t->SetOnTimer(std::move(onTimer));
  t->SetEnabled(true);
}

// Pass refused to tell a refusal from a message that has no text; it may be null.
String CopyDataText(const ui::COPYDATASTRUCT* data, bool* refused) {
  String text;
  bool taken = os::CopyDataText(data, text);
  if (refused) *refused = !taken;
  return text;
}

void RegisterGearClasses() {
  rtl::RegisterClasses({&TXGear::StaticClass(), &TXGearList::StaticClass(), &TXMessageGear::StaticClass(),
                        &TXGearBox::StaticClass(), &TXEngineBox::StaticClass(), &TXMsgWindow::StaticClass(),
                        &TXStartTimer::StaticClass(), &TXStartComponentTimer::StaticClass(),
                        &TXIntCommandTimer::StaticClass()});
}

}  // namespace vl::gears
