// Workers and nested progress: ranges on the 0..1000 scale, the forward-only manager, workers that end once,
// and notifications that cross from a worker thread to the main thread only through the engine's queue.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "framework/core/workers.h"
#include "platform/rtl/sync.h"
#include "platform/ui/loop.h"

namespace {

using namespace vl;

// Records what an observable announces, with the thread it arrived on.
class TLog {
 public:
  // Just the fields that belong to the kind are filled and the rest keep their defaults: number
  // holds a position, a style or an action code, text holds a section or the name of the ended
  // worker. A notification of some other aspect leaves kind empty.
  struct Entry {
    String kind;  // "position", "section", "style", "terminated", "action"
    int64_t number = 0;
    String text;
    TXErrorData error;
    rtl::TThreadID thread = 0;
  };

  // Runs on the thread that delivers the notification, which is why it stamps the entry with the
  // current thread. The aspects are tried in turn and the first match fills the entry. The entry
  // is built before the lock is taken, so m_ guards nothing but the push into entries_.
  void Handle(IXNotification* n) {
    Entry e;
    e.thread = rtl::CurrentThreadId();
    if (auto* a = AspectOf<TXProgressChangedAspect>(n)) {
      e.kind = u"position";
      e.number = a->Position();
    } else if (auto* a = AspectOf<TXProgressSectionChangedAspect>(n)) {
      e.kind = u"section";
      e.text = a->Section();
    } else if (auto* a = AspectOf<TXProgressStyleChangedAspect>(n)) {
      e.kind = u"style";
      e.number = a->Style();
    } else if (auto* a = AspectOf<TXOperationTerminatedAspect>(n)) {
      e.kind = u"terminated";
      e.text = a->Name();
      e.error = a->Error();
    } else if (auto* a = AspectOf<TXActionAspect>(n)) {
      e.kind = u"action";
      e.number = a->Code();
    }
    std::lock_guard g(m_);
    entries_.push_back(e);
  }
  // Hands the observable the plain address of this log and never detaches it, so nothing may be
  // announced once the log is gone.
  void Watch(IXObservable& o) { o.AttachAll(TXNotificationMethod::Of<&TLog::Handle>(this)); }

  // Returns a copy made under the lock, so callers can walk it while another thread may still be
  // adding entries.
  std::vector<Entry> Entries() {
    std::lock_guard g(m_);
    return entries_;
  }
  std::vector<int64_t> Positions() {
    std::vector<int64_t> r;
    for (const Entry& e : Entries())
      if (e.kind == u"position") r.push_back(e.number);
    return r;
  }
  std::vector<String> Kinds() {
    std::vector<String> r;
    for (const Entry& e : Entries()) r.push_back(e.kind);
    return r;
  }
  size_t Count(StringView kind) {
    size_t n = 0;
    for (const Entry& e : Entries()) n += e.kind == kind;
    return n;
  }

 private:
  std::mutex m_;
  std::vector<Entry> entries_;
};

class ProgressTest : public ::testing::Test {
 protected:
  // The body runs after both members are built, so log can be used here although it is declared
  // below manager.
  ProgressTest() { log.Watch(*manager); }
  rtl::Owned<TXProgressManager> manager = rtl::MakeOwned<TXProgressManager>();
  TLog log;
};

// ---- Nested ranges ---------------------------------------------------------------------------------------

TEST_F(ProgressTest, TwoHalfSectionsMoveTheTotalThroughHalfwayToTheEnd) {
  TXProgress* root = manager->Start(u"Loading");
  EXPECT_EQ(manager->Position(), 0u);
  // Each half is worth 50 percent of 1000 points. Start itself adds no position entry, because the
  // total was already at 0.
  for (uint32_t expected : {500u, 1000u}) {
    TXProgress* half = root->BeginSection(50);
    EXPECT_EQ(manager->Current(), half);
    half->EndSection();
    EXPECT_EQ(manager->Position(), expected);
    EXPECT_EQ(manager->Current(), root);
  }
  EXPECT_EQ(log.Positions(), (std::vector<int64_t>{500, 1000}));
}

TEST_F(ProgressTest, StepsOfARangeWithMaxFourMoveTheTotalInQuarters) {
  TXProgress* root = manager->Start({});
  root->SetMax(4);
  std::vector<uint32_t> seen;
  for (int i = 0; i < 4; ++i) {
    // With Max 4 one step is worth 1000 / 4 = 250 points of the total, and ending it moves the
    // root on by one of its own units.
    TXProgress* step = root->BeginStep();
    EXPECT_EQ(step->Range(), 250u);
    step->EndSection();
    seen.push_back(manager->Position());
    EXPECT_EQ(root->Position(), static_cast<uint32_t>(i + 1));
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{250, 500, 750, 1000}));
}

