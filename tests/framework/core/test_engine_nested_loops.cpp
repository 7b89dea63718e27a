// The engine's queue with handlers that run a loop of their own (a modal dialog, a message box): what is
// posted meanwhile must still arrive through that loop.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "framework/core/engine.h"
#include "platform/ui/loop.h"

namespace {

using namespace vl;

class TCodeLog : public TXObservable {
 public:
  explicit TCodeLog(IXEngine* engine) : TXObservable(engine) {}
  std::vector<int32_t> codes;  // the loop's thread only
  std::function<void(int32_t)> onCode;

  void Handle(IXNotification* n) {
    int32_t code = AspectOf<TXActionAspect>(n)->Code();
    codes.push_back(code);
    if (onCode) onCode(code);
  }

 protected:
  void Init() override {
    TXObservable::Init();
    Attach<TXActionAspect>(TXNotificationMethod::Of<&TCodeLog::Handle>(this));
  }
};

void Post(IXObservable& o, int32_t code) { o.Post(MakeNotification<TXActionAspect>(nullptr, code).Get()); }

bool Has(const std::vector<int32_t>& v, int32_t code) {
  for (int32_t c : v)
    if (c == code) return true;
  return false;
}

class EngineNestedLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::RunUntilIdle(); }
  void TearDown() override { ui::RunUntilIdle(); }
  rtl::Owned<TXEngine> engine = rtl::MakeOwned<TXEngine>();
};

// A handler that shows a modal window spins a loop of its own until the window closes; a worker's progress
// posted meanwhile has to reach its observers through that loop, or the window never hears that the job
// ended.
TEST_F(EngineNestedLoopTest, PostsFromAWorkerReachObserversWhileAHandlerRunsANestedLoop) {
  auto log = rtl::MakeOwned<TCodeLog>(engine.get());
  auto other = rtl::MakeOwned<TCodeLog>(engine.get());
  bool seenInside = false;
  log->onCode = [&](int32_t code) {
    if (code != 1) return;
    std::thread worker([&] {
      Post(*other, 10);
      Post(*log, 11);
    });
    worker.join();
    seenInside = ui::RunUntil([&] { return Has(log->codes, 11); }, 5000);
  };
  Post(*log, 1);
  Post(*log, 2);  // queued behind the handler that runs the loop
  ui::RunUntilIdle();
  EXPECT_TRUE(seenInside) << "the posts waited for the handler to return";
  EXPECT_EQ(other->codes, std::vector<int32_t>{10});
  // The nested loop's drain takes the queue in order: what was waiting before the worker's posts comes first.
  EXPECT_EQ(log->codes, (std::vector<int32_t>{1, 2, 11}));
}

// The same when the handler with the loop was itself reached from a nested drain, and when the posts come
// from the handler's own thread.
TEST_F(EngineNestedLoopTest, PostsReachObserversFromLoopsNestedTwoDeep) {
  auto log = rtl::MakeOwned<TCodeLog>(engine.get());
  std::vector<bool> seen;
  log->onCode = [&](int32_t code) {
    if (code == 1) {
      Post(*log, 2);
      seen.push_back(ui::RunUntil([&] { return Has(log->codes, 3); }, 5000));
    } else if (code == 2) {
      Post(*log, 3);
      seen.push_back(ui::RunUntil([&] { return Has(log->codes, 3); }, 5000));
    }
  };
  Post(*log, 1);
  ui::RunUntilIdle();
  EXPECT_EQ(seen, (std::vector<bool>{true, true}));
  EXPECT_EQ(log->codes, (std::vector<int32_t>{1, 2, 3}));
  // Nothing is left behind: a later post is delivered by the next drain.
  Post(*log, 4);
  ui::RunUntilIdle();
  EXPECT_EQ(log->codes.back(), 4);
}

}  // namespace
