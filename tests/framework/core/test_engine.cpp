// Observer tables, observables, notifications and gears, without the engine's queue.
#include "framework/core/engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vl;

// An observer whose handlers write "<name>:<aspect class>" into a shared log and then run an optional action.
class Probe : public rtl::TObject {
 public:
  // Keeps a reference to the log, which must therefore outlive the probe.
  Probe(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}

  std::function<void(IXNotification*)> action;

  // Writes the log line before running the action, so a handler that throws still leaves its
  // trace.
  void Handle(IXNotification* n) {
    log_.push_back(name_ + ":" + rtl::StringToUtf8(n->GetAspect()->ClassName()));
    if (action) action(n);
  }
  // A second handler on the same object, marked /2 in the log, to tell removal by method from
  // removal by observer.
  void Second(IXNotification* n) {
    log_.push_back(name_ + "/2:" + rtl::StringToUtf8(n->GetAspect()->ClassName()));
  }
  TXNotificationMethod H() { return TXNotificationMethod::Of<&Probe::Handle>(this); }
  TXNotificationMethod H2() { return TXNotificationMethod::Of<&Probe::Second>(this); }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

// Sends a notification without a sender. The temporary reference lives until Notify has returned,
// so the aspect stays valid for all handlers.
template <class T, class... A>
void NotifyNew(IXObservable& o, A&&... args) {
  o.Notify(MakeNotification<T>(nullptr, std::forward<A>(args)...).Get());
}

// The log is declared first and so destroyed last, after the probes that refer to it. Each test
// gets a new observable with an empty table.
class ObservableTest : public ::testing::Test {
 protected:
  std::vector<std::string> log;
  rtl::Owned<TXObservable> obs = rtl::MakeOwned<TXObservable>();
  Probe a{log, "a"}, b{log, "b"}, c{log, "c"};

  // Returns the log and empties it, so each check sees just what happened since the one before.
  std::vector<std::string> Take() { return std::exchange(log, {}); }
};

// ---- Matching --------------------------------------------------------------------------------------------

TEST_F(ObservableTest, HandlersMatchTheAspectClassAndItsAncestorsInSubscriptionOrder) {
  // The table is walked in the order of these calls, not from the most specific class to the most
  // general. A size change thus reaches a through TXChangedAspect, b through the catch-all and c/2
  // through TXCustomAspect, and it skips c.
  obs->Attach<TXChangedAspect>(a.H());
  obs->AttachAll(b.H());
  obs->Attach<TXActionAspect>(c.H());
  obs->Attach<TXCustomAspect>(c.H2());

  struct Case {
    std::function<void()> notify;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {[&] { NotifyNew<TXSizeChangedAspect>(*obs); },
       {"a:TXSizeChangedAspect", "b:TXSizeChangedAspect", "c/2:TXSizeChangedAspect"}},
      {[&] { NotifyNew<TXMovedAspect>(*obs); }, {"a:TXMovedAspect", "b:TXMovedAspect", "c/2:TXMovedAspect"}},
      {[&] { NotifyNew<TXActionAspect>(*obs, -210); },
       {"b:TXActionAspect", "c:TXActionAspect", "c/2:TXActionAspect"}},
      {[&] { NotifyNew<TXTimeTickAspect>(*obs, 1); }, {"b:TXTimeTickAspect", "c/2:TXTimeTickAspect"}},
      // Not an aspect at all: only the handler attached for everything.
      {[&] { obs->Notify(AXNotification::Create(cmInterlocked, rtl::New<TXObject>(), nullptr).Get()); },
       {"b:TXObject"}},
  };
  for (const Case& cs : cases) {
    cs.notify();
    EXPECT_EQ(Take(), cs.expected);
  }
}

TEST_F(ObservableTest, AttachingTheSamePairTwiceKeepsOne) {
  obs->Attach<TXChangedAspect>(a.H());
  obs->Attach<TXChangedAspect>(a.H());
  obs->Attach<TXShownAspect>(a.H());  // another class: another pair
  obs->Attach<TXChangedAspect>(a.H2());
  // Four calls leave three pairs, since the second call repeats the first.
  EXPECT_EQ(obs->Pairs().Count(), 3);
  // Handler a runs twice because two of its pairs match, one through the class itself and one
  // through its ancestor. Handlers are not merged within a notification.
  NotifyNew<TXShownAspect>(*obs);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:TXShownAspect", "a:TXShownAspect", "a/2:TXShownAspect"}));
}

TEST_F(ObservableTest, DetachFormsRemoveWhatTheyName) {
  obs->Attach<TXChangedAspect>(a.H());
  obs->Attach<TXActionAspect>(a.H());
  obs->Attach<TXChangedAspect>(a.H2());
  obs->Attach<TXChangedAspect>(b.H());
  obs->Attach<TXActionAspect>(c.H());

  obs->Detach<TXShownAspect>(a.H());  // not attached for that class: nothing
  EXPECT_EQ(obs->Pairs().Count(), 5);
  // Takes out both pairs of this handler, which brings five down to three; a.H2() belongs to the
  // same object but is another method and stays.
  obs->DetachMethod(a.H());  // every class
  EXPECT_EQ(obs->Pairs().Count(), 3);
  // A null observer matches nothing and does not act as a wildcard.
  obs->DetachObserver(nullptr);
  EXPECT_EQ(obs->Pairs().Count(), 3);
  obs->DetachObserver(&a);  // the remaining handler of a
  EXPECT_EQ(obs->Pairs().Count(), 2);
  obs->Detach<TXActionAspect>(c.H());
  // The last pair left is b for changed aspects, so the action aspect reaches nobody.
  NotifyNew<TXActionAspect>(*obs);
  NotifyNew<TXMovedAspect>(*obs);
  EXPECT_EQ(Take(), std::vector<std::string>{"b:TXMovedAspect"});
}

// An observer that keeps its subscription as a member, as forms will.
class TSubscriber : public TXObject {
 public:
  TSubscriber(TXObservable* source, std::vector<std::string>& log) : log_(log) {
    // The pair points to this object, and the member below ends it when the object goes.
    sub_ = source->Subscribe<TXChangedAspect>(TXNotificationMethod::Of<&TSubscriber::Handle>(this));
  }
  void Handle(IXNotification*) { log_.push_back("subscriber"); }
  // Detaches its pair when it is destroyed with the observer. It is public so that the test can
  // ask whether it is still active.
  TXSubscription sub_;

