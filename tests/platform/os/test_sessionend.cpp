#include "platform/os/sessionend.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "tests/support/fresh_process.h"
#include "tests/support/wait.h"

namespace {

// Each signal of the session's end reaches the routine instead of ending the process, and a stopped watch
// calls it no more. In a copy of its own: the signals stay blocked in the process afterwards.
TEST(SessionEndWatch, HandsEachSignalToTheRoutine) {
  zt::test::InFreshProcess([] {
    std::atomic<int> heard{0};
    os::TSessionEndWatch watch;
    watch.Start([&] { ++heard; });
    int expected = 0;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
      ASSERT_EQ(kill(getpid(), sig), 0);
      ++expected;
      EXPECT_TRUE(zt::test::WaitFor([&] { return heard.load() == expected; })) << "signal " << sig;
    }
    watch.Stop();
    EXPECT_EQ(heard.load(), expected);
  });
}

}  // namespace
