/*
 * Routes messages to observers and gears, either straight to an observer table or through an
 * engine's queue. A notification carries an aspect object, and the table calls the handlers
 * attached to that aspect's class or one of its ancestors. Send queues a message and drains on the
 * calling thread; Post queues it and has the engine's window drain later. Draining threads share
 * one batch, and each records the target it is delivering to, so that removing a target can wait
 * for a delivery in progress. Where both queue locks are needed, batchLock_ is taken before the
 * queue's own Lock.
 */
#include "framework/core/engine.h"
#include "platform/rtl/scope.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace vl {

namespace {
// Holds the Lock/Unlock of a table or queue for a scope.
template <class T>
class MonitorScope {
 public:
  explicit MonitorScope(T& t) : t_(t) { t_.Lock(); }
  ~MonitorScope() { t_.Unlock(); }
  MonitorScope(const MonitorScope&) = delete;
  MonitorScope& operator=(const MonitorScope&) = delete;

 private:
  T& t_;
};
}  // namespace

// ---- Notifications ---------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(AXNotification) { b.Implements<IXNotification>(); }

AXNotification::~AXNotification() = default;

// Takes over the aspect as soon as it is called: if creating the notification throws, the scope
// exit frees the aspect, and on success the guard is dismissed and the notification keeps it.
IPtr<IXNotification> AXNotification::Create(TXCountMode countMode, rtl::TObject* aspect,
                                            rtl::TObject* sender) {
  auto free = rtl::OnScopeExit([aspect] { rtl::Free(aspect); });
  IPtr<AXNotification> n = CreateCounted<AXNotification>(countMode, aspect, sender);
  free.Dismiss();
  return n;
}

// ---- Observer table --------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXDeletedObserverAspect) {}

namespace {
// The class that marks a removed pair. RemoveWhere and Purge recognise such a pair by comparing
// its key with this pointer.
TClass DeletedClass() {
  static const TClass cls = &TXDeletedObserverAspect::StaticClass();
  return cls;
}

}  // namespace

// Depth is the number of ancestors, which is also the class's index in a root-first ancestry: in a
// chain A, B, C from the root, A has 0 and C has 2. Notify relies on this to match a pair with one
// array lookup.
TXObserverKey::TXObserverKey(TClass cls) : Class(cls) {
  if (cls)
    for (TClass c = cls->Parent(); c; c = c->Parent()) ++Depth;
}

TXObserverPairs::TXObserverPairs()
    : TXPairs<TXObserverKey, TXNotificationMethod>(
          nullptr, [](const TXNotificationMethod& a, const TXNotificationMethod& b) {
            return TXMethodComparer{}(a, b);
          }) {}

// Attaching the same class and handler twice leaves one pair; the search and the insertion share
// one lock, so two threads cannot both add it. A handler may attach while Notify holds the lock,
// so the lock has to be re-entrant for its thread.
void TXObserverPairs::Attach(TClass aspectClass, const TXNotificationMethod& handler) {
  if (!aspectClass || !handler) return;
  MonitorScope lock(*this);
  TXObserverKey key(aspectClass);
  if (IndexOf(Pair(key, handler)) < 0) Add(key, handler);
}

// The root class sits at depth 0 of an aspect's ancestry, so this one pair matches whatever class
// the aspect has.
void TXObserverPairs::AttachAll(const TXNotificationMethod& handler) {
  Attach(&rtl::TObject::StaticClass(), handler);
}

// Matches the exact class the handler was attached with: detaching a base class leaves pairs for
// its descendants in place.
void TXObserverPairs::Detach(TClass aspectClass, const TXNotificationMethod& handler) {
  TXMethodComparer same;
  RemoveWhere([&](const Pair& p) { return p.Key.Class == aspectClass && same(p.Value, handler) == 0; });
}

// Counts subscriptions that share one class and handler, because the table itself holds a single
// pair for them.
void TXObserverPairs::Subscribed(TClass aspectClass, const TXNotificationMethod& handler) {
  if (!aspectClass || !handler) return;
  MonitorScope lock(*this);
  TXMethodComparer same;
  for (Subscription& s : subscriptions_)
    if (s.Aspect == aspectClass && same(s.Handler, handler) == 0) {
      ++s.Count;
      return;
    }
  subscriptions_.push_back({aspectClass, handler, 1});
}

