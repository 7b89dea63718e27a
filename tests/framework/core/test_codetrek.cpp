/*
 * Adds lines to the shared log from four threads at once, then checks that none is lost, that
 * Clear empties it, and that CodeTrek() gives an empty instance after shut-down.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "framework/core/codetrek.h"

namespace vl {
namespace {

TEST(CodeTrek, LinesFromSeveralThreadsAllArriveAndClearEmpties) {
  auto trek = Supports<IXCodeTrek>(&CodeTrek());
  ASSERT_TRUE(trek);
  trek->Clear();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&trek] {
      for (int i = 0; i < 250; ++i) trek->Add(u"line");
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(CodeTrek().Lines().size(), 1000u);
  trek->Clear();
  EXPECT_TRUE(CodeTrek().Lines().empty());
  // The reference is let go before FinalizeCodeTrek, so this test holds nothing of the old
  // instance.
  trek.Reset();
  FinalizeCodeTrek();
  EXPECT_TRUE(CodeTrek().Lines().empty());  // a fresh instance after shut-down
  FinalizeCodeTrek();
}

}  // namespace
}  // namespace vl
