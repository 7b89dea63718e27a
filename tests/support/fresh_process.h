// Checks that must run in a process of their own, because they end process-wide state for good (the
// framework's shut-down): a fresh copy of the test program runs the checks, and its exit code and standard
// error carry the result back.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace zt::test {

// In the copy, which reports nothing itself: the failures of the checks go to standard error.
[[noreturn]] inline void RunChecksAndExit(const std::function<void()>& checks) {
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter collect(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
    checks();
  }
  for (int i = 0; i < failures.size(); ++i) {
    const ::testing::TestPartResult& r = failures.GetTestPartResult(i);
    std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?", r.line_number(), r.message());
  }
  std::exit(failures.size() == 0 ? 0 : 1);
}

inline void InFreshProcess(const std::function<void()>& checks) {
  // Started afresh rather than forked: nothing of this process's threads or state comes along.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunChecksAndExit(checks), ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace zt::test
