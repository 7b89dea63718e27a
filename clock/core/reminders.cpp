/*
 * Keeps reminders as fixed-size byte records, each followed by its note, and works out which of
 * them fall on the present day. The reminder list owns the items. Loading reads the records, gives
 * each a caption and then rebuilds two views of the day: an alarm index ordered by minute, and a
 * list of reminders whose time has passed without firing. Both views point at the items, so
 * entries must leave them before an item is freed. Date and time come from the clock source's last
 * reading, which is created if needed.
 */
#include "clock/core/reminders.h"

#include <bit>
#include <bitset>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>

#include "clock/core/clocksource.h"
#include "framework/core/io.h"
#include "framework/core/language.h"
#include "framework/core/registry.h"
#include "framework/core/strings_x.h"
#include "platform/os/files.h"
#include "platform/os/filesystem.h"
#include "platform/os/langid.h"
#include "platform/rtl/filestreams.h"
#include "platform/rtl/format.h"

namespace zentick {

namespace {

// ---- Texts ------------------------------------------------------------------------------------------------

String LgText(uint32_t id) { return vl::CurrentLg().GetText(id); }

// Only the day and month names follow the user; patterns, separators and AM/PM strings are fixed
// until SetReminderFormatSettings replaces them.
vl::TXFormatSettings DefaultFormatSettings() {
  vl::TXFormatSettings s = vl::InvariantFormat();
  s.DateSeparator = u'/';
  s.TimeSeparator = u':';
  s.ShortDateFormat = u"m/d/yyyy";
  s.LongDateFormat = u"dddd, mmmm d, yyyy";
  s.ShortTimeFormat = u"h:nn ampm";
  s.LongTimeFormat = u"h:nn:ss ampm";
  s.TimeAMString = u"AM";
  s.TimePMString = u"PM";
  s.Names = os::UserDateTimeNames();
  return s;
}

// Built on the first call, so it does not depend on the order in which other globals are set up.
// The setter writes through the same reference that the texts read from.
vl::TXFormatSettings& FormatSettingsRef() {
  static vl::TXFormatSettings settings = DefaultFormatSettings();
  return settings;
}

// The separators and AM/PM strings of the settings; a separator left at 0 keeps the pattern's own.
rtl::TDateTimeMarkers Markers(const vl::TXFormatSettings& s) {
  rtl::TDateTimeMarkers m;
  // Points into s, so the settings must outlive the markers. The callers here pass the static
  // settings.
  m.Names = &s.Names;
  if (s.DateSeparator) m.DateSeparator = s.DateSeparator;
  if (s.TimeSeparator) m.TimeSeparator = s.TimeSeparator;
  m.TimeAMString = s.TimeAMString;
  m.TimePMString = s.TimePMString;
  return m;
}

// The text encoded in the ANSI code page, as many whole characters as fit in maxBytes.
rtl::RawByteString EncodeCut(const String& text, size_t maxBytes) {
  // The common case: a text that fits is returned without walking through it.
  rtl::RawByteString all = rtl::StringToAnsi(text);
  if (all.size() <= maxBytes) return all;
  rtl::RawByteString out;
  for (size_t i = 0; i < text.size();) {
    size_t n = 1;
    // A surrogate pair is encoded as one unit; its halves alone are no characters.
    if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000)
      n = 2;
    rtl::RawByteString ch = rtl::StringToAnsi(StringView(text).substr(i, n));
    // With room for 5 bytes and 4 used, a two-byte character ends the loop instead of being split,
    // and nothing shorter after it is taken either.
    if (out.size() + ch.size() > maxBytes) break;
    out += ch;
    i += n;
  }
  return out;
}

// Reads up to count bytes, as many as the stream gives.
int64_t ReadFully(rtl::TStream& stream, void* buffer, int64_t count) {
  auto* p = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    // A stream may give fewer bytes than asked for, so reading goes on until it gives none. The
    // caller detects a short read from the returned count.
    int64_t n = stream.Read(p + done, count - done);
    if (n <= 0) break;
    done += n;
  }
  return done;
}

