/*
 * Runs TTimer against a virtual clock, so ticks fall at exact times and no test really waits. The
 * fixture's NewTimer builds a timer whose handler appends the clock's time to ticks; a test
 * advances the clock and compares that list. Timers with other handlers, set up in the tests
 * themselves, cover freeing, ownership and exceptions.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/ui/loop.h"
#include "platform/ui/widgets/extctrls.h"
#include "platform/ui/widgets/forms.h"

namespace ui {
namespace {

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override { RunUntilIdle(); }

  // A timer owned by nobody that records the virtual time of its ticks.
  rtl::Owned<TTimer> NewTimer(uint32_t interval) {
    auto t = rtl::MakeOwned<TTimer>(nullptr);
    t->SetInterval(interval);
    t->SetOnTimer([this](rtl::TObject* sender) {
      EXPECT_EQ(sender, timer_);
      ticks.push_back(clock.Now());
    });
    // The handler reads timer_ when it ticks, not when it is installed, so setting it last is
    // enough. A second NewTimer in one test would make the first timer's sender check fail.
    timer_ = t.get();
    return t;
  }

  VirtualClock clock;
  std::vector<uint64_t> ticks;

 private:
  TTimer* timer_ = nullptr;
};

TEST_F(TimerTest, TicksEveryIntervalWhileEnabled) {
  auto t = NewTimer(100);
  clock.Advance(99);
  EXPECT_TRUE(ticks.empty());
  // The clock reaches 350: 300 is due, 400 is not.
  clock.Advance(251);
  EXPECT_EQ(ticks, (std::vector<uint64_t>{100, 200, 300}));
}

TEST_F(TimerTest, ChangingIntervalEnabledOrHandlerRestartsTheCount) {
  auto t = NewTimer(100);
  clock.Advance(60);
  t->SetInterval(50);  // counts from 60
  // The clock stands at 120; the restarted count gives 110, the old one would have given 100.
  clock.Advance(60);
  EXPECT_EQ(ticks, (std::vector<uint64_t>{110}));

  t->SetEnabled(false);
  clock.Advance(500);
  EXPECT_EQ(ticks.size(), 1u);
  t->SetEnabled(true);  // at 620
  clock.Advance(50);
  EXPECT_EQ(ticks.back(), 670u);

  t->SetInterval(0);  // no interval: no ticks
  clock.Advance(500);
  EXPECT_EQ(ticks.size(), 2u);
  t->SetInterval(40);  // at 1170
  t->SetOnTimer(nullptr);
  // Twelve intervals of 40 pass without a handler.
  clock.Advance(500);
  EXPECT_EQ(ticks.size(), 2u);
}

TEST_F(TimerTest, FreedTimerStopsAndATimerMayFreeItselfOnItsTick) {
  auto t = NewTimer(100);
  clock.Advance(50);
  t.reset();
  clock.Advance(500);
  EXPECT_TRUE(ticks.empty());

  int fired = 0;
  // Held by a plain pointer, because the handler frees it; an Owned would free it again.
  auto* self = rtl::New<TTimer>(nullptr);
  self->SetInterval(30);
  self->SetOnTimer([&](rtl::TObject* sender) {
    ++fired;
    rtl::Free(sender);
  });
  clock.Advance(200);
  EXPECT_EQ(fired, 1);
}

TEST_F(TimerTest, OwnerFreesItsTimers) {
  auto owner = rtl::MakeOwned<TForm>(nullptr);
  auto* t = rtl::New<TTimer>(owner.get());
  int fired = 0;
  t->SetInterval(10);
  t->SetOnTimer([&](rtl::TObject*) { ++fired; });
  owner.reset();
  clock.Advance(100);
  EXPECT_EQ(fired, 0);
}

TEST_F(TimerTest, AnExceptionOfTheHandlerReachesTheApplicationAndTheTimerGoesOn) {
  std::vector<std::string> caught;
  Application()->OnException = [&](rtl::TObject*, std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      caught.push_back(x.what());
    }
  };
  auto t = rtl::MakeOwned<TTimer>(nullptr);
  t->SetInterval(10);
  t->SetOnTimer([](rtl::TObject*) { throw std::runtime_error("tick failed"); });
  clock.Advance(25);
  // The handler refers to the local caught, so it must not outlive this test.
  Application()->OnException = nullptr;
  EXPECT_EQ(caught, (std::vector<std::string>{"tick failed", "tick failed"}));
}

}  // namespace
}  // namespace ui
