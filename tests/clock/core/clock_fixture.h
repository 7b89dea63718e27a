// A clock that tests set: the run-time library's time source and the loop's timers both replaced, with the
// process-wide time source created fresh for each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "clock/core/clocksource.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/loop.h"

namespace zentick::test {

class FakeTime : public rtl::TimeSource {
 public:
  rtl::TDateTime local = 0;
  rtl::TDateTime utc = 0;
  rtl::TDateTime Now() const override { return local; }
  rtl::TDateTime UtcNow() const override { return utc; }
  uint64_t TickCount() const override { return 0; }
};

inline rtl::TDateTime At(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
  return rtl::EncodeDate(y, mo, d) + rtl::EncodeTime(h, mi, s, ms);
}

class ClockFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    rtl::SetTimeSource(&time_);
    loopClock_ = std::make_unique<ui::VirtualClock>(0);
  }
  void TearDown() override {
    FinalizeVLClock();
    loopClock_.reset();
    rtl::SetTimeSource(nullptr);
  }

  // The time source's local time (UTC one hour behind).
  void SetLocal(rtl::TDateTime local) {
    time_.local = local;
    time_.utc = local - 1.0 / 24;
  }
  // A fresh process-wide time source that starts at the given time.
  TXVLClock& StartClockAt(rtl::TDateTime local) {
    FinalizeVLClock();
    SetLocal(local);
    InitializeVLClock();
    return VLClock();
  }
  // Sets the time and lets the loop's timer run once.
  void TickAt(rtl::TDateTime local) {
    SetLocal(local);
    loopClock_->Advance(kClockInterval);
  }
  // Sets the time and has the time source read it, without a tick.
  void SetNow(rtl::TDateTime local) {
    SetLocal(local);
    VLClock().UpdateTime();
  }

  FakeTime time_;
  std::unique_ptr<ui::VirtualClock> loopClock_;
};

}  // namespace zentick::test
