// The clock's reminders on a time source the test moves: firing on the minute with cascaded alarm windows,
// the missed ones of the day at start, across midnight, after a sleep and with a new skin; the skin's
// sponsored reminders; the tray's reminder commands and what they keep in the reminders file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "clock/app/alarmform.h"
#include "clock/app/reminderform.h"
#include "clock/app/uniq.h"
#include "clock/core/clocksource.h"
#include "clock/core/reminders.h"
#include "clock/skin/filer.h"
#include "clock/skin/pack.h"
#include "framework/core/registry.h"
#include "framework/core/streamobjects.h"
#include "framework/visual/commandframes.h"
#include "platform/ui/widgets/actions.h"
#include "platform/ui/widgets/forms.h"
#include "tests/clock/app/uniq_fixture.h"
#include "tests/clock/skin/skin_fixture.h"
#include "tests/framework/dialogs/later.h"

namespace zentick::test {
namespace {

namespace fs = std::filesystem;
using vl::dialogs::Later;

// The test's clock: Now() and UtcNow() both return the public field local, so there is no zone
// offset and time stands still until a test assigns it. Tick counts still come from the real
// source, so elapsed-time measurements keep running.
class MovableTime : public rtl::TimeSource {
 public:
  rtl::TDateTime local = 0;
  rtl::TDateTime Now() const override { return local; }
  rtl::TDateTime UtcNow() const override { return local; }
  uint64_t TickCount() const override { return real_.TickCount(); }

 private:
  // Taken while the object is being constructed, before the fixture installs it with
  // SetTimeSource. Were it looked up later it could be this very object, and TickCount() would
  // call itself without end.
  const rtl::TimeSource& real_ = rtl::CurrentTimeSource();
};

// A moment of June 2026.
TDateTime June(int day, int hour, int minute, int second = 0) {
  // The date is the whole part and the time of day the fraction, so adding them gives the moment:
  // June(15, 12, 0) is the day number of 15 June plus 0.5.
  return rtl::EncodeDate(2026, 6, day) + rtl::EncodeTime(hour, minute, second, 0);
}

// The title doubles as the note, which lets a test tell from an alarm window's text which reminder
// opened it. The date is fixed at 15 June 2026, the day on which the tests start; a test that
// needs another day changes the returned copy.
TReminderData Reminder(uint8_t kind, const char16_t* title, int hour, int minute, bool music = false) {
  TReminderData d;
  d.RepeatKind = kind;
  d.Title = title;
  d.Note = title;
  d.Year = 2026;
  d.Month = 6;
  d.Day = 15;
  d.Hour = static_cast<uint16_t>(hour);
  d.Minute = static_cast<uint16_t>(minute);
  d.PlayMusic = music;
  return d;
}

// Writes the reminders through a real TReminderList, so the bytes have the format the program
// itself reads. The same bytes serve as the reminders file and as a skin's sponsored reminders.
// Records keep the order of the vector, which is what the tests' indexes refer to.
rtl::RawByteString Records(const std::vector<TReminderData>& reminders) {
  auto list = rtl::MakeOwned<TReminderList>();
  for (const TReminderData& d : reminders) list->AddReminder(d);
  rtl::TMemoryStream stream;
  list->SaveToStream(stream);
  const std::vector<uint8_t>& bytes = stream.Bytes();
  return rtl::RawByteString(bytes.begin(), bytes.end());
}

// Runs the module on time_ and answers its message boxes without showing them. A test normally
// calls StartAt, moves on with TickAt and then looks at the alarm windows, the menu and the file.
// Both the time source and the box procedure are global, so they are replaced in the constructor
// and put back in TearDown.
class ReminderTest : public UniQTest {
 protected:
  // The box procedure in use is kept in saved_ before the body replaces it.
  ReminderTest() : saved_(vl::MessageBoxProc()) {
    rtl::SetTimeSource(&time_);
    vl::MessageBoxProc() = [this](const rtl::String& text, const rtl::String&, const vl::TXMessageIcon& icon,
                                  int32_t defaultResult, const rtl::ClassInfo& frame) {
      // The frame is recorded by the address of its class info, so tests compare it with
      // StaticClass() by identity.
      boxes_.push_back({text, icon, &frame});
      if (&frame == &vl::TXCmdYesNo::StaticClass()) {
        EXPECT_FALSE(uniq_->actNewReminder->Enabled()) << "entries disabled while a question is open";
      }
      lastDefault_ = defaultResult;
      return answer_;
    };
  }
  void TearDown() override {
    // Order matters here: the alarm windows are reached through uniq_, so they go first, then the
    // module, its form and the clock. The time source is uninstalled last, because time_ is a
    // member of this fixture and must not stay in use after it.
    if (uniq_)
      for (TAlarmFrm* window : uniq_->AlarmWindows()) rtl::Free(window);
    uniq_.reset();
    form_.reset();
    FinalizeVLClock();
    rtl::SetTimeSource(nullptr);
    vl::MessageBoxProc() = saved_;
  }