TEST_F(ProgressTest, NestedLevelsReportOnTheirOwnScaleAndComposeIntoTheTotal) {
  TXProgress* root = manager->Start({});
  root->SetMax(2);
  TXProgress* step = root->BeginStep();  // 0..500 of the total
  step->SetMax(10);
  // 4 of 10 within a range of 500 gives 4 * 500 / 10 = 200 in the total.
  step->SetPosition(4);
  EXPECT_EQ(manager->Position(), 200u);
  TXProgress* inner = step->BeginSection(50);  // from 200, half of the step's 500
  EXPECT_EQ(inner->Base(), 200u);
  EXPECT_EQ(inner->Range(), 250u);
  // In the step's own units: 50 percent of Max 10 is 5, added to the position 4 where the section
  // began.
  EXPECT_EQ(inner->ParentEnd(), 9u);
  // 40 percent of 250 is 100, on top of the base 200.
  inner->SetPercent(40);
  EXPECT_EQ(manager->Position(), 300u);
  inner->EndSection();
  EXPECT_EQ(manager->Position(), 450u);  // the step at 9 of 10
  EXPECT_EQ(manager->Current(), step);
  step->EndSection();
  EXPECT_EQ(manager->Position(), 500u);
  EXPECT_EQ(manager->Current(), root);
}

TEST_F(ProgressTest, ThirdsRoundToTheNearestPoint) {
  TXProgress* root = manager->Start({});
  root->SetMax(3);
  std::vector<uint32_t> seen;
  for (int i = 0; i < 3; ++i) {
    // The exact values are 333.3, 666.7 and 1000. The last step ends on the full total, so
    // rounding does not add up.
    root->BeginStep()->EndSection();
    seen.push_back(manager->Position());
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{333, 667, 1000}));
}

TEST_F(ProgressTest, OutOfRangeValuesAreCutOrWrapped) {
  TXProgress* root = manager->Start({});
  root->SetMax(10);
  root->SetPosition(50);
  EXPECT_EQ(root->Position(), 10u) << "positions above Max are cut";
  EXPECT_EQ(manager->Position(), 1000u);

  manager->SetPosition(0);
  root->SetMax(0);
  EXPECT_EQ(root->Max(), 10u) << "a maximum of 0 is ignored";
  root->SetMax(4);
  EXPECT_EQ(root->Position(), 4u) << "the position is cut to a smaller maximum";

  root = manager->Start({});
  root->SetPercent(300);  // 300 mod 256 = 44
  EXPECT_EQ(root->Position(), 440u);
  TXProgress* section = root->BeginSection(150);  // 150 mod 128 = 22
  EXPECT_EQ(section->Base(), 440u);
  EXPECT_EQ(section->Range(), 220u);
  EXPECT_EQ(section->ParentEnd(), 660u);
}

