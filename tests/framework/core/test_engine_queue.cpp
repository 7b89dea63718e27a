// The engine's queue and window: posts from any thread drained on the window's thread by one message.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "framework/core/engine.h"
#include "platform/rtl/sync.h"
#include "platform/ui/loop.h"
#include "tests/support/wait.h"

namespace {

using namespace vl;

// An engine that counts the drain messages its window receives.
class TCountingEngine : public TXEngine {
 public:
  // Atomic, so that a test may read the count from a thread other than the one running the window
  // procedure.
  std::atomic<int> drains{0};
  // The count goes up before the base class handles the message, so a handler that reads drains
  // during the first drain message sees 1, not 0.
  void WndProc(ui::TMessage& m) override {
    if (m.Msg == kEngineQueueMessage) ++drains;
    TXEngine::WndProc(m);
  }
};

// One handled notification. Recorders given the same log write into one list, and the thread field
// shows where the handler ran.
struct Delivery {
  rtl::TObject* target;
  int32_t code;
  rtl::TThreadID thread;
};

// An observable that records the action codes it is notified of.
class TRecorder : public TXObservable {
 public:
  explicit TRecorder(IXEngine* engine, std::vector<Delivery>* log = nullptr)
      : TXObservable(engine), log_(log) {}
  std::function<void(int32_t)> onCode;

  // The code is stored under the lock, but onCode runs after the lock is released: std::mutex is
  // not recursive, so a callback that called Codes() or Count() on this recorder would otherwise
  // deadlock. Storing first also means that a callback that throws still leaves its code in the
  // list.
  void Handle(IXNotification* n) {
    int32_t code = AspectOf<TXActionAspect>(n)->Code();
    {
      std::lock_guard lock(m_);
      codes_.push_back(code);
      if (log_) log_->push_back({this, code, rtl::CurrentThreadId()});
    }
    if (onCode) onCode(code);
  }
  // Returns a copy made under the lock, so the caller can walk it while further notifications are
  // being recorded.
  std::vector<int32_t> Codes() {
    std::lock_guard lock(m_);
    return codes_;
  }
  size_t Count() {
    std::lock_guard lock(m_);
    return codes_.size();
  }

 protected:
  void Init() override {
    TXObservable::Init();
    Attach<TXActionAspect>(TXNotificationMethod::Of<&TRecorder::Handle>(this));
  }

 private:
  std::mutex m_;
  std::vector<int32_t> codes_;
  std::vector<Delivery>* log_;
};

// The temporary notification goes out of scope at the end of the statement, so from then on only
// the queue's own reference can keep it alive until delivery.
void PostCode(IXObservable& o, int32_t code) {
  o.Post(MakeNotification<TXActionAspect>(nullptr, code).Get());
}

class EngineQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::RunUntilIdle(); }
  void TearDown() override {
    // The exception test installs a handler that captures a local of its body by reference, and
    // that local is gone by now. It has to be taken out before the loop runs again on the next
    // line.
    ui::SetExceptionHandler(nullptr);
    ui::RunUntilIdle();
  }
  // A fixture member is destroyed after the test body's locals and after TearDown, so the
  // recorders a test creates go before the engine they point to.
  rtl::Owned<TCountingEngine> engine = rtl::MakeOwned<TCountingEngine>();
};