 private:
  std::vector<std::string>& log_;
};

TEST_F(ObservableTest, ASubscriptionDetachesWithItsObserverWhicheverGoesFirst) {
  auto observer = rtl::MakeOwned<TSubscriber>(obs.get(), log);
  NotifyNew<TXChangedAspect>(*obs);
  EXPECT_EQ(Take(), std::vector<std::string>{"subscriber"});
  observer.reset();  // a dead observer is never called
  NotifyNew<TXChangedAspect>(*obs);
  EXPECT_TRUE(Take().empty());
  // The pair is really gone from the table, not just passed over.
  EXPECT_EQ(obs->Pairs().Count(), 0);

  // The observable goes first: the subscription ends quietly later.
  auto other = rtl::MakeOwned<TXObservable>();
  auto late = rtl::MakeOwned<TSubscriber>(other.get(), log);
  EXPECT_TRUE(late->sub_.Active());
  // The subscription has to learn that its observable is gone, or its own end would reach into a
  // freed table.
  other.reset();
  EXPECT_FALSE(late->sub_.Active());
  late.reset();

  // Moved subscriptions detach once, from where they ended up.
  TXSubscription moved = obs->Subscribe<TXChangedAspect>(a.H());
  TXSubscription target;
  target = std::move(moved);
  // Resetting the emptied source of the move must not detach the pair that target now holds.
  moved.Reset();
  NotifyNew<TXChangedAspect>(*obs);
  EXPECT_EQ(Take(), std::vector<std::string>{"a:TXChangedAspect"});
  target.Reset();
  NotifyNew<TXChangedAspect>(*obs);
  EXPECT_TRUE(Take().empty());

  // Two subscriptions of one handler share its pair: ending the first leaves the second attached.
  TXSubscription first = obs->Subscribe<TXChangedAspect>(a.H());
  TXSubscription second = obs->Subscribe<TXChangedAspect>(a.H());
  // The table keeps one pair for the same class and method, so the pair may go only when the last
  // subscription on it ends.
  first.Reset();
  NotifyNew<TXChangedAspect>(*obs);
  EXPECT_EQ(Take(), std::vector<std::string>{"a:TXChangedAspect"});
  second.Reset();
  NotifyNew<TXChangedAspect>(*obs);
  EXPECT_TRUE(Take().empty());
}

// Watcher has an interface to be found by, because it descends from TXObservable; a plain Probe
// would not do here.
TEST_F(ObservableTest, DetachObserverInterfaceFindsTheObjectBehindTheInterface) {
  class Watcher : public TXObservable {
   public:
    void Handle(IXNotification*) { ++calls; }
    int calls = 0;
  };
  auto w = rtl::MakeOwned<Watcher>();
  obs->Attach<TXChangedAspect>(TXNotificationMethod::Of<&Watcher::Handle>(w.get()));
  obs->Attach<TXChangedAspect>(a.H());
  auto intf = rtl::Supports<IXObservable>(w.get());
  ASSERT_TRUE(intf);
  // An interface pointer need not have the same address as its object, so the pair is found
  // through the object behind it. The null call that follows changes nothing.
  obs->DetachObserverInterface(intf.Get());
  obs->DetachObserverInterface(nullptr);
  NotifyNew<TXChangedAspect>(*obs);
  EXPECT_EQ(w->calls, 0);
  EXPECT_EQ(Take(), std::vector<std::string>{"a:TXChangedAspect"});
}

// ---- Removal while notifying -----------------------------------------------------------------------------

TEST_F(ObservableTest, AHandlerThatDetachesItselfOrALaterOneIsHonouredAtOnce) {
  obs->Attach<TXChangedAspect>(a.H());
  obs->Attach<TXChangedAspect>(b.H());
  obs->Attach<TXChangedAspect>(c.H());
  // Starts at a value no table can have, so the check fails if the action never runs.
  int countInside = -1;
  // Both removals just mark their pairs. The running pass passes over the marked c but still
  // reaches b, which stands between them.
  a.action = [&](IXNotification*) {
    obs->Detach<TXChangedAspect>(a.H());
    obs->DetachObserver(&c);  // later in the table
    countInside = obs->Pairs().Count();
  };
  NotifyNew<TXChangedAspect>(*obs);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:TXChangedAspect", "b:TXChangedAspect"}));
  EXPECT_EQ(countInside, 3) << "removal is deferred while the notification runs";
  // The marked pairs are purged once the notification has ended, leaving b and a table that is no
  // longer dirty.
  EXPECT_EQ(obs->Pairs().Count(), 1);
  EXPECT_FALSE(obs->Pairs().Dirty());
  NotifyNew<TXChangedAspect>(*obs);
  EXPECT_EQ(Take(), std::vector<std::string>{"b:TXChangedAspect"});
}

TEST_F(ObservableTest, PairsAttachedDuringANotificationWaitForTheNextOne) {
  obs->Attach<TXChangedAspect>(a.H());
  // The running pass keeps to the pairs that were there when it began. The old pair of a is
  // marked, and the new pairs of a and b wait at the end of the table.
  a.action = [&](IXNotification*) {
    obs->Detach<TXChangedAspect>(a.H());
    obs->Attach<TXChangedAspect>(a.H());  // detach and attach again: a new pair at the end
    obs->Attach<TXChangedAspect>(b.H());
    a.action = nullptr;
  };
  NotifyNew<TXChangedAspect>(*obs);
  EXPECT_EQ(Take(), std::vector<std::string>{"a:TXChangedAspect"});
  // The purge takes the old pair of a and keeps the two new ones.
  EXPECT_EQ(obs->Pairs().Count(), 2);
  NotifyNew<TXChangedAspect>(*obs);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:TXChangedAspect", "b:TXChangedAspect"}));
}

TEST_F(ObservableTest, MarkedPairsArePurgedOnlyWhenTheOutermostNotificationEnds) {
  obs->Attach<TXActionAspect>(a.H());
  obs->Attach<TXChangedAspect>(b.H());
  obs->Attach<TXChangedAspect>(c.H());
  std::vector<std::pair<int, int>> seen;  // (nesting, count) right after the inner notification
  // Runs in the outer notification and starts an inner one on the same table. The inner pass
  // reaches b, which marks c before its turn comes.
  a.action = [&](IXNotification*) {
    NotifyNew<TXMovedAspect>(*obs);  // nested, on the same table
    seen.push_back({obs->Pairs().Nesting(), obs->Pairs().Count()});
    EXPECT_TRUE(obs->Pairs().Dirty());
  };
  b.action = [&](IXNotification*) { obs->DetachObserver(&c); };
  NotifyNew<TXActionAspect>(*obs);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:TXActionAspect", "b:TXMovedAspect"}));
  // Nesting 1 means that the outer notification is still running, and count 3 that the marked c is
  // still in the table. A purge at the end of the inner pass would shift pairs under the outer
  // one.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 3}}));
  EXPECT_EQ(obs->Pairs().Nesting(), 0);
  EXPECT_EQ(obs->Pairs().Count(), 2);
  EXPECT_FALSE(obs->Pairs().Dirty());
}

TEST_F(ObservableTest, ARaisingHandlerLeavesTheTableUnlockedAndItsRemovalsDone) {
  obs->Attach<TXChangedAspect>(a.H());
  obs->Attach<TXChangedAspect>(b.H());
  obs->Attach<TXChangedAspect>(c.H());
  // Marks a pair that has already had its turn and then throws, so c is not reached in this pass.
  b.action = [&](IXNotification*) {
    obs->Detach<TXChangedAspect>(a.H());
    throw std::runtime_error("handler failed");
  };
  EXPECT_THROW(NotifyNew<TXChangedAspect>(*obs), std::runtime_error);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:TXChangedAspect", "b:TXChangedAspect"}));
  // The exception passes through to the caller, yet the nesting count is back at zero and the
  // marked pair is purged on the way out.
  EXPECT_EQ(obs->Pairs().Nesting(), 0);
  EXPECT_FALSE(obs->Pairs().Dirty());
  EXPECT_EQ(obs->Pairs().Count(), 2);

  // Another thread can take the table's lock again.
  auto other = std::async(std::launch::async, [&] { obs->Attach<TXActionAspect>(c.H()); });
  // The check needs a second thread: the table lets the notifying thread in again, as nested
  // notifications show, so a lock still held would go unnoticed here.
  ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  // Without this, b would throw again in the last check.
  b.action = nullptr;
  NotifyNew<TXChangedAspect>(*obs);
  EXPECT_EQ(Take(), (std::vector<std::string>{"b:TXChangedAspect", "c:TXChangedAspect"}));
}

// ---- Observables without an engine, senders, notifications -----------------------------------------------

TEST_F(ObservableTest, WithoutAnEngineSendAndPostDeliverAtOnce) {
  obs->Attach<TXActionAspect>(a.H());
  EXPECT_EQ(obs->GetEngine(), nullptr);
  // With no engine there is no queue to wait in, so the handler has run by the time Post returns.
  obs->Post(MakeNotification<TXActionAspect>(obs.get(), 1).Get());
  EXPECT_EQ(Take(), std::vector<std::string>{"a:TXActionAspect"});
  obs->Send(MakeNotification<TXActionAspect>(obs.get(), 2).Get());
  EXPECT_EQ(Take(), std::vector<std::string>{"a:TXActionAspect"});
}

TEST_F(ObservableTest, AContainedObservableNamesItsOwnerAsSender) {
  auto owner = rtl::MakeOwned<TXObject>();
  // Passes its owner off as the sender, so handlers see the object that contains the observable
  // and not the helper inside it.
  auto contained = rtl::MakeOwned<TXContainedObservable<TXObject>>(owner.get());
  EXPECT_EQ(contained->GetSender(), owner.get());
  EXPECT_EQ(obs->GetSender(), obs.get());
  EXPECT_EQ(contained->ClassName(), u"TXContainedObservable<TXObject>");
  EXPECT_TRUE(contained->InheritsFrom(TXObservable::StaticClass()));
  rtl::TObject* sender = nullptr;
  a.action = [&](IXNotification* n) { sender = n->GetSender(); };
  contained->Attach<TXShownAspect>(a.H());
  // The sender is put into the notification by the code that makes it, which is why GetSender is
  // asked here.
  contained->Notify(MakeNotification<TXShownAspect>(contained->GetSender()).Get());
  EXPECT_EQ(sender, owner.get());
}

// An aspect that counts its destructions.
class TProbeAspect : public TXActionAspect {
  RTL_CLASS(TProbeAspect, TXActionAspect)
 public:
  // Both arguments have defaults, so the aspect can also be made without a counter.
  explicit TProbeAspect(int* freed = nullptr, int32_t code = 0) : TXActionAspect(code), freed_(freed) {}
  ~TProbeAspect() override {
    if (freed_) ++*freed_;
  }

