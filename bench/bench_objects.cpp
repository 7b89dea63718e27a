// Reference counting and the error record lookup, against the standard library doing the same work.
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>

#include "framework/core/classes.h"
#include "framework/core/errors.h"

namespace {

// Adds nothing to the base class, so the loop measures the counting alone.
class TCounted : public vl::TXManagedObject {};

// The copy is released at the end of each iteration, while p holds its own reference throughout,
// so the object is never destroyed inside the loop.
void BM_InterlockedAddRefRelease(benchmark::State& state) {
  auto p = vl::CreateCounted<TCounted>(vl::cmInterlocked);
  for (auto _ : state) {
    vl::IPtr<TCounted> copy = p;
    benchmark::DoNotOptimize(copy.Get());
  }
}
BENCHMARK(BM_InterlockedAddRefRelease);

void BM_Reference_SharedPtrCopy(benchmark::State& state) {
  auto p = std::make_shared<int>(1);
  for (auto _ : state) {
    std::shared_ptr<int> copy = p;
    benchmark::DoNotOptimize(copy.get());
  }
}
BENCHMARK(BM_Reference_SharedPtrCopy);

void BM_ErrorRecordSetAndRead(benchmark::State& state) {
  for (auto _ : state) {
    vl::SetError(44);
    benchmark::DoNotOptimize(vl::GetErrorCode());
  }
}
BENCHMARK(BM_ErrorRecordSetAndRead);

// Locks twice per iteration, once to write and once to read, as setting and reading the error are
// two separate calls.
void BM_Reference_MutexGuardedInt(benchmark::State& state) {
  std::mutex m;
  int code = 0;
  for (auto _ : state) {
    {
      // The inner scope releases this lock before the next one; std::mutex is not recursive.
      std::lock_guard g(m);
      code = 44;
    }
    std::lock_guard g(m);
    benchmark::DoNotOptimize(code);
  }
}
BENCHMARK(BM_Reference_MutexGuardedInt);

}  // namespace