TEST_F(EngineQueueTest, TenPostsFromAWorkerAreDrainedByOneMessageInOrder) {
  std::vector<Delivery> log;
  auto rec = rtl::MakeOwned<TRecorder>(engine.get(), &log);
  std::thread worker([&] {
    for (int i = 1; i <= 10; ++i) PostCode(*rec, i);
  });
  // Joining first puts all ten posts in the queue before the loop gets a turn, which is what makes
  // a drain count of exactly 1 predictable.
  worker.join();
  EXPECT_EQ(rec->Count(), 0u) << "nothing is delivered before the loop runs";
  ui::RunUntilIdle();
  EXPECT_EQ(rec->Codes(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(engine->drains.load(), 1);
  for (const Delivery& d : log) EXPECT_EQ(d.thread, rtl::CurrentThreadId());
}

TEST_F(EngineQueueTest, PostsMadeByHandlersDuringTheDrainAreDeliveredInTheSameDrain) {
  auto rec = rtl::MakeOwned<TRecorder>(engine.get());
  auto other = rtl::MakeOwned<TRecorder>(engine.get());
  std::vector<int> drainOf;  // the drain message that was being handled at each delivery
  rec->onCode = [&](int32_t code) {
    drainOf.push_back(engine->drains.load());
    // Code 3 is already waiting when code 1 is handled, so 10 and 2 line up behind it. The
    // deliveries are 1, 3, 10, 2, which gives rec 1, 3, 2, and all four entries of drainOf hold 1.
    if (code == 1) {
      PostCode(*other, 10);
      PostCode(*rec, 2);
    }
  };
  other->onCode = [&](int32_t) { drainOf.push_back(engine->drains.load()); };
  PostCode(*rec, 1);
  PostCode(*rec, 3);
  ui::RunUntilIdle();
  EXPECT_EQ(rec->Codes(), (std::vector<int32_t>{1, 3, 2}));
  EXPECT_EQ(other->Codes(), std::vector<int32_t>{10});
  EXPECT_EQ(drainOf, (std::vector<int>{1, 1, 1, 1}));
  // The handler's posts sent one more drain message (a handler may run a loop of its own, which has to hear
  // of them); it finds the queue empty.
  EXPECT_LE(engine->drains.load(), 2);
}

TEST_F(EngineQueueTest, FurtherDrainMessagesWaitingAreDroppedAndAQuitSurvives) {
  auto rec = rtl::MakeOwned<TRecorder>(engine.get());
  PostCode(*rec, 1);
  // Stray drain messages, as several posters could have left them.
  ui::PostMessage(engine->GetHandle(), kEngineQueueMessage);
  ui::PostMessage(engine->GetHandle(), kEngineQueueMessage);
  // Run returns 5 only if the quit request, posted behind the stray messages, is still there after
  // the drain has dropped them. The count of 1 shows that neither stray reached the window
  // procedure.
  ui::PostQuitMessage(5);
  EXPECT_EQ(ui::Run(), 5);
  EXPECT_EQ(rec->Codes(), std::vector<int32_t>{1});
  EXPECT_EQ(engine->drains.load(), 1);
  EXPECT_EQ(ui::SendMessage(engine->GetHandle(), ui::WM_APP + 1, 1, 1), 0) << "default window procedure";
}

TEST_F(EngineQueueTest, SendDrainsAtOnceAfterWhatWasPostedBefore) {
  auto rec = rtl::MakeOwned<TRecorder>(engine.get());
  PostCode(*rec, 1);
  // Send has to deliver the waiting 1 before its own 2, with no loop running. The loop that
  // follows must then add nothing, which shows that neither code is delivered twice.
  rec->Send(MakeNotification<TXActionAspect>(nullptr, 2).Get());
  EXPECT_EQ(rec->Codes(), (std::vector<int32_t>{1, 2}));
  ui::RunUntilIdle();
  EXPECT_EQ(rec->Codes(), (std::vector<int32_t>{1, 2}));
}

TEST_F(EngineQueueTest, LeavingTheEngineDropsWhatIsQueuedForThatTargetOnly) {
  auto second = rtl::MakeOwned<TXEngine>();  // outlives the observables that move to it
  auto a = rtl::MakeOwned<TRecorder>(engine.get());
  auto b = rtl::MakeOwned<TRecorder>(engine.get());
  auto c = rtl::MakeOwned<TRecorder>(engine.get());
  // The posts of the three targets are interleaved, so a removal has to pick entries out of the
  // middle of the queue: a loses 1 and 4, c loses 3 and 6, and b keeps 2 and 5 in their order.
  PostCode(*a, 1);
  PostCode(*b, 2);
  PostCode(*c, 3);
  PostCode(*a, 4);
  PostCode(*b, 5);
  PostCode(*c, 6);
  a->SetEngine(nullptr);
  c.reset();  // destroyed with notifications still queued
  ui::RunUntilIdle();
  EXPECT_TRUE(a->Codes().empty());
  EXPECT_EQ(b->Codes(), (std::vector<int32_t>{2, 5}));
  PostCode(*a, 7);  // no engine any more: at once
  EXPECT_EQ(a->Codes(), std::vector<int32_t>{7});

  // Moving to another engine drops the queued ones too.
  PostCode(*b, 8);
  // The 8 is still queued in the first engine when b moves and is dropped there. The 9 is posted
  // after the move and arrives through the second engine, so b ends with 2, 5, 9.
  b->SetEngine(second.get());
  PostCode(*b, 9);
  ui::RunUntilIdle();
  EXPECT_EQ(b->Codes(), (std::vector<int32_t>{2, 5, 9}));
}

TEST_F(EngineQueueTest, AnExceptionInTheDrainReachesTheLoopAndTheRestIsStillDelivered) {
  auto rec = rtl::MakeOwned<TRecorder>(engine.get());
  rec->onCode = [](int32_t code) {
    // Handle has stored the code before this throws, so 2 appears in the recorded list although
    // its callback failed.
    if (code == 2) throw std::runtime_error("handler failed");
  };
  int reported = 0;
  ui::SetExceptionHandler([&](std::exception_ptr) { ++reported; });
  for (int i = 1; i <= 4; ++i) PostCode(*rec, i);
  ui::RunUntilIdle();
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(rec->Codes(), (std::vector<int32_t>{1, 2, 3, 4}));
  // The nesting count must be back at zero even though one handler was left by an exception.
  EXPECT_EQ(rec->Pairs().Nesting(), 0);
}

// A command whose Check result the test sets by hand and whose Action only counts, so the test can
// tell a refused command from one that ran.
class TCountingCommand : public TXManagedObject, public virtual IXGearCommand {
  RTL_CLASS(TCountingCommand, TXManagedObject)
 public:
  TCountingCommand() = default;
  bool ready = true;
  int actions = 0;
  bool Check() override { return ready; }
  void Action() override { ++actions; }
};
RTL_DEFINE_CLASS(TCountingCommand) { b.Implements<IXGearCommand>(); }

TEST_F(EngineQueueTest, OnlyNotificationsToObservablesAndCommandsToGearsAreDispatched) {
  auto gear = rtl::MakeOwned<engine::TXGear>(engine.get());
  auto plain = rtl::MakeOwned<TXObject>();
  auto cmd = CreateCounted<TCountingCommand>(cmInterlocked);
  auto refused = CreateCounted<TCountingCommand>(cmInterlocked);
  refused->ready = false;
  engine->Post(gear.get(), cmd.Get());
  engine->Post(gear.get(), refused.Get());
  engine->Post(plain.get(), cmd.Get());                                           // not a gear
  engine->Post(plain.get(), MakeNotification<TXActionAspect>(nullptr, 1).Get());  // not observable
  engine->Post(gear.get(), MakeNotification<TXActionAspect>(nullptr, 1).Get());   // no observers
  ui::RunUntilIdle();
  // cmd was posted twice, but only the post to the gear may run it, hence 1 and not 2.
  EXPECT_EQ(cmd->actions, 1);
  EXPECT_EQ(refused->actions, 0);
  EXPECT_EQ(cmd->RefCount(), 1) << "the queue let go of its references";
}

// The handler runs on the loop's thread and starts a second thread that removes its target. That
// removal may return only after the handler is finished, so the handler must not join the remover,
// or each would wait for the other. The join comes after the loop has returned.
TEST_F(EngineQueueTest, RemovingATargetWaitsWhileAnotherThreadDeliversToIt) {
  auto rec = rtl::MakeOwned<TRecorder>(engine.get());
  std::mutex m;
  std::condition_variable cv;
  bool handlerDone = false, returned = false, doneWhenReturned = false;
  std::thread remover;
  rec->onCode = [&](int32_t code) {
    if (code != 1) return;
    // A pair for the removal to take: once the queue is empty, the remover is past that step and waits.
    PostCode(*rec, 2);
    remover = std::thread([&] {
      engine->RemoveMessages(rec.get());
      std::lock_guard lock(m);
      returned = true;
      doneWhenReturned = handlerDone;
      cv.notify_all();
    });
    // Code 2 is the one entry queued at this point, so a pending count of zero means the remover
    // has taken it out.
    EXPECT_TRUE(zt::test::WaitFor([&] { return engine->Queue().Pending() == 0; }));
    std::unique_lock lock(m);
    // A removal that does not wait comes back at once.
    EXPECT_FALSE(cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return returned; }));
    // Set while the lock is held, and the remover reads it under the same lock. A removal that
    // came back too early would have copied false into doneWhenReturned.
    handlerDone = true;
  };
  PostCode(*rec, 1);
  ui::RunUntilIdle();
  remover.join();
  EXPECT_TRUE(doneWhenReturned) << "the target could have been freed while its handler ran";
  EXPECT_EQ(rec->Codes(), std::vector<int32_t>{1}) << "the removal dropped the pair still queued";
}

