// The end of the session as signals tell it: SIGTERM when the session ends, SIGINT from a terminal, SIGHUP
// when the terminal closes. A program that hears them ends as on its own close request, cleanly, instead of
// dying with its files half-written.
#pragma once

#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

namespace os {

// The signals are taken by a thread of its own (they are blocked everywhere else), which hands each one to
// the program's routine.
class TSessionEndWatch {
 public:
  // Blocks the signals in the calling thread; made before any other thread starts, so that all of them
  // inherit the mask.
  TSessionEndWatch();
  ~TSessionEndWatch();
  TSessionEndWatch(const TSessionEndWatch&) = delete;
  TSessionEndWatch& operator=(const TSessionEndWatch&) = delete;

  // Calls onEnd on the watch's thread for every signal that arrives, until Stop.
  void Start(std::function<void()> onEnd);
  void Stop();

 private:
  sigset_t set_;
  std::function<void()> onEnd_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace os
