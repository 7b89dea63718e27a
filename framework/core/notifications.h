// The engine's interfaces and its notification objects: a notification carries a sender (not owned) and an
// aspect object (owned) whose class names the kind of news; observers match it by class ancestry.
#pragma once

#include <cstdint>
#include <utility>

#include "framework/core/classes.h"
#include "framework/core/types.h"
#include "platform/rtl/scope.h"
#include "platform/ui/loop.h"

namespace vl {

struct IXNotification;
struct IXObservable;
struct IXEngine;

struct IXGearCommand;

// The root of the messages that an engine's queue carries. The two accessors let the queue recognise its
// own kinds without a counted query; a class that answers null is still asked through QueryInterface.
struct IXMessage : public virtual IInterface {
  virtual IXNotification* AsNotification() { return nullptr; }
  virtual IXGearCommand* AsGearCommand() { return nullptr; }

 protected:
  ~IXMessage() = default;
};

struct IXNotification : public virtual IXMessage {
  RTL_INTERFACE(IXNotification, "{5BC47003-9CEE-4E80-91C8-D767148DAD08}")
  virtual rtl::TObject* GetSender() = 0;
  virtual rtl::TObject* GetAspect() = 0;
};

// A handler: a method of an object taking the notification; compares by entry and object, so it can be
// detached again.
using TXNotificationMethod = TXMethod<IXNotification*>;

struct IXObservable : public virtual IInterface {
  RTL_INTERFACE(IXObservable, "{B20EF935-64CA-4664-8996-8386C69F511A}")
  virtual void Attach(TClass aspectClass, const TXNotificationMethod& handler) = 0;
  virtual void AttachAll(const TXNotificationMethod& handler) = 0;
  virtual void Detach(TClass aspectClass, const TXNotificationMethod& handler) = 0;
  virtual void DetachMethod(const TXNotificationMethod& handler) = 0;
  virtual void DetachObserver(rtl::TObject* observer) = 0;
  virtual void DetachObserverInterface(IInterface* observer) = 0;
  virtual void Notify(IXNotification* notification) = 0;
  virtual void Send(IXNotification* notification) = 0;
  virtual void Post(IXNotification* notification) = 0;
  virtual rtl::TObject* GetSender() = 0;
};

// A command that a gear runs from the engine's queue: its check, and when that passes, its action.
struct IXGearCommand : public virtual IXMessage {
  RTL_INTERFACE(IXGearCommand, "{07F40CAB-175D-4210-AC33-BDF9EA8B157E}")
  virtual bool Check() = 0;
  virtual void Action() = 0;
};

struct IXGearable : public virtual IXObservable {
  RTL_INTERFACE(IXGearable, "{3BD733B8-803C-4773-8654-AB0F7F6D64E9}")
  virtual void RunCommand(IXGearCommand* command) = 0;
  // The queue's entry: runs the message when it is a gear command.
  virtual void RunMessage(IXMessage* message) = 0;
  // Posts through the gear's engine, with the gear as target.
  virtual void EnginePost(IXNotification* notification) = 0;
};

struct IXGear : public virtual IXGearable {
  virtual void EngineSend(IXNotification* notification) = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual bool QueryGearInterface(const TGUID& iid, void** intf) = 0;
  virtual String GetName() = 0;
  virtual bool GetEnabled() = 0;
  virtual void SetEnabled(bool value) = 0;
};

struct IXEngine : public virtual IXGear {
  RTL_INTERFACE(IXEngine, "{C0552465-21F3-4214-A458-EE828D7C2B4F}")
  // Drops every queued message for the target.
  virtual void RemoveMessages(rtl::TObject* target) = 0;
  // Queues the message and drains the queue at once, on the calling thread.
  virtual void Send(rtl::TObject* target, IXMessage* message) = 0;
  // Queues the message for the thread of the engine's window; callable from any thread.
  virtual void Post(rtl::TObject* target, IXMessage* message) = 0;
  using IXObservable::Post;
  using IXObservable::Send;
};

// Implemented by the forms of the visual layer.
struct IXObserver : public virtual IInterface {
  RTL_INTERFACE(IXObserver, "{A203CEA8-516D-48E2-BB7F-FC63B18ACCCC}")
  virtual void Observe(IXObservable* observable, TClass aspectClass) = 0;
};

struct IXNotifiable : public virtual IInterface {
  RTL_INTERFACE(IXNotifiable, "{116CC764-855B-44F2-89B8-6AA5E0C15A43}")
  virtual void Notify(IXNotification* notification) = 0;
};

// The window behind an engine.
struct IXHandle : public virtual IInterface {
  RTL_INTERFACE(IXHandle, "{4F644A94-DCA7-4AE7-BBED-185ECB62812F}")
  virtual ui::HWND GetHandle() = 0;
};

// ---- Notifications ---------------------------------------------------------------------------------------

// A notification: the sender is not owned, the aspect is freed with the notification. Created counted; the
// last reference frees it. Notifications cross threads (posted by workers, released on the main thread),
// so they are counted with interlocked operations.
class AXNotification : public TXManagedObject, public virtual IXNotification {
  RTL_CLASS(AXNotification, TXManagedObject)
 public:
  // Takes the aspect over.
  AXNotification(rtl::TObject* aspect, rtl::TObject* sender) : sender_(sender), aspect_(aspect) {}
  ~AXNotification() override;

  rtl::TObject* GetSender() override { return sender_; }
  rtl::TObject* GetAspect() override { return aspect_.get(); }
  IXNotification* AsNotification() override { return this; }

  // A counted notification (mode cmPlain or cmInterlocked) of the aspect, which it owns from here on, even
  // when the creation fails.
  static IPtr<IXNotification> Create(TXCountMode countMode, rtl::TObject* aspect, rtl::TObject* sender);

 private:
  rtl::TObject* sender_;
  rtl::Owned<rtl::TObject> aspect_;
};

// The notification of one aspect class, with the aspect typed.
template <class T>
class TXNotification : public AXNotification {
  RTL_TEMPLATE_CLASS(TXNotification<T>, AXNotification,
                     rtl::TemplateClassName("TXNotification", &T::StaticClass()), nullptr)

 public:
  TXNotification(T* aspect, rtl::TObject* sender) : AXNotification(aspect, sender) {}
  T* Aspect() { return static_cast<T*>(GetAspect()); }

  // A new notification of the aspect (owned from here on), counted with interlocked operations.
  static IPtr<IXNotification> Create(rtl::TObject* sender, T* aspect) {
    auto free = rtl::OnScopeExit([aspect] { rtl::Free(aspect); });
    IPtr<TXNotification> n = CreateCounted<TXNotification>(cmInterlocked, aspect, sender);
    free.Dismiss();
    return n;
  }
  // The same with a new aspect built from the arguments.
  template <class... A>
  static IPtr<IXNotification> Make(rtl::TObject* sender, A&&... args) {
    return Create(sender, rtl::New<T>(std::forward<A>(args)...));
  }
};

// A notification of a new aspect of class T built from args.
template <class T, class... A>
IPtr<IXNotification> MakeNotification(rtl::TObject* sender, A&&... args) {
  return TXNotification<T>::Make(sender, std::forward<A>(args)...);
}

// The aspect of a notification as T, when it is one.
template <class T>
T* AspectOf(IXNotification* notification) {
  return notification ? dynamic_cast<T*>(notification->GetAspect()) : nullptr;
}

}  // namespace vl