// Four threads post 2500 codes each, odd threads to a and even ones to b, so each recorder ends
// with 5000. A code is t * kEach + i, so dividing by kEach gives the thread back: 7501 / 2500 is
// 3.
TEST_F(EngineQueueTest, ManyThreadsPostingWhileTheLoopDrains) {
  constexpr int kThreads = 4, kEach = 2500;
  auto a = rtl::MakeOwned<TRecorder>(engine.get());
  auto b = rtl::MakeOwned<TRecorder>(engine.get());
  std::atomic<int> attachCalls{0};
  // Observes an aspect that is not posted in this test, so attaching and detaching it changes the
  // observer list under the posts without adding to the recorded codes.
  class Extra : public rtl::TObject {
   public:
    void Handle(IXNotification*) {}
  } extra;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&, t] {
      TXObservable& target = t % 2 ? static_cast<TXObservable&>(*a) : *b;
      for (int i = 0; i < kEach; ++i) {
        PostCode(target, t * kEach + i);
        if (i % 100 == 0) {  // observers come and go meanwhile
          target.Attach<TXChangedAspect>(TXNotificationMethod::Of<&Extra::Handle>(&extra));
          target.Detach<TXChangedAspect>(TXNotificationMethod::Of<&Extra::Handle>(&extra));
          ++attachCalls;
        }
      }
    });
  // The loop has to run while the workers are still posting, so they are joined only after
  // everything has arrived.
  ASSERT_TRUE(ui::RunUntil([&] { return a->Count() + b->Count() == kThreads * kEach; }, 60000));
  for (auto& w : workers) w.join();
  ui::RunUntilIdle();
  for (TRecorder* r : {a.get(), b.get()}) {
    std::vector<int32_t> codes = r->Codes();
    ASSERT_EQ(codes.size(), static_cast<size_t>(2 * kEach));
    // Starts below zero because the first code of thread 0 is 0 and the comparison is strict.
    int32_t last[kThreads] = {-1, -1, -1, -1};
    for (int32_t code : codes) {
      int t = code / kEach;
      EXPECT_GT(code, last[t]) << "posts of one thread arrive in order";
      last[t] = code;
    }
  }
  EXPECT_LT(engine->drains.load(), kThreads * kEach);
  // i % 100 is zero 25 times in 2500 rounds, so four threads make 100 calls.
  EXPECT_EQ(attachCalls.load(), kThreads * (kEach / 100));
}

}  // namespace