// Puts the bytes together lowest first, so the record format does not depend on the machine's byte
// order: 01 02 00 00 is 1 + 2 * 256 = 513.
uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void StoreU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The reminders that a file held and that did not load would go with the save that replaces it: the file is
// copied aside first. A file that is gone, or is no regular file, holds nothing to keep.
void KeepAside(const String& fileName) {
  std::string native;
  os::FileAttributes a;
  if (!os::NativePath(fileName, native)) return;
  const int err = os::CurrentFileSystem().Attributes(native, true, a);
  // Other errors fall through to the copy. If that fails as well, the exception stops SaveToFile
  // before it replaces the file.
  if (err == ENOENT || (err == 0 && a.kind != os::FileKind::Regular)) return;
  const String copy = fileName + u".bak";
  if (!vl::CopyFileAtomically(fileName, copy))
    throw rtl::EFCreateError(u"Cannot create file \"" + copy + u"\"");
}

// Today and now as the clock time source has them.
struct TToday {
  uint16_t Year, Month, Day;
  uint16_t DayOfWeek;  // 1 = Sunday
  TDateTime Date;
  int64_t MsOfDay;
};

// Takes the fields of the clock's last update, not a fresh system time, so the schedule and the
// tick notices work from the same reading.
TToday Today() {
  TXVLClock& c = VLClock();
  TToday t;
  t.Year = c.Year();
  t.Month = c.Month();
  t.Day = c.Day();
  t.Date = std::floor(c.Current());
  // Computed afresh because the clock's own number is Monday-based.
  t.DayOfWeek = static_cast<uint16_t>(rtl::DayOfWeek(t.Date));
  // 10:05:30.250 gives (605 * 60 + 30) * 1000 + 250 = 36330250.
  t.MsOfDay = ((c.Hour() * 60 + c.Minute()) * 60 + c.Second()) * int64_t{1000} + c.MSec();
  return t;
}

String DayName(uint16_t dayOfWeek) {
  // A number outside the table is shown as digits; indexing with it would read past the names.
  if (dayOfWeek < 1 || dayOfWeek > 7) return rtl::IntToStr(dayOfWeek);
  return ReminderFormatSettings().Names.LongDayNames[dayOfWeek - 1];
}

String MonthName(uint16_t month) {
  if (month < 1 || month > 12) return rtl::IntToStr(month);
  return ReminderFormatSettings().Names.LongMonthNames[month - 1];
}

// The reminder's date and time as the texts show them. A field that makes no date or time (month 13,
// 31 February, hour 25) is shown as its numbers instead of raising.
class TReminderMoment {
 public:
  // Tests the fields once, here, so it must be built after NormalizeZeroFields and any change of
  // date. It refers to the reminder and must not outlive it.
  explicit TReminderMoment(const TReminderItem& r) : r_(r) {
    dateOk_ = rtl::TryEncodeDate(r.Year(), r.Month(), r.Day(), date_);
    timeOk_ = rtl::TryEncodeTime(r.Hour(), r.Minute(), 0, 0, time_);
  }

  // "ddddd": the short date.
  String ShortDate() const {
    const vl::TXFormatSettings& s = ReminderFormatSettings();
    if (dateOk_) return rtl::FormatDateTime(s.ShortDateFormat, date_ + Time(), Markers(s));
    // Month 13 comes out as 2024-13-05.
    return vl::ZeroPad(r_.Year(), 4) + u"-" + vl::ZeroPad(r_.Month(), 2) + u"-" + vl::ZeroPad(r_.Day(), 2);
  }
  // "t": the short time.
  String ShortTime() const {
    const vl::TXFormatSettings& s = ReminderFormatSettings();
    // Without a valid date the time is formatted on day 0, so a bad date does not spoil a good
    // time.
    if (timeOk_) return rtl::FormatDateTime(s.ShortTimeFormat, (dateOk_ ? date_ : 0) + time_, Markers(s));
    return vl::ZeroPad(r_.Hour(), 2) + u":" + vl::ZeroPad(r_.Minute(), 2);
  }
  // "dd".
  String DayNumber() const { return vl::ZeroPad(r_.Day(), 2); }
  // "dd mmmmm".
  String DayAndMonth() const {
    if (dateOk_) return rtl::FormatDateTime(u"dd mmmmm", date_ + Time(), Markers(ReminderFormatSettings()));
    return DayNumber() + u" " + MonthName(r_.Month());
  }

 private:
  // An invalid time counts as midnight, which keeps the date part right.
  TDateTime Time() const { return timeOk_ ? time_ : 0; }

