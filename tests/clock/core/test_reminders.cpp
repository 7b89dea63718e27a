// Reminders: the record's bytes (built here field by field, not by the writer), reading damaged streams, the
// reminders file, the alarm index and the due list for a day, and the schedule and occurrence texts.
#include "clock/core/reminders.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/language.h"
#include "framework/core/strings_x.h"
#include "platform/os/filesystem.h"
#include "platform/os/langid.h"
#include "platform/os/registry.h"
#include "platform/rtl/filestreams.h"
#include "tests/clock/core/clock_fixture.h"
#include "tests/support/config_home.h"
#include "tests/support/fifo.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace zentick::test {
namespace {

namespace fs = std::filesystem;

// Refuses every rename, as a file system can where the tests (root) cannot make it.
class RefusingRename : public os::FileSystem {
 public:
  // Reports the failure as the returned error number. The other file operations are inherited, so
  // a save fails just at putting the new file in place.
  int Rename(const std::string&, const std::string&) override { return EACCES; }
};

// ---- The record, byte by byte -----------------------------------------------------------------------------

struct Fields {
  // The defaults describe an enabled daily reminder at 09:00 on 2024-03-06, the date the fixture's
  // clock stands on. Its day of the week is 4, a Wednesday counted from Sunday as 1.
  uint16_t id = 1;
  std::string title = "Title";  // Windows-1252 bytes
  std::string textA, textB;
  uint16_t year = 2024, month = 3, day = 6, dow = 4, hour = 9, minute = 0;
  uint8_t flagA = 0, fired = 0, flagB = 0, enabled = 1, music = 0, kind = 2;
  double started = 0;
  std::string note;  // UTF-8 bytes
};

// Low byte first: 0x1234 is stored as 34 12.
void Put16(std::string& b, int at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

// Low byte first as well: a note length of 6 becomes 06 00 00 00.
void Put32(std::string& b, int at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Writes a length byte followed by the text, overwriting in place so the record keeps its size.
// The text may have at most 255 bytes: a longer one would wrap the length byte and run into the
// next field.
void PutShort(std::string& b, int at, const std::string& s) {
  b[at] = static_cast<char>(s.size());
  b.replace(at + 1, s.size(), s);
}

// The 800 bytes of the table, then the note.
std::string RecordBytes(const Fields& f) {
  // Starting from zeros fixes the unused rest of each text field, so whole records can be compared
  // byte for byte.
  std::string b(800, '\0');
  Put16(b, 0, f.id);
  PutShort(b, 2, f.title);
  PutShort(b, 258, f.textA);
  Put16(b, 514, f.year);
  Put16(b, 516, f.month);
  Put16(b, 518, f.day);
  Put16(b, 520, f.dow);
  Put16(b, 522, f.hour);
  Put16(b, 524, f.minute);
  b[526] = static_cast<char>(f.flagA);
  b[527] = static_cast<char>(f.fired);
  // The date goes in as the raw 8 bytes of the double, filling 528 to 535 without a gap before the
  // next flag.
  std::memcpy(&b[528], &f.started, 8);  // little-endian host
  b[536] = static_cast<char>(f.flagB);
  b[537] = static_cast<char>(f.enabled);
  b[538] = static_cast<char>(f.music);
  PutShort(b, 539, f.textB);
  b[795] = static_cast<char>(f.kind);
  // The length counts UTF-8 bytes, not characters. It ends the table at byte 800, and the note
  // follows directly.
  Put32(b, 796, static_cast<uint32_t>(f.note.size()));
  return b + f.note;
}

std::string Bytes(rtl::TMemoryStream& s) { return std::string(s.Bytes().begin(), s.Bytes().end()); }

rtl::Owned<rtl::TMemoryStream> StreamOf(const std::string& bytes) {
  auto s = rtl::MakeOwned<rtl::TMemoryStream>();
  // An empty string has nothing to write, so the stream just stays empty.
  if (!bytes.empty()) s->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Rewinds, because writing leaves the position at the end and a reader would find nothing there.
  s->SetPosition(0);
  return s;
}

// The index as text, in its own order, so that one comparison checks both the minutes and the
// sorting.
std::vector<std::string> Keys(const TAlarmList& alarms) {
  std::vector<std::string> out;
  for (int i = 0; i < alarms.Count(); ++i) out.push_back(rtl::StringToUtf8(alarms.Get(i)));
  return out;
}

std::string U8(const rtl::String& s) { return rtl::StringToUtf8(s); }

// The clock stands on Wednesday 2024-03-06 12:00:30; English texts; formats that do not depend on a locale.
class ReminderTest : public ClockFixture {
 protected:
  void SetUp() override {
    ClockFixture::SetUp();
    // The clock has to stand before any reminder is made, since a new one takes its date and time
    // from it.
    StartClockAt(At(2024, 3, 6, 12, 0, 30));
    std::string words;
    const std::pair<uint32_t, const char*> texts[] = {
        {kTxtAt, "at"},
        {kTxtOnce, "Once on"},
        {kTxtHourly, "Every hour"},
        {kTxtDaily, "Daily"},
        {kTxtWeekly, "Every"},
        {kTxtMonthly, "Monthly on the"},
        {kTxtYearly, "Yearly on"},
    };
    // Each line gives the text's ID as eight hex digits, an equals sign and the text turned into
    // digit groups, which is the form LoadWords reads.
    for (const auto& [id, text] : texts)
      words += U8(rtl::IntToHex(id, 8)) + "=" + U8(vl::BytesToDigitGroups(text, 36)) + "\r\n";
    auto s = StreamOf(words);
    vl::CurrentLg().LoadWords(*s, true);
    // The format settings are shared by the whole process, so the present ones are kept for
    // TearDown to put back.
    saved_ = ReminderFormatSettings();
    vl::TXFormatSettings f = saved_;
    f.ShortDateFormat = u"yyyy-mm-dd";
    f.ShortTimeFormat = u"hh:nn";
    f.Names = rtl::EnglishDateTimeNames();  // whatever the locale of the machine running the tests
    SetReminderFormatSettings(f);
    list_ = rtl::MakeOwned<TReminderList>();
  }
  void TearDown() override {
    // The list goes first, while the clock and the texts are still there. The base class comes
    // last because it finalizes the clock.
    list_.reset();
    SetReminderFormatSettings(saved_);
    vl::CurrentLg().Clear();
    tmp_.reset();
    ClockFixture::TearDown();
  }

  // The folder is made on first use, so tests that touch no file create none.
  std::string Dir() {
    if (!tmp_) tmp_.emplace("zt-clock-rem");
    return tmp_->Path();
  }
  rtl::String File() { return rtl::Utf8ToString(File8()); }
  std::string File8() { return Dir() + "/clockrem.dat"; }
  void WriteFile(const std::string& bytes) {
    // The stream is a temporary, so the file is closed and complete when this statement ends.
    std::ofstream(Dir() + "/clockrem.dat", std::ios::binary) << bytes;
  }
  // The suffix picks a neighbour of the file, such as ".bak". A file that cannot be opened reads
  // as an empty string, so a check against non-empty bytes also shows that it exists.
  std::string ReadFile(const std::string& suffix = "") {
    std::ifstream in(File8() + suffix, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> DirEntries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Dir())) names.push_back(e.path().filename().string());
    return names;
  }
  // Adds to what the list already holds; tests that want just these records clear it first.
  void LoadBytes(const std::string& bytes) {
    auto s = StreamOf(bytes);
    list_->LoadFromRecordStream(*s);
  }
  // The due list keeps the reminder items themselves as its objects, so their IDs can be read
  // straight from it.
  std::vector<uint16_t> DueIDs() {
    std::vector<uint16_t> ids;
    for (int i = 0; i < list_->DueList()->Count(); ++i)
      ids.push_back(static_cast<TReminderItem*>(list_->DueList()->GetObject(i))->ID());
    return ids;
  }
  // The date and the day of the week are those of the fixture's clock, so a reminder of a known
  // kind falls on today unless a test edits a field.
  TReminderData Data(uint8_t kind, uint16_t hour, uint16_t minute) {
    TReminderData d;
    d.RepeatKind = kind;
    d.Title = u"T";
    d.Year = 2024;
    d.Month = 3;
    d.Day = 6;
    d.DayOfWeek = 4;
    d.Hour = hour;
    d.Minute = minute;
    return d;
  }

  rtl::Owned<TReminderList> list_;
  vl::TXFormatSettings saved_;
  std::optional<zt::test::TempDir> tmp_;
};

TEST_F(ReminderTest, TheRecordLayoutMatchesIndependentlyBuiltBytes) {
  Fields f;
  f.id = 0x1234;
  // The literal is split because a hex escape takes in every hex digit that follows: the final "e"
  // would otherwise become part of \xDF.
  f.title =
      "Gr\xFC\xDF"
      "e";  // "Grüße" in Windows-1252
  f.textA = "extra A";
  f.textB = "B";
  f.year = 2025;
  f.month = 11;
  f.day = 30;
  f.dow = 7;
  f.hour = 23;
  f.minute = 59;
  // Two different patterns for the two flags, so exchanging them or reducing them to true and
  // false would show.
  f.flagA = 0xA5;
  f.fired = 1;
  f.started = 45357.0;
  f.flagB = 0x5A;
  f.enabled = 1;
  f.music = 1;
  f.kind = 5;
  f.note = "\xE2\x82\xAC \xC3\xBC";  // "€ ü"
  std::string bytes = RecordBytes(f);
  bytes[200] = 'x';  // past the title's length: kept as it is

  auto in = StreamOf(bytes);
  auto item = rtl::MakeOwned<TReminderItem>();
  ASSERT_EQ(item->ReadFromStream(*in), TReadResult::Read);
  // The reader stops exactly behind the note, which is where a following record would begin.
  EXPECT_EQ(in->Position(), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(item->ID(), 0x1234);
  EXPECT_EQ(item->Title(), u"Grüße");
  EXPECT_EQ(item->TextA(), u"extra A");
  EXPECT_EQ(item->TextB(), u"B");
  EXPECT_EQ(item->Year(), 2025);
  EXPECT_EQ(item->Month(), 11);
  EXPECT_EQ(item->Day(), 30);
  EXPECT_EQ(item->DayOfWeek(), 7);
  EXPECT_EQ(item->Hour(), 23);
  EXPECT_EQ(item->Minute(), 59);
  EXPECT_EQ(item->FlagA(), 0xA5);
  EXPECT_TRUE(item->Fired());
  EXPECT_EQ(item->StartedDate(), 45357.0);
  EXPECT_EQ(item->FlagB(), 0x5A);
  EXPECT_TRUE(item->Enabled());
  EXPECT_TRUE(item->PlayMusic());
  EXPECT_EQ(item->RepeatKind(), rrYearly);
  // Six bytes for three characters: the euro sign takes 3, the space 1 and the "ü" 2.
  EXPECT_EQ(item->NoteLength(), 6u);
  EXPECT_EQ(item->Note(), u"€ ü");

  rtl::TMemoryStream out;
  item->WriteToStream(out);
  // The item keeps the raw record, so the stray byte at 200 comes back although no accessor shows
  // it.
  EXPECT_EQ(Bytes(out), bytes);

  // Set field by field, the writer gives the same bytes (the stray byte aside).
  auto made = rtl::MakeOwned<TReminderItem>();
  made->SetID(0x1234);
  made->SetTitle(u"Grüße");
  made->SetTextA(u"extra A");
  made->SetTextB(u"B");
  made->SetYear(2025);
  made->SetMonth(11);
  made->SetDay(30);
  made->SetDayOfWeek(7);
  made->SetHour(23);
  made->SetMinute(59);
  made->SetFlagA(0xA5);
  made->SetFired(true);
  made->SetStartedDate(45357.0);
  made->SetFlagB(0x5A);
  made->SetEnabled(true);
  made->SetPlayMusic(true);
  made->SetRepeatKind(rrYearly);
  made->SetNote(u"€ ü");
  rtl::TMemoryStream out2;
  made->WriteToStream(out2);
  // Compared with fresh bytes instead of the edited ones, because a record set through its fields
  // has no stray byte.
  EXPECT_EQ(Bytes(out2), RecordBytes(f));
}

TEST_F(ReminderTest, ANewReminderTakesTheClocksPresentMinute) {
  auto item = rtl::MakeOwned<TReminderItem>();
  Fields f;
  // A reminder made outside a list has the ID 0; the list gives out IDs starting from 1.
  f.id = 0;
  f.title = "";
  f.dow = 3;  // the clock's day of the week counts from Monday
  f.hour = 12;
  f.minute = 0;
  f.flagA = 1;
  f.kind = 0;
  // The started date is today's midnight without the time, while the hour and minute fields take
  // the clock's 12:00.
  f.started = At(2024, 3, 6, 0, 0);
  rtl::TMemoryStream out;
  item->WriteToStream(out);
  EXPECT_EQ(Bytes(out), RecordBytes(f));

  auto copy = rtl::MakeOwned<TReminderItem>();
  item->SetNote(u"note");
  item->SetTitle(u"copied");
  // The note is kept beside the 800-byte record, so a copy has to carry both, and both are
  // checked.
  copy->Assign(item.get());
  EXPECT_EQ(copy->Record(), item->Record());
  EXPECT_EQ(copy->Note(), u"note");
}

TEST_F(ReminderTest, RecordStreamsReadBackWhatWasWritten) {
  const uint16_t a = list_->AddReminder(Data(rrDaily, 9, 0));
  TReminderData withNote = Data(rrOnce, 18, 30);
  withNote.Note = u"{\\rtf1 Zahnarzt \u00e4}";
  withNote.Title = u"Dentist";
  const uint16_t b = list_->AddReminder(withNote);
  const uint16_t c = list_->AddReminder(Data(rrWeekly, 7, 15));
  rtl::TMemoryStream s;
  list_->SaveToStream(s);

  auto again = rtl::MakeOwned<TReminderList>();
  // Saving left the position at the end of the stream. Loading goes back to the start by itself,
  // so no rewind is needed here.
  again->LoadFromRecordStream(s);
  ASSERT_EQ(again->Count(), 3);
  EXPECT_EQ((std::vector<uint16_t>{again->GetID(0), again->GetID(1), again->GetID(2)}),
            (std::vector<uint16_t>{a, b, c}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(again->Item(i)->Record(), list_->Item(i)->Record()) << i;
    // The record holds just the note's length, so the note's text is compared separately.
    EXPECT_EQ(again->GetNote(i), list_->GetNote(i)) << i;
    EXPECT_EQ(again->Get(i), list_->Get(i)) << i;
  }
  EXPECT_EQ(again->GetNote(1), u"{\\rtf1 Zahnarzt \u00e4}");
  EXPECT_EQ(again->Item(0)->NoteLength(), 0u);

  again->LoadFromRecordStream(s);  // adds, from the stream's start
  // Loading from a stream does not clear the list, unlike loading from a file, so the three
  // records are now there twice.
  EXPECT_EQ(again->Count(), 6);
}

TEST_F(ReminderTest, ReadingStopsCleanlyAtTheFirstRecordThatIsNotWhole) {
  Fields one, two, three;
  one.id = 1;
  two.id = 2;
  two.note = "second note";
  three.id = 3;
  const std::string a = RecordBytes(one), b = RecordBytes(two), c = RecordBytes(three);
  std::string hugeNote = b;
  // The record claims a note of nearly 4 GiB. The reader must see that the stream is shorter and
  // stop there, dropping this record and the good one behind it.
  Put32(hugeNote, 796, 0xFFFFFFFFu);
  // A long note that is all there is a note, whatever its length. Three bytes a character keep the test fast.
  Fields big = two;
  // Doubling 3 bytes until they pass 16 MiB (16,777,216) goes from 12,582,912 to 25,165,824.
  // Because whole characters are doubled, the note stays valid UTF-8.
  big.note = "\xE2\x82\xAC";  // "€"
  while (big.note.size() <= (16u << 20)) big.note += big.note;

  struct Case {
    const char* name;
    std::string bytes;
    std::vector<uint16_t> ids;
  };
  // A record counts when both its 800 bytes and its note are complete. With the last note cut by 3
  // bytes, record 2 is left out although its table is whole.
  const Case cases[] = {
      {"empty", "", {}},
      {"whole", a + b + c, {1, 2, 3}},
      {"cut inside the last record", a + b + c.substr(0, 500), {1, 2}},
      {"cut inside the last note", a + b.substr(0, b.size() - 3), {1}},
      {"note length past the end", a + hugeNote + c, {1}},
      {"note over 16 MiB", a + RecordBytes(big) + c, {1, 2, 3}},
  };
  for (const Case& k : cases) {
    // Loading a stream adds to the list, so the records of the previous case have to go first.
    list_->Clear();
    LoadBytes(k.bytes);
    std::vector<uint16_t> ids;
    for (int i = 0; i < list_->Count(); ++i) ids.push_back(list_->GetID(i));
    EXPECT_EQ(ids, k.ids) << k.name;
  }
}

TEST_F(ReminderTest, ImpossibleDatesAndTimesLoadNeverFireAndAreWrittenBackUnchanged) {
  Fields good, badMonth, badHour, badFeb, badMinute, alsoGood;
  good.id = 1;  // daily 09:00: due
  // Each bad record spoils one field, and good ones stand first and last, so the test also shows
  // that a bad record does not stop the reading.
  badMonth.id = 2;
  badMonth.kind = rrOnce;
  badMonth.month = 13;
  badHour.id = 3;  // today, but at 25:00
  badHour.kind = rrOnce;
  badHour.hour = 25;
  badFeb.id = 4;
  badFeb.kind = rrYearly;
  badFeb.month = 2;
  badFeb.day = 31;
  badMinute.id = 5;
  badMinute.kind = rrHourly;
  badMinute.minute = 75;
  alsoGood.id = 6;  // daily 13:00: an alarm
  alsoGood.hour = 13;
  const std::string bytes = RecordBytes(good) + RecordBytes(badMonth) + RecordBytes(badHour) +
                            RecordBytes(badFeb) + RecordBytes(badMinute) + RecordBytes(alsoGood);
  WriteFile(bytes);
  list_->LoadFromFile(File());
  ASSERT_EQ(list_->Count(), 6);
  // The text shows impossible numbers as they are stored, without raising or correcting them.
  EXPECT_EQ(U8(list_->Get(1)), "Once on 2024-13-06 at 09:00 - Title");
  EXPECT_EQ(U8(list_->Get(2)), "Once on 2024-03-06 at 25:00 - Title");
  EXPECT_EQ(U8(list_->Get(3)), "Yearly on 31 February at 09:00 - Title");
  EXPECT_EQ(U8(list_->Get(4)), "Every hour at 75 - Title");
  // 09:00 is minute 540 and 13:00 is minute 780. The four impossible reminders add no key.
  EXPECT_EQ(Keys(*list_->AlarmList()), (std::vector<std::string>{"0540", "0780"}));
  // The clock stands at 12:00:30, so 09:00 has passed and 13:00 is still to come.
  EXPECT_EQ(DueIDs(), std::vector<uint16_t>{1});
  list_->SaveToFile(File());
  // Loading must not repair the fields, or a save would change a file the user never edited.
  EXPECT_EQ(ReadFile(), bytes);

  for (int i = 0; i < list_->Count(); ++i) {  // composing the alarm caption does not raise either
    // Works on a copy, so that the list's own items stay as loaded whatever composing the text
    // does to the date.
    auto copy = rtl::MakeOwned<TReminderItem>();
    copy->Assign(list_->Item(i));
    EXPECT_FALSE(copy->GetOccurrenceText().empty());
  }
}

TEST_F(ReminderTest, TheFileIsReplacedWholeOrNotAtAll) {
  list_->LoadFromFile(File());  // missing: empty
  EXPECT_EQ(list_->Count(), 0);
  // An empty file is a valid one without reminders, not a damaged one.
  WriteFile("");
  list_->LoadFromFile(File());
  EXPECT_EQ(list_->Count(), 0);

  list_->AddReminder(Data(rrDaily, 8, 0));
  list_->AddReminder(Data(rrOnce, 9, 30));
  list_->SaveToFile(File());
  rtl::TMemoryStream expected;
  list_->SaveToStream(expected);
  EXPECT_EQ(ReadFile(), Bytes(expected));
  // Also proves that saving leaves no temporary file beside the finished one.
  EXPECT_EQ(DirEntries(), std::vector<std::string>{"clockrem.dat"});

  auto loaded = rtl::MakeOwned<TReminderList>();
  loaded->AddReminder(Data(rrDaily, 1, 0));
  loaded->LoadFromFile(File());  // clears first
  EXPECT_EQ(loaded->Count(), 2);

  // A file that cannot be put in place: the old file stays, nothing is left behind.
  list_->AddReminder(Data(rrOnce, 10, 0));
  {
    RefusingRename refusing;
    // The refusal holds for this block; the later save in this test goes through the usual file
    // system again.
    os::ScopedFileSystem scope(refusing);
    EXPECT_THROW(list_->SaveToFile(File()), rtl::EFCreateError);
  }
  // The file still has the two reminders of the earlier save, while the list in memory already
  // holds three.
  EXPECT_EQ(ReadFile(), Bytes(expected));
  EXPECT_EQ(DirEntries(), std::vector<std::string>{"clockrem.dat"});

  // Whatever the writer writes, the reader reads: a note over 16 MiB too.
  TReminderData big = Data(rrOnce, 11, 0);
  // 16,777,216 / 3 + 1 = 5,592,406 characters, which make 16,777,218 bytes: two more than 16 MiB.
  big.Note.assign((16u << 20) / 3 + 1, u'\u20AC');  // three bytes each in UTF-8
  list_->AddReminder(big);
  list_->SaveToFile(File());
  loaded->LoadFromFile(File());
  // Two reminders from the first save, the one whose save was refused, which stayed in the list,
  // and the big one at index 3.
  ASSERT_EQ(loaded->Count(), 4);
  EXPECT_EQ(loaded->GetNote(3), big.Note);
}

TEST_F(ReminderTest, AFileThatDidNotLoadWholeIsCopiedAsideBeforeTheFirstSave) {
  Fields one, two;
  one.id = 1;
  two.id = 2;
  // 800 whole bytes and 500 of the next record: the first reminder loads and the second cannot.
  const std::string cut = RecordBytes(one) + RecordBytes(two).substr(0, 500);
  WriteFile(cut);
  // Sets narrow permissions so the check further down can tell that the copy took them over and
  // did not get the defaults for new files.
  ASSERT_EQ(chmod(File8().c_str(), 0600), 0);
  list_->LoadFromFile(File());
  ASSERT_EQ(list_->Count(), 1);
  EXPECT_FALSE(fs::exists(Dir() + "/clockrem.dat.bak"));  // only a save would lose anything
  // This save would lose the 500 bytes that could not be read, so the file as it was is copied
  // aside before it is replaced.
  list_->SaveToFile(File());
  EXPECT_EQ(ReadFile(".bak"), cut);
  EXPECT_EQ(fs::status(Dir() + "/clockrem.dat.bak").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  // The new file has just the reminder that loaded; the cut rest survives in the copy alone.
  EXPECT_EQ(ReadFile(), RecordBytes(one));

  // Later saves, and loads and saves of whole files, leave the copy alone.
  list_->AddReminder(Data(rrDaily, 8, 0));
  list_->SaveToFile(File());
  list_->LoadFromFile(File());
  list_->SaveToFile(File());
  // The list remembers that its copy is made. Copying at every save would replace the damaged
  // original with a good file and lose what the copy is for.
  EXPECT_EQ(ReadFile(".bak"), cut);

  // A newer file that did not load whole replaces it.
  const std::string cutAgain = RecordBytes(two) + "x";
  // A single byte after a whole record is enough for the file to count as not loaded whole.
  WriteFile(cutAgain);
  list_->LoadFromFile(File());
  list_->SaveToFile(File());
  EXPECT_EQ(ReadFile(".bak"), cutAgain);

  // No copy, no save: the file stays as it is.
  WriteFile(cut);
  list_->LoadFromFile(File());
  fs::remove(Dir() + "/clockrem.dat.bak");
  // A folder under the copy's name keeps the copy from being written, so the save has to give up
  // before it touches the file.
  fs::create_directory(Dir() + "/clockrem.dat.bak");
  EXPECT_THROW(list_->SaveToFile(File()), rtl::EFCreateError);
  EXPECT_EQ(ReadFile(), cut);
}

TEST_F(ReminderTest, AFifoInPlaceOfTheFileIsRefusedAtOnce) {
  // Opening a FIFO for reading normally waits until someone writes to it, which would hang the
  // program at its start.
  ASSERT_TRUE(zt::test::MakeFifo(File8()));
  bool refused = false;
  EXPECT_TRUE(zt::test::ReturnsWithoutWaitingOnFifo(File8(), [&] {
    try {
      list_->LoadFromFile(File());
    } catch (const rtl::EFOpenError&) {
      // The exception is caught inside the lambda so that the helper sees a normal return; the
      // flag carries the result out.
      refused = true;
    }
  }));
  EXPECT_TRUE(refused);
  // Nothing was read, and nothing is to be kept: a save puts a file in its place.
  list_->AddReminder(Data(rrDaily, 8, 0));
  list_->SaveToFile(File());
  EXPECT_TRUE(fs::is_regular_file(File8()));
  // Nothing was loaded in part, so there is nothing to copy aside.
  EXPECT_FALSE(fs::exists(File8() + ".bak"));
}

TEST_F(ReminderTest, TextsAreCutToTheirFieldAfterEncodingOnACharacterBoundary) {
  struct Case {
    rtl::String text;
    size_t bytes;
  };
  // One character outside the basic plane: two UTF-16 units that belong together.
  const rtl::String emoji = u"\U0001F600";
  // A size of 0 means the exact length is not fixed. In that case 254 letters leave one byte of
  // the field, and the cut must keep or drop the emoji as a whole.
  const Case cases[] = {
      {rtl::String(300, u'a'), 255},
      {rtl::String(300, u'\u00e9'), 255},          // é: one byte each in the code page
      {rtl::String(254, u'a') + emoji + u"b", 0},  // the pair is not split
      {rtl::String(10, u'z'), 10},
  };
  for (const Case& c : cases) {
    TReminderData d = Data(rrOnce, 8, 0);
    d.Title = c.text;
    d.TextA = c.text;
    d.TextB = c.text;
    list_->Clear();
    list_->AddReminder(d);
    const TReminderItem* r = list_->Item(0);
    // The offsets of the length bytes of the title, text A and text B in the record.
    for (int off : {2, 258, 539}) {
      const size_t len = r->Record()[off];
      EXPECT_LE(len, 255u);
      if (c.bytes) {
        EXPECT_EQ(len, c.bytes);
      }
    }
    const rtl::String title = r->Title();
    EXPECT_EQ(r->TextA(), title);
    EXPECT_EQ(r->TextB(), title);
    if (c.bytes) {
      // These cases take one byte a character, so the byte count can serve as a character count.
      EXPECT_EQ(title, c.text.substr(0, c.bytes));
    }
    EXPECT_FALSE(title.empty());
    // Units from 0xD800 to 0xDFFF are halves of a pair; a text ending in one would have been cut
    // in the middle.
    EXPECT_TRUE(title.back() < 0xD800 || title.back() >= 0xE000) << "no half of a pair";
  }
}

TEST_F(ReminderTest, AddingTakesTheSmallestFreeIDAndSetsTheFields) {
  EXPECT_EQ(list_->AddReminder(Data(rrOnce, 8, 0)), 1);
  EXPECT_EQ(list_->AddReminder(Data(rrOnce, 8, 0)), 2);
  EXPECT_EQ(list_->AddReminder(Data(rrOnce, 8, 0)), 3);
  list_->Delete(list_->IndexOfID(2));
  EXPECT_EQ(list_->AddReminder(Data(rrOnce, 8, 0)), 2);
  // The freed ID is used again, but the reminder goes to the end: the IDs are now in the order 1,
  // 3, 2. An ID therefore says nothing about the position.
  EXPECT_EQ(list_->IndexOfID(2), 2);
  EXPECT_EQ(list_->IndexOfID(9), -1);

  TReminderData d = Data(rrOnce, 10, 15);
  d.FlagA = 7;
  d.FlagB = 1;
  d.PlayMusic = true;
  d.Note = u"n";
  // AddReminder returns an ID, not an index, so it has to be looked up before Item is used.
  const int once = list_->IndexOfID(list_->AddReminder(d));
  d.RepeatKind = rrDaily;
  const int daily = list_->IndexOfID(list_->AddReminder(d));
  EXPECT_EQ(list_->Item(once)->FlagA(), 7);
  EXPECT_EQ(list_->Item(daily)->FlagA(), 0) << "flag A only for one-time reminders";
  for (int i : {once, daily}) {
    const TReminderItem* r = list_->Item(i);
    EXPECT_FALSE(r->Fired());
    EXPECT_TRUE(r->Enabled());
    EXPECT_TRUE(r->PlayMusic());
    EXPECT_EQ(r->FlagB(), 1);
    EXPECT_EQ(r->Note(), u"n");
    EXPECT_EQ(r->Hour(), 10);
    EXPECT_EQ(r->Minute(), 15);
  }
  EXPECT_EQ(U8(list_->Get(daily)), "Daily at 10:15 - T");
}

TEST_F(ReminderTest, TheAlarmIndexHoldsTodaysAlarmsByRepeatKind) {
  // Today is Wednesday 2024-03-06: day of the week 4 counted from Sunday.
  struct Case {
    const char* name;
    TReminderData data;
    bool enabled;
    std::vector<std::string> keys;
  };
  // Takes the standard data for today and lets a case change just the fields that matter to it.
  auto with = [&](uint8_t kind, uint16_t h, uint16_t m, auto edit) {
    TReminderData d = Data(kind, h, m);
    edit(d);
    return d;
  };
  std::vector<std::string> hourly;
  // One key for each hour at its minute 15: "0015", "0075" and so on up to 23 * 60 + 15 = "1395".
  for (int h = 0; h < 24; ++h) hourly.push_back(U8(vl::ZeroPad(h * 60 + 15, 4)));
  const Case cases[] = {
      {"once today", Data(rrOnce, 8, 0), true, {"0480"}},
      {"once tomorrow", with(rrOnce, 8, 0, [](TReminderData& d) { d.Day = 7; }), true, {}},
      {"hourly", Data(rrHourly, 3, 15), true, hourly},
      // Only its minute places an hourly reminder: an hour field out of range does not keep it silent.
      {"hourly with an hour of 30", Data(rrHourly, 30, 15), true, hourly},
      {"daily", Data(rrDaily, 23, 59), true, {"1439"}},
      {"weekly on Wednesday", Data(rrWeekly, 9, 0), true, {"0540"}},
      {"weekly on Monday", with(rrWeekly, 9, 0, [](TReminderData& d) { d.DayOfWeek = 2; }), true, {}},
      {"monthly on the 6th",
       with(rrMonthly, 0, 0,
            [](TReminderData& d) {
              // The month and year are moved away on purpose: a monthly reminder looks at the day
              // of the month alone.
              d.Month = 1;
              d.Year = 1999;
            }),
       true,
       {"0000"}},
      {"monthly on the 7th", with(rrMonthly, 0, 0, [](TReminderData& d) { d.Day = 7; }), true, {}},
      {"yearly on 6 March", with(rrYearly, 12, 0, [](TReminderData& d) { d.Year = 2001; }), true, {"0720"}},
      {"yearly on 6 April", with(rrYearly, 12, 0, [](TReminderData& d) { d.Month = 4; }), true, {}},
      {"disabled", Data(rrDaily, 9, 0), false, {}},
      {"unknown kind", Data(6, 9, 0), true, {}},
  };
  for (const Case& c : cases) {
    list_->Clear();
    list_->AddReminder(c.data);
    if (!c.enabled) list_->Item(0)->SetEnabled(false);
    // The reminder was enabled when it was added, so the index is built again to judge every case
    // by the same path.
    list_->RebuildDaySchedule();
    EXPECT_EQ(Keys(*list_->AlarmList()), c.keys) << c.name;
    for (int i = 0; i < list_->AlarmList()->Count(); ++i) {
      const TAlarmItem* a = list_->AlarmList()->Alarm(i);
      // Index entries refer to the list's own items, not to copies, and the hourly case has 24
      // entries for one item.
      EXPECT_EQ(a->Item, list_->Item(0)) << c.name;
      EXPECT_EQ(a->ID, list_->GetID(0)) << c.name;
      EXPECT_EQ(U8(TAlarmList::Key(a->MinOfDay)), Keys(*list_->AlarmList())[i]) << c.name;
    }
  }
}

TEST_F(ReminderTest, FindingAMinuteGivesItsFirstAlarm) {
  list_->AddReminder(Data(rrDaily, 8, 0));
  // Gives 24 alarms, one of which falls on 08:00 and joins the two daily reminders of that minute.
  list_->AddReminder(Data(rrHourly, 0, 0));
  list_->AddReminder(Data(rrDaily, 8, 0));
  list_->AddReminder(Data(rrDaily, 7, 59));
  TAlarmList& alarms = *list_->AlarmList();
  int i = -1;
  ASSERT_TRUE(alarms.FindMinute(480, i));
  int n = 0;
  for (; i + n < alarms.Count() && alarms.Alarm(i + n)->MinOfDay == 480; ++n) {
  }
  EXPECT_EQ(n, 3);
  // The entry in front is 07:59, so the search gave the first of the three alarms at 480, not just
  // one of them.
  EXPECT_EQ(alarms.Alarm(i - 1)->MinOfDay, 479);
  EXPECT_FALSE(alarms.FindMinute(481, i));
  // When the minute is not found, the index is still set, to the first alarm after it: 09:00 of
  // the hourly reminder.
  EXPECT_EQ(alarms.Alarm(i)->MinOfDay, 540);
  // Four digits with leading zeros make the order of the texts the order of the times; unpadded,
  // "1000" would come before "480".
  EXPECT_EQ(alarms.Key(7), u"0007");
  EXPECT_EQ(alarms.Key(1439), u"1439");

  // Building the whole day at once orders each minute's alarms as adding them one by one did.
  auto order = [&] {
    std::vector<uint16_t> ids;
    EXPECT_TRUE(alarms.FindMinute(480, i));
    for (; i < alarms.Count() && alarms.Alarm(i)->MinOfDay == 480; ++i) ids.push_back(alarms.Alarm(i)->ID);
    return ids;
  };
  // Reminders due in the same minute have a fixed order among themselves, which must not depend on
  // how the index was built.
  const std::vector<uint16_t> oneByOne = order();
  list_->RebuildDaySchedule();
  EXPECT_EQ(order(), oneByOne);
  // 24 alarms of the hourly reminder and one for each of the three daily ones.
  EXPECT_EQ(alarms.Count(), 24 + 3);
  for (int k = 1; k < alarms.Count(); ++k) EXPECT_LE(alarms.Get(k - 1), alarms.Get(k));
}

TEST_F(ReminderTest, TheDueListHoldsTodaysRemindersWhoseTimePassedWithoutFiring) {
  struct Case {
    const char* name;
    TReminderData data;
    rtl::TDateTime now;
    bool fired;
    rtl::TDateTime started;
    bool due;
  };
  const rtl::TDateTime today = At(2024, 3, 6, 0, 0), yesterday = today - 1;
  auto with = [&](uint8_t kind, uint16_t h, uint16_t m, auto edit) {
    TReminderData d = Data(kind, h, m);
    edit(d);
    return d;
  };
  const rtl::TDateTime at1030 = At(2024, 3, 6, 10, 30);
  // A reminder is due when it falls today, its time is strictly past and it has not fired today.
  // At 10:30:00 the one for 10:30 is still left to its alarm; at 10:30:30 it is due. A fired flag
  // counts only together with today's started date, so one fired yesterday is due again. Hourly
  // reminders stay out of the list.
  const Case cases[] = {
      {"daily passed", Data(rrDaily, 9, 0), at1030, false, today, true},
      {"daily passed, fired today", Data(rrDaily, 9, 0), at1030, true, today, false},
      {"daily passed, fired yesterday", Data(rrDaily, 9, 0), at1030, true, yesterday, true},
      {"daily still to come", Data(rrDaily, 9, 0), At(2024, 3, 6, 8, 0), false, today, false},
      {"once this minute, 30 s in", Data(rrOnce, 10, 30), At(2024, 3, 6, 10, 30, 30), false, today, true},
      {"once this minute, at its start", Data(rrOnce, 10, 30), at1030, false, today, false},
      {"once another day", with(rrOnce, 9, 0, [](TReminderData& d) { d.Day = 5; }), at1030, false, today,
       false},
      {"hourly", Data(rrHourly, 9, 0), at1030, false, today, false},
      {"weekly today", Data(rrWeekly, 9, 0), at1030, false, today, true},
      {"weekly another day", with(rrWeekly, 9, 0, [](TReminderData& d) { d.DayOfWeek = 5; }), at1030, false,
       today, false},
      {"monthly today", with(rrMonthly, 9, 0, [](TReminderData& d) { d.Month = 1; }), at1030, false, today,
       true},
      {"yearly today", with(rrYearly, 9, 0, [](TReminderData& d) { d.Year = 1990; }), at1030, false, today,
       true},
      {"yearly another day", with(rrYearly, 9, 0, [](TReminderData& d) { d.Day = 5; }), at1030, false, today,
       false},
  };
  for (const Case& c : cases) {
    // The time comes first, because the schedule is worked out for the moment the source last
    // read.
    SetNow(c.now);
    list_->Clear();
    list_->AddReminder(c.data);
    // Adding resets the fired flag and scheduling reads it, so it is set between the two.
    list_->Item(0)->SetFired(c.fired);
    list_->Item(0)->SetStartedDate(c.started);
    list_->RebuildDaySchedule();
    EXPECT_EQ(list_->DueList()->Count(), c.due ? 1 : 0) << c.name;
  }
  // The one of this minute is due and still has its alarm.
  SetNow(At(2024, 3, 6, 10, 30, 30));
  list_->Clear();
  list_->AddReminder(Data(rrOnce, 10, 30));
  list_->RebuildDaySchedule();
  // 10:30 is minute 630. The index keeps the alarm although the reminder is due, so code that uses
  // both must be ready to meet the same reminder twice.
  EXPECT_EQ(Keys(*list_->AlarmList()), std::vector<std::string>{"0630"});

  list_->SetBoolean(0, rfEnabled, false);
  list_->RebuildDaySchedule();
  EXPECT_EQ(list_->DueList()->Count(), 0) << "disabled";
}

TEST_F(ReminderTest, DeletingAReminderTakesItOutOfTheIndexAndTheDueList) {
  SetNow(At(2024, 3, 6, 10, 30));
  list_->AddReminder(Data(rrDaily, 9, 0));
  list_->AddReminder(Data(rrDaily, 9, 0));
  list_->RebuildDaySchedule();
  // Both reminders of 09:00 have passed by 10:30, so each is in the due list and in the index.
  ASSERT_EQ(list_->DueList()->Count(), 2);
  // The two share one minute, so the entries to remove have to be found by the reminder, not by
  // its time. Entries left behind would point to a freed item.
  list_->Delete(0);
  EXPECT_EQ(DueIDs(), std::vector<uint16_t>{2});
  ASSERT_EQ(list_->AlarmList()->Count(), 1);
  EXPECT_EQ(list_->AlarmList()->Alarm(0)->ID, 2);
}

TEST_F(ReminderTest, FlagsReadAndSetWithinRange) {
  TReminderData d = Data(rrDaily, 13, 0);
  d.FlagB = 1;
  list_->AddReminder(d);
  EXPECT_FALSE(list_->GetBoolean(0, rfFlagA));
  EXPECT_FALSE(list_->GetBoolean(0, rfFired));
  EXPECT_TRUE(list_->GetBoolean(0, rfFlagB));
  EXPECT_TRUE(list_->GetBoolean(0, rfEnabled));
  EXPECT_FALSE(list_->GetBoolean(0, rfPlayMusic));
  // 5 lies outside the known flags and reads as false, like an index outside the list.
  EXPECT_FALSE(list_->GetBoolean(0, static_cast<TReminderFlag>(5)));
  EXPECT_FALSE(list_->GetBoolean(1, rfEnabled));
  EXPECT_FALSE(list_->GetBoolean(-1, rfEnabled));
  EXPECT_EQ(list_->GetID(3), 0);
  EXPECT_EQ(list_->GetNote(3), u"");
  // Without a reminder at the index, today's midnight stands in as the started date.
  EXPECT_EQ(list_->GetStartedDate(3), At(2024, 3, 6, 0, 0));

  const auto before = list_->Item(0)->Record();
  // Tries to turn over each flag that cannot be set this way. The record has to stay the same,
  // also after the call with an index past the end.
  for (TReminderFlag flag : {rfFlagA, rfFired, rfFlagB, static_cast<TReminderFlag>(5)})
    list_->SetBoolean(0, flag, !list_->GetBoolean(0, flag));
  list_->SetBoolean(7, rfEnabled, false);
  EXPECT_EQ(list_->Item(0)->Record(), before);

  list_->SetBoolean(0, rfEnabled, false);
  // Disabling takes the alarm out at once, without a rebuild of the day, and enabling puts it
  // back.
  EXPECT_EQ(list_->AlarmList()->Count(), 0);
  list_->SetBoolean(0, rfEnabled, true);
  EXPECT_EQ(Keys(*list_->AlarmList()), std::vector<std::string>{"0780"});
  // Without the check for a change, the same reminder would ring twice in its minute.
  list_->SetBoolean(0, rfEnabled, true);  // already set: no second alarm
  EXPECT_EQ(list_->AlarmList()->Count(), 1);
  list_->SetBoolean(0, rfPlayMusic, true);
  EXPECT_TRUE(list_->GetBoolean(0, rfPlayMusic));
}

TEST_F(ReminderTest, ModifyingSetsTheFieldsOfTheFirstMatchAndSchedulesItAgain) {
  const uint16_t id = list_->AddReminder(Data(rrDaily, 13, 0));
  list_->Item(0)->SetFired(true);
  TReminderData d = Data(rrDaily, 14, 30);
  d.Title = u"Changed";
  EXPECT_TRUE(list_->ModifyReminder(id, d));
  // A changed reminder may fire again, so modifying clears the flag set above.
  EXPECT_FALSE(list_->Item(0)->Fired());
  EXPECT_EQ(U8(list_->Get(0)), "Daily at 14:30 - Changed");
  // 14 * 60 + 30 = 870, and the old key "0780" is gone: modifying replaces the alarm instead of
  // adding one.
  EXPECT_EQ(Keys(*list_->AlarmList()), std::vector<std::string>{"0870"});
  EXPECT_FALSE(list_->ModifyReminder(99, Data(rrDaily, 1, 0)));
  // An unknown ID changes neither the reminders nor the index.
  EXPECT_EQ(Keys(*list_->AlarmList()), std::vector<std::string>{"0870"});
}

TEST_F(ReminderTest, ScheduleTextsByRepeatKind) {
  struct Case {
    uint8_t kind;
    uint16_t dow;
    const char* text;
  };
  const Case cases[] = {
      {rrOnce, 4, "Once on 2024-03-06 at 09:05"},
      {rrHourly, 4, "Every hour at 5"},
      {rrDaily, 4, "Daily at 09:05"},
      {rrWeekly, 2, "Every Monday at 09:05"},
      {rrWeekly, 1, "Every Sunday at 09:05"},
      {rrMonthly, 4, "Monthly on the 06 at 09:05"},
      {rrYearly, 4, "Yearly on 06 March at 09:05"},
      {9, 4, ""},
  };
  for (const Case& c : cases) {
    // A new item takes the clock's date, which is where 2024-03-06 in the texts comes from; the
    // cases set the other fields.
    auto item = rtl::MakeOwned<TReminderItem>();
    item->SetRepeatKind(c.kind);
    item->SetDayOfWeek(c.dow);
    item->SetHour(9);
    item->SetMinute(5);
    // The hourly text shows the minute as a bare 5, while clock times and the day of the month are
    // padded to two digits.
    EXPECT_EQ(U8(item->GetScheduleText()), c.text);
    item->SetTitle(u"x");
    // An unknown kind has no schedule text, so its caption is just " - x".
    EXPECT_EQ(U8(item->GetCaption()), std::string(c.text) + " - x");
  }
  // The locale's formats stand for "ddddd" and "t".
  vl::TXFormatSettings f = ReminderFormatSettings();
  f.ShortDateFormat = u"d.m.yy";
  f.ShortTimeFormat = u"h:nn ampm";
  SetReminderFormatSettings(f);
  auto item = rtl::MakeOwned<TReminderItem>();
  item->SetHour(21);
  item->SetMinute(7);
  // Single letters in the formats mean no padding: 6.3.24 for the date, and 21:07 becomes 9:07 PM.
  EXPECT_EQ(U8(item->GetScheduleText()), "Once on 6.3.24 at 9:07 PM");
  // "/" and ":" in the formats are the locale's separators, "ampm" its AM and PM strings.
  f.ShortDateFormat = u"d/m/yy";
  f.DateSeparator = u'-';
  f.TimeSeparator = u'.';
  f.TimePMString = u"nachm.";
  SetReminderFormatSettings(f);
  EXPECT_EQ(U8(item->GetScheduleText()), "Once on 6-3-24 at 9.07 nachm.");
  // Day and month names are the locale's.
  {
    zt::test::ScopedEnv env;
    env.Set("LC_ALL", "de_DE.UTF-8");
    // The names are read into f while LC_ALL asks for German, so they stay German after the block
    // has ended.
    f.Names = os::UserDateTimeNames();
  }
  SetReminderFormatSettings(f);
  item->SetRepeatKind(rrWeekly);
  item->SetDayOfWeek(2);
  EXPECT_EQ(U8(item->GetScheduleText()), "Every Montag at 9.07 nachm.");
  // The item still has the clock's date, so switching the kind to yearly makes the text use the
  // month's name instead of the day's.
  item->SetRepeatKind(rrYearly);
  EXPECT_EQ(U8(item->GetScheduleText()), "Yearly on 06 März at 9.07 nachm.");
}

TEST_F(ReminderTest, MarkingFiredFilesTheStartedDateUnderTheKeyAndSwallowsFailures) {
  zt::test::ScopedConfigHome home;
  const uint16_t id = list_->AddReminder(Data(rrDaily, 9, 0));
  list_->AddReminder(Data(rrDaily, 10, 0));
  // The ID is turned into an index for Item, while MarkFiredInRegistry takes the ID itself.
  const int index = list_->IndexOfID(id);
  list_->Item(index)->SetStartedDate(rtl::EncodeDate(2024, 3, 6));
  const rtl::String key = u"Velmora\\Zentick\\/home/u/skins/";
  list_->MarkFiredInRegistry(id, key);
  EXPECT_TRUE(list_->Item(index)->Fired());
  EXPECT_FALSE(list_->Item(list_->IndexOfID(2))->Fired());
  {
    os::TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(key));
    // The value is named after the reminder's ID and holds its started date, so each reminder has
    // its own value under the key.
    EXPECT_EQ(reg.ReadDate(rtl::IntToStr(id)), rtl::EncodeDate(2024, 3, 6));
    EXPECT_FALSE(reg.ValueExists(u"2"));
  }
  // An unknown ID writes nothing; a store that cannot be written is no reason to fail.
  list_->MarkFiredInRegistry(77, key);
  {
    os::TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(key));
    EXPECT_FALSE(reg.ValueExists(u"77"));
  }
  zt::test::ScopedEnv env;
  // Folders cannot be created under /proc, not even by root, so the store cannot be written
  // whatever user runs the tests.
  env.Set("XDG_CONFIG_HOME", "/proc/no-such-folder");
  EXPECT_NO_THROW(list_->MarkFiredInRegistry(id, key));
}

TEST_F(ReminderTest, ZeroDateFieldsBecome2000AndOneAndAreSavedSo) {
  Fields f;
  f.kind = rrOnce;
  // Zero stands for a date part that was never set. It is replaced on loading, unlike impossible
  // values such as month 13, which are kept.
  f.year = 0;
  f.month = 0;
  f.day = 0;
  f.dow = 0;
  LoadBytes(RecordBytes(f));
  ASSERT_EQ(list_->Count(), 1);
  EXPECT_EQ(U8(list_->Get(0)), "Once on 2000-01-01 at 09:00 - Title");
  rtl::TMemoryStream out;
  list_->SaveToStream(out);
  Fields normal = f;
  // The replaced values are written back too, so saving such a file changes these four fields and
  // nothing else.
  normal.year = 2000;
  normal.month = normal.day = normal.dow = 1;
  EXPECT_EQ(Bytes(out), RecordBytes(normal));
}

TEST_F(ReminderTest, TheOccurrenceMovesTheDateToTodaysOccurrence) {
  struct Case {
    const char* name;
    uint8_t kind;
    uint16_t dow;
    rtl::TDateTime now;
    const char* text;
  };
  const rtl::TDateTime wednesday = At(2024, 3, 6, 12, 0), monday = At(2024, 3, 4, 12, 0);
  // A weekly reminder goes back to the latest such day, today included: Monday asked on Wednesday
  // is two days earlier, Saturday four, across the end of a month or year where needed. Hourly
  // also takes the clock's hour, so 09:05 becomes 12:05.
  const Case cases[] = {
      {"weekly Monday asked on Wednesday", rrWeekly, 2, wednesday, "2024-03-04 at 09:05"},
      {"weekly Monday asked on Monday", rrWeekly, 2, monday, "2024-03-04 at 09:05"},
      {"weekly Saturday asked on Wednesday", rrWeekly, 7, wednesday, "2024-03-02 at 09:05"},
      {"weekly Thursday asked on the Friday after a leap day", rrWeekly, 5, At(2024, 3, 1, 12, 0),
       "2024-02-29 at 09:05"},
      {"weekly Monday asked on New Year's Day", rrWeekly, 2, At(2025, 1, 1, 12, 0), "2024-12-30 at 09:05"},
      {"hourly", rrHourly, 1, wednesday, "2024-03-06 at 12:05"},
      {"daily", rrDaily, 1, wednesday, "2024-03-06 at 09:05"},
      {"monthly", rrMonthly, 1, wednesday, "2024-03-15 at 09:05"},
      {"yearly", rrYearly, 1, wednesday, "2024-07-15 at 09:05"},
      {"once", rrOnce, 1, wednesday, "2019-07-15 at 09:05"},
  };
  for (const Case& c : cases) {
    // Set before the text is composed, since the occurrence is worked out from the time the source
    // last read.
    SetNow(c.now);
    auto item = rtl::MakeOwned<TReminderItem>();
    item->SetRepeatKind(c.kind);
    item->SetDayOfWeek(c.dow);
    // A stored date far from today shows which parts each kind replaces. Daily takes all of
    // today's date, monthly keeps the 15th, yearly keeps 15 July, and a one-time reminder keeps
    // the year 2019 as well.
    item->SetYear(2019);
    item->SetMonth(7);
    item->SetDay(15);
    item->SetHour(9);
    item->SetMinute(5);
    EXPECT_EQ(U8(item->GetOccurrenceText()), c.text) << c.name;
  }
}

}  // namespace
}  // namespace zentick::test
