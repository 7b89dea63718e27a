// Workers ended from several threads at once: one end wins, its hook runs once, and what the observers are
// told is what the worker keeps.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/core/workers.h"

namespace {

using namespace vl;

class TRacingWorker : public TXCustomWorker {
 public:
  using TXCustomWorker::TXCustomWorker;
  // Atomic, so that a hook run twice on two threads would be counted twice and not lost in a data
  // race.
  std::atomic<int> hooks{0};

 protected:
  void DoTerminated() override { hooks.fetch_add(1); }
};

class TTold {
 public:
  // Without an engine the notification is delivered at once, on the thread whose Terminate won,
  // hence the lock.
  void Handle(IXNotification* n) {
    if (auto* a = AspectOf<TXOperationTerminatedAspect>(n)) {
      std::lock_guard g(m_);
      errors_.push_back(a->Error());
    }
  }
  std::vector<TXErrorData> Errors() {
    std::lock_guard g(m_);
    return errors_;
  }

 private:
  std::mutex m_;
  std::vector<TXErrorData> errors_;
};

TEST(WorkerRace, ConcurrentTerminatesAndFinishesLeaveOneVerdict) {
  constexpr int kRounds = 100;
  constexpr int kThreads = 6;  // the last two finish, the others terminate with their own code
  int terminatedWins = 0, finishWins = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto w = rtl::MakeOwned<TRacingWorker>();
    TTold told;
    w->AttachAll(TXNotificationMethod::Of<&TTold::Handle>(&told));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      // i is copied because the loop changes it while the threads run; the rest can be references,
      // as the threads are joined before the round ends. The spin on go lets them start together.
      threads.emplace_back([&, i] {
        while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
        // Threads 0 to 3 terminate with codes 100 to 103, threads 4 and 5 finish.
        if (i < kThreads - 2)
          w->Terminate({100 + i, static_cast<uint32_t>(i), u"job"});
        else
          w->Finish();
      });
    }
    go.store(true, std::memory_order_release);
    for (auto& t : threads) t.join();

    ASSERT_TRUE(w->GetTerminated());
    ASSERT_EQ(w->hooks.load(), 1) << "round " << round;
    const std::vector<TXErrorData> errors = told.Errors();
    ASSERT_LE(errors.size(), 1u) << "round " << round;
    // Finish sends no notification, so an empty list means that a Finish came first.
    if (errors.empty()) {
      EXPECT_TRUE(w->GetSucceeded());
      EXPECT_EQ(w->GetError().Code, errFinished);
      ++finishWins;
    } else {
      EXPECT_FALSE(w->GetSucceeded());
      EXPECT_EQ(w->GetError(), errors[0]) << "the notification carries the error the worker kept";
      ++terminatedWins;
    }
  }
  EXPECT_EQ(terminatedWins + finishWins, kRounds);
}

}  // namespace