  // The time source made afresh at t, as at a program start.
  void ClockAt(TDateTime t) {
    // The time is set between the two calls so that the new clock begins at t. Moving the time
    // under the old clock would count as a jump, and the minutes in between would be replayed.
    FinalizeVLClock();
    time_.local = t;
    InitializeVLClock();
  }
  // Moves the time and lets the time source tick once.
  void TickAt(TDateTime t) {
    // The distance from the previous tick decides what fires: from 7:59:30 to 8:00:02 only the
    // minute 8:00 is passed, while a jump of hours replays all the minutes between.
    time_.local = t;
    VLClock().TimerTick();
  }
  // Starts the module at t over a reminders file of these reminders (none: no file).
  void StartAt(TDateTime t, const std::vector<TReminderData>& reminders = {}) {
    // The steps depend on each other: the file's name comes from uniq_, so Start() precedes the
    // writing, and LoadData() must find the file already there. Reminders missed earlier that day
    // show during LoadData().
    ClockAt(t);
    Start();
    // With automatic play off, music that starts in a test was started by a reminder.
    ZentickIni()->SetAutoPlayMusic(false);
    if (!reminders.empty()) WriteFile(uniq_->RemindersFileName(), Records(reminders));
    LoadData();
    // A fixed place gives the cascade tests known coordinates. Windows opened by LoadData() were
    // placed before this move.
    form_->SetBounds(100, 40, form_->Width(), form_->Height());
  }
  static void WriteFile(const rtl::String& name, const rtl::RawByteString& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete for the next one.
    std::ofstream(rtl::StringToUtf8(name), std::ios::binary) << bytes;
  }
  std::string File() const { return rtl::StringToUtf8(uniq_->RemindersFileName()); }
  // The reminders file as the next start reads it.
  rtl::Owned<TReminderList> ReadBack() const {
    // A separate list is filled from disk, so a check on it shows what was saved, not what the
    // module holds in memory.
    auto list = rtl::MakeOwned<TReminderList>();
    list->LoadFromFile(uniq_->RemindersFileName());
    return list;
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (TAlarmFrm* w : uniq_->AlarmWindows()) out.push_back(rtl::StringToUtf8(w->Caption()));
    return out;
  }
  void CloseAlarms() {
    // A freed window also leaves AlarmWindows(), so the next count covers only windows opened
    // afterwards.
    for (TAlarmFrm* w : uniq_->AlarmWindows()) rtl::Free(w);
  }
  // Counts the runs of Play Music.
  int* CountPlays() {
    // The old handler is wrapped, not replaced, so music still starts and the Stop Music action
    // changes with it. Call this once per test: a second wrapping would count each run twice.
    ui::TNotifyEvent play = uniq_->actPlayMusic->OnExecute();
    uniq_->actPlayMusic->SetOnExecute([this, play](rtl::TObject* s) {
      ++plays_;
      play(s);
    });
    return &plays_;
  }
  std::vector<std::string> EditCaptions() const {
    std::vector<std::string> out;
    for (int i = 0; i < uniq_->EditRemindersMenuItem->Count(); ++i)
      out.push_back(rtl::StringToUtf8(uniq_->EditRemindersMenuItem->Items(i)->Caption()));
    return out;
  }

