// The notification engine against the plain work it stands for: Notify against calling the matching
// handlers through std::function, and posting from worker threads with one drain message per batch against
// a mutex-guarded std::deque carrying the same pointers.
#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/core/engine.h"
#include "platform/ui/loop.h"
#include "platform/ui/startup.h"

namespace {

using namespace vl;

// ---- Notify ----------------------------------------------------------------------------------------------

// What a handler typically does: read its aspect.
struct Handlers : public rtl::TObject {
  int64_t sum = 0;
  // The cast is unchecked, so this handler may only be attached where the notification carries a
  // TXActionAspect.
  void OnAction(IXNotification* n) { sum += static_cast<TXActionAspect*>(n->GetAspect())->Code(); }
  // A wrong call must not go unnoticed: one of them turns a single pass's total from 21 into
  // -999,979.
  void Ignored(IXNotification*) { sum -= 1000000; }
};

void BM_NotifyTenHandlersThreeMatch(benchmark::State& state) {
  auto obs = rtl::MakeOwned<TXObservable>();
  Handlers h[10];
  // Ten pairs, three of which match an action aspect (one by its class, two through ancestors).
  const TClass classes[10] = {&TXChangedAspect::StaticClass(), &TXActionAspect::StaticClass(),
                              &TXTimeAspect::StaticClass(),    &TXSizeChangedAspect::StaticClass(),
                              &TXCustomAspect::StaticClass(),  &TXProgressAspect::StaticClass(),
                              &TXShownAspect::StaticClass(),   &TXOperationAspect::StaticClass(),
                              &TXSystemAspect::StaticClass(),  &TXObject::StaticClass()};
  for (int i = 0; i < 10; ++i) {
    bool matches = classes[i] == &TXActionAspect::StaticClass() ||
                   classes[i] == &TXCustomAspect::StaticClass() || classes[i] == &TXObject::StaticClass();
    obs->Attach(classes[i], matches ? TXNotificationMethod::Of<&Handlers::OnAction>(&h[i])
                                    : TXNotificationMethod::Of<&Handlers::Ignored>(&h[i]));
  }
  // Made once outside the loop, so that the timing covers the dispatch and not the making of a
  // notification.
  IPtr<IXNotification> n = MakeNotification<TXActionAspect>(nullptr, 7);
  for (auto _ : state) obs->Notify(n.Get());
  int64_t total = 0;
  for (auto& x : h) total += x.sum;
  // Three matching handlers each add the code 7, so every pass adds 21. Checking the sum after the
  // loop keeps the test out of the timing.
  if (total != 21 * static_cast<int64_t>(state.iterations())) state.SkipWithError("wrong handlers ran");
}
BENCHMARK(BM_NotifyTenHandlersThreeMatch);

// The lower bound for Notify: the three calls are made directly, with no aspect class to compare.
// The lambdas hold references into h, which must therefore outlive fns.
void BM_Reference_ThreeStdFunctionCalls(benchmark::State& state) {
  Handlers h[3];
  std::vector<std::function<void(IXNotification*)>> fns;
  for (auto& x : h) fns.push_back([&x](IXNotification* n) { x.OnAction(n); });
  IPtr<IXNotification> n = MakeNotification<TXActionAspect>(nullptr, 7);
  for (auto _ : state) {
    IXNotification* p = n.Get();
    benchmark::DoNotOptimize(p);
    for (auto& f : fns) f(p);
  }
  benchmark::DoNotOptimize(h[0].sum + h[1].sum + h[2].sum);
}
BENCHMARK(BM_Reference_ThreeStdFunctionCalls);

// ---- Post and drain --------------------------------------------------------------------------------------

constexpr int kProducers = 4;
// Must divide evenly by kProducers, here 250,000 posts each. With three producers only 999,999
// would arrive, and both consumers, which wait for the exact total, would never finish.
constexpr int kTotal = 1000000;
// A producer goes round its pool 976 times and then posts 144 more, so the same notification can
// be queued several times at once.
constexpr int kPool = 256;  // notifications each producer posts over and over

// Counts the queue messages on their way to the base class, which still has to get each one to do
// the actual work.
class TCountingEngine : public TXEngine {
 public:
  int64_t drains = 0;
  void WndProc(ui::TMessage& m) override {
    if (m.Msg == kEngineQueueMessage) ++drains;
    TXEngine::WndProc(m);
  }
};

struct Sink : public rtl::TObject {
  int delivered = 0;
  void OnAction(IXNotification*) {
    // The equality holds once per run, so a single quit message ends ui::Run. The counter is a
    // plain int and relies on deliveries coming from one thread.
    if (++delivered == kTotal) ui::PostQuitMessage(0);
  }
};

// The pools own the notifications and must outlive the posting, since the producers hand on raw
// pointers. One pool per producer means that no two threads post the same object.
std::vector<std::vector<IPtr<IXNotification>>> MakePools() {
  std::vector<std::vector<IPtr<IXNotification>>> pools(kProducers);
  for (int t = 0; t < kProducers; ++t)
    for (int i = 0; i < kPool; ++i) pools[t].push_back(MakeNotification<TXActionAspect>(nullptr, i));
  return pools;
}

void BM_PostFromFourThreadsAndDrain(benchmark::State& state) {
  ui::StartApplication(0, nullptr, ui::TApplicationKind::Core);  // benchmark_main has no start-up of ours
  auto engine = rtl::MakeOwned<TCountingEngine>();
  auto obs = rtl::MakeOwned<TXObservable>(engine.get());
  Sink sink;
  obs->Attach<TXActionAspect>(TXNotificationMethod::Of<&Sink::OnAction>(&sink));
  auto pools = MakePools();
  int64_t drains = 0;
  for (auto _ : state) {
    // Reset before the producers start: a count carried over from the last pass would already be
    // past kTotal, and the quit message would never come.
    sink.delivered = 0;
    engine->drains = 0;
    std::vector<std::thread> producers;
    for (int t = 0; t < kProducers; ++t)
      producers.emplace_back([&, t] {
        const auto& pool = pools[static_cast<size_t>(t)];
        for (int i = 0; i < kTotal / kProducers; ++i) obs->Post(pool[static_cast<size_t>(i % kPool)].Get());
      });
    // The loop runs while the producers are still posting, so posting and draining overlap. It
    // ends only after the last delivery, when every post has been made, so the joins below have
    // little left to wait for.
    ui::Run();
    for (auto& p : producers) p.join();
    drains += engine->drains;
  }
  state.counters["drain_messages"] =
      benchmark::Counter(static_cast<double>(drains), benchmark::Counter::kAvgIterations);
  // Notifications per queue message over all passes: 5 passes with 5,000 messages in total would
  // give 1,000. A count of zero is replaced by 1 to avoid dividing by zero.
  state.counters["per_drain"] = static_cast<double>(kTotal) * static_cast<double>(state.iterations()) /
                                static_cast<double>(drains ? drains : 1);
}
// Real time is used because the work is spread over several threads, and the main thread's CPU
// time would leave out the producers.
BENCHMARK(BM_PostFromFourThreadsAndDrain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Reference_MutexDequePushPop(benchmark::State& state) {
  auto pools = MakePools();
  for (auto _ : state) {
    std::mutex m;
    std::deque<IXNotification*> q;
    std::vector<std::thread> producers;
    for (int t = 0; t < kProducers; ++t)
      producers.emplace_back([&, t] {
        const auto& pool = pools[static_cast<size_t>(t)];
        for (int i = 0; i < kTotal / kProducers; ++i) {
          std::lock_guard lock(m);
          q.push_back(pool[static_cast<size_t>(i % kPool)].Get());
        }
      });
    int popped = 0;
    // The consumer takes the lock once for each pointer and tries again at once when the queue is
    // empty. Only real pointers are counted, so empty rounds do not bring the end nearer.
    while (popped < kTotal) {
      IXNotification* p = nullptr;
      {
        std::lock_guard lock(m);
        if (!q.empty()) {
          p = q.front();
          q.pop_front();
        }
      }
      if (p) {
        benchmark::DoNotOptimize(p);
        ++popped;
      }
    }
    // The threads use m and q by reference, and both die with this pass, so the join has to come
    // before the end of the loop body.
    for (auto& p : producers) p.join();
  }
}
BENCHMARK(BM_Reference_MutexDequePushPop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
