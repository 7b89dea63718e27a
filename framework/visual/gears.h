// Gears: non-visual components that receive commands, as text or as numbers ("int" commands), at once or a
// little later through one-shot timers of the message loop. Gear boxes hold gears; a message gear and an
// engine box have a hidden window of their own; the message window is the box that stands for the whole
// program (it takes over the application's events, answers the close request and receives WM_COPYDATA).
// Everything here belongs to the user-interface thread.
//
// The gear component shares its name with the notification engine's gear (vl::engine::TXGear), so this unit
// lives in vl::gears.
#pragma once

#include <memory>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "framework/visual/hittypes.h"
#include "platform/os/ipc.h"
#include "platform/rtl/objects.h"
#include "platform/ui/loop.h"
#include "platform/ui/widgets/extctrls.h"
#include "platform/ui/widgets/forms.h"

namespace vl::gears {

using rtl::String;

using TXCommandEvent = std::function<void(rtl::TObject* sender, int32_t monitor, TXHitType hit,
                                          const String& hitName, const String& command, const String& args)>;
using TXIntCommandEvent = std::function<void(rtl::TObject* sender, int32_t monitor, TXHitType hit,
                                             const String& hitName, int32_t command, const String& args)>;
using TXHandledMessageEvent = std::function<void(ui::TMessage& msg, bool& handled)>;
using TXWMCopyDataEvent =
    std::function<void(rtl::TObject* sender, ui::HWND from, int32_t dataType, const String& data)>;
using ui::TNotifyEvent;

class TXIntCommandTimer;

class TXGear : public rtl::TComponent {
  RTL_CLASS(TXGear, rtl::TComponent)

 public:
  explicit TXGear(rtl::TComponent* owner);
  ~TXGear() override;
  // Cancels the commands the gear posted, clears Enabled and detaches from its owner window.
  void BeforeDestruction() override;

  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool value);
  // The window on whose behalf the gear works; 0 for none.
  ui::HWND OwnerWindow() const { return ownerWindow_; }
  virtual void SetOwnerWindow(ui::HWND handle);
  virtual void DetachWindow() {}
  virtual bool CheckReady() { return true; }
  // 0: the hot key is not the gear's; any other value claims it and is the int command to run.
  virtual int32_t HotKeyCommand(int hotKeyId) { return 0; }

  // Delivers an int command now: DoIntCommand, then OnIntCommand when assigned.
  void IntCommand(rtl::TObject* sender, int32_t monitor, TXHitType hit, const String& hitName,
                  int32_t command, const String& args);
  // Delivers an int command later, with Sender nil: to DoIntCommand after 20 ms and, when OnIntCommand is
  // assigned now, to that handler after 50 ms. Nothing arrives once the gear is freed.
  void PostIntCommand(rtl::TObject* sender, int32_t monitor, TXHitType hit, const String& hitName,
                      int32_t command, const String& args);

  const TXCommandEvent& OnCommand() const { return onCommand_; }
  void SetOnCommand(TXCommandEvent value) { onCommand_ = std::move(value); }
  const TXIntCommandEvent& OnIntCommand() const { return onIntCommand_; }
  void SetOnIntCommand(TXIntCommandEvent value) { onIntCommand_ = std::move(value); }

 protected:
  // Hooks for a text and an int command; descendants act on their own commands.
  virtual void DoCommand(rtl::TObject* sender, int32_t monitor, TXHitType hit, const String& hitName,
                         const String& command, const String& args) {}
  virtual void DoIntCommand(rtl::TObject* sender, int32_t monitor, TXHitType hit, const String& hitName,
                            int32_t command, const String& args) {}

 private:
  friend class TXIntCommandTimer;
  void NewCommandTimer(uint32_t interval, TXIntCommandEvent target, int32_t monitor, TXHitType hit,
                       const String& hitName, int32_t command, const String& args);
  void CancelPendingCommands();

  bool enabled_ = true;
  ui::HWND ownerWindow_ = 0;
  TXCommandEvent onCommand_;
  TXIntCommandEvent onIntCommand_;
  std::vector<TXIntCommandTimer*> pending_;  // not owned: the application owns them
};

// A component list typed to gears.
class TXGearList : public rtl::TComponentList {
  RTL_CLASS(TXGearList, rtl::TComponentList)

 public:
  explicit TXGearList(bool ownsObjects = true) : rtl::TComponentList(ownsObjects) {}
  TXGear* GetItem(int index) const { return static_cast<TXGear*>(rtl::TComponentList::GetItem(index)); }
  int Add(TXGear* gear) { return rtl::TComponentList::Add(gear); }
};

// A gear with a hidden window of its own (a utility window).
class TXMessageGear : public TXGear {
  RTL_CLASS(TXMessageGear, TXGear)