  MovableTime time_;
  vl::TXMessageBoxProc saved_;
  std::vector<TBoxSeen> boxes_;
  // What every message box returns; tests set it before the command that asks.
  int32_t answer_ = ui::mrOk;
  int32_t lastDefault_ = 0;
  int plays_ = 0;
};

TEST_F(ReminderTest, TwoRemindersOfAMinuteCascadeBelowTheClockAndAreSavedFired) {
  // The start is 30 seconds before 8:00, so nothing is due yet. Tea and Post share the minute
  // 8:00, Again follows at 8:01 and Later stays outside the tested span.
  StartAt(June(15, 7, 59, 30), {Reminder(rrDaily, u"Tea", 8, 0, true), Reminder(rrDaily, u"Post", 8, 0),
                                Reminder(rrDaily, u"Later", 9, 0), Reminder(rrDaily, u"Again", 8, 1, true)});
  EXPECT_TRUE(uniq_->AlarmWindows().empty());
  // Hidden first, so that finding the clock visible afterwards proves that the alarm brought it
  // back.
  uniq_->actHideClock->Execute();
  int* plays = CountPlays();

  TickAt(June(15, 8, 0, 2));
  const std::vector<TAlarmFrm*> windows = uniq_->AlarmWindows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_TRUE(form_->Visible()) << "the clock shows with its alarms";
  // The clock stands at (100, 40). With a height of h, the first window belongs at (100, 56 + h)
  // and the second at (116, 72 + h).
  const int left = form_->Left(), below = form_->Top() + form_->Height() + 16;
  EXPECT_EQ(windows[0]->Left(), left);
  EXPECT_EQ(windows[0]->Top(), below);
  EXPECT_EQ(windows[1]->Left(), left + 16);
  EXPECT_EQ(windows[1]->Top(), below + 16);
  for (TAlarmFrm* w : windows) {
    EXPECT_TRUE(w->Visible());
    EXPECT_NE(rtl::StringToUtf8(w->Caption()).find("8:00"), std::string::npos)
        << rtl::StringToUtf8(w->Caption());
  }
  // Compared as a set, so the test does not depend on which of the two opened first.
  std::set<rtl::String> notes{windows[0]->RE->Text(), windows[1]->RE->Text()};
  EXPECT_EQ(notes, (std::set<rtl::String>{u"Tea", u"Post"}));
  EXPECT_EQ(*plays, 1) << "the first reminder asks for music";

  // Both the fired mark and its date must reach the disk, since a later start of the same day
  // relies on them to stay quiet.
  rtl::Owned<TReminderList> saved = ReadBack();
  ASSERT_EQ(saved->Count(), 4);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(saved->Item(i)->Fired()) << i;
    EXPECT_EQ(saved->Item(i)->StartedDate(), rtl::EncodeDate(2026, 6, 15)) << i;
  }
  EXPECT_FALSE(saved->Item(2)->Fired());

  // Music that plays already is not started again.
  CloseAlarms();
  // Closing the windows left the music playing. Without this condition the unchanged count below
  // would prove nothing, as Again asks for music too.
  ASSERT_TRUE(uniq_->actStopMusic->Visible());
  TickAt(June(15, 8, 1, 0));
  ASSERT_EQ(uniq_->AlarmWindows().size(), 1u);
  EXPECT_EQ(uniq_->AlarmWindows()[0]->RE->Text(), u"Again");
  EXPECT_EQ(*plays, 1);
}

// Where an alarm window goes, for the clock's place: below it and cascaded, or centred on the screen (still
// cascaded) when it would leave the screen.
TEST_F(ReminderTest, AlarmWindowsLeavingTheScreenAreCentred) {
  StartAt(June(15, 12, 0));
  const int sw = ui::Screen()->Width(), sh = ui::Screen()->Height();
  struct Case {
    int clockLeft, clockTop;
    bool centred;
  } cases[] = {{10, 10, false}, {10, sh - 100, true}, {sw - 100, 10, true}, {-2, 10, false}};
  // The cases are a clock with room below it, one too near the bottom, one too near the right
  // edge, and one two pixels past the left edge, which still does not cause centring.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.clockLeft) + "," + std::to_string(c.clockTop));
    form_->SetBounds(c.clockLeft, c.clockTop, form_->Width(), form_->Height());
    // The last argument is the window's step in the cascade: 0 for the first, 1 for the second,
    // each step moving it 16 pixels right and down.
    uniq_->ShowAlarmWindow(u"first", u"", false, 0);
    uniq_->ShowAlarmWindow(u"second", u"", false, 1);
    const std::vector<TAlarmFrm*> w = uniq_->AlarmWindows();
    ASSERT_EQ(w.size(), 2u);
    for (int k = 0; k < 2; ++k) {
      // On a screen 1000 wide, centred windows 300 wide would stand at 350 and 366: the step is
      // added after the centring.
      const int left = c.centred ? (sw - w[k]->Width()) / 2 + 16 * k : c.clockLeft + 16 * k;
      const int top =
          c.centred ? (sh - w[k]->Height()) / 2 + 16 * k : c.clockTop + form_->Height() + 16 + 16 * k;
      EXPECT_EQ(w[k]->Left(), left) << k;
      EXPECT_EQ(w[k]->Top(), top) << k;
    }
    CloseAlarms();
  }
}