// The pair goes with the last subscription: with a count of 2, the first call leaves 1 and
// returns, the second reaches 0, erases the record and detaches. Without a record it detaches
// straight away. The lock is kept through Detach, so the count and the pair change together.
void TXObserverPairs::Unsubscribed(TClass aspectClass, const TXNotificationMethod& handler) {
  MonitorScope lock(*this);
  TXMethodComparer same;
  for (auto it = subscriptions_.begin(); it != subscriptions_.end(); ++it) {
    if (it->Aspect != aspectClass || same(it->Handler, handler) != 0) continue;
    if (--it->Count > 0) return;
    subscriptions_.erase(it);
    break;
  }
  Detach(aspectClass, handler);
}

void TXObserverPairs::DetachMethod(const TXNotificationMethod& handler) {
  TXMethodComparer same;
  RemoveWhere([&](const Pair& p) { return same(p.Value, handler) == 0; });
}

// Finds handlers by their Data pointer, so it removes those bound to exactly this object address,
// whatever aspect class they were attached for.
void TXObserverPairs::DetachObserver(const rtl::TObject* observer) {
  if (!observer) return;
  const void* data = observer;
  RemoveWhere([&](const Pair& p) { return p.Value.Data == data; });
}

template <class Pred>
void TXObserverPairs::RemoveWhere(Pred pred) {
  MonitorScope lock(*this);
  // Backwards, because Delete shifts the pairs behind i, and those have been visited already.
  for (int i = Count() - 1; i >= 0; --i) {
    const Pair& p = items_[static_cast<size_t>(i)];
    if (p.Key.Class == DeletedClass() || !pred(p)) continue;
    // While a notification is running its loop holds an index into the table, so pairs must keep
    // their places; they are marked now and deleted when the outermost notification ends.
    if (nesting_ > 0)
      MarkDeleted(i);
    else
      Delete(i);
  }
}

void TXObserverPairs::MarkDeleted(int index) {
  // Replacing the key is enough to stop further calls, also in the loop now running: the new key
  // no longer matches the aspect class the pair was attached for.
  items_[static_cast<size_t>(index)].Key = TXObserverKey(DeletedClass());
  dirty_ = true;
}

// Moves the remaining pairs together, so it must run under the lock and with no outer notification
// still walking the table.
void TXObserverPairs::Purge() {
  std::erase_if(items_, [](const Pair& p) { return p.Key.Class == DeletedClass(); });
  dirty_ = false;
}

void TXObserverPairs::Notify(IXNotification* notification) {
  if (!notification) return;
  rtl::TObject* aspect = notification->GetAspect();
  const rtl::ClassInfo* cls = aspect ? &aspect->ClassType() : nullptr;
  // Holds the lock for the notification; on the way out, also when a handler raised, the outermost
  // notification deletes the pairs removed meanwhile.
  struct Scope {
    TXObserverPairs& t;
    explicit Scope(TXObserverPairs& table) : t(table) {
      t.Lock();
      ++t.nesting_;
    }
    ~Scope() {
      // Tested before the decrement, so 1 means the outermost notification. A nested one leaves
      // the marked pairs alone, since the loop around it still counts on their positions.
      if (t.dirty_ && t.nesting_ == 1) t.Purge();
      --t.nesting_;
      t.Unlock();
    }
  } scope(*this);
  // Without an aspect there is no class to match, so no handler is called.
  if (!cls) return;
  // The aspect's ancestry from the root down: a pair matches when the ancestor at the pair's depth is the
  // pair's class (what InheritsFrom answers, without walking the ancestry once per pair).
  constexpr int kUsualDepth = 32;
  TClass local[kUsualDepth];
  std::unique_ptr<TClass[]> deep;
  int depth = 0;
  for (TClass c = cls; c; c = c->Parent()) ++depth;
  TClass* chain = local;
  // Ancestries of up to 32 classes use the array on the stack; a deeper one is allocated, and deep
  // owns it until the call ends.
  if (depth > kUsualDepth) chain = (deep = std::make_unique<TClass[]>(static_cast<size_t>(depth))).get();
  // The walk goes from the aspect's class up to the root, so the array is filled from its end: for
  // A, B, C with depth 3, C goes to slot 2, B to 1 and A to 0.
  for (TClass c = cls, *slot = chain + depth; c; c = c->Parent()) *--slot = c;
  // Only handlers change the table while the lock is held, so its extent is read again after each call.
  const size_t count = items_.size();
  const Pair* pairs = items_.data();
  size_t limit = count;
  for (size_t i = 0; i < limit; ++i) {
    const TXObserverKey& key = pairs[i].Key;
    // The depth test comes first because it keeps the index inside chain. With an aspect of class
    // C above, a pair for B has depth 1 and matches chain[1]; a pair for a subclass of C has depth
    // 3 and is passed over.
    if (key.Depth >= depth || chain[key.Depth] != key.Class) continue;
    // A copy: the handler may grow the table, which moves the pairs.
    TXNotificationMethod handler = pairs[i].Value;
    handler(notification);
    pairs = items_.data();
    // Pairs that handlers add lie beyond count and wait for the next notification; the minimum
    // also keeps i inside a table that has become shorter.
    limit = std::min(count, items_.size());
  }
}

