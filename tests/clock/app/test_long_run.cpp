// The clock left running a long time: its time source driven through 100,000 minutes (days changing, the
// tune repeating, the sprites moving, reminders' alarms coming due) leaves the heap no larger than it was.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>

#include "clock/app/uniq.h"
#include "clock/core/clocksource.h"
#include "clock/core/reminders.h"
#include "clock/core/zentickini.h"
#include "clock/skin/clockform.h"
#include "framework/core/app.h"
#include "framework/visual/appwizard.h"
#include "platform/ui/media/mediaplayer.h"
#include "tests/clock/core/clock_fixture.h"
#include "tests/support/config_home.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace zentick;

// Bytes the program holds on the heap now (freed blocks that the sanitizer keeps aside do not count).
size_t LiveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

class LongRunTest : public test::ClockFixture {
 protected:
  void SetUp() override {
    ClockFixture::SetUp();
    env_.Set("TMPDIR", data_.Path());
    ui::media::SetOutput(ui::media::Output::Silent);
    vl::SetDataRoot(rtl::Utf8ToString(data_.Path("root")) + u"/");
    InitializeZentickIni();
    StartClockAt(now_);
  }
  void TearDown() override {
    gear_.reset();
    uniq_.reset();
    form_.reset();
    FinalizeZentickIni();
    ui::media::SetOutput(ui::media::Output::Device);
    ClockFixture::TearDown();
  }

  // The program as its main block starts it, with the built-in skin on the screen and its tune playing.
  void Start() {
    uniq_ = rtl::MakeOwned<TUniQ>(nullptr);
    uniq_->SetProgramPath(u"/opt/zentick/bin/zentick");
    form_ = rtl::MakeOwned<TClockForm>(nullptr);
    uniq_->BindClockEngine(form_.get());
    bool loaded = false;
    uniq_->AppWiz->SetOnLoadData([&](rtl::TObject* sender) {
      uniq_->AppWizLoadData(sender);
      loaded = true;
    });
    ASSERT_TRUE(uniq_->AppWiz->StartApp());
    for (int i = 0; i < 10 && !(loaded && form_->MediaPlayer1->Mode() == ui::mpPlaying); ++i)
      loopClock_->Advance(1000);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(form_->Visible());
    ASSERT_EQ(form_->MediaPlayer1->Mode(), ui::mpPlaying);
  }

  // Alarms every hour, every day and every week, looked up on every exact minute; the day's schedule is
  // rebuilt when the day changes.
  void WatchReminders() {
    auto add = [&](uint8_t kind, uint16_t hour, uint16_t minute) {
      TReminderData d;
      d.RepeatKind = kind;
      d.Title = u"Reminder";
      d.Note = u"A note that takes some room on the heap";
      d.Year = 2026, d.Month = 12, d.Day = 17, d.DayOfWeek = 5, d.Hour = hour, d.Minute = minute;
      reminders_->SetBoolean(reminders_->IndexOfID(reminders_->AddReminder(d)), rfEnabled, true);
    };
    add(rrHourly, 0, 15);
    add(rrDaily, 8, 30);
    add(rrWeekly, 12, 0);
    gear_ = rtl::MakeOwned<TXClockGear>(nullptr);
    gear_->SetOnDay([&](rtl::TObject*) { reminders_->RebuildDaySchedule(); });
    gear_->SetOnExactMinute([&](rtl::TObject*, rtl::TDateTime, int minute) {
      int at = 0;
      for (bool found = reminders_->AlarmList()->FindMinute(uint16_t(minute), at);
           found && at < reminders_->AlarmList()->Count() &&
           reminders_->AlarmList()->Alarm(at)->MinOfDay == minute;
           ++at)
        ++alarms_;
    });
    gear_->Start();
  }

  // The time source moves on by `step` minutes at each of the clock's ticks, `minutes` in all.
  void Run(int minutes, int step) {
    for (int done = 0; done < minutes; done += step) {
      now_ += step * kOneMinute;
      TickAt(now_);
    }
  }

  zt::test::ScopedConfigHome config_;
  zt::test::TempDir data_{"zt-zentick-long"};
  zt::test::ScopedEnv env_;
  rtl::TDateTime now_ = test::At(2026, 12, 17, 21, 47);
  rtl::Owned<TUniQ> uniq_;
  rtl::Owned<TClockForm> form_;
  rtl::Owned<TReminderList> reminders_ = rtl::MakeOwned<TReminderList>();
  rtl::Owned<TXClockGear> gear_;
  int alarms_ = 0;
};

TEST_F(LongRunTest, AHundredThousandMinutesLeaveTheHeapAsItWas) {
  Start();
  WatchReminders();
  // Caches fill and the first days pass before the heap is measured.
  Run(3 * 1440, 240);
  const size_t before = LiveHeapBytes();
  const int alarmsBefore = alarms_;
  // Four hours at a tick, then a stretch minute by minute.
  Run(100000 - 240, 240);
  Run(240, 1);
  const size_t after = LiveHeapBytes();
  // About 69 days: 24 hourly and one daily alarm a day, and ten weekly ones.
  EXPECT_GE(alarms_ - alarmsBefore, 69 * 25 + 9);
  EXPECT_EQ(form_->MediaPlayer1->Mode(), ui::mpPlaying) << "the tune still repeats";
  EXPECT_LT(after, before + 256 * 1024) << "before " << before << " after " << after;
}

}  // namespace