 public:
  explicit TXMessageGear(rtl::TComponent* owner);
  ~TXMessageGear() override;
  void BeforeDestruction() override;

  ui::HWND Handle() const { return handle_; }
  // Makes the own window the gear's owner window.
  virtual void UpdateWindowHandle();

 protected:
  virtual void WndProc(ui::TMessage& message);

 private:
  ui::HWND handle_ = 0;
};

// A gear that holds gears; freeing the box frees them.
class TXGearBox : public TXGear {
  RTL_CLASS(TXGearBox, TXGear)

 public:
  explicit TXGearBox(rtl::TComponent* owner);
  ~TXGearBox() override;
  void BeforeDestruction() override;

  TXGearList* Gears() const { return gears_.get(); }
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  // True only when every gear is ready; every gear is asked, even after one that is not.
  bool CheckReady() override;
  // Stores the handle and passes it on: message gears keep their own window, engine boxes pass theirs on.
  void SetOwnerWindow(ui::HWND handle) override;
  void DetachWindow() override;

 protected:
  // The first BeginUpdate and the last EndUpdate.
  virtual void DoBeginUpdate() {}
  virtual void DoEndUpdate() {}

 private:
  rtl::Owned<TXGearList> gears_;
  int updateCount_ = 0;
};

// A gear box with a hidden window of its own, which its gears work for; it routes hot keys to them.
class TXEngineBox : public TXGearBox {
  RTL_CLASS(TXEngineBox, TXGearBox)

 public:
  explicit TXEngineBox(rtl::TComponent* owner);
  ~TXEngineBox() override;
  void BeforeDestruction() override;

  ui::HWND Handle() const { return handle_; }
  bool CheckReady() override;
  // Makes the own window the owner window of the box and its gears.
  virtual void UpdateWindowHandle();

 protected:
  // WM_HOTKEY: every gear that claims the hot key gets its command as an int command of the box.
  virtual void WndProc(ui::TMessage& message);

 private:
  ui::HWND handle_ = 0;
};

// The program's message window: the engine box that stands for the whole program. It takes over the
// application's sixteen events while it lives, answers the close request ("VLMActivateApplication" with
// wParam 2) and receives WM_COPYDATA; its window's title is the application's title, so that another program
// can find it.
class TXMsgWindow : public TXEngineBox {
  RTL_CLASS(TXMsgWindow, TXEngineBox)

 public:
  explicit TXMsgWindow(rtl::TComponent* owner);
  ~TXMsgWindow() override;
  void BeforeDestruction() override;

  // The owner when it is a form, else null.
  ui::TCustomForm* OwnerForm() const { return ownerForm_.Get(); }

  virtual void MinimizeApplication();
  virtual void RestoreApplication();
  virtual void ShowOwnerForm();

  const TXHandledMessageEvent& OnXMessage() const { return onXMessage_; }
  void SetOnXMessage(TXHandledMessageEvent v) { onXMessage_ = std::move(v); }
  const TNotifyEvent& OnTerminate() const { return onTerminate_; }
  void SetOnTerminate(TNotifyEvent v) { onTerminate_ = std::move(v); }
  const TXWMCopyDataEvent& OnWMCopyData() const { return onWMCopyData_; }
  void SetOnWMCopyData(TXWMCopyDataEvent v) { onWMCopyData_ = std::move(v); }

  // The application's events, forwarded while this window lives.
  const ui::TActionEvent& OnActionExecute() const { return onActionExecute_; }
  void SetOnActionExecute(ui::TActionEvent v) { onActionExecute_ = std::move(v); }
  const ui::TActionEvent& OnActionUpdate() const { return onActionUpdate_; }
  void SetOnActionUpdate(ui::TActionEvent v) { onActionUpdate_ = std::move(v); }
  const TNotifyEvent& OnActivate() const { return onActivate_; }
  void SetOnActivate(TNotifyEvent v) { onActivate_ = std::move(v); }
  const TNotifyEvent& OnDeactivate() const { return onDeactivate_; }
  void SetOnDeactivate(TNotifyEvent v) { onDeactivate_ = std::move(v); }
  const ui::TExceptionEvent& OnException() const { return onException_; }
  void SetOnException(ui::TExceptionEvent v) { onException_ = std::move(v); }
  const ui::TIdleEvent& OnIdle() const { return onIdle_; }
  void SetOnIdle(ui::TIdleEvent v) { onIdle_ = std::move(v); }
  const ui::THelpEvent& OnHelp() const { return onHelp_; }
  void SetOnHelp(ui::THelpEvent v) { onHelp_ = std::move(v); }
  const TNotifyEvent& OnHint() const { return onHint_; }
  void SetOnHint(TNotifyEvent v) { onHint_ = std::move(v); }
  const ui::TMessageEvent& OnMessage() const { return onMessage_; }
  void SetOnMessage(ui::TMessageEvent v) { onMessage_ = std::move(v); }
  const TNotifyEvent& OnMinimize() const { return onMinimize_; }
  void SetOnMinimize(TNotifyEvent v) { onMinimize_ = std::move(v); }
  const TNotifyEvent& OnRestore() const { return onRestore_; }
  void SetOnRestore(TNotifyEvent v) { onRestore_ = std::move(v); }
  const ui::TShowHintEvent& OnShowHint() const { return onShowHint_; }
  void SetOnShowHint(ui::TShowHintEvent v) { onShowHint_ = std::move(v); }
  const ui::TShortCutEvent& OnShortCut() const { return onShortCut_; }
  void SetOnShortCut(ui::TShortCutEvent v) { onShortCut_ = std::move(v); }
  const ui::TSettingChangeEvent& OnSettingChange() const { return onSettingChange_; }
  void SetOnSettingChange(ui::TSettingChangeEvent v) { onSettingChange_ = std::move(v); }
  const TNotifyEvent& OnModalBegin() const { return onModalBegin_; }
  void SetOnModalBegin(TNotifyEvent v) { onModalBegin_ = std::move(v); }
  const TNotifyEvent& OnModalEnd() const { return onModalEnd_; }
  void SetOnModalEnd(TNotifyEvent v) { onModalEnd_ = std::move(v); }