// ---- Observables -----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXObservable) { b.Implements<IXObservable>(); }

// The table is created here and the other methods use it unchecked, so Init has to run before
// anything attaches or notifies. It is shared so that subscriptions can tell whether it still
// exists.
void TXObservable::Init() {
  TXManagedObject::Init();
  pairs_ = std::make_shared<TXObserverPairs>();
}

// The source is left without a table, so a later Reset on it detaches nothing.
TXSubscription::TXSubscription(TXSubscription&& other) noexcept
    : pairs_(std::move(other.pairs_)), aspect_(other.aspect_), handler_(other.handler_) {
  other.pairs_.reset();
}

TXSubscription& TXSubscription::operator=(TXSubscription&& other) noexcept {
  if (this != &other) {
    // The subscription held so far ends before the new one is taken over; the self test above
    // keeps an object from ending its own.
    Reset();
    pairs_ = std::move(other.pairs_);
    other.pairs_.reset();
    aspect_ = other.aspect_;
    handler_ = other.handler_;
  }
  return *this;
}

// Emptying pairs_ first makes a second call harmless, and when the table is already gone the lock
// yields null and there is nothing to detach.
void TXSubscription::Reset() {
  // The table outlives its observable while a detach holds it.
  if (std::shared_ptr<TXObserverPairs> pairs = std::exchange(pairs_, {}).lock())
    pairs->Unsubscribed(aspect_, handler_);
}

TXSubscription TXObservable::Subscribe(TClass aspectClass, const TXNotificationMethod& handler) {
  Attach(aspectClass, handler);
  pairs_->Subscribed(aspectClass, handler);
  TXSubscription s;
  s.pairs_ = pairs_;
  s.aspect_ = aspectClass;
  s.handler_ = handler;
  return s;
}

void TXObservable::BeforeDestruction() {
  TXManagedObject::BeforeDestruction();
  // Early, while the whole object still stands: nothing queued may reach it from here on.
  LeaveEngine();
}

// Normally finds no engine, as BeforeDestruction has already swapped it out; it acts when an
// engine is still stored at this point.
TXObservable::~TXObservable() { LeaveEngine(); }

void TXObservable::LeaveEngine() {
  // The exchange hands the old engine to one caller, so repeated or concurrent calls ask for the
  // removal once.
  IXEngine* old = engine_.exchange(nullptr, std::memory_order_acq_rel);
  // The casts compare the addresses of the whole objects, because an IXEngine pointer and a
  // TXObservable pointer to the same object can differ. An engine is its own engine and must not
  // call itself here.
  if (old && dynamic_cast<void*>(old) != dynamic_cast<void*>(this)) old->RemoveMessages(this);
}