TEST_F(ReminderTest, TheMissedRemindersOfTheDayShowOnceAtStart) {
  // Its time has passed and it never fired, yet it belongs to 14 June. It must stay silent,
  // because only today's missed reminders are shown.
  TReminderData yesterday = Reminder(rrOnce, u"Yesterday", 9, 0);
  yesterday.Day = 14;
  // At 10:30:20 Stretch is past and Lunch is still ahead, so a single window is expected.
  StartAt(June(15, 10, 30, 20),
          {Reminder(rrDaily, u"Stretch", 9, 0), Reminder(rrDaily, u"Lunch", 12, 0), yesterday});
  EXPECT_EQ(Captions().size(), 1u);
  EXPECT_EQ(uniq_->AlarmWindows()[0]->RE->Text(), u"Stretch");
  EXPECT_TRUE(form_->Visible());
  // Showing a missed reminder at start already saves it as fired; no tick is needed.
  EXPECT_TRUE(ReadBack()->Item(0)->Fired());
  EXPECT_EQ(EditCaptions().size(), 3u);

  // The next start of the day finds it fired.
  CloseAlarms();
  // Restarts by hand because StartAt would write a fresh file with unfired reminders. The module
  // goes before its form, as in TearDown.
  uniq_.reset();
  form_.reset();
  ClockAt(June(15, 10, 45));
  Start();
  LoadData();
  EXPECT_TRUE(uniq_->AlarmWindows().empty());
}

TEST_F(ReminderTest, AtMidnightTheDueListsAreClearedAndMinuteZeroFires) {
  // Midnight has been due since 00:00 of the 15th, so it shows at start and is marked for that
  // day. It has to fire again for the 16th.
  StartAt(June(15, 23, 58, 30), {Reminder(rrDaily, u"Midnight", 0, 0)});
  ASSERT_EQ(uniq_->AlarmWindows().size(), 1u) << "missed today at 00:00";
  CloseAlarms();
  // Uses up the last minute of the day, so the next tick passes midnight and nothing else.
  TickAt(June(15, 23, 59, 10));
  EXPECT_TRUE(uniq_->AlarmWindows().empty());
  TickAt(June(16, 0, 0, 5));
  const std::vector<std::string> captions = Captions();
  ASSERT_EQ(captions.size(), 1u) << "the day's handler shows nothing, the minute fires";
  // The date in the caption tells this firing from the one of 15 June.
  EXPECT_NE(captions[0].find("6/16/2026"), std::string::npos) << captions[0];
  EXPECT_EQ(uniq_->Reminders()->DueList()->Count(), 0);
  // Nothing of the new day shows again later (a new skin shows what is due).
  CloseAlarms();
  TickAt(June(16, 0, 1, 0));
  // Called directly, in place of a skin change, to show that the firing at midnight left nothing
  // due.
  uniq_->ShowDueReminders();
  EXPECT_TRUE(uniq_->AlarmWindows().empty());
}

