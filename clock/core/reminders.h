// Reminders: one reminder is an 800-byte record (the file format, little-endian) and a note kept beside
// it; the reminder list holds them with their captions, builds the day's alarm index (minute of the day as
// four digits, sorted) and the list of today's reminders whose time passed without firing.
//
// The reminders file "clockrem.dat" is the records one after the other, each followed by its note in UTF-8;
// no header, no trailer. A skin's sponsored reminders use the same form. A reminders file that did not load
// whole is copied aside (the name + ".bak") before the first save replaces it.
//
// "Now" and "today" are the clock time source's (VLClock), so scheduling agrees with its minute events.
#pragma once

#include "platform/rtl/enums.h"

#include <array>
#include <cstdint>
#include <vector>

#include "framework/core/classes.h"
#include "framework/core/locale.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/streams.h"

namespace zentick {

using rtl::String;
using rtl::StringView;
using rtl::TDateTime;

constexpr int kReminderRecordSize = 800;
constexpr int kReminderTextMax = 255;  // bytes of a text field after encoding

// Repeat kinds.
RTL_ENUM(TReminderRepeat, uint8_t, rrOnce, rrHourly, rrDaily, rrWeekly, rrMonthly, rrYearly)
// Flags of TReminderList::GetBoolean / SetBoolean.
RTL_ENUM(TReminderFlag, int, rfFlagA, rfFired, rfFlagB, rfEnabled, rfPlayMusic)

// Field offsets in the record.
namespace recoff {
constexpr int ID = 0;
constexpr int Title = 2;
constexpr int TextA = 258;
constexpr int Year = 514;
constexpr int Month = 516;
constexpr int Day = 518;
constexpr int DayOfWeek = 520;
constexpr int Hour = 522;
constexpr int Minute = 524;
constexpr int FlagA = 526;
constexpr int Fired = 527;
constexpr int StartedDate = 528;
constexpr int FlagB = 536;
constexpr int Enabled = 537;
constexpr int PlayMusic = 538;
constexpr int TextB = 539;
constexpr int RepeatKind = 795;
constexpr int NoteLength = 796;
}  // namespace recoff

// Text ids of the schedule and occurrence texts.
constexpr uint32_t kTxtAt = 0x8300CFA9;  // between a day and a time
constexpr uint32_t kTxtOnce = 0x8200EAF2;
constexpr uint32_t kTxtHourly = 0x82005156;
constexpr uint32_t kTxtDaily = 0x8200621C;
constexpr uint32_t kTxtWeekly = 0x82001882;
constexpr uint32_t kTxtMonthly = 0x8200D188;
constexpr uint32_t kTxtYearly = 0x820042D6;

// The formats of the reminder texts: the short date format stands for "ddddd", the short time format for
// "t"; day and month names are the run-time library's. English (United States) until set.
void SetReminderFormatSettings(const vl::TXFormatSettings& settings);
const vl::TXFormatSettings& ReminderFormatSettings();

enum class TReadResult { Read, End, Truncated };

class TReminderItem : public vl::TXPersistent {
  RTL_CLASS(TReminderItem, vl::TXPersistent)
 public:
  using TRecord = std::array<uint8_t, kReminderRecordSize>;

  TReminderItem() = default;

  // Writes the record, its note length set to the note's UTF-8 byte count, and then those bytes. A note
  // whose byte count the 32-bit length cannot hold raises EWriteError: every note written reads back.
  void WriteToStream(rtl::TStream& stream);
  // Reads a record and its note. Anything short of a whole record with its whole note (a note length past
  // the stream's end included) is Truncated, and the item is not to be used.
  TReadResult ReadFromStream(rtl::TStream& stream);

  // Schedule text + " - " + title.
  String GetCaption();
  // How the reminder repeats, for captions and menus. Zero year, month, day or day of the week become 2000
  // and 1 in the record first. Fields that make no date or time are shown as their numbers.
  String GetScheduleText();
  // The alarm window's caption: moves the record's date to the current occurrence, then date "at" time.
  String GetOccurrenceText();

  const TRecord& Record() const { return record_; }
  void SetRecord(const TRecord& record) { record_ = record; }

