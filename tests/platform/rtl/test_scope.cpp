#include "platform/rtl/scope.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

TEST(ScopeExit, RunsOnReturnAndOnException) {
  int runs = 0;
  {
    auto guard = rtl::OnScopeExit([&] { ++runs; });
  }
  EXPECT_EQ(runs, 1);
  EXPECT_THROW(
      {
        auto guard = rtl::OnScopeExit([&] { ++runs; });
        throw std::runtime_error("body");
      },
      std::runtime_error);
  EXPECT_EQ(runs, 2);
}

TEST(ScopeExit, DismissedRunsNothing) {
  int runs = 0;
  {
    auto guard = rtl::OnScopeExit([&] { ++runs; });
    guard.Dismiss();
  }
  EXPECT_EQ(runs, 0);
}

// The body's error reaches the caller even when the clean-up fails too; a clean-up that fails after a
// normal end raises its own error.
TEST(ScopeExit, FirstErrorWins) {
  try {
    auto guard = rtl::OnScopeExit([] { throw std::logic_error("clean-up"); });
    throw std::runtime_error("body");
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "body");
  }
  EXPECT_THROW({ auto guard = rtl::OnScopeExit([] { throw std::logic_error("clean-up"); }); },
               std::logic_error);
}

// A guard that runs inside a destructor during unwinding counts only the exceptions raised after it was made.
TEST(ScopeExit, CleanUpInsideUnwindingRaisesToItsOwnScope) {
  struct Unwinder {
    bool caught = false;
    ~Unwinder() {
      try {
        auto guard = rtl::OnScopeExit([] { throw std::logic_error("inner"); });
      } catch (const std::logic_error&) {
        caught = true;
      }
      EXPECT_TRUE(caught);
    }
  };
  EXPECT_THROW(
      {
        Unwinder u;
        throw std::runtime_error("outer");
      },
      std::runtime_error);
}

TEST(IgnoreErrors, RunsAndSwallows) {
  int runs = 0;
  rtl::IgnoreErrors([&] {
    ++runs;
    throw std::runtime_error("ignored");
  });
  rtl::IgnoreErrors([&] { ++runs; });
  EXPECT_EQ(runs, 2);
}

}  // namespace