// After a sleep the time source replays every minute it missed: each reminder shows once, at its latest
// occurrence, with the number of missed occurrences.
TEST_F(ReminderTest, AfterASleepEachReminderShowsOnce) {
  // Jumping from 7:00:30 to 10:30:05 passes Water at 7:15, 8:15, 9:15 and 10:15, hence four missed
  // and 10:15 as the latest. Stretch is missed once, Now falls in the current minute and Late is
  // not reached.
  StartAt(June(15, 7, 0, 30), {Reminder(rrHourly, u"Water", 0, 15), Reminder(rrDaily, u"Stretch", 9, 0),
                               Reminder(rrDaily, u"Now", 10, 30), Reminder(rrDaily, u"Late", 23, 0)});
  ASSERT_TRUE(uniq_->AlarmWindows().empty());
  TickAt(June(15, 10, 30, 5));
  std::vector<std::string> captions = Captions();
  ASSERT_EQ(captions.size(), 3u);
  // The windows come in the order of first missed occurrence (7:15, 9:00, 10:30), although Water's
  // caption names its latest one.
  EXPECT_NE(captions[0].find("10:15"), std::string::npos) << captions[0];
  EXPECT_NE(captions[0].find("(missed: 4)"), std::string::npos) << captions[0];
  EXPECT_NE(captions[1].find("9:00"), std::string::npos) << captions[1];
  EXPECT_NE(captions[1].find("(missed: 1)"), std::string::npos) << captions[1];
  EXPECT_EQ(captions[2].find("missed"), std::string::npos) << "on time: " << captions[2];
  // The third window is two steps along the cascade: 2 * 16 = 32.
  EXPECT_EQ(uniq_->AlarmWindows()[2]->Left(), uniq_->AlarmWindows()[0]->Left() + 32);
  CloseAlarms();

  // Over the change of the day: yesterday's evening and today's morning, once each, with their own dates.
  TickAt(June(15, 22, 0, 0));
  // The jump to 22:00 passed Water again, from 11:15 to 21:15; its window is cleared before the
  // next part.
  CloseAlarms();
  // Water would otherwise fire hourly through the night and add a third window.
  uniq_->Reminders()->SetBoolean(0, rfEnabled, false);
  // From 22:00 to 9:30 the next day only Late at 23:00 and Stretch at 9:00 are passed; Now at
  // 10:30 is still ahead. Captions use a 12-hour clock, so 23:00 is looked for as 11:00.
  TickAt(June(16, 9, 30, 0));
  captions = Captions();
  ASSERT_EQ(captions.size(), 2u) << testing::PrintToString(captions);
  EXPECT_NE(captions[0].find("6/15/2026"), std::string::npos) << captions[0];
  EXPECT_NE(captions[0].find("11:00"), std::string::npos) << captions[0];
  EXPECT_NE(captions[1].find("6/16/2026"), std::string::npos) << captions[1];
  EXPECT_NE(captions[1].find("9:00"), std::string::npos) << captions[1];
  EXPECT_NE(captions[1].find("(missed: 1)"), std::string::npos) << captions[1];
}