TEST_F(ProgressTest, TheManagerOnlyMovesForwardUntilZeroStartsAgain) {
  manager->Start({});
  struct Case {
    uint32_t set;
    uint32_t position;
  };
  // 300 is below the 400 already reached and is ignored, the repeated 400 changes nothing, 0
  // restarts the count and 5000 is cut to 1000. Six calls therefore leave four notifications.
  for (const Case& c :
       {Case{400, 400}, Case{300, 400}, Case{400, 400}, Case{0, 0}, Case{100, 100}, Case{5000, 1000}}) {
    manager->SetPosition(c.set);
    EXPECT_EQ(manager->Position(), c.position) << "after setting " << c.set;
  }
  EXPECT_EQ(log.Positions(), (std::vector<int64_t>{400, 0, 100, 1000})) << "one notification per change";
}

TEST_F(ProgressTest, EndingARangeTwiceHasNoFurtherEffect) {
  TXProgress* root = manager->Start({});
  TXProgress* a = root->BeginSection(50);
  a->EndSection();
  // The first end left the root at 500. Moving it past that point makes a second end that still
  // acted visible.
  root->SetPosition(800);
  a->EndSection();  // would move the root back to 500 if it acted
  EXPECT_EQ(root->Position(), 800u);
  EXPECT_EQ(manager->Current(), root);
  EXPECT_TRUE(a->Ended());
}

TEST_F(ProgressTest, ANewSectionEndsTheOpenOneAndItsChildrenFirst) {
  TXProgress* root = manager->Start({});
  TXProgress* first = root->BeginSection(30);
  // first spans 0..300 of the total and its child half of that, 0..150, so 50 percent of the child
  // is 75.
  first->BeginSection(50)->SetPercent(50);
  EXPECT_EQ(manager->Position(), 75u);
  TXProgress* second = root->BeginSection(30);  // frees first and its child
  EXPECT_EQ(second->Base(), 300u) << "the open section counted as done";
  EXPECT_EQ(manager->Position(), 300u);
  EXPECT_EQ(manager->Current(), second);
  EXPECT_EQ(root->Child(), second);
}

TEST_F(ProgressTest, EndingTheRootCompletesTheRunAndLeavesNoCurrentRange) {
  TXProgress* root = manager->Start({});
  root->BeginSection(10);  // left open by a careless callee
  root->EndSection();
  EXPECT_EQ(manager->Position(), 1000u);
  EXPECT_EQ(manager->Current(), nullptr);
  EXPECT_EQ(root->Child(), nullptr);
}

// ---- The manager's announcements -------------------------------------------------------------------------

TEST_F(ProgressTest, StartAnnouncesSectionStyleAndAResetPosition) {
  manager->SetStyle(2);
  TXProgress* root = manager->Start(u"A");
  // The first style comes from SetStyle, the section and the second style from Start. No position
  // follows, since the total is already 0.
  EXPECT_EQ(log.Kinds(), (std::vector<String>{u"style", u"section", u"style"}));
  root->EndSection();
  EXPECT_FALSE(manager->GetTerminated());

  manager->Terminate({errRead, 0, {}});
  EXPECT_FALSE(manager->Running());
  // The total stands at 1000 from the ended root, so this Start has a reset to 0 to announce,
  // unlike the first one. It also clears the terminated state and the stored error.
  manager->Start(u"A");  // same section text: announced all the same
  EXPECT_TRUE(manager->Running());
  EXPECT_FALSE(manager->GetTerminated());
  EXPECT_EQ(manager->GetError(), TXErrorData{});
  EXPECT_EQ(manager->Position(), 0u);
  std::vector<String> kinds = log.Kinds();
  ASSERT_GE(kinds.size(), 4u);
  EXPECT_EQ((std::vector<String>(kinds.end() - 4, kinds.end())),
            (std::vector<String>{u"terminated", u"section", u"style", u"position"}));
  EXPECT_EQ(log.Positions().back(), 0);

  manager->SetSection(u"A");
  manager->SetStyle(2);
  EXPECT_EQ(log.Kinds().size(), kinds.size()) << "unchanged section and style are not announced";
}