  uint16_t ID() const { return U16(recoff::ID); }
  void SetID(uint16_t v) { SetU16(recoff::ID, v); }
  String Title() const { return Text(recoff::Title); }
  void SetTitle(const String& v) { SetText(recoff::Title, v); }
  String TextA() const { return Text(recoff::TextA); }
  void SetTextA(const String& v) { SetText(recoff::TextA, v); }
  String TextB() const { return Text(recoff::TextB); }
  void SetTextB(const String& v) { SetText(recoff::TextB, v); }
  uint16_t Year() const { return U16(recoff::Year); }
  void SetYear(uint16_t v) { SetU16(recoff::Year, v); }
  uint16_t Month() const { return U16(recoff::Month); }
  void SetMonth(uint16_t v) { SetU16(recoff::Month, v); }
  uint16_t Day() const { return U16(recoff::Day); }
  void SetDay(uint16_t v) { SetU16(recoff::Day, v); }
  uint16_t DayOfWeek() const { return U16(recoff::DayOfWeek); }  // 1 = Sunday for weekly reminders
  void SetDayOfWeek(uint16_t v) { SetU16(recoff::DayOfWeek, v); }
  uint16_t Hour() const { return U16(recoff::Hour); }
  void SetHour(uint16_t v) { SetU16(recoff::Hour, v); }
  uint16_t Minute() const { return U16(recoff::Minute); }
  void SetMinute(uint16_t v) { SetU16(recoff::Minute, v); }
  uint8_t FlagA() const { return record_[recoff::FlagA]; }
  void SetFlagA(uint8_t v) { record_[recoff::FlagA] = v; }
  bool Fired() const { return record_[recoff::Fired] != 0; }
  void SetFired(bool v) { record_[recoff::Fired] = v ? 1 : 0; }
  TDateTime StartedDate() const;
  void SetStartedDate(TDateTime v);
  uint8_t FlagB() const { return record_[recoff::FlagB]; }
  void SetFlagB(uint8_t v) { record_[recoff::FlagB] = v; }
  bool Enabled() const { return record_[recoff::Enabled] != 0; }
  void SetEnabled(bool v) { record_[recoff::Enabled] = v ? 1 : 0; }
  bool PlayMusic() const { return record_[recoff::PlayMusic] != 0; }
  void SetPlayMusic(bool v) { record_[recoff::PlayMusic] = v ? 1 : 0; }
  uint8_t RepeatKind() const { return record_[recoff::RepeatKind]; }
  void SetRepeatKind(uint8_t v) { record_[recoff::RepeatKind] = v; }
  uint32_t NoteLength() const;  // as last read or written
  const String& Note() const { return note_; }
  void SetNote(const String& v) { note_ = v; }

  // Hour and minute name a time of the day.
  bool HasValidTime() const { return Hour() < 24 && Minute() < 60; }

 protected:
  void Init() override;
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  uint16_t U16(int offset) const {
    return static_cast<uint16_t>(record_[offset] | (record_[offset + 1] << 8));
  }
  void SetU16(int offset, uint16_t v) {
    record_[offset] = static_cast<uint8_t>(v);
    record_[offset + 1] = static_cast<uint8_t>(v >> 8);
  }
  String Text(int offset) const;
  void SetText(int offset, const String& v);
  void NormalizeZeroFields();
  String OccurrenceFormat();

  TRecord record_{};
  String note_;
};

// One alarm of the day.
class TAlarmItem : public rtl::TObject {
  RTL_CLASS(TAlarmItem, rtl::TObject)
 public:
  TAlarmItem(uint16_t minOfDay, uint16_t id, bool fired, TReminderItem* item)
      : MinOfDay(minOfDay), ID(id), Fired(fired), Item(item) {}

  uint16_t MinOfDay;
  uint16_t ID;
  bool Fired;           // as it was when scheduled
  TReminderItem* Item;  // not owned
};

// The day's alarms, sorted by their keys (minute of the day as four digits), duplicates accepted; owns its
// alarm items, which are added through AddAlarm only. Finding a minute is one look-up in a table of where
// each minute's alarms begin, rebuilt after the list changed.
class TAlarmList : public rtl::TStringList {
  RTL_CLASS(TAlarmList, rtl::TStringList)
 public:
  TAlarmList();

  static String Key(uint16_t minOfDay);  // "0000" .. "1439"

  // An hour or minute that makes no time of the day adds nothing.
  void AddAlarm(uint16_t hour, uint16_t minute, TReminderItem* item);
  // Removes every alarm with the item's ID.
  void RemoveReminder(TReminderItem* item);
  // Removes every alarm of that very item.
  void RemoveItem(const TReminderItem* item);
  // Adds today's alarms of an enabled item; the arguments are today's date and day of the week (1 = Sunday).
  void ScheduleReminder(uint16_t year, uint16_t month, TReminderItem* item, uint16_t dayOfWeek, uint16_t day);

  // Between these, alarms are appended and sorted once at the end, in the order that adding them one by one
  // gives (a later alarm before the earlier ones of its minute): for building a whole day.
  void BeginBulk();
  void EndBulk();