// Messages still queued for this object at the old engine are dropped, not carried over to the new
// one.
void TXObservable::SetEngine(IXEngine* engine) {
  IXEngine* old = GetEngine();
  if (old == engine) return;
  if (old && dynamic_cast<void*>(old) != dynamic_cast<void*>(this)) old->RemoveMessages(this);
  StoreEngine(engine);
}

void TXObservable::Attach(TClass aspectClass, const TXNotificationMethod& handler) {
  pairs_->Attach(aspectClass, handler);
}
void TXObservable::AttachAll(const TXNotificationMethod& handler) { pairs_->AttachAll(handler); }
void TXObservable::Detach(TClass aspectClass, const TXNotificationMethod& handler) {
  pairs_->Detach(aspectClass, handler);
}
void TXObservable::DetachMethod(const TXNotificationMethod& handler) { pairs_->DetachMethod(handler); }
void TXObservable::DetachObserver(rtl::TObject* observer) { pairs_->DetachObserver(observer); }

void TXObservable::DetachObserverInterface(IInterface* observer) {
  if (rtl::TObject* obj = rtl::ObjectOfInterface(observer)) DetachObserver(obj);
}

void TXObservable::Notify(IXNotification* notification) { pairs_->Notify(notification); }

void TXObservable::Send(IXNotification* notification) {
  if (IXEngine* e = GetEngine())
    e->Send(this, notification);
  else
    Notify(notification);
}

// Without an engine there is no queue, so the handlers run before Post returns, just as with Send.
void TXObservable::Post(IXNotification* notification) {
  if (IXEngine* e = GetEngine())
    e->Post(this, notification);
  else
    Notify(notification);
}

// ---- Observable component --------------------------------------------------------------------------------

namespace {
std::atomic<TXAppEngineProvider> g_appEngineProvider{nullptr};
}

void SetAppEngineProvider(TXAppEngineProvider provider) { g_appEngineProvider.store(provider); }

IXEngine* ProvidedAppEngine() {
  TXAppEngineProvider p = g_appEngineProvider.load();
  return p ? p() : nullptr;
}

RTL_DEFINE_CLASS(TXObservableComponent) {}

// An owner that is itself an engine takes precedence; otherwise the provider is asked, and the
// result is null when none is set.
IXEngine* OwnerOrAppEngine(rtl::TComponent* owner) {
  if (auto e = rtl::Supports<IXEngine>(owner)) return e.Get();
  return ProvidedAppEngine();
}

TXObservableComponent::TXObservableComponent(rtl::TComponent* owner) : rtl::TComponent(owner) {
  observable_ = rtl::MakeOwned<TXContainedObservable<rtl::TComponent>>(this, OwnerOrAppEngine(owner));
}

void TXObservableComponent::BeforeDestruction() {
  // Observers are told before the base class begins its teardown. The flag is exchanged before the
  // call, so a repeated BeforeDestruction, even from a handler, does not notify twice.
  if (observable_ && !std::exchange(destroyNotified_, true))
    observable_->Notify(MakeDestroyingNotification(rtl::New<TXDestroyingAspect>(), this).Get());
  rtl::TComponent::BeforeDestruction();
}

// The observable was given a pointer to this component, so it goes while the component base still
// exists.
TXObservableComponent::~TXObservableComponent() { observable_.reset(); }

IPtr<IXNotification> MakeDestroyingNotification(TXDestroyingAspect* aspect, rtl::TObject* sender) {
  return TXNotification<TXDestroyingAspect>::Create(sender, aspect);
}

// ---- Gears -----------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCustomGear) { b.Implements<IXGearable>(); }

namespace engine {
RTL_DEFINE_CLASS(TXGear) {}
}  // namespace engine

void TXCustomGear::Execute(IXGearCommand* command) {
  if (command && command->Check()) command->Action();
}

void TXCustomGear::RunMessage(IXMessage* message) {
  if (!message) return;
  void* p = nullptr;
  if (message->QueryInterface(IXGearCommand::IID, &p) != rtl::S_OK || !p) return;
  // The query has already counted a reference; Adopt takes it over without adding one, and it is
  // released after the command has run.
  IPtr<IXGearCommand> command = IPtr<IXGearCommand>::Adopt(static_cast<IXGearCommand*>(p));
  Execute(command.Get());
}