 private:
  // Points to a counter of the test, which must outlive the aspect; null means that nothing is
  // counted.
  int* freed_;
};
RTL_DEFINE_CLASS(TProbeAspect) {}

TEST_F(ObservableTest, ANotificationOwnsItsAspectAndIsCountedForThreads) {
  int freed = 0;
  {
    // The first argument is the sender; the others go on to the constructor of the aspect.
    IPtr<IXNotification> n = MakeNotification<TProbeAspect>(&a, &freed, 5);
    auto* obj = dynamic_cast<TXNotification<TProbeAspect>*>(n.Get());
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->CountMode(), cmInterlocked);
    EXPECT_EQ(obj->Aspect()->Code(), 5);
    EXPECT_EQ(n->GetSender(), &a);
    // AspectOf returns the aspect under an ancestor class as well, and null when the class does
    // not fit, so it serves as a type test.
    EXPECT_EQ(AspectOf<TXActionAspect>(n.Get())->Code(), 5);
    EXPECT_EQ(AspectOf<TXChangedAspect>(n.Get()), nullptr);
    EXPECT_TRUE(rtl::Supports<IXNotification>(obj));
    // Two references share one notification. Dropping the first frees nothing; the aspect goes
    // with the second at the end of the block.
    IPtr<IXNotification> second = n;
    n.Reset();
    EXPECT_EQ(freed, 0);
  }
  EXPECT_EQ(freed, 1);
  // The plain counting mode stays available to callers that stay on one thread.
  IPtr<IXNotification> plain = AXNotification::Create(cmPlain, rtl::New<TProbeAspect>(&freed), nullptr);
  EXPECT_EQ(dynamic_cast<AXNotification*>(plain.Get())->CountMode(), cmPlain);
  plain.Reset();
  // The counter already stood at 1 from the notification above, so 2 means one more destruction.
  EXPECT_EQ(freed, 2);
}