TEST_F(ProgressTest, AnnouncementsGoThroughTheTarget) {
  auto target = rtl::MakeOwned<TXObservable>();
  TLog targetLog;
  targetLog.Watch(*target);
  manager->SetTarget(target.get());
  manager->Start(u"x")->EndSection();
  // target dies at the end of this body while the fixture's manager lives on, so the link is cut
  // first.
  manager->SetTarget(nullptr);
  EXPECT_EQ(targetLog.Kinds(), (std::vector<String>{u"section", u"style", u"position"}));
  EXPECT_TRUE(log.Entries().empty());
}

// ---- Workers ---------------------------------------------------------------------------------------------

class TCountingWorker : public TXCustomWorker {
 public:
  using TXCustomWorker::TXCustomWorker;
  int hooks = 0;

 protected:
  void DoTerminated() override { ++hooks; }
};

TEST(Worker, EndsOnceAndTellsItsObserversOnceWithACopyOfTheError) {
  auto w = rtl::MakeOwned<TCountingWorker>();
  TLog log;
  log.Watch(*w);
  w->SetName(u"toc");
  EXPECT_FALSE(w->GetTerminated());

  // The first end fixes the error, runs the hook and notifies. The second Terminate and the Finish
  // find the worker ended and change nothing.
  w->Terminate({errWrite, 7, u"disk full"});
  w->Terminate({errRead, 0, {}});
  w->Finish();

  EXPECT_TRUE(w->GetTerminated());
  EXPECT_FALSE(w->GetSucceeded());
  EXPECT_EQ(w->GetError(), (TXErrorData{errWrite, 7, u"disk full"}));
  EXPECT_EQ(w->hooks, 1);
  auto entries = log.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].kind, u"terminated");
  EXPECT_EQ(entries[0].text, u"toc");
  EXPECT_EQ(entries[0].error, (TXErrorData{errWrite, 7, u"disk full"}));
}

TEST(Worker, FinishSucceedsQuietlyAndClearErrorMakesItReusable) {
  auto w = rtl::MakeOwned<TCountingWorker>();
  TLog log;
  log.Watch(*w);
  // Finish stores errFinished and runs the hook but sends no notification, so observers hear of an
  // end just through Terminate.
  w->Finish();
  EXPECT_TRUE(w->GetSucceeded());
  EXPECT_EQ(w->GetError().Code, errFinished);
  EXPECT_EQ(w->hooks, 1);
  EXPECT_TRUE(log.Entries().empty());

  w->Terminate({errRead, 0, {}});
  EXPECT_TRUE(w->GetSucceeded()) << "the first end stands";

  // Clearing the error reopens the worker, so the Terminate below counts as a first end and is the
  // one that gets announced.
  w->ClearError();
  EXPECT_FALSE(w->GetTerminated());
  EXPECT_EQ(w->GetError(), TXErrorData{});
  w->Terminate({errRead, 0, {}});
  EXPECT_EQ(w->GetError().Code, errRead);
  EXPECT_FALSE(w->GetSucceeded());
  EXPECT_EQ(log.Count(u"terminated"), 1u);
}

TEST(Worker, IsReachedThroughItsInterfaceAndItsProgressDiscardsEverything) {
  auto w = rtl::MakeOwned<TXCustomWorker>();
  IPtr<IXWorker> intf = rtl::Supports<IXWorker>(w.get());
  ASSERT_TRUE(intf);
  IXProgress* p = intf->GetProgress();
  ASSERT_NE(p, nullptr);
  p->SetMax(10);
  p->BeginSection(50);
  p->SetPercent(70);
  p->EndSection();
  EXPECT_EQ(p->GetPosition(), 0u);
  EXPECT_TRUE(rtl::Supports<IXProgress>(rtl::ObjectOfInterface(p)));
}

