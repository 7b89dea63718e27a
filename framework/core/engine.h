// The notification engine: observer tables, observables that notify at once, send through their engine or
// post to it, gears, and engines whose locked queue is drained on the thread of their hidden window by one
// WM_APP+200 message, however many notifications were posted before it arrived.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "framework/core/aspects.h"
#include "framework/core/classes.h"
#include "framework/core/collections.h"
#include "framework/core/notifications.h"
#include "platform/rtl/sync.h"
#include "platform/ui/loop.h"

namespace vl {

// The message that makes an engine drain its queue.
constexpr ui::UINT kEngineQueueMessage = ui::WM_APP + 200;

// The aspect class of a pair removed while a notification runs on its table: nothing descends from it,
// so such a pair never matches.
class TXDeletedObserverAspect : public rtl::TObject {
  RTL_CLASS(TXDeletedObserverAspect, rtl::TObject)
 public:
  TXDeletedObserverAspect() = default;
};

// ---- Observer table --------------------------------------------------------------------------------------

// The key of an observer pair: an aspect class, with its distance from the root class kept beside it so that
// matching an aspect against a pair is one look-up in the aspect's ancestry. Compares by class only.
struct TXObserverKey {
  TClass Class = nullptr;
  int Depth = 0;  // 0 for the root class

  TXObserverKey() = default;
  TXObserverKey(TClass cls);  // NOLINT: a class is a key
  friend bool operator==(const TXObserverKey& a, const TXObserverKey& b) { return a.Class == b.Class; }
  friend bool operator<(const TXObserverKey& a, const TXObserverKey& b) { return a.Class < b.Class; }
};

// Ordered (aspect class, handler) pairs under a re-entrant lock. Handlers run with the lock held, so they
// may attach, detach and notify on the same table; removals while a notification runs only mark the pair,
// and the outermost notification deletes the marked pairs when it ends, also when a handler raised.
class TXObserverPairs : public TXPairs<TXObserverKey, TXNotificationMethod> {
 public:
  TXObserverPairs();

  void Attach(TClass aspectClass, const TXNotificationMethod& handler);
  void AttachAll(const TXNotificationMethod& handler);  // for every aspect
  void Detach(TClass aspectClass, const TXNotificationMethod& handler);
  void DetachMethod(const TXNotificationMethod& handler);  // whatever the class
  void DetachObserver(const rtl::TObject* observer);       // every handler of that object
  // Calls, in table order, every handler whose class is the aspect's class or one of its ancestors. Pairs
  // added meanwhile wait for the next notification.
  void Notify(IXNotification* notification);

  int Nesting() const { return nesting_; }
  bool Dirty() const { return dirty_; }

  // Attaching is idempotent, so subscriptions to one pair share it: these count them, and the pair goes only
  // when the last of them ends.
  void Subscribed(TClass aspectClass, const TXNotificationMethod& handler);
  void Unsubscribed(TClass aspectClass, const TXNotificationMethod& handler);

 protected:
  void MarkDeleted(int index);

 private:
  template <class Pred>
  void RemoveWhere(Pred pred);
  void Purge();

  struct Subscription {
    TClass Aspect;
    TXNotificationMethod Handler;
    int Count;
  };
  std::vector<Subscription> subscriptions_;
  int nesting_ = 0;
  bool dirty_ = false;
};

// ---- Observables -----------------------------------------------------------------------------------------

// A handler attached for as long as the subscription lives. An observer keeps its subscriptions as members,
// so its handlers are detached when it dies, whichever of the two goes first; when the observable goes
// first, ending the subscription does nothing.
class [[nodiscard]] TXSubscription {
 public:
  TXSubscription() = default;
  TXSubscription(const TXSubscription&) = delete;
  TXSubscription& operator=(const TXSubscription&) = delete;
  TXSubscription(TXSubscription&& other) noexcept;
  TXSubscription& operator=(TXSubscription&& other) noexcept;
  ~TXSubscription() { Reset(); }

  // Detaches the handler now.
  void Reset();
  // Whether the handler is still attached to a living observable.
  bool Active() const { return !pairs_.expired(); }

 private:
  friend class TXObservable;
  std::weak_ptr<TXObserverPairs> pairs_;
  TClass aspect_ = nullptr;
  TXNotificationMethod handler_;
};

// An object with an observer table and, optionally, an engine to send and post through. Created not
// counted. Leaving its engine (another engine, none, or its destruction) drops what it still has queued
// there.
class TXObservable : public TXManagedObject, public virtual IXObservable {
  RTL_CLASS(TXObservable, TXManagedObject)
 public:
  explicit TXObservable(IXEngine* engine = nullptr) : engine_(engine) {}
  ~TXObservable() override;