void TXCustomGear::EnginePost(IXNotification* notification) {
  if (IXEngine* e = GetEngine())
    e->Post(this, notification);
  else
    Notify(notification);
}

void TXCustomGear::EngineSend(IXNotification* notification) {
  if (IXEngine* e = GetEngine())
    e->Send(this, notification);
  else
    Notify(notification);
}

// The default offers no interface, and it clears the result so that a caller does not read a stale
// pointer.
bool TXCustomGear::QueryGearInterface(const TGUID&, void** intf) {
  if (intf) *intf = nullptr;
  return false;
}

// ---- Hidden window ---------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXHandleManager) { b.Implements<IXHandle>(); }

TXHandleManager::TXHandleManager(ui::TWndMethod method) : handle_(ui::AllocateHWnd(std::move(method))) {}

TXHandleManager::~TXHandleManager() { ui::DeallocateHWnd(handle_); }

// ---- Queue -----------------------------------------------------------------------------------------------

namespace {
// Hands the message to the target: a notification to its observers, a gear command to the gear.
void Dispatch(rtl::TObject* target, IXMessage* message) {
  if (!message) return;
  IPtr<IXNotification> queried;
  IXNotification* n = message->AsNotification();
  // The direct accessor saves a query; a message that does not answer it may still support the
  // interface. The queried reference is held until Dispatch returns, because n is a plain pointer.
  if (!n) {
    void* p = nullptr;
    if (message->QueryInterface(IXNotification::IID, &p) == rtl::S_OK && p)
      n = (queried = IPtr<IXNotification>::Adopt(static_cast<IXNotification*>(p))).Get();
  }
  // An observable target ends the dispatch here, even if the message is also a command. A target
  // that is not observable falls through to the command test.
  if (n) {
    if (auto observable = rtl::Supports<IXObservable>(target)) {
      observable->Notify(n);
      return;
    }
  }
  bool command = message->AsGearCommand() != nullptr;
  if (!command) {
    void* p = nullptr;
    if (message->QueryInterface(IXGearCommand::IID, &p) == rtl::S_OK && p) {
      command = true;
      // The query serves only as a test, so its reference is given back at once; RunMessage
      // queries again for itself.
      static_cast<IXGearCommand*>(p)->_Release();
    }
  }
  if (command)
    if (auto gear = rtl::Supports<IXGearable>(target)) gear->RunMessage(message);
}
}  // namespace

// The message joins the end of the queue, so whatever was waiting is delivered first. From within
// a handler this starts a nested drain, which also takes the messages still waiting in the outer
// one's batch. If another thread is draining too, either of them may take the message.
void TXMessageQueue::Send(rtl::TObject* target, IXMessage* message) {
  {
    MonitorScope lock(*this);
    items_.push_back(TXMessagePair(target, IPtr<IXMessage>(message)));
  }
  ProcessMessages();
}

void TXMessageQueue::Post(rtl::TObject* target, IXMessage* message, ui::HWND window) {
  IPtr<IXMessage> ref(message);  // the count moves outside the lock
  bool signal;
  {
    MonitorScope lock(*this);
    items_.push_back(TXMessagePair(target, std::move(ref)));
    window_ = window;
    // Of three posts before a drain, the first sets the flag and posts the window message and the
    // other two just queue their pairs. Without a window nothing is signalled, and the pair waits
    // for the next drain.
    signal = !signalled_ && window;
    if (signal) signalled_ = true;
  }
  // One drain message serves every post made before the window takes it.
  if (signal && !ui::PostMessage(window, kEngineQueueMessage)) {
    // The window message was not posted, so the flag is taken back and the next post tries again;
    // the pair itself stays queued.
    MonitorScope lock(*this);
    signalled_ = false;
  }
}

void TXMessageQueue::AcceptDrainMessage(ui::HWND window) {
  // Both under the lock: a post that finds the flag still set has its pair queued before the drain starts.
  MonitorScope lock(*this);
  // One drain empties the queue, so further drain messages already waiting would find nothing to
  // do.
  ui::RemovePendingMessages(window, kEngineQueueMessage);
  signalled_ = false;
}

