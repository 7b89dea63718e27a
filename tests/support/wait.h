#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace zt::test {

// Waits until another thread has brought about a state that the test can only observe by asking; false
// when it does not come within the limit. A handshake for code that offers nothing to wait on.
inline bool WaitFor(const std::function<bool()>& reached,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!reached()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace zt::test