TEST_F(ObservableTest, AnObservableComponentAnnouncesItsDestructionAndTakesTheApplicationEngine) {
  auto appEngine = rtl::MakeOwned<TXCustomEngine>();
  // Static, so that the lambda below can read it without a capture.
  static IXEngine* provided = nullptr;
  provided = appEngine.get();
  SetAppEngineProvider([] { return provided; });
  auto owner = rtl::MakeOwned<TXComponent>(nullptr);
  // Held as a plain pointer because the owner frees it.
  auto* comp = rtl::New<TXObservableComponent>(owner.get());
  // The provider is withdrawn before the checks, so the component must already have its engine
  // from its creation. Later tests also find no provider that points to an engine of this one.
  SetAppEngineProvider(nullptr);
  EXPECT_EQ(comp->Observable()->GetEngine(), static_cast<IXEngine*>(appEngine.get()));
  EXPECT_EQ(comp->Observable()->GetSender(), comp);

  rtl::TObject* sender = nullptr;
  a.action = [&](IXNotification* n) { sender = n->GetSender(); };
  comp->Observable()->Attach<TXDestroyingAspect>(a.H());
  // The handler runs while the component is being destroyed; comp must not be dereferenced after
  // this line.
  owner.reset();  // frees the component with its owner
  EXPECT_EQ(Take(), std::vector<std::string>{"a:TXDestroyingAspect"});
  EXPECT_EQ(sender, comp);
}

