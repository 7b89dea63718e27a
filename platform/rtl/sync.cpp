#include "platform/rtl/sync.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace rtl {

TThreadID CurrentThreadId() {
  thread_local const TThreadID id = static_cast<TThreadID>(::syscall(SYS_gettid));
  return id;
}

namespace {
// Dynamic initialisation runs on the main thread before main(), as this unit is always linked with
// MainThreadId.
std::atomic<TThreadID> g_mainThread{CurrentThreadId()};
}  // namespace

TThreadID MainThreadId() { return g_mainThread.load(std::memory_order_relaxed); }
void SetMainThreadId(TThreadID id) { g_mainThread.store(id, std::memory_order_relaxed); }

void Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace rtl