  const TReminderItem& r_;
  TDateTime date_ = 0;
  TDateTime time_ = 0;
  bool dateOk_ = false;
  bool timeOk_ = false;
};

}  // namespace

// Captions already stored in a reminder list keep their old wording until they are built again.
void SetReminderFormatSettings(const vl::TXFormatSettings& settings) { FormatSettingsRef() = settings; }
const vl::TXFormatSettings& ReminderFormatSettings() { return FormatSettingsRef(); }

// ---- Reminder ---------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TReminderItem) {}

void TReminderItem::Init() {
  vl::TXPersistent::Init();
  // A new reminder stands at the clock's present minute; its day of the week is the clock's (1 = Monday).
  TXVLClock& c = VLClock();
  // Clears the whole record, so whatever is not set below starts at 0 and the texts, whose first
  // byte is their length, read as empty.
  record_.fill(0);
  note_.clear();
  SetYear(c.Year());
  SetMonth(c.Month());
  SetDay(c.Day());
  SetDayOfWeek(c.DayOfWeek());
  SetHour(c.Hour());
  SetMinute(c.Minute());
  SetStartedDate(std::floor(c.Current()));
  SetFlagA(1);
  SetEnabled(true);
}

// Copies the record as one block, so whatever is stored in it comes along. A source of another
// class changes nothing here and is left to the base class.
bool TReminderItem::DoAssign(rtl::TPersistent* source) {
  if (auto* r = dynamic_cast<TReminderItem*>(source)) {
    record_ = r->record_;
    note_ = r->note_;
  }
  return vl::TXPersistent::DoAssign(source);
}

// A text is one length byte followed by that many ANSI bytes; no terminator is needed.
String TReminderItem::Text(int offset) const {
  const uint8_t len = record_[offset];
  return rtl::AnsiToString(std::string_view(reinterpret_cast<const char*>(&record_[offset + 1]), len));
}

void TReminderItem::SetText(int offset, const String& v) {
  // The size has to fit the single length byte, so kReminderTextMax may not go above 255.
  const rtl::RawByteString bytes = EncodeCut(v, kReminderTextMax);
  // Clears the whole field first, so a shorter text leaves no remains of the old one in the saved
  // record.
  std::memset(&record_[offset], 0, kReminderTextMax + 1);
  record_[offset] = static_cast<uint8_t>(bytes.size());
  std::memcpy(&record_[offset + 1], bytes.data(), bytes.size());
}

// The date is a double whose 64 bits are stored lowest byte first. Reading starts at the highest
// byte and shifts it up; SetStartedDate is the exact reverse.
TDateTime TReminderItem::StartedDate() const {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | record_[recoff::StartedDate + i];
  return std::bit_cast<double>(bits);
}