// A message being delivered has left both containers and is not counted.
int TXMessageQueue::Pending() {
  std::lock_guard batch(batchLock_);
  MonitorScope lock(*this);
  return static_cast<int>(batch_.size() + items_.size());
}

bool TXMessageQueue::TakeNext(DrainFrame& frame, TXMessagePair& out) {
  std::lock_guard batch(batchLock_);
  // Asking for the next message ends the previous delivery, so threads waiting in RemoveTarget are
  // woken to check again.
  frame.current = nullptr;
  if (waiters_) idle_.notify_all();
  if (batch_.empty()) {
    MonitorScope lock(*this);
    if (items_.empty()) {
      // Seen empty under the lock: the next post has to send a drain message of its own.
      signalled_ = false;
      return false;
    }
    // The batch is empty here, so the swap takes all queued pairs at once and leaves posters an
    // empty queue. Order is kept, as the batch is used up before newer pairs are fetched.
    std::swap(batch_, items_);
    // The drain message on its way was for pairs this drain has just taken: it would find nothing.
    if (signalled_ && window_) {
      ui::RemovePendingMessages(window_, kEngineQueueMessage);
      signalled_ = false;
    }
  }
  out = std::move(batch_.front());
  batch_.pop_front();
  // Set under the same lock that covered taking the pair, so RemoveTarget finds it either in a
  // container or marked as in flight.
  frame.current = out.Key;
  return true;
}

void TXMessageQueue::LeaveDrain(DrainFrame& frame, bool failed) {
  ui::HWND resignal = 0;
  {
    std::lock_guard batch(batchLock_);
    frame.current = nullptr;
    // Drains on several threads end in any order, so the frame is looked up by address;
    // ProcessMessages must have registered it.
    frames_.erase(std::find(frames_.begin(), frames_.end(), &frame));
    if (waiters_) idle_.notify_all();
    // A drain cut short by an exception must not strand what is left behind it.
    MonitorScope lock(*this);
    if (failed && (!batch_.empty() || !items_.empty()) && window_) {
      signalled_ = true;
      resignal = window_;
    }
  }
  // Posted after both locks are released. If it fails, clearing the flag lets the next post
  // signal.
  if (resignal && !ui::PostMessage(resignal, kEngineQueueMessage)) {
    MonitorScope lock(*this);
    signalled_ = false;
  }
}

void TXMessageQueue::ProcessMessages() {
  // The frame lives on this stack and is registered by address, so each way out of the function
  // has to pass through LeaveDrain.
  DrainFrame frame{rtl::CurrentThreadId()};
  {
    // Known to RemoveTarget, which waits for a delivery in flight to its target.
    std::lock_guard batch(batchLock_);
    frames_.push_back(&frame);
  }
  auto failed = rtl::OnScopeExit([&] { LeaveDrain(frame, true); });
  // Declared after the guard, so when a handler throws, the message is released first and only
  // then does LeaveDrain clear the in-flight mark.
  TXMessagePair item;
  while (TakeNext(frame, item)) {
    Dispatch(item.Key, item.Value.Get());
    item.Value.Reset();  // released before the next one is taken, still marked as in flight
  }
  failed.Dismiss();
  LeaveDrain(frame, false);
}

// On return no queued pair for the target is left from before the call and no other thread is
// delivering to it, so the target can be destroyed. This does not bar later posts: the caller must
// see to it that none follow.
void TXMessageQueue::RemoveTarget(rtl::TObject* target) {
  std::vector<TXMessagePair> dropped;  // released outside the locks
  auto take = [&](auto& from) {
    for (auto it = from.begin(); it != from.end();) {
      if (it->Key == target) {
        dropped.push_back(std::move(*it));
        it = from.erase(it);
      } else {
        ++it;
      }
    }
  };
  std::unique_lock batch(batchLock_);
  {
    MonitorScope lock(*this);
    take(items_);
  }
  take(batch_);
  const rtl::TThreadID me = rtl::CurrentThreadId();
  auto busy = [&] {
    for (const DrainFrame* f : frames_)
      if (f->current == target && f->thread != me) return true;
    return false;
  };
  while (busy()) {
    ++waiters_;
    // Waiting gives up batchLock_, which the draining thread needs to finish its delivery;
    // waiters_ spares the drains a wake-up when nobody waits.
    idle_.wait(batch);
    --waiters_;
  }
  batch.unlock();
}

