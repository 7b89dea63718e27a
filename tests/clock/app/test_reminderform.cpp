/*
 * Drives the reminder editor, the modal dialog around it and the alarm window through their
 * controls, and compares what they show, store or open with tables of cases. An editor test first
 * chooses the hour mode through the options, then loads an item or types into the edits, and
 * finally asks for the time or saves to an item. A dialog test queues its clicks before it starts
 * the modal run, because that call does not return until a button ends it. The dialog and alarm
 * fixtures replace process-wide procedures for messages and links, and put them back or clear them
 * afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock/app/alarmform.h"
#include "clock/app/reminderform.h"
#include "framework/dialogs/messagebox.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/loop.h"
#include "platform/ui/widgets/forms.h"
#include "tests/framework/dialogs/later.h"

namespace zentick {
namespace {

using vl::dialogs::Later;

// A one-time reminder with every field set to something the editor would not write by itself.
void FillItem(TReminderItem* item, int hour, int minute, const String& note) {
  item->SetYear(2026);
  item->SetMonth(3);
  item->SetDay(14);
  item->SetHour(static_cast<uint16_t>(hour));
  item->SetMinute(static_cast<uint16_t>(minute));
  item->SetNote(note);
  item->SetPlayMusic(true);
  // Saving writes the opposite of these three: flag A 0, flag B 1 and a kind of once. A kind that
  // is still daily after a dialog run therefore proves that nothing was saved.
  item->SetFlagA(1);
  item->SetFlagB(0);
  item->SetRepeatKind(rrDaily);
}

struct EditorTest : ::testing::Test {
  rtl::Owned<TReminderFrm> form{rtl::New<TReminderFrm>(nullptr)};
  rtl::Owned<TReminderDialogOptions> options{rtl::New<TReminderDialogOptions>(nullptr)};
  rtl::Owned<TReminderItem> item{rtl::MakeOwned<TReminderItem>()};
  // Hands the options to the form again after each change. Tests call it repeatedly on one form to
  // switch modes, and before a load, so that the hour is shown under the right range.
  void Mode(bool hours24) {
    options->Hours24 = hours24;
    form->SetOptions(options.get());
  }
};

TEST_F(EditorTest, TheOptionsChooseTheHourRangeAndTheAmPmList) {
  Mode(true);
  EXPECT_EQ(form->Caption(), u"Set Reminder");
  EXPECT_EQ(form->UpDownHour->Min(), 0);
  EXPECT_EQ(form->UpDownHour->Max(), 23);
  EXPECT_FALSE(form->EditAM->Visible());
  // Midnight and noon both show as 12, so the 12-hour range runs from 1 to 12 and not from 0 to
  // 11. The list then has to tell the two halves of the day apart.
  Mode(false);
  EXPECT_EQ(form->UpDownHour->Min(), 1);
  EXPECT_EQ(form->UpDownHour->Max(), 12);
  EXPECT_TRUE(form->EditAM->Visible());
  EXPECT_EQ(form->UpDownMin->Max(), 59);
}

// What a stored hour shows in each mode, and what the shown hour saves back as.
TEST_F(EditorTest, HoursShowAndSaveInBothModes) {
  // Index 0 of the list is the morning and 1 the afternoon. Hour 13 shows as 1 with index 1 and
  // saves back as 1 + 12 = 13; hour 0 shows as 12 with index 0 and saves back as 0.
  struct Case {
    int hour;
    bool hours24;
    const char16_t* shown;
    int ampm;  // -1: not looked at
  };
  const Case cases[] = {
      {0, false, u"12", 0},  {12, false, u"12", 1}, {1, false, u"1", 0}, {11, false, u"11", 0},
      {13, false, u"1", 1},  {23, false, u"11", 1}, {0, true, u"0", -1}, {12, true, u"12", -1},
      {23, true, u"23", -1}, {9, true, u"9", -1},
  };
  for (const Case& c : cases) {
    // One form serves all the cases, so each load must also replace what the case before it left
    // in the edits and the list.
    Mode(c.hours24);
    FillItem(item.get(), c.hour, 30, u"");
    form->LoadFromItem(item.get());
    const std::string what = std::to_string(c.hour) + (c.hours24 ? " (24)" : " (12)");
    EXPECT_EQ(form->EditHour->Text(), c.shown) << what;
    // The up-down holds the shown hour, not the stored one: for 13 in 12-hour mode its position is
    // 1.
    EXPECT_EQ(form->UpDownHour->Position(), std::stoi(rtl::StringToUtf8(c.shown))) << what;
    EXPECT_EQ(form->EditMin->Text(), u"30") << what;
    if (c.ampm >= 0) {
      EXPECT_EQ(form->EditAM->ItemIndex(), c.ampm) << what;
    }
    // A new item takes the result. Saving into the loaded one would pass even if the save wrote
    // nothing, since the right hour is already in it.
    rtl::Owned<TReminderItem> out{rtl::MakeOwned<TReminderItem>()};
    form->SaveToItem(out.get());
    EXPECT_EQ(out->Hour(), c.hour) << what;
    EXPECT_EQ(out->Minute(), 30) << what;
  }
}

// The user's typing in 12-hour mode.
TEST_F(EditorTest, TwelveHourTypingSavesTheDayHour) {
  // Nothing is loaded in this test, so the time can come from nowhere but the edits and the list.
  Mode(false);
  struct Case {
    const char16_t* hour;
    int ampm;
    int stored;
  };
  // An hour of 12 counts as 0 before the afternoon adds its 12 hours: 12 with index 0 gives 0, 12
  // with index 1 gives 12, and 11 with index 1 gives 23.
  const Case cases[] = {{u"12", 0, 0}, {u"12", 1, 12}, {u"1", 1, 13}, {u"11", 0, 11}, {u"11", 1, 23}};
  for (const Case& c : cases) {
    form->EditHour->SetText(c.hour);
    form->EditAM->SetItemIndex(c.ampm);
    form->EditMin->SetText(u"5");
    // No valid time contains -1, so the check on the hour passes only if GetTime has written it.
    int hour = -1, minute = -1;
    ASSERT_TRUE(form->GetTime(hour, minute));
    EXPECT_EQ(hour, c.stored);
    form->SaveToItem(item.get());
    EXPECT_EQ(item->Hour(), c.stored);
    EXPECT_EQ(item->Minute(), 5);
  }
}

TEST_F(EditorTest, OutOfRangeTimesAreRefusedAndStoredOnesLoadClamped) {
  struct Case {
    bool hours24;
    const char16_t* hour;
    const char16_t* minute;
    bool valid;
  };
  // The limits depend on the mode: 0 is valid in 24-hour mode and refused in 12-hour mode. Empty
  // text and letters are refused as well, not read as zero.
  const Case cases[] = {{true, u"24", u"0", false}, {true, u"23", u"60", false}, {true, u"", u"0", false},
                        {true, u"x", u"0", false},  {false, u"0", u"0", false},  {false, u"13", u"0", false},
                        {true, u"0", u"59", true},  {false, u"12", u"0", true}};
  for (const Case& c : cases) {
    Mode(c.hours24);
    form->EditHour->SetText(c.hour);
    form->EditMin->SetText(c.minute);
    int hour = 0, minute = 0;
    EXPECT_EQ(form->GetTime(hour, minute), c.valid)
        << rtl::StringToUtf8(c.hour) << ":" << rtl::StringToUtf8(c.minute);
  }
  // A reminder from an old file with 25:75 shows 23:59, in either mode, without raising.
  for (bool hours24 : {true, false}) {
    Mode(hours24);
    // The stored hour is clamped before it is converted: 25 becomes 23, which shows as 11 in the
    // afternoon in 12-hour mode and saves as 11 + 12 = 23.
    FillItem(item.get(), 25, 75, u"");
    form->LoadFromItem(item.get());
    EXPECT_EQ(form->EditHour->Text(), hours24 ? u"23" : u"11");
    EXPECT_EQ(form->EditMin->Text(), u"59");
    // Saves over the item it was loaded from, so a save that did nothing would leave 25:75 there
    // and fail below.
    form->SaveToItem(item.get());
    EXPECT_EQ(item->Hour(), 23);
    EXPECT_EQ(item->Minute(), 59);
  }
}

TEST_F(EditorTest, LoadAndSaveRoundTripAsAOneTimeReminder) {
  Mode(true);
  // The bold run crosses into the title and the paragraph mark ends it, so the title checked below
  // must drop the formatting and stop before the second line.
  const String note = u"{\\rtf1\\ansi Dentist {\\b at noon}\\par bring the card}";
  FillItem(item.get(), 7, 45, note);
  item->SetID(9);
  form->LoadFromItem(item.get());
  EXPECT_TRUE(form->PlayMusicChk->Checked());
  int y = 0, m = 0, d = 0;
  rtl::DecodeDate(form->RemDate->Date(), y, m, d);
  // Packs the date into one number so that a single check covers all three parts: 2026 * 10000 + 3
  // * 100 + 14.
  EXPECT_EQ(y * 10000 + m * 100 + d, 20260314);

  rtl::Owned<TReminderItem> out{rtl::MakeOwned<TReminderItem>()};
  // The target has its ID before the save, and the save must leave it alone.
  out->SetID(9);
  form->SaveToItem(out.get());
  EXPECT_EQ(out->ID(), 9);
  EXPECT_EQ(out->Title(), u"Dentist at noon");
  EXPECT_EQ(out->Year(), 2026);
  EXPECT_EQ(out->Month(), 3);
  EXPECT_EQ(out->Day(), 14);
  EXPECT_EQ(out->DayOfWeek(), 6) << "14 March 2026 is a Saturday, counted from Monday";
  EXPECT_EQ(out->Hour(), 7);
  EXPECT_EQ(out->Minute(), 45);
  // The loaded item had flag A 1, flag B 0 and a daily kind. The editor does not carry these over
  // but writes its own fixed values.
  EXPECT_EQ(out->FlagA(), 0);
  EXPECT_EQ(out->FlagB(), 1);
  EXPECT_TRUE(out->Enabled());
  EXPECT_EQ(out->RepeatKind(), rrOnce);
  EXPECT_TRUE(out->PlayMusic());
  // A search backwards from position 0 can match nowhere else, so this tests how the note begins.
  EXPECT_EQ(out->Note().rfind(u"{\\rtf", 0), 0u) << "the note is stored as rich text";

  // The saved note loads again into the same text and the same bold run.
  rtl::Owned<TReminderFrm> again{rtl::New<TReminderFrm>(nullptr)};
  again->SetOptions(options.get());
  again->LoadFromItem(out.get());
  EXPECT_EQ(again->RE->Text(), form->RE->Text());
  rtl::Owned<TReminderItem> twice{rtl::MakeOwned<TReminderItem>()};
  again->SaveToItem(twice.get());
  // Compares two saved notes, not the saved one with the original text. Loading and saving must
  // settle, or a note would change each time it is edited.
  EXPECT_EQ(twice->Note(), out->Note());
}

TEST_F(EditorTest, AnEmptyNoteEmptiesTheEditAndGivesAnEmptyTitle) {
  Mode(true);
  FillItem(item.get(), 8, 0, u"{\\rtf1 old}");
  form->LoadFromItem(item.get());
  // Makes sure there is something to clear; otherwise the check for an empty edit below could pass
  // without the second load doing anything.
  ASSERT_FALSE(form->RE->Text().empty());
  FillItem(item.get(), 8, 0, u"");
  form->LoadFromItem(item.get());
  EXPECT_TRUE(form->RE->Text().empty());
  form->SaveToItem(item.get());
  EXPECT_EQ(item->Title(), u"");
}

TEST_F(EditorTest, TheTitleIsTheFirstPlainLineCutTo255) {
  Mode(true);
  // This note has no rich text header and loads as plain text. Of the 300 letters the title keeps
  // 255, and nothing of the second line.
  FillItem(item.get(), 8, 0, String(300, u'a') + u"\r\nsecond");
  form->LoadFromItem(item.get());
  form->SaveToItem(item.get());
  EXPECT_EQ(item->Title(), String(255, u'a'));
}

// ---- The dialog, run modally
// -------------------------------------------------------------------------------

struct DialogTest : ::testing::Test {
  Later later;
  rtl::Owned<TReminderDialog> dialog{rtl::New<TReminderDialog>(nullptr)};
  // Read while the fixture is constructed, before SetUp puts its own procedure in place, so it is
  // the one to restore.
  vl::TXMessageBoxProc saved = vl::MessageBoxProc();
  std::vector<String> messages;
  void SetUp() override {
    // Records the text and answers OK at once, so a warning never waits for a user in the middle
    // of a test.
    vl::MessageBoxProc() = [this](const String& text, const String&, const vl::TXMessageIcon&, int32_t,
                                  const rtl::ClassInfo&) {
      messages.push_back(text);
      return int32_t{ui::mrOk};
    };
  }
  void TearDown() override {
    // The replacement holds a pointer to this fixture, so it must be gone before the fixture is.
    // The loop then runs after the dialog is destroyed, to finish what is still queued.
    vl::MessageBoxProc() = saved;
    dialog.reset();
    ui::RunUntilIdle();
  }
  // Gives null when the dialog has no form or one of another type. The tests ask for it from
  // inside the modal run.
  TReminderFrm* Form() const { return dynamic_cast<TReminderFrm*>(dialog->FormObject()); }
};

TEST_F(DialogTest, CancelLeavesTheItemAndOkWritesIt) {
  FillItem(dialog->Data(), 14, 10, u"Call back");
  dialog->TypedOptions()->Hours24 = false;
  // Posted before ShowModal, which blocks until a button is pressed; the function runs inside the
  // dialog's own loop.
  later.Post([&] {
    ASSERT_NE(Form(), nullptr);
    EXPECT_EQ(Form()->EditHour->Text(), u"2");
    EXPECT_EQ(Form()->EditAM->ItemIndex(), 1);
    // Changes the hour before cancelling, so that a cancel which saved would show up as 15 instead
    // of 14.
    Form()->EditHour->SetText(u"3");
    Form()->CancelBtn->Click();
  });
  EXPECT_EQ(dialog->ShowModal(), ui::mrCancel);
  EXPECT_EQ(dialog->Data()->Hour(), 14);
  EXPECT_EQ(dialog->Data()->RepeatKind(), rrDaily) << "nothing was written";

  // The same dialog runs a second time and loads its data afresh. Only the hour is typed: the list
  // still says afternoon from the stored 14, so 3 becomes 15.
  later.Post([&] {
    ASSERT_NE(Form(), nullptr);
    Form()->EditHour->SetText(u"3");
    Form()->OKBtn->Click();
  });
  EXPECT_EQ(dialog->ShowModal(), ui::mrOk);
  EXPECT_EQ(dialog->Data()->Hour(), 15);
  EXPECT_EQ(dialog->Data()->RepeatKind(), rrOnce);
  EXPECT_TRUE(messages.empty());
}

TEST_F(DialogTest, OkWithAnHourOutOfRangeWarnsAndKeepsTheEditorOpen) {
  // The options stay as created, and the test relies on them starting in 24-hour mode: the 21
  // typed later would be refused in 12-hour mode.
  FillItem(dialog->Data(), 9, 0, u"");
  later.Post([&] {
    ASSERT_NE(Form(), nullptr);
    Form()->EditHour->SetText(u"31");
    Form()->OKBtn->Click();
    // The second step is queued from within the first, so it runs after the refused click has been
    // handled but still inside the same ShowModal.
    later.Post([&] {
      EXPECT_EQ(messages.size(), 1u);
      EXPECT_TRUE(Form() && Form()->Visible()) << "the editor stays up";
      Form()->EditHour->SetText(u"21");
      Form()->OKBtn->Click();
    });
  });
  EXPECT_EQ(dialog->ShowModal(), ui::mrOk);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(dialog->Data()->Hour(), 21);
}

// ---- Alarm window and links
// --------------------------------------------------------------------------------

struct AlarmTest : ::testing::Test {
  std::vector<std::pair<TNoteLink, String>> opened;
  void SetUp() override {
    // Takes the place of the opener for the whole process, so a click adds to the list instead of
    // starting a browser or mail program.
    SetOpenNoteLinkProc([this](TNoteLink kind, const String& address) {
      opened.emplace_back(kind, address);
      return true;
    });
  }
  void TearDown() override {
    // The opener above captures this fixture, so it must not stay set once the test is over.
    SetOpenNoteLinkProc({});
    ui::RunUntilIdle();
  }
};

TEST_F(AlarmTest, OnlyWebAndMailLinksOpenAndOnlyOnTheLeftButton) {
  struct Case {
    const char16_t* url;
    TNoteLink kind;
    const char16_t* address;
  };
  const Case cases[] = {
      {u"http://example.org/a?b=1", TNoteLink::Web, u"http://example.org/a?b=1"},
      {u"HTTPS://example.org", TNoteLink::Web, u"HTTPS://example.org"},
      {u"www.example.org", TNoteLink::Web, u"http://www.example.org"},
      {u"mailto:ann@example.org", TNoteLink::Mail, u"mailto:ann@example.org"},
      {u" mailto:ann@example.org ", TNoteLink::Mail, u"mailto:ann@example.org"},
      {u"file:///etc/passwd", TNoteLink::Refused, u""},
      {u"/usr/bin/xterm", TNoteLink::Refused, u""},
      {u"ftp://example.org", TNoteLink::Refused, u""},
      {u"javascript:alert(1)", TNoteLink::Refused, u""},
      {u"http://", TNoteLink::Refused, u""},
      {u"http://a\nb", TNoteLink::Refused, u""},
  };
  rtl::Weak<TAlarmFrm> alarm(rtl::New<TAlarmFrm>(nullptr));
  for (const Case& c : cases) {
    opened.clear();
    alarm->REURLClick(alarm->RE, c.url, ui::mbLeft);
    const std::string what = rtl::StringToUtf8(c.url);
    // A refused link does not reach the opener at all; it is not passed on with the Refused kind.
    if (c.kind == TNoteLink::Refused) {
      EXPECT_TRUE(opened.empty()) << what;
    } else {
      ASSERT_EQ(opened.size(), 1u) << what;
      EXPECT_EQ(opened[0].first, c.kind) << what;
      EXPECT_EQ(opened[0].second, c.address) << what;
    }
    opened.clear();
    alarm->REURLClick(alarm->RE, c.url, ui::mbRight);
    EXPECT_TRUE(opened.empty()) << what;
  }
  // This window was never shown or closed, so it does not free itself and the test has to do it.
  rtl::Free(alarm.Get());
}

TEST_F(AlarmTest, AlarmWindowsFreeThemselvesAndCloseIndependently) {
  rtl::Weak<TAlarmFrm> first(rtl::New<TAlarmFrm>(nullptr));
  rtl::Weak<TAlarmFrm> second(rtl::New<TAlarmFrm>(nullptr));
  // One note is rich text and the other plain; ShowNote takes both, and the markup must not appear
  // in the shown text.
  first->ShowNote(u"{\\rtf1 first}");
  second->ShowNote(u"second, plain");
  EXPECT_EQ(first->RE->Text(), u"first");
  EXPECT_EQ(second->RE->Text(), u"second, plain");
  EXPECT_TRUE(first->RE->ReadOnly());
  EXPECT_EQ(first->FormStyle(), ui::fsStayOnTop);
  first->Show();
  second->Show();
  first->Close();
  // Closing does not free the window on the spot. The loop has to run until the weak reference
  // turns null.
  ui::RunUntil([&] { return !first; }, 10000);
  EXPECT_FALSE(first) << "the closed window freed itself";
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->Visible());
  second->Close();
  ui::RunUntil([&] { return !second; }, 10000);
  EXPECT_FALSE(second);
}

}  // namespace
}  // namespace zentick