TEST_F(ReminderTest, ASponsoredReminderDueAtStartMarksTheRegistryNotTheFile) {
  // The user's own reminder is not due until 18:00, so it opens no window and gives no reason to
  // rewrite the file.
  StartAt(June(15, 10, 30), {Reminder(rrDaily, u"Mine", 18, 0)});
  // The file's exact bytes are kept for the comparison below; any rewrite that changed a mark
  // would show.
  const std::string before = [&] {
    std::ifstream in(File(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  uniq_->actHideClock->Execute();
  auto box = rtl::MakeOwned<vl::TXStreamBox<>>(nullptr);
  zt::test::SetBytes(box->Data()->DataStream(), Records({Reminder(rrDaily, u"Buy skins", 9, 0)}));
  uniq_->LoadSponsoredReminders(box.get());
  ASSERT_EQ(uniq_->AlarmWindows().size(), 1u);
  EXPECT_TRUE(form_->Visible());
  // The record does not ask for music and automatic play is off, so this start comes from the
  // loading of sponsored reminders itself.
  EXPECT_TRUE(uniq_->actStopMusic->Visible()) << "the skin's music starts with it";
  EXPECT_TRUE(uniq_->SponsoredRemindersMenuItem->Visible());
  ASSERT_EQ(uniq_->SponsoredRemindersMenuItem->Count(), 1);

  // No skin file was opened here, so the key has no folder part; the test with a new skin shows
  // the longer form.
  EXPECT_EQ(uniq_->SponsoredKey(), u"Velmora\\Zentick\\");
  vl::TXRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly(uniq_->SponsoredKey()));
  ASSERT_TRUE(registry.ValueExists(u"1"));
  // Only the day is compared; floor drops any time of day stored with it.
  EXPECT_EQ(std::floor(registry.ReadDate(u"1")), rtl::EncodeDate(2026, 6, 15));
  std::ifstream in(File(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);

  // The skin loads again the same day (a restart): its reminder fired already.
  CloseAlarms();
  uniq_->LoadSponsoredReminders(box.get());
  EXPECT_TRUE(uniq_->AlarmWindows().empty());
  // Its menu item shows it without marking anything.
  uniq_->SponsoredRemindersMenuItem->Items(0)->Click();
  ASSERT_EQ(uniq_->AlarmWindows().size(), 1u);
  EXPECT_EQ(uniq_->AlarmWindows()[0]->RE->Text(), u"Buy skins");
}

// A new skin: its own sponsored reminders show, under its folder's key; the user's shown ones do not again.
TEST_F(ReminderTest, ANewSkinShowsItsDueRemindersOnly) {
  StartAt(June(15, 10, 30), {Reminder(rrDaily, u"Mine", 9, 0)});
  ASSERT_EQ(uniq_->AlarmWindows().size(), 1u);
  CloseAlarms();
  auto pack = rtl::MakeOwned<TXClockPack>(nullptr);
  zt::test::FillSmallPack(pack.get());
  // One reminder already past at 10:30 and one still to come, so that marking can be seen to touch
  // only the one shown.
  zt::test::SetBytes(pack->Reminders()->Data()->DataStream(),
                     Records({Reminder(rrDaily, u"Theirs", 10, 0), Reminder(rrDaily, u"Tonight", 20, 0)}));
  fs::create_directories(data_.Path("skins"));
  const std::string skin = data_.Path("skins/small.skn");
  {
    // The skin is written to disk as a real file because ChangeSkinTo takes a path, and the folder
    // of that path becomes part of the registry key.
    rtl::TMemoryStream s;
    auto filer = rtl::MakeOwned<TXClockPackFiler>();
    filer->Init(pack.get());
    ASSERT_TRUE(filer->SaveToStream(s));
    std::ofstream(skin, std::ios::binary)
        .write(reinterpret_cast<const char*>(s.Bytes().data()),
               static_cast<std::streamsize>(s.Bytes().size()));
  }
  ASSERT_TRUE(uniq_->ChangeSkinTo(rtl::Utf8ToString(skin)));
  ASSERT_EQ(uniq_->AlarmWindows().size(), 1u);
  EXPECT_EQ(uniq_->AlarmWindows()[0]->RE->Text(), u"Theirs");
  // The folder is appended as it stands, with its own forward slashes and a closing one, after the
  // backslashes of the fixed part.
  EXPECT_EQ(uniq_->SponsoredKey(), u"Velmora\\Zentick\\" + rtl::Utf8ToString(data_.Path("skins")) + u"/");
  vl::TXRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly(uniq_->SponsoredKey()));
  EXPECT_TRUE(registry.ValueExists(u"1"));
  // Tonight has not shown, so it must not be marked; a mark now would keep it silent at 20:00.
  EXPECT_FALSE(registry.ValueExists(u"2"));
  EXPECT_EQ(uniq_->SponsoredRemindersMenuItem->Count(), 2);
  // Its minute comes: the sponsored one fires.
  CloseAlarms();
  // The jump from 10:30 to 20:00 passes neither Mine at 9:00 nor Theirs at 10:00, so only Tonight
  // is left to fire.
  TickAt(June(15, 20, 0, 1));
  ASSERT_EQ(uniq_->AlarmWindows().size(), 1u);
  EXPECT_EQ(uniq_->AlarmWindows()[0]->RE->Text(), u"Tonight");
  vl::TXRegistry after;
  ASSERT_TRUE(after.OpenKeyReadOnly(uniq_->SponsoredKey()));
  EXPECT_TRUE(after.ValueExists(u"2"));
}

TEST_F(ReminderTest, DeleteAllAsksAndOnYesEmptiesTheMenuAndRemovesTheFile) {
  StartAt(June(15, 6, 0), {Reminder(rrDaily, u"A", 9, 0), Reminder(rrOnce, u"B", 10, 0)});
  // Opening the tray menu is what refreshes the enabled state of its entries, so it is called
  // before they are checked.
  uniq_->TrayMenuPopup(nullptr);
  EXPECT_TRUE(uniq_->actDeleteAllReminders->Enabled());
  EXPECT_TRUE(uniq_->EditRemindersMenuItem->Enabled());
  answer_ = ui::mrNo;
  uniq_->actDeleteAllReminders->Execute();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, u"Are you sure you want to delete all reminders?");
  EXPECT_EQ(boxes_[0].icon, vl::TXMessageIcon(vl::kIconQuestion));
  EXPECT_EQ(boxes_[0].frame, &vl::TXCmdYesNo::StaticClass());
  // The default is No, so confirming the box without reading it deletes nothing.
  EXPECT_EQ(lastDefault_, ui::mrNo);
  // After No, the list, the menu and the file must all be as they were.
  EXPECT_EQ(uniq_->Reminders()->Count(), 2);
  EXPECT_EQ(uniq_->EditRemindersMenuItem->Count(), 2);
  EXPECT_TRUE(fs::exists(File()));

  answer_ = ui::mrYes;
  fs::permissions(File(), fs::perms::owner_read);  // read-only: cleared first
  uniq_->actDeleteAllReminders->Execute();
  EXPECT_EQ(uniq_->Reminders()->Count(), 0);
  EXPECT_EQ(uniq_->EditRemindersMenuItem->Count(), 0);
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_EQ(boxes_.size(), 2u);
  // No menu popup happens in between: the deletion itself has to disable both entries.
  EXPECT_FALSE(uniq_->actDeleteAllReminders->Enabled());
  EXPECT_FALSE(uniq_->EditRemindersMenuItem->Enabled());
  // Nothing fires any more.
  TickAt(June(15, 9, 0, 1));
  EXPECT_TRUE(uniq_->AlarmWindows().empty());
}

// New Reminder, then editing it from its menu item and deleting it from the editor; the entries are disabled
// while the editor is open.
TEST_F(ReminderTest, NewEditAndDeleteFromTheEditor) {
  StartAt(June(15, 6, 0));
  Later later;
  // Gives null when no editor is open or its form is of another class.
  auto editor = [&] {
    TReminderDialog* dialog = uniq_->ReminderDialog();
    return dialog ? dynamic_cast<TReminderFrm*>(dialog->FormObject()) : nullptr;
  };
  // Posted before the command runs, because Execute() does not return until the editor closes. The
  // step runs while the editor is open and has to close it with OK.
  later.Post([&] {
    TReminderFrm* form = editor();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(uniq_->actNewReminder->Enabled());
    EXPECT_FALSE(form->DeleteBtn->Visible()) << "nothing to delete yet";
    EXPECT_EQ(uniq_->ReminderDialog()->Options()->Left, form_->Left() + form_->Width() + 20);
    // The first line of the note becomes the title, as the check for Dentist below shows.
    LoadNote(form->RE, u"Dentist\nbring the card");
    form->EditHour->SetText(u"7");
    form->EditMin->SetText(u"5");
    form->OKBtn->Click();
  });
  uniq_->actNewReminder->Execute();
  ASSERT_EQ(uniq_->Reminders()->Count(), 1);
  EXPECT_TRUE(uniq_->actNewReminder->Enabled());
  uniq_->TrayMenuPopup(nullptr);
  EXPECT_TRUE(uniq_->EditRemindersMenuItem->Enabled());
  ASSERT_EQ(EditCaptions().size(), 1u);
  EXPECT_NE(EditCaptions()[0].find("Dentist"), std::string::npos) << EditCaptions()[0];
  ASSERT_EQ(ReadBack()->Count(), 1);
  EXPECT_EQ(ReadBack()->Item(0)->Title(), u"Dentist");

  // Editing: the reminder moves to 07:10, its caption with it, and it fires then.
  later.Post([&] {
    TReminderFrm* form = editor();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(uniq_->EditRemindersMenuItem->Enabled());
    EXPECT_TRUE(form->DeleteBtn->Visible());
    // The minute is shown without a leading zero, so 7:05 gives 5.
    EXPECT_EQ(form->EditMin->Text(), u"5");
    form->EditMin->SetText(u"10");
    form->OKBtn->Click();
  });
  uniq_->EditRemindersMenuItem->Items(0)->Click();
  EXPECT_EQ(uniq_->Reminders()->Item(0)->Minute(), 10);
  EXPECT_EQ(ReadBack()->Item(0)->Minute(), 10);
  EXPECT_NE(EditCaptions()[0].find(":10"), std::string::npos) << EditCaptions()[0];
  // The old time passes in silence: the edit must have replaced the earlier alarm, not added one.
  TickAt(June(15, 7, 5, 1));
  EXPECT_TRUE(uniq_->AlarmWindows().empty());

  later.Post([&] { editor()->DeleteBtn->Click(); });
  uniq_->EditRemindersMenuItem->Items(0)->Click();
  EXPECT_EQ(uniq_->Reminders()->Count(), 0);
  // The alarm list is separate from the reminders; an entry left there would refer to a deleted
  // reminder.
  EXPECT_EQ(uniq_->Reminders()->AlarmList()->Count(), 0);
  EXPECT_EQ(uniq_->EditRemindersMenuItem->Count(), 0);
  EXPECT_EQ(ReadBack()->Count(), 0);
  TickAt(June(15, 7, 10, 1));
  EXPECT_TRUE(uniq_->AlarmWindows().empty());
  // Deleting from the editor asks no question, unlike Delete All, and none of the saves above
  // failed.
  EXPECT_TRUE(boxes_.empty());
}

// The editor changes the reminder it was opened for, found by its ID, even when the list moved meanwhile.
TEST_F(ReminderTest, TheEditedReminderIsFoundAgainByItsID) {
  StartAt(June(15, 6, 0), {Reminder(rrOnce, u"First", 9, 0), Reminder(rrOnce, u"Second", 10, 0)});
  Later later;
  later.Post([&] {
    // With the editor open on Second, deleting First moves Second from index 1 to 0. Writing back
    // by the old index would miss the one-element list.
    uniq_->Reminders()->Delete(0);
    // The menu item goes too, since items and reminders correspond by index.
    rtl::Free(uniq_->EditRemindersMenuItem->Items(0));
    auto* form = dynamic_cast<TReminderFrm*>(uniq_->ReminderDialog()->FormObject());
    form->EditHour->SetText(u"11");
    form->OKBtn->Click();
  });
  uniq_->EditRemindersMenuItem->Items(1)->Click();
  ASSERT_EQ(uniq_->Reminders()->Count(), 1);
  EXPECT_EQ(uniq_->Reminders()->Item(0)->Hour(), 11);
  // Second keeps the ID 2 it was given at loading, though it is now at index 0.
  EXPECT_EQ(uniq_->Reminders()->GetID(0), 2);
}

TEST_F(ReminderTest, AFailedSaveIsToldAndTheRemindersStay) {
  StartAt(June(15, 6, 0));
  fs::create_directories(File());  // a folder where the file goes: nothing can replace it
  Later later;
  later.Post([&] {
    auto* form = dynamic_cast<TReminderFrm*>(uniq_->ReminderDialog()->FormObject());
    LoadNote(form->RE, u"Keep me");
    form->OKBtn->Click();
  });
  uniq_->actNewReminder->Execute();
  ASSERT_EQ(boxes_.size(), 1u);
  // A find at position 0 that returns 0 means the text starts with this sentence; whatever follows
  // it is left open.
  EXPECT_EQ(boxes_[0].text.rfind(u"The reminders could not be saved.", 0), 0u)
      << rtl::StringToUtf8(boxes_[0].text);
  EXPECT_EQ(boxes_[0].frame, &vl::TXCmdOK::StaticClass());
  // A failed save does not undo the edit: the reminder stays in memory and in the menu.
  EXPECT_EQ(uniq_->Reminders()->Count(), 1);
  EXPECT_EQ(EditCaptions().size(), 1u);
  EXPECT_TRUE(fs::is_directory(File()));
}

}  // namespace
}  // namespace zentick::test