  void Attach(TClass aspectClass, const TXNotificationMethod& handler) override;
  void AttachAll(const TXNotificationMethod& handler) override;
  void Detach(TClass aspectClass, const TXNotificationMethod& handler) override;
  void DetachMethod(const TXNotificationMethod& handler) override;
  void DetachObserver(rtl::TObject* observer) override;
  void DetachObserverInterface(IInterface* observer) override;
  // At once, on the calling thread.
  void Notify(IXNotification* notification) override;
  // Through the engine's queue, drained at once on the calling thread; at once without an engine.
  void Send(IXNotification* notification) override;
  // Queued for the engine window's thread; callable from any thread; at once without an engine.
  void Post(IXNotification* notification) override;
  rtl::TObject* GetSender() override { return this; }

  virtual void SetEngine(IXEngine* engine);
  IXEngine* GetEngine() const { return engine_.load(std::memory_order_acquire); }
  TXObserverPairs& Pairs() { return *pairs_; }

  // Attach, undone when the subscription ends.
  TXSubscription Subscribe(TClass aspectClass, const TXNotificationMethod& handler);
  template <class T>
  TXSubscription Subscribe(const TXNotificationMethod& handler) {
    return Subscribe(&T::StaticClass(), handler);
  }

  // Handy forms of Attach and Detach for aspect class T.
  template <class T>
  void Attach(const TXNotificationMethod& handler) {
    Attach(&T::StaticClass(), handler);
  }
  template <class T>
  void Detach(const TXNotificationMethod& handler) {
    Detach(&T::StaticClass(), handler);
  }

  void BeforeDestruction() override;

 protected:
  void Init() override;
  // Stores the engine without asking the old one for anything.
  void StoreEngine(IXEngine* engine) { engine_.store(engine, std::memory_order_release); }

 private:
  void LeaveEngine();

  // Engines are never counted: the engine outlives the observables that use it (or they leave it first).
  std::atomic<IXEngine*> engine_;
  // Shared with the subscriptions, which may outlive the observable.
  std::shared_ptr<TXObserverPairs> pairs_;
};

// An observable that belongs to another object, which it names as the sender.
template <class T = rtl::TObject>
class TXContainedObservable : public TXObservable {
  RTL_TEMPLATE_CLASS(TXContainedObservable<T>, TXObservable,
                     rtl::TemplateClassName("TXContainedObservable",
                                            std::is_same_v<T, rtl::TObject> ? nullptr : &T::StaticClass()),
                     nullptr)

 public:
  explicit TXContainedObservable(T* owner, IXEngine* engine = nullptr)
      : TXObservable(engine), owner_(owner) {}
  T* Owner() const { return owner_; }
  rtl::TObject* GetSender() override { return owner_; }

 private:
  T* owner_;
};

// Where observable components without an engine of their owner post: the application's engine.
using TXAppEngineProvider = IXEngine* (*)();
void SetAppEngineProvider(TXAppEngineProvider provider);
IXEngine* ProvidedAppEngine();  // nil without a provider
// The owner when it is an engine, else the application's.
IXEngine* OwnerOrAppEngine(rtl::TComponent* owner);

// A component with a contained observable. Its engine is the owner's when the owner is an engine, else the
// application's. Before it goes, its observers hear a destroying aspect.
class TXObservableComponent : public rtl::TComponent {
  RTL_CLASS(TXObservableComponent, rtl::TComponent)
 public:
  explicit TXObservableComponent(rtl::TComponent* owner);
  ~TXObservableComponent() override;

  TXContainedObservable<rtl::TComponent>* Observable() const { return observable_.get(); }
  void BeforeDestruction() override;

 private:
  rtl::Owned<TXContainedObservable<rtl::TComponent>> observable_;
  bool destroyNotified_ = false;
};

// A notification of a destroying aspect.
IPtr<IXNotification> MakeDestroyingNotification(TXDestroyingAspect* aspect, rtl::TObject* sender);

// ---- Gears -----------------------------------------------------------------------------------------------

class TXCustomGear : public TXObservable, public virtual IXGear {
  RTL_CLASS(TXCustomGear, TXObservable)
 public:
  explicit TXCustomGear(IXEngine* engine = nullptr) : TXObservable(engine) {}

  void RunCommand(IXGearCommand* command) override { Execute(command); }
  void RunMessage(IXMessage* message) override;
  void EnginePost(IXNotification* notification) override;
  void EngineSend(IXNotification* notification) override;
  void Start() override {}
  void Stop() override {}
  bool QueryGearInterface(const TGUID& iid, void** intf) override;
  String GetName() override { return name_; }
  void SetName(const String& value) { name_ = value; }
  bool GetEnabled() override { return enabled_; }
  void SetEnabled(bool value) override { enabled_ = value; }

  // Runs the command's check and, when it passes, its action.
  virtual void Execute(IXGearCommand* command);

