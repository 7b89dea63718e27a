#include "platform/os/sessionend.h"

#include <pthread.h>

namespace os {

TSessionEndWatch::TSessionEndWatch() {
  sigemptyset(&set_);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set_, sig);
  pthread_sigmask(SIG_BLOCK, &set_, nullptr);
}

TSessionEndWatch::~TSessionEndWatch() { Stop(); }

void TSessionEndWatch::Start(std::function<void()> onEnd) {
  if (thread_.joinable()) return;
  onEnd_ = std::move(onEnd);
  stopping_ = false;
  thread_ = std::thread([this] {
    for (;;) {
      int sig = 0;
      if (sigwait(&set_, &sig) != 0) continue;
      if (stopping_) return;
      if (onEnd_) onEnd_();
    }
  });
}

void TSessionEndWatch::Stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  // The watch's own thread has the signal blocked too: sigwait takes it and sees the stop.
  pthread_kill(thread_.native_handle(), SIGTERM);
  thread_.join();
}

}  // namespace os
