#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace zt::test {

// Runs action, which opens the FIFO at fifo as a data file, on a thread. True when it returns within a few
// seconds. When it does not (it waits in open(2) for the other end), both ends of the FIFO are opened and
// closed so that it gets end-of-file or a broken pipe and ends, and false comes back: the test fails
// instead of hanging.
inline bool ReturnsWithoutWaitingOnFifo(const std::string& fifo, const std::function<void()>& action) {
  signal(SIGPIPE, SIG_IGN);  // a writer released below must not kill the test program
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread runner([&] {
    try {
      action();
    } catch (...) {
    }
    done.set_value();
  });
  const bool prompt = finished.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!prompt) {
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) close(writer);
    if (reader >= 0) close(reader);
  }
  runner.join();
  return prompt;
}

// Makes a FIFO; true on success.
inline bool MakeFifo(const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }

}  // namespace zt::test