 private:
  String name_;
  bool enabled_ = false;
};

// The engine's own gear (base of the progress gear); the gear component of the same name is another class.
namespace engine {
class TXGear : public TXCustomGear {
  RTL_CLASS(TXGear, TXCustomGear)
 public:
  explicit TXGear(IXEngine* engine = nullptr) : TXCustomGear(engine) {}
};
}  // namespace engine

// ---- Hidden window ---------------------------------------------------------------------------------------

// Owns one hidden window that runs the given window method, and destroys it with itself.
class TXHandleManager : public TXManagedObject, public virtual IXHandle {
  RTL_CLASS(TXHandleManager, TXManagedObject)
 public:
  explicit TXHandleManager(ui::TWndMethod method);
  ~TXHandleManager() override;
  ui::HWND GetHandle() override { return handle_; }

 private:
  ui::HWND handle_ = 0;
};

// ---- Queue -----------------------------------------------------------------------------------------------

using TXMessagePair = TXPair<rtl::TObject*, IPtr<IXMessage>>;

// First in, first out (target, message) pairs. Posts go to the queue under its own lock; a drain moves what
// has arrived into its batch in one step and takes the pairs from there one by one under the batch's lock,
// so the draining thread seldom waits for posting threads. No lock is held while a pair is dispatched.
class TXMessageQueue : public TXQueue<TXMessagePair> {
 public:
  TXMessageQueue() = default;
  TXMessageQueue(const TXMessageQueue&) = delete;
  TXMessageQueue& operator=(const TXMessageQueue&) = delete;

  // Appends, then drains on the calling thread.
  void Send(rtl::TObject* target, IXMessage* message);
  // Appends, then makes sure a drain message is on its way to the window.
  void Post(rtl::TObject* target, IXMessage* message, ui::HWND window);
  // Dispatches until the queue is empty, messages added meanwhile included. A notification goes to the
  // target's observers, a gear command to the target gear; anything else is dropped.
  void ProcessMessages();
  // Drops the target's pairs, keeping the others in order. When another thread is dispatching to the target
  // just now, waits until it is done, so the target may be destroyed on return.
  void RemoveTarget(rtl::TObject* target);
  // Pairs not yet dispatched.
  int Pending();
  // The window has taken its drain message: the further ones waiting go, and the next post sends a new one.
  // A handler of the drain that follows may run a loop of its own (a modal window); what is posted meanwhile
  // must reach it through that loop instead of waiting for the handler to return.
  void AcceptDrainMessage(ui::HWND window);

 private:
  struct DrainFrame {
    rtl::TThreadID thread;
    rtl::TObject* current = nullptr;
  };
  bool TakeNext(DrainFrame& frame, TXMessagePair& out);
  void LeaveDrain(DrainFrame& frame, bool failed);

  // Under the queue's own lock (Lock/Unlock): the arrived pairs (the base's items), and these two.
  bool signalled_ = false;  // a drain message is on its way to the window
  ui::HWND window_ = 0;     // where the last post went
  // Under batchLock_, which is taken before the queue's lock when both are needed.
  std::mutex batchLock_;
  std::deque<TXMessagePair> batch_;  // older than the arrived pairs
  std::vector<DrainFrame*> frames_;  // drains running now
  std::condition_variable idle_;
  int waiters_ = 0;
};

// ---- Engines ---------------------------------------------------------------------------------------------

// A gear that is its own engine, with a queue and a list of gears that it starts and stops. The abstract
// engine has no window: what is posted to it waits for a Send.
class TXCustomEngine : public TXCustomGear, public virtual IXEngine {
  RTL_CLASS(TXCustomEngine, TXCustomGear)
 public:
  TXCustomEngine();
  ~TXCustomEngine() override;

  void RemoveMessages(rtl::TObject* target) override;
  void Send(rtl::TObject* target, IXMessage* message) override;
  void Post(rtl::TObject* target, IXMessage* message) override;
  using TXObservable::Post;
  using TXObservable::Send;
  // The inherited hook, then every gear in list order.
  void Start() override;
  void Stop() override;

  virtual ui::HWND GetHandle();
  // WM_APP+200: drops the further drain messages waiting, then drains the queue once. Anything else goes to
  // the default window procedure.
  virtual void WndProc(ui::TMessage& message);

  TXMessageQueue& Queue() { return *queue_; }
  // Gears add and remove themselves.
  TXList<IXGear*>& Gears() { return gears_; }

 protected:
  IPtr<IXHandle> handle_;

 private:
  std::unique_ptr<TXMessageQueue> queue_;
  TXList<IXGear*> gears_;
};

// An engine with its own hidden window, drained on the thread that created it.
class TXEngine : public TXCustomEngine {
  RTL_CLASS(TXEngine, TXCustomEngine)
 public:
  TXEngine() = default;
  ~TXEngine() override;
  ui::HWND GetHandle() override;

 protected:
  void Init() override;

 private:
  rtl::Owned<TXHandleManager> handleManager_;
};

// The action code of a modal result: the value from 1 to 10, else 0.
int32_t ActionCodeOfModalResult(int32_t value);

// Registers the engine's classes, the aspects included.
void RegisterEngineClasses();

}  // namespace vl