TEST(Worker, ForwardsItsProgressNotificationsToItsObservers) {
  auto w = rtl::MakeOwned<TXCustomWorker>();
  TLog log;
  log.Watch(*w);
  // The worker's progress drops positions set on it, yet passes on what is given to its Notify.
  w->GetProgress()->Notify(MakeNotification<TXProgressChangedAspect>(nullptr, 250u).Get());
  EXPECT_EQ(log.Positions(), std::vector<int64_t>{250}) << "without an engine: at once";
}

class WorkerThreadTest : public ::testing::Test {
 protected:
  // Draining the loop on both sides keeps messages queued by one test from arriving in the next.
  // TearDown runs before engine is destroyed, so leftovers are handled while it still exists.
  void SetUp() override { ui::RunUntilIdle(); }
  void TearDown() override { ui::RunUntilIdle(); }
  rtl::Owned<TXEngine> engine = rtl::MakeOwned<TXEngine>();
};

TEST_F(WorkerThreadTest, ProgressAndTheEndReachTheMainThreadOnlyThroughTheEngine) {
  auto w = rtl::MakeOwned<TXCustomWorker>(engine.get());
  w->SetName(u"download");
  TLog log;
  log.Watch(*w);
  // Capturing by reference holds because job is joined before w and log go out of scope.
  std::thread job([&] {
    IXProgress* p = w->GetProgress();
    for (uint32_t pos : {100u, 200u, 300u})
      p->Notify(MakeNotification<TXProgressChangedAspect>(nullptr, pos).Get());
    w->Terminate({errNoServer, 0, {}});
    w->Terminate({errRead, 0, {}});
  });
  // After the join the whole sequence has been issued, so an empty log proves that the messages
  // are waiting and not that the thread was slow.
  job.join();
  EXPECT_TRUE(log.Entries().empty()) << "nothing arrives before the main thread's loop runs";
  ui::RunUntilIdle();
  auto entries = log.Entries();
  EXPECT_EQ(log.Kinds(), (std::vector<String>{u"position", u"position", u"position", u"terminated"}));
  EXPECT_EQ(log.Positions(), (std::vector<int64_t>{100, 200, 300}));
  for (const auto& e : entries) EXPECT_EQ(e.thread, rtl::CurrentThreadId());
  EXPECT_EQ(entries.back().error.Code, errNoServer);
  EXPECT_EQ(entries.back().text, u"download");
}

TEST_F(WorkerThreadTest, AFreedWorkerReceivesNothingThatWasStillQueued) {
  // log is declared outside the block so that it outlives the worker and could still record a late
  // delivery.
  TLog log;
  {
    auto w = rtl::MakeOwned<TXCustomWorker>(engine.get());
    log.Watch(*w);
    std::thread job([&] { w->Terminate({errRead, 0, {}}); });
    job.join();
  }
  ui::RunUntilIdle();
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(WorkerThreadTest, AProgressGearCarriesItsManagersNewsToTheGearsObservers) {
  auto gear = rtl::MakeOwned<TXProgressGear>(engine.get());
  TLog log;
  log.Watch(*gear);
  TXProgressManager* m = gear->Manager();
  ASSERT_NE(m, nullptr);
  // The gear is its manager's target, so what the manager announces comes out at the gear's
  // observers and crosses threads like a worker's own news.
  EXPECT_EQ(m->Target(), static_cast<IXObservable*>(gear.get()));
  std::thread job([&] {
    TXProgress* root = m->Start(u"Fetching");
    root->BeginSection(50)->EndSection();
    m->SetStyle(1);
  });
  job.join();
  EXPECT_TRUE(log.Entries().empty());
  ui::RunUntilIdle();
  EXPECT_EQ(log.Kinds(), (std::vector<String>{u"section", u"style", u"position", u"style"}));
  EXPECT_EQ(log.Positions(), std::vector<int64_t>{500});
}

}  // namespace