// ---- Engines ---------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCustomEngine) { b.Implements<IXEngine>(); }

TXCustomEngine::TXCustomEngine() : queue_(std::make_unique<TXMessageQueue>()) {
  // An engine is its own engine, so what it sends or posts as an observable goes through its own
  // queue.
  StoreEngine(static_cast<IXEngine*>(this));
}

// Cleared before the base destructors run, so that LeaveEngine finds no engine there.
TXCustomEngine::~TXCustomEngine() { StoreEngine(nullptr); }

void TXCustomEngine::RemoveMessages(rtl::TObject* target) { queue_->RemoveTarget(target); }

void TXCustomEngine::Send(rtl::TObject* target, IXMessage* message) { queue_->Send(target, message); }

void TXCustomEngine::Post(rtl::TObject* target, IXMessage* message) {
  queue_->Post(target, message, GetHandle());
}

void TXCustomEngine::Start() {
  TXCustomGear::Start();
  // A copy, because a gear's Start may change the engine's list while the loop runs; Stop does the
  // same.
  std::vector<IXGear*> gears(gears_.begin(), gears_.end());
  for (IXGear* g : gears) g->Start();
}

// Same order as Start, not the reverse: the engine itself first, then its gears from the front of
// the list.
void TXCustomEngine::Stop() {
  TXCustomGear::Stop();
  std::vector<IXGear*> gears(gears_.begin(), gears_.end());
  for (IXGear* g : gears) g->Stop();
}

ui::HWND TXCustomEngine::GetHandle() { return handle_ ? handle_->GetHandle() : 0; }

void TXCustomEngine::WndProc(ui::TMessage& message) {
  const ui::HWND self = GetHandle();
  if (message.Msg != kEngineQueueMessage) {
    message.Result = ui::DefWindowProc(self, message.Msg, message.WParam, message.LParam);
    return;
  }
  // The loop never hands a quit request to this removal, so there is none to put back.
  queue_->AcceptDrainMessage(self);
  // Follows the clearing of the flag, so a post made during the drain can signal again; TakeNext
  // withdraws that signal if this drain takes the pair.
  queue_->ProcessMessages();
  message.Result = 0;
}

RTL_DEFINE_CLASS(TXEngine) {}

void TXEngine::Init() {
  TXCustomEngine::Init();
  // The window method calls back into this engine through the captured pointer, so the window must
  // not outlive it.
  handleManager_.reset(rtl::New<TXHandleManager>([this](ui::TMessage& m) { WndProc(m); }));
  handle_ = IPtr<IXHandle>(handleManager_.get());
}

TXEngine::~TXEngine() {
  // The window goes first: no drain may start while the engine is coming apart.
  handle_.Reset();
  handleManager_.reset();
}

ui::HWND TXEngine::GetHandle() { return handleManager_ ? handleManager_->GetHandle() : 0; }

// Values from 1 to 10 pass unchanged and the rest become 0: 2 gives 2, while 11 and -1 give 0.
int32_t ActionCodeOfModalResult(int32_t value) { return value >= 1 && value <= 10 ? value : 0; }

void RegisterEngineClasses() {
  RegisterAspectClasses();
  // The engine's own gear is left out: the registered name "TXGear" belongs to the gear component.
  rtl::RegisterClasses({&TXDeletedObserverAspect::StaticClass(), &AXNotification::StaticClass(),
                        &TXObservable::StaticClass(), &TXContainedObservable<>::StaticClass(),
                        &TXObservableComponent::StaticClass(), &TXCustomGear::StaticClass(),
                        &TXHandleManager::StaticClass(), &TXCustomEngine::StaticClass(),
                        &TXEngine::StaticClass()});
}

}  // namespace vl
