// Threads and locks of the run-time library: thread identifiers, the main thread, a re-entrant monitor.
#pragma once

#include <cstdint>
#include <mutex>

namespace rtl {

using TThreadID = uint32_t;

TThreadID CurrentThreadId();
// The thread that initialised the library (the process's main thread), unless changed by SetMainThreadId.
TThreadID MainThreadId();
void SetMainThreadId(TThreadID id);
inline bool IsMainThread() { return CurrentThreadId() == MainThreadId(); }

void Sleep(uint32_t ms);

// Re-entrant lock without time-out; Enter/Leave pair up per thread.
class TMonitor {
 public:
  void Enter() { m_.lock(); }
  bool TryEnter() { return m_.try_lock(); }
  void Leave() { m_.unlock(); }
  // BasicLockable, for std::lock_guard / std::unique_lock.
  void lock() { m_.lock(); }
  void unlock() { m_.unlock(); }

 private:
  std::recursive_mutex m_;
};

using MonitorGuard = std::lock_guard<TMonitor>;

}  // namespace rtl