 protected:
  void WndProc(ui::TMessage& message) override;

 private:
  void TakeOverApplicationEvents();
  void ReleaseApplicationEvents();
  void CopyData(ui::TMessage& message);
  void ApplicationException(rtl::TObject* sender, std::exception_ptr e);

  rtl::Weak<ui::TCustomForm> ownerForm_;  // the form that owns the box
  bool holdsEvents_ = false;              // the application's events point here
  // Makes the window reachable from the user's other programs (the uninstaller's close request, a second
  // start's WM_COPYDATA), under the utility window class and the application's title.
  std::unique_ptr<os::TWindowListener> listener_;
  TXHandledMessageEvent onXMessage_;
  TNotifyEvent onTerminate_;
  TXWMCopyDataEvent onWMCopyData_;
  ui::TActionEvent onActionExecute_, onActionUpdate_;
  TNotifyEvent onActivate_, onDeactivate_;
  ui::TExceptionEvent onException_;
  ui::TIdleEvent onIdle_;
  ui::THelpEvent onHelp_;
  TNotifyEvent onHint_;
  ui::TMessageEvent onMessage_;
  TNotifyEvent onMinimize_, onRestore_;
  ui::TShowHintEvent onShowHint_;
  ui::TShortCutEvent onShortCut_;
  ui::TSettingChangeEvent onSettingChange_;
  TNotifyEvent onModalBegin_, onModalEnd_;
};

// ---- One-shot timers -------------------------------------------------------------------------------------

// Fires once: disables itself, runs OnTimer and frees itself (also when OnTimer raises).
class TXStartTimer : public ui::TTimer {
  RTL_CLASS(TXStartTimer, ui::TTimer)

 public:
  explicit TXStartTimer(rtl::TComponent* owner) : ui::TTimer(owner) {}

 protected:
  void Timer() override;
};

// A start timer whose OnTimer is its own Fire.
class TXStartComponentTimer : public TXStartTimer {
  RTL_CLASS(TXStartComponentTimer, TXStartTimer)

 public:
  explicit TXStartComponentTimer(rtl::TComponent* owner);

 protected:
  virtual void Fire() {}
};

// Holds one delayed int command and calls its target with Sender nil when it fires.
class TXIntCommandTimer : public TXStartComponentTimer {
  RTL_CLASS(TXIntCommandTimer, TXStartComponentTimer)

 public:
  explicit TXIntCommandTimer(rtl::TComponent* owner) : TXStartComponentTimer(owner) {}
  void BeforeDestruction() override;

  int32_t Monitor = 0;
  TXHitType Hit = xhtNone;
  String HitName;
  String Args;
  int32_t Command = 0;
  TXIntCommandEvent Target;

 protected:
  void Fire() override;

 private:
  friend class TXGear;
  void LeaveGear();
  TXGear* gear_ = nullptr;  // the gear that posted the command; it cancels the timer when it goes
};

// Runs onTimer once after interval milliseconds, through a start timer owned by the application.
void StartTimer(uint32_t interval, TNotifyEvent onTimer);

// The text of a WM_COPYDATA payload: UTF-16 up to the first null character within the declared size (an
// odd byte count loses its last byte); empty for no data. A payload over os::kMaxCopyDataBytes is not taken:
// the text is empty and `refused` is set.
String CopyDataText(const ui::COPYDATASTRUCT* data, bool* refused = nullptr);

// Registers the gear unit's classes.
void RegisterGearClasses();

}  // namespace vl::gears