// ---- Gears -----------------------------------------------------------------------------------------------

class TRecordingGear : public engine::TXGear {
 public:
  // All gears write into one log, so the order between them can be seen.
  TRecordingGear(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  void Start() override { log_.push_back("start " + name_); }
  void Stop() override { log_.push_back("stop " + name_); }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

TEST_F(ObservableTest, AnEngineStartsAndStopsItsGearsInListOrder) {
  auto engine = rtl::MakeOwned<TXCustomEngine>();
  auto g1 = rtl::MakeOwned<TRecordingGear>(log, "1");
  auto g2 = rtl::MakeOwned<TRecordingGear>(log, "2");
  auto g3 = rtl::MakeOwned<TRecordingGear>(log, "3");
  // Added as 2, 1, 3, so that list order cannot be taken for the order of creation or of names.
  engine->Gears().Add(g2.get());
  engine->Gears().Add(g1.get());
  engine->Gears().Add(g3.get());
  engine->Start();
  // Taken out between Start and Stop: gear 1 was started but gets no Stop, since the engine goes
  // through the list as it is at each call.
  engine->Gears().Remove(g1.get());
  engine->Stop();
  EXPECT_EQ(Take(), (std::vector<std::string>{"start 2", "start 1", "start 3", "stop 2", "stop 3"}));
  EXPECT_EQ(engine->GetEngine(), static_cast<IXEngine*>(engine.get())) << "an engine is its own engine";
  EXPECT_EQ(engine->GetHandle(), 0u) << "the abstract engine has no window";
}

TEST_F(ObservableTest, AGearRunsACommandsActionOnlyWhenItsCheckPasses) {
  class TCommand : public TXManagedObject, public virtual IXGearCommand {
   public:
    bool ready = false;
    int actions = 0;
    // Decides whether RunCommand goes on to Action.
    bool Check() override { return ready; }
    void Action() override { ++actions; }
  };
  auto gear = rtl::MakeOwned<engine::TXGear>();
  auto cmd = CreateCounted<TCommand>(cmInterlocked);
  // The check fails here, so nothing is counted. The single action comes from the second call, and
  // the null command is ignored.
  gear->RunCommand(cmd.Get());
  cmd->ready = true;
  gear->RunCommand(cmd.Get());
  gear->RunCommand(nullptr);
  EXPECT_EQ(cmd->actions, 1);
  // A plain gear answers no here even for an interface that it does have, as the Supports check on
  // IXObservable shows.
  EXPECT_FALSE(gear->QueryGearInterface(IXObservable::IID, nullptr));
  EXPECT_TRUE(rtl::Supports<IXGearable>(gear.get()));
  EXPECT_TRUE(rtl::Supports<IXObservable>(gear.get()));
  EXPECT_FALSE(rtl::Supports<IXEngine>(gear.get()));
}

TEST(ModalResults, OnlyOneToTenAreActionCodes) {
  // Takes both ends of the range, 1 and 10, and the values just outside, 0 and 11. Whatever lies
  // outside, negative numbers included, becomes 0.
  const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {1, 1}, {2, 2}, {10, 10}, {11, 0}, {-3, 0}, {-210, 0}};
  for (auto [value, code] : cases) EXPECT_EQ(ActionCodeOfModalResult(value), code) << value;
}

}  // namespace

namespace {

TEST(EngineClasses, RegistrationNamesTheClassesButLeavesTheGearNameToTheGearComponent) {
  // Fills the class registry that the lookups by name below depend on.
  vl::RegisterEngineClasses();
  for (const char16_t* name : {u"TXActionAspect", u"TXTimeExactMinuteAspect", u"TXProgressChangedAspect",
                               u"TXObservable", u"TXContainedObservable", u"TXEngine", u"TXCustomGear"})
    EXPECT_NE(rtl::GetClass(name), nullptr) << rtl::StringToUtf8(name);
  // Passes when the name is free and also when another class has taken it; it must just not lead
  // to the engine's gear.
  EXPECT_NE(rtl::GetClass(u"TXGear"), &vl::engine::TXGear::StaticClass());
  // Aspects can be made by name, as anything registered.
  rtl::Owned<rtl::TObject> aspect(rtl::CreateInstance(rtl::GetClass(u"TXMovedAspect")));
  // Stops the test when nothing was made, since the next line uses the object.
  ASSERT_NE(aspect, nullptr);
  EXPECT_TRUE(aspect->InheritsFrom(vl::TXChangedAspect::StaticClass()));
}

}  // namespace