  TAlarmItem* Alarm(int index) const { return static_cast<TAlarmItem*>(GetObject(index)); }
  // The first alarm of the minute: true and its index, or false and where it would stand.
  bool FindMinute(uint16_t minOfDay, int& index) const;

  // Every change marks the table of minutes as stale.
  void Put(int index, const String& s) override;
  void PutObject(int index, rtl::TObject* obj) override;
  void Insert(int index, const String& s) override;
  void InsertObject(int index, const String& s, rtl::TObject* obj) override;
  int AddObject(const String& s, rtl::TObject* obj) override;
  void Delete(int index) override;
  void Clear() override;
  void SetCaseSensitive(bool v) override;

 private:
  bool BuildTable() const;

  // starts_[m]: the index of the first alarm at minute m or later; starts_[1440] = Count().
  mutable std::vector<int> starts_;
  mutable bool stale_ = true;
};

// The fields that adding or modifying a reminder sets.
struct TReminderData {
  uint8_t RepeatKind = rrOnce;
  String Title;
  String Note;
  String TextA;
  String TextB;
  uint16_t Year = 0, Month = 0, Day = 0, DayOfWeek = 0, Hour = 0, Minute = 0;
  uint8_t FlagA = 0;
  uint8_t FlagB = 0;
  bool PlayMusic = false;
};

// Captions and the reminders they belong to (owned), in file order, with the day's alarm index and the list
// of reminders due earlier today.
class TReminderList : public rtl::TStringList {
  RTL_CLASS(TReminderList, rtl::TStringList)
 public:
  TReminderList();
  ~TReminderList() override;

  TReminderItem* Item(int index) const { return static_cast<TReminderItem*>(GetObject(index)); }
  TAlarmList* AlarmList() const { return alarms_.get(); }
  // Empty strings whose objects are reminders of today whose time passed without firing (not owned).
  rtl::TStringList* DueList() const { return due_.get(); }

  // Frees every reminder and empties the alarm index and the due list.
  void Clear() override;
  // Frees the reminder and takes it out of the alarm index and the due list too.
  void Delete(int index) override;

  // Clears, reads the file when it exists (others may read it meanwhile, not write), then rebuilds the day.
  // When the file does not read to its end, the first save to it copies it aside first.
  void LoadFromFile(const String& fileName);
  // Adds the reminders of a record stream, from its start, then rebuilds the day; does not clear first.
  // Stops at the first record that is not whole, keeping the ones before it.
  void LoadFromRecordStream(rtl::TStream& stream);
  // Writes every reminder, in list order, to a new file beside the old one and then puts it in the old one's
  // place, so a failure leaves the old file as it was. A reminder that cannot be written raises its own
  // error; a file that cannot be made or replaced raises EFCreateError. The first save over a file that did
  // not load whole copies it to fileName + ".bak" first (replacing an older copy), and raises EFCreateError
  // without saving when it cannot.
  void SaveToFile(const String& fileName);
  void SaveToStream(rtl::TStream& stream);

  // Adds a reminder with the smallest free ID, schedules it for today and returns the ID.
  uint16_t AddReminder(const TReminderData& data);
  // Sets the fields of the first reminder with that ID and schedules it again; false when there is none.
  bool ModifyReminder(uint16_t id, const TReminderData& data);
  // The last reminder with that ID, -1 when none.
  int IndexOfID(uint16_t id) const;
  uint16_t GetID(int index) const;            // 0 when out of range
  String GetNote(int index) const;            // empty when out of range
  TDateTime GetStartedDate(int index) const;  // today when out of range
  // Marks the reminder with that ID fired and files its started date, as a date value named by the ID in
  // decimal, under keyPath of the current user's registry (made when missing). Registry failures are
  // swallowed: the mark is a courtesy for the next run, never a reason to stop an alarm.
  void MarkFiredInRegistry(uint16_t id, const String& keyPath);
  // rfFlagA .. rfPlayMusic; false when either argument is out of range.
  bool GetBoolean(int index, TReminderFlag flag) const;
  // Only rfEnabled (which also updates the alarm index) and rfPlayMusic can be set.
  void SetBoolean(int index, TReminderFlag flag, bool value);

  // Rebuilds the alarm index and the due list for today.
  void RebuildDaySchedule();

 private:
  // True when the stream read to its end as whole records.
  bool ReadRecords(rtl::TStream& stream);
  void ApplyData(TReminderItem* item, const TReminderData& data);
  void ScheduleToday(TReminderItem* item);

  rtl::Owned<TAlarmList> alarms_;
  rtl::Owned<rtl::TStringList> due_;
  // The file last loaded when it did not load whole and has not been copied aside yet; else empty.
  String incompleteFile_;
};

}  // namespace zentick