void TReminderItem::SetStartedDate(TDateTime v) {
  uint64_t bits = std::bit_cast<uint64_t>(static_cast<double>(v));
  for (int i = 0; i < 8; ++i) record_[recoff::StartedDate + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// Counts UTF-8 bytes, not characters; WriteToStream brings it up to date before each save.
uint32_t TReminderItem::NoteLength() const { return LoadU32(&record_[recoff::NoteLength]); }

void TReminderItem::WriteToStream(rtl::TStream& stream) {
  const rtl::UTF8String bytes = rtl::StringToUtf8(note_);
  if (bytes.size() > UINT32_MAX) throw rtl::EWriteError(u"Reminder note too long");
  // The length lies inside the record, which is written before the note, so it must be stored
  // first. A note of one é counts as 2.
  StoreU32(&record_[recoff::NoteLength], static_cast<uint32_t>(bytes.size()));
  stream.WriteBuffer(record_.data(), kReminderRecordSize);
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

TReadResult TReminderItem::ReadFromStream(rtl::TStream& stream) {
  // Reads into a local record, so a short or broken entry leaves this reminder as it was.
  TRecord rec;
  const int64_t got = ReadFully(stream, rec.data(), kReminderRecordSize);
  // No bytes at all is a proper end; a part of a record is a truncated one.
  if (got == 0) return TReadResult::End;
  if (got < kReminderRecordSize) return TReadResult::Truncated;
  const uint32_t length = LoadU32(&rec[recoff::NoteLength]);
  // The only bound a note has: the bytes that are there. A length beyond them allocates nothing.
  const int64_t left = stream.Size() - stream.Position();
  if (static_cast<int64_t>(length) > left) {
    // Leaves nothing behind that a further call could take for a record.
    stream.Seek(0, rtl::TSeekOrigin::soEnd);
    return TReadResult::Truncated;
  }
  rtl::UTF8String bytes(length, '\0');
  if (length > 0 && ReadFully(stream, bytes.data(), length) != static_cast<int64_t>(length))
    return TReadResult::Truncated;
  // Reached only when the record and all the note's bytes have been read.
  record_ = rec;
  note_ = rtl::Utf8ToString(bytes);
  return TReadResult::Read;
}

// Changes the record itself, so the replaced values are saved as well. Only zeros are touched;
// month 13 stays and is dealt with by TReminderMoment.
void TReminderItem::NormalizeZeroFields() {
  if (Year() == 0) SetYear(2000);
  if (Month() == 0) SetMonth(1);
  if (Day() == 0) SetDay(1);
  if (DayOfWeek() == 0) SetDayOfWeek(1);
}

String TReminderItem::GetCaption() { return GetScheduleText() + u" - " + Title(); }

// Not a pure getter: it fills zero fields first. GetCaption calls it, so building a caption has
// the same effect.
String TReminderItem::GetScheduleText() {
  NormalizeZeroFields();
  const TReminderMoment d(*this);
  const String at = LgText(kTxtAt);
  switch (RepeatKind()) {
    case rrOnce: return rtl::Format(u"%s %s %s %s", {LgText(kTxtOnce), d.ShortDate(), at, d.ShortTime()});
    // Shows the bare minute, since an hourly reminder has no hour of its own: 5, not 05.
    case rrHourly: return rtl::Format(u"%s %s %s", {LgText(kTxtHourly), at, rtl::IntToStr(Minute())});
    case rrDaily: return rtl::Format(u"%s %s %s", {LgText(kTxtDaily), at, d.ShortTime()});
    case rrWeekly:
      return rtl::Format(u"%s %s %s %s", {LgText(kTxtWeekly), DayName(DayOfWeek()), at, d.ShortTime()});
    case rrMonthly:
      return rtl::Format(u"%s %s %s %s", {LgText(kTxtMonthly), d.DayNumber(), at, d.ShortTime()});
    case rrYearly:
      return rtl::Format(u"%s %s %s %s", {LgText(kTxtYearly), d.DayAndMonth(), at, d.ShortTime()});
    // An unknown repeat kind gives an empty text, and the caption is then just the dash and the
    // title.
    default: return {};
  }
}

// Moves the stored date to the occurrence in the present hour, day, week, month or year and then
// formats it. The new date stays in the reminder and goes into the next save. A one-time reminder
// keeps its date.
String TReminderItem::GetOccurrenceText() {
  NormalizeZeroFields();
  const TToday t = Today();
  switch (RepeatKind()) {
    case rrHourly:
      SetYear(t.Year);
      SetMonth(t.Month);
      SetDay(t.Day);
      SetHour(VLClock().Hour());
      break;
    case rrDaily:
      SetYear(t.Year);
      SetMonth(t.Month);
      SetDay(t.Day);
      break;
    case rrWeekly:
      if (DayOfWeek() >= 1 && DayOfWeek() <= 7) {
        // Days back to the latest such weekday: today 2 and reminder 6 give (2 - 6 + 7) % 7 = 3,
        // the same day gives 0. Adding 7 keeps the remainder from going negative.
        const int back = (t.DayOfWeek - DayOfWeek() + 7) % 7;
        int y, m, d;
        // Going through the date lets the step back cross into the previous month or year.
        rtl::DecodeDate(t.Date - back, y, m, d);
        SetYear(static_cast<uint16_t>(y));
        SetMonth(static_cast<uint16_t>(m));
        SetDay(static_cast<uint16_t>(d));
      }
      break;
    case rrMonthly:
      // The day is kept. If this month has no such day, the text shows the plain numbers.
      SetYear(t.Year);
      SetMonth(t.Month);
      break;
    case rrYearly: SetYear(t.Year); break;
    default: break;
  }
  const TReminderMoment d(*this);
  return rtl::Format(u"%s %s %s", {d.ShortDate(), LgText(kTxtAt), d.ShortTime()});
}

// ---- Alarm index ------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TAlarmItem) {}
RTL_DEFINE_CLASS(TAlarmList) {}

TAlarmList::TAlarmList() {
  SetCaseSensitive(true);  // digits only: the plain comparison is enough
  SetSorted(true);
  // Several reminders may share a minute, so equal keys must be accepted.
  SetDuplicates(rtl::TDuplicates::dupAccept);
  // Deleting an entry frees the alarm item, not the reminder; that belongs to the reminder list.
  SetOwnsObjects(true);
}

// Padding to four digits makes text order equal to time order: 65 becomes 0065 and sorts before
// 0600, while a plain 65 would come after 600.
String TAlarmList::Key(uint16_t minOfDay) {
  String key(4, u'0');
  for (int i = 3; i >= 0 && minOfDay > 0; --i, minOfDay /= 10)
    key[i] = static_cast<char16_t>(u'0' + minOfDay % 10);
  return key;
}

void TAlarmList::AddAlarm(uint16_t hour, uint16_t minute, TReminderItem* item) {
  // Refuses times outside the day, so the keys stay within 0000 to 1439.
  if (hour >= 24 || minute >= 60) return;
  const auto minOfDay = static_cast<uint16_t>(hour * 60 + minute);
  // Owned here until the list has taken it; if AddObject raises, the alarm is freed.
  rtl::Owned<TAlarmItem> alarm(rtl::New<TAlarmItem>(minOfDay, item->ID(), item->Fired(), item));
  AddObject(Key(minOfDay), alarm.get());
  alarm.release();
}

// Matches by ID and takes out all entries of the reminder, 24 for an hourly one. Going backwards
// keeps Delete from shifting entries not yet looked at.
void TAlarmList::RemoveReminder(TReminderItem* item) {
  const uint16_t id = item->ID();
  for (int i = Count() - 1; i >= 0; --i)
    if (Alarm(i)->ID == id) Delete(i);
}

// Matches by pointer, which is what counts when the item is about to be freed: another reminder
// with the same ID keeps its alarms.
void TAlarmList::RemoveItem(const TReminderItem* item) {
  for (int i = Count() - 1; i >= 0; --i)
    if (Alarm(i)->Item == item) Delete(i);
}

// Only adds. A reminder that is already in the index has to be removed first, or it would be
// listed twice.
void TAlarmList::ScheduleReminder(uint16_t year, uint16_t month, TReminderItem* item, uint16_t dayOfWeek,
                                  uint16_t day) {
  // A time that is no time of the day never fires; an hourly reminder's time is its minute alone.
  if (!item->Enabled()) return;
  if (item->RepeatKind() == rrHourly ? item->Minute() >= 60 : !item->HasValidTime()) return;
  const uint16_t h = item->Hour(), m = item->Minute();
  switch (item->RepeatKind()) {
    case rrOnce:
      if (item->Year() == year && item->Month() == month && item->Day() == day) AddAlarm(h, m, item);
      break;
    case rrHourly:
      // Minute 15 gives entries at 15, 75 and so on up to 1395.
      for (uint16_t hour = 0; hour < 24; ++hour) AddAlarm(hour, m, item);
      break;
    case rrDaily: AddAlarm(h, m, item); break;
    case rrWeekly:
      if (item->DayOfWeek() == dayOfWeek) AddAlarm(h, m, item);
      break;
    case rrMonthly:
      // The day must match exactly, so day 31 has no alarm in a shorter month.
      if (item->Day() == day) AddAlarm(h, m, item);
      break;
    case rrYearly:
      if (item->Month() == month && item->Day() == day) AddAlarm(h, m, item);
      break;
    default: break;
  }
}

void TAlarmList::Put(int index, const String& s) {
  // This and the following overrides mark the minute table as outdated before calling the base
  // class, so it counts as outdated even if the change raises half-way.
  stale_ = true;
  rtl::TStringList::Put(index, s);
}

void TAlarmList::PutObject(int index, rtl::TObject* obj) {
  stale_ = true;
  rtl::TStringList::PutObject(index, obj);
}

void TAlarmList::Insert(int index, const String& s) {
  stale_ = true;
  rtl::TStringList::Insert(index, s);
}

void TAlarmList::InsertObject(int index, const String& s, rtl::TObject* obj) {
  stale_ = true;
  rtl::TStringList::InsertObject(index, s, obj);
}

int TAlarmList::AddObject(const String& s, rtl::TObject* obj) {
  stale_ = true;
  return rtl::TStringList::AddObject(s, obj);
}

void TAlarmList::Delete(int index) {
  stale_ = true;
  rtl::TStringList::Delete(index);
}

void TAlarmList::Clear() {
  stale_ = true;
  rtl::TStringList::Clear();
}

void TAlarmList::SetCaseSensitive(bool v) {
  stale_ = true;
  rtl::TStringList::SetCaseSensitive(v);
}

void TAlarmList::BeginBulk() {
  stale_ = true;
  // Unsorted, new entries are simply appended; lookups by key need the order back, so EndBulk must
  // follow.
  SetSorted(false);
}

void TAlarmList::EndBulk() {
  // Makes a second call, or one without BeginBulk, harmless; reversing a sorted list would break
  // its order.
  if (Sorted()) return;
  // Reversing before the stable sort puts the alarm added last first within a minute: A, B, C at
  // the same time end up as C, B, A.
  for (int i = 0, j = Count() - 1; i < j; ++i, --j) Exchange(i, j);
  SetSorted(true);  // a stable sort
  // Set again at the end, because the swaps and the sort moved entries.
  stale_ = true;
}

// Makes starts_[m] the index of the first alarm at minute m or later. Alarms at 60, 60 and 90 give
// 0 for minutes 0 to 60, 2 for 61 to 90 and 3 for the rest. Entry 1440 is the count, so minute
// 1439 has an end as well.
bool TAlarmList::BuildTable() const {
  starts_.assign(1441, Count());
  int m = 0, last = 0;
  for (int i = 0; i < Count(); ++i) {
    const int at = Alarm(i)->MinOfDay;
    // stale_ stays true here, so the half-filled table is never read and the next lookup tries
    // again.
    if (at < last || at > 1439) return false;  // not in minute order: no table
    last = at;
    while (m <= at) starts_[m++] = i;
  }
  stale_ = false;
  return true;
}

bool TAlarmList::FindMinute(uint16_t minOfDay, int& index) const {
  if (minOfDay <= 1439 && (!stale_ || BuildTable())) {
    index = starts_[minOfDay];
    // With alarms at 60, 60 and 90, minute 60 finds index 0, as 0 < 2. Minute 70 has 2 on both
    // sides: not found, and index is where it would go.
    return index < starts_[minOfDay + 1];
  }
  // Search by key, for when no table can be built.
  return Find(Key(minOfDay), index);
}

// ---- Reminder list ----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TReminderList) {}

TReminderList::TReminderList()
    : alarms_(rtl::MakeOwned<TAlarmList>()), due_(rtl::MakeOwned<rtl::TStringList>()) {
  SetOwnsObjects(true);
}

TReminderList::~TReminderList() {
  // The index and the due list refer to the reminders: empty them first.
  alarms_->Clear();
  due_->Clear();
}

void TReminderList::Clear() {
  // Both views are emptied while the reminders they point at still exist.
  alarms_->Clear();
  due_->Clear();
  rtl::TStringList::Clear();
}

void TReminderList::Delete(int index) {
  TReminderItem* item = Item(index);
  // The item is freed by the base Delete at the end, so every reference to it has to go first.
  alarms_->RemoveItem(item);
  for (int i = due_->Count() - 1; i >= 0; --i)
    if (due_->GetObject(i) == item) due_->Delete(i);
  rtl::TStringList::Delete(index);
}

bool TReminderList::ReadRecords(rtl::TStream& stream) {
  while (stream.Position() < stream.Size()) {
    rtl::Owned<TReminderItem> item(TReminderItem::NewInstance());
    // Stops at the first entry that is not whole; the reminders read before it stay in the list.
    if (item->ReadFromStream(stream) != TReadResult::Read) return false;
    AddObject(item->GetCaption(), item.get());
    // Released only after the list has taken it, so a failing AddObject does not leak the
    // reminder.
    item.release();
  }
  return true;
}

void TReminderList::LoadFromFile(const String& fileName) {
  Clear();
  incompleteFile_.clear();
  if (os::FileExists(fileName)) {
    // Set before the file is opened, so an exception while opening or reading also leaves the
    // mark, and the next save under this name copies the file aside first.
    incompleteFile_ = fileName;  // until it has read to its end
    rtl::TFileStream file(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    if (ReadRecords(file)) incompleteFile_.clear();
  }
  // Runs after a partial load too, so the reminders that did load get their alarms.
  RebuildDaySchedule();
}

// Does not clear the list: the records are added to the reminders already there. A cut-off end
// stops the reading without an error.
void TReminderList::LoadFromRecordStream(rtl::TStream& stream) {
  stream.SetPosition(0);
  ReadRecords(stream);
  RebuildDaySchedule();
}

void TReminderList::SaveToStream(rtl::TStream& stream) {
  for (int i = 0; i < Count(); ++i) Item(i)->WriteToStream(stream);
}

void TReminderList::SaveToFile(const String& fileName) {
  if (!incompleteFile_.empty() && incompleteFile_ == fileName) {
    KeepAside(fileName);
    // Cleared only once the copy is made; if KeepAside raises, the mark stays and the next save
    // tries again.
    incompleteFile_.clear();
  }
  // A reminder that cannot be written raises its own error; the file system's failures raise the create
  // error.
  const bool ok = vl::SaveFileAtomically(fileName, [&](rtl::TStream& stream) {
    SaveToStream(stream);
    return true;
  });
  if (ok) return;
  throw rtl::EFCreateError(u"Cannot create file \"" + fileName + u"\"");
}

void TReminderList::ScheduleToday(TReminderItem* item) {
  const TToday t = Today();
  // Adds today's alarms without removing old ones; callers editing a reminder remove those first.
  alarms_->ScheduleReminder(t.Year, t.Month, item, t.DayOfWeek, t.Day);
}

void TReminderList::ApplyData(TReminderItem* item, const TReminderData& data) {
  // An edited reminder counts as not yet fired, so its new time can come up again.
  item->SetFired(false);
  item->SetTitle(data.Title);
  item->SetTextA(data.TextA);
  item->SetTextB(data.TextB);
  item->SetNote(data.Note);
  item->SetRepeatKind(data.RepeatKind);
  item->SetFlagB(data.FlagB);
  item->SetPlayMusic(data.PlayMusic);
  // Kept for one-time reminders only; a repeating one gets 0 whatever the data say.
  item->SetFlagA(data.RepeatKind == rrOnce ? data.FlagA : 0);
  item->SetYear(data.Year);
  item->SetMonth(data.Month);
  item->SetDay(data.Day);
  item->SetDayOfWeek(data.DayOfWeek);
  item->SetHour(data.Hour);
  item->SetMinute(data.Minute);
}

uint16_t TReminderList::AddReminder(const TReminderData& data) {
  // One bit for each possible ID, 8 KB in all, on the heap rather than the stack.
  auto used = std::make_unique<std::bitset<65536>>();
  for (int i = 0; i < Count(); ++i) used->set(Item(i)->ID());
  // Takes the lowest free number: with 1, 2 and 4 in use it is 3. ID 0 is not given out, as GetID
  // returns it for a bad index.
  uint32_t id = 1;
  while (id <= 0xFFFF && used->test(id)) ++id;
  if (id > 0xFFFF) throw rtl::EListError(u"No free reminder ID");
  rtl::Owned<TReminderItem> item(TReminderItem::NewInstance());
  item->SetID(static_cast<uint16_t>(id));
  ApplyData(item.get(), data);
  TReminderItem* r = item.get();
  AddObject(r->GetCaption(), r);
  item.release();
  // Goes into the alarm index only. A time already past today reaches the due list at the next
  // RebuildDaySchedule.
  ScheduleToday(r);
  return static_cast<uint16_t>(id);
}

bool TReminderList::ModifyReminder(uint16_t id, const TReminderData& data) {
  for (int i = 0; i < Count(); ++i) {
    TReminderItem* r = Item(i);
    if (r->ID() != id) continue;
    ApplyData(r, data);
    Put(i, r->GetCaption());
    // The old alarms go before the new ones are added, and are found by the ID, which ApplyData
    // leaves alone.
    alarms_->RemoveReminder(r);
    ScheduleToday(r);
    return true;
  }
  return false;
}

int TReminderList::IndexOfID(uint16_t id) const {
  // Searches from the end, so of several reminders with one ID the last is found.
  for (int i = Count() - 1; i >= 0; --i)
    if (Item(i)->ID() == id) return i;
  return -1;
}

void TReminderList::MarkFiredInRegistry(uint16_t id, const String& keyPath) {
  try {
    vl::TXRegistry registry;
    if (!registry.OpenKey(keyPath, true)) return;
    const int index = IndexOfID(id);
    if (index < 0) return;
    TReminderItem* item = Item(index);
    // Set before the registry is written, so the reminder stays marked even if the write raises.
    // If the key cannot be opened, it is not marked at all.
    item->SetFired(true);
    registry.WriteDate(rtl::IntToStr(id), item->StartedDate());
  } catch (const std::exception&) {
  }
}

uint16_t TReminderList::GetID(int index) const {
  return index >= 0 && index < Count() ? Item(index)->ID() : 0;
}

String TReminderList::GetNote(int index) const {
  return index >= 0 && index < Count() ? Item(index)->Note() : String();
}

TDateTime TReminderList::GetStartedDate(int index) const {
  // A bad index gives the clock's present date, not 0.
  return index >= 0 && index < Count() ? Item(index)->StartedDate() : Today().Date;
}

bool TReminderList::GetBoolean(int index, TReminderFlag flag) const {
  if (index < 0 || index >= Count()) return false;
  const TReminderItem* r = Item(index);
  switch (flag) {
    case rfFlagA: return r->FlagA() != 0;
    case rfFired: return r->Fired();
    case rfFlagB: return r->FlagB() != 0;
    case rfEnabled: return r->Enabled();
    case rfPlayMusic: return r->PlayMusic();
    default: return false;
  }
}

// Changes the enabled and play-music flags only; other flags are ignored.
void TReminderList::SetBoolean(int index, TReminderFlag flag, bool value) {
  if (index < 0 || index >= Count()) return;
  TReminderItem* r = Item(index);
  if (flag == rfEnabled) {
    // Without this, enabling twice would add the same alarms twice.
    if (r->Enabled() == value) return;
    // Must come before ScheduleToday, which skips a disabled reminder.
    r->SetEnabled(value);
    if (value)
      ScheduleToday(r);
    else
      alarms_->RemoveReminder(r);
  } else if (flag == rfPlayMusic) {
    r->SetPlayMusic(value);
  }
}

void TReminderList::RebuildDaySchedule() {
  alarms_->Clear();
  due_->Clear();
  const TToday t = Today();
  // Inserting one alarm at a time into the sorted index is quadratic; sort the whole day once.
  struct Bulk {
    TAlarmList& list;
    // Puts the index back in order at the end of the method, also when the loop raises.
    ~Bulk() { list.EndBulk(); }
  } bulk{*alarms_};
  alarms_->BeginBulk();
  for (int i = 0; i < Count(); ++i) {
    TReminderItem* r = Item(i);
    alarms_->ScheduleReminder(t.Year, t.Month, r, t.DayOfWeek, t.Day);
    // Hourly reminders are never listed as due; their next alarm is at most an hour away.
    if (r->RepeatKind() == rrHourly || !r->Enabled()) continue;
    // The fired mark counts only for a start date of today, so a daily reminder that fired
    // yesterday can be due again.
    if (r->Fired() && std::floor(r->StartedDate()) == t.Date) continue;
    if (!r->HasValidTime()) continue;
    const int64_t at = (r->Hour() * 60 + r->Minute()) * int64_t{60000};
    // Only times strictly past are due: 08:00 is 480 * 60000 = 28800000, not due at that very
    // millisecond but due at the next.
    if (at >= t.MsOfDay) continue;
    bool due = false;
    switch (r->RepeatKind()) {
      case rrOnce: due = r->Year() == t.Year && r->Month() == t.Month && r->Day() == t.Day; break;
      case rrDaily: due = true; break;
      case rrWeekly: due = r->DayOfWeek() == t.DayOfWeek; break;
      case rrMonthly: due = r->Day() == t.Day; break;
      case rrYearly: due = r->Month() == t.Month && r->Day() == t.Day; break;
      default: break;
    }
    // The text is left empty because entries are looked up by their object.
    if (due) due_->AddObject(String(), r);
  }
}

}  // namespace zentick
