/*
 * Converts between day-count doubles and calendar fields, and formats them as text. Decoding
 * rounds a value to a whole millisecond, splits it into day and time of day, and derives year,
 * month, day and weekday from the day count; encoding runs the other way. Day and minute steps go
 * through ToLinear and FromLinear, because the fraction of a negative value counts away from zero
 * and plain addition across 1899-12-30 would give a wrong time. The current time comes through one
 * process-wide source pointer, with the system clocks standing in when it is null.
 */
#include "platform/rtl/datetime.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"

namespace rtl {

namespace {

constexpr int64_t kDateDelta = 693594;   // days from 0001-01-01 (day 1) to 1899-12-30
constexpr double kMaxAbsDateTime = 1e9;  // keeps the millisecond count far inside int64
constexpr int64_t kMaxSteps =
    static_cast<int64_t>(kMaxAbsDateTime) * kMSecsPerDay;  // in ms, for IncDay/IncMinute

constexpr int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

constexpr const char16_t* kLongMonths[12] = {u"January",   u"February", u"March",    u"April",
                                             u"May",       u"June",     u"July",     u"August",
                                             u"September", u"October",  u"November", u"December"};
constexpr const char16_t* kLongDays[7] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                          u"Thursday", u"Friday", u"Saturday"};

// Rounds towards minus infinity, where C++ division truncates towards zero. With a positive
// divisor the remainder is then never negative: FloorDiv(-1, 7) is -1, which leaves 6.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The calendar day (0 = 1899-12-30) and the millisecond of that day.
struct Stamp {
  int64_t day;
  int64_t time;
};

// Rounding comes before the split, so a time that rounds up to midnight carries into the next day.
// For -1.25 the count is -108000000 ms, which gives day -1 and 21600000 ms, that is 06:00. The
// range test must precede the cast, since converting NaN or an oversized double to an integer is
// undefined.
Stamp ToStamp(TDateTime dt) {
  if (!std::isfinite(dt) || std::fabs(dt) > kMaxAbsDateTime)
    throw EConvertError(u"'" + FloatToStr(dt) + u"' is not a valid date and time");
  const auto ms = static_cast<int64_t>(std::nearbyint(dt * kMSecsPerDay));
  // Truncating division: the integer part names the day on both sides of day 0.
  return {ms / kMSecsPerDay, (ms < 0 ? -ms : ms) % kMSecsPerDay};
}

// Inverse of the split in ToStamp: on a negative day the fraction is subtracted, so day -1 at
// 06:00 becomes -1.25 and not -0.75.
TDateTime Compose(int64_t day, double fraction) {
  return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

// Milliseconds on a straight time line with 0 at 1899-12-30 00:00.
int64_t ToLinear(TDateTime dt) {
  Stamp s = ToStamp(dt);
  return s.day * kMSecsPerDay + s.time;
}

// The floor keeps the time of day positive for moments before day 0: -64800000 ms gives day -1
// with 21600000 ms left, hence -1.25. Truncation would give day 0 and a negative time.
TDateTime FromLinear(int64_t ms) {
  int64_t day = FloorDiv(ms, kMSecsPerDay);
  return Compose(day, static_cast<double>(ms - day * kMSecsPerDay) / kMSecsPerDay);
}

struct Fields {
  int year, month, day, hour, minute, second, ms, dayOfWeek;  // dayOfWeek 1 = Sunday
};

Fields Decode(TDateTime dt) {
  Stamp s = ToStamp(dt);
  Fields f{};
  int64_t t = s.day + kDateDelta;  // 1 = 0001-01-01
  // Day 0 is a Saturday: 693594 leaves 6 when divided by 7, and adding 1 gives 7. The floored
  // remainder keeps the result in 1..7 even for dates before year 1, whose other date fields stay
  // 0.
  f.dayOfWeek = static_cast<int>(t - FloorDiv(t, 7) * 7) + 1;
  if (t > 0) {
    // From here the day count is zero-based and is peeled off in cycles of 400 years (146097
    // days), 100 years (36524), 4 years (1461) and single years.
    --t;
    int64_t y = 1 + FloorDiv(t, 146097) * 400;
    t -= FloorDiv(t, 146097) * 146097;
    int64_t i = t / 36524, d = t % 36524;
    // Four centuries of 36524 days fall one day short of the cycle, so its last day, 146096,
    // divides to 4. It is put back as day 36524 of the fourth century; otherwise 31 December of
    // year 400 would land in year 401.
    if (i == 4) {  // the last day of a 400-year cycle
      --i;
      d += 36524;
    }
    y += i * 100;
    y += (d / 1461) * 4;
    d %= 1461;
    i = d / 365;
    d %= 365;
    if (i == 4) {  // the last day of a leap cycle
      --i;
      d += 365;
    }
    y += i;
    const int* table = kMonthDays[IsLeapYear(static_cast<int>(y)) ? 1 : 0];
    // The remaining day is below the length of the year, so the walk through the table stops by
    // December at the latest.
    int m = 0;
    while (d >= table[m]) d -= table[m++];
    f.year = static_cast<int>(y);
    f.month = m + 1;
    f.day = static_cast<int>(d) + 1;
  }
  f.hour = static_cast<int>(s.time / 3600000);
  f.minute = static_cast<int>(s.time / 60000 % 60);
  f.second = static_cast<int>(s.time / 1000 % 60);
  f.ms = static_cast<int>(s.time % 1000);
  return f;
}

class SystemClock final : public TimeSource {
 public:
  TDateTime Now() const override {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    // Seconds and milliseconds come from the same clock reading, so they cannot disagree at a
    // second's boundary. The floor keeps the millisecond part in 0..999 for times before 1970 as
    // well.
    std::time_t secs = static_cast<std::time_t>(FloorDiv(ms, 1000));
    std::tm lt{};
    localtime_r(&secs, &lt);
    TDateTime date = EncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
    // A leap second shows as :59.
    TDateTime time = EncodeTime(lt.tm_hour, lt.tm_min, lt.tm_sec > 59 ? 59 : lt.tm_sec,
                                static_cast<int>(ms - FloorDiv(ms, 1000) * 1000));
    return Compose(static_cast<int64_t>(date), time);
  }
  TDateTime UtcNow() const override {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return FromLinear(static_cast<int64_t>(kUnixDateDelta) * kMSecsPerDay + ms);
  }
  uint64_t TickCount() const override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
};

SystemClock& RealClock() {
  static SystemClock clock;
  return clock;
}

// Null means the real clock. The release store and acquire load let another thread see a source
// fully built once it sees the pointer; whoever installs one must keep it alive while it can still
// be in use.
std::atomic<TimeSource*> g_source{nullptr};

// Pads with zeros on the left but never shortens: 7 with two digits gives "07", while 12 with one
// digit still gives "12".
void AppendNumber(String& out, int64_t v, int minDigits) {
  String digits = IntToStr(v);
  if (static_cast<int>(digits.size()) < minDigits) out.append(minDigits - digits.size(), u'0');
  out += digits;
}

// pos must not exceed the length of s, because the unsigned subtraction would wrap.
bool StartsWithNoCase(StringView s, size_t pos, StringView what) {
  return s.size() - pos >= what.size() && SameText(s.substr(pos, what.size()), what);
}

}  // namespace

TimeSource::~TimeSource() = default;

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  if (month < 1 || month > 12) return 0;
  return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

int DaysInMonth(TDateTime dt) {
  Fields f = Decode(dt);
  return f.month == 0 ? 0 : DaysInMonth(f.year, f.month);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  // The month is tested before DaysInMonth is called, and out is left untouched on failure.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  int64_t days = day;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  int64_t y = year - 1;
  // Whole years before this one, with their leap days, plus the day of the year. For 1899-12-30
  // that is 692770 + 474 - 18 + 4 + 364 = 693594, and subtracting kDateDelta gives 0.
  out = static_cast<double>(y * 365 + y / 4 - y / 100 + y / 400 + days - kDateDelta);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int ms, TDateTime& out) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || ms < 0 || ms > 999)
    return false;
  out = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + ms) / kMSecsPerDay;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime dt;
  if (!TryEncodeDate(year, month, day, dt)) throw EConvertError(u"Invalid argument to date encode");
  return dt;
}

TDateTime EncodeTime(int hour, int minute, int second, int ms) {
  TDateTime dt;
  if (!TryEncodeTime(hour, minute, second, ms, dt)) throw EConvertError(u"Invalid argument to time encode");
  return dt;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  Fields f = Decode(dt);
  year = f.year;
  month = f.month;
  day = f.day;
}

void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& ms) {
  Fields f = Decode(dt);
  hour = f.hour;
  minute = f.minute;
  second = f.second;
  ms = f.ms;
}

int DayOfWeek(TDateTime dt) { return Decode(dt).dayOfWeek; }

// Cuts without rounding, unlike DecodeDate: for 23:59:59.9996 this still gives the same day, while
// DecodeDate reports the next.
TDateTime DateOf(TDateTime dt) { return std::trunc(dt); }

TDateTime TimeOf(TDateTime dt) { return dt - std::trunc(dt); }

// Steps are taken on the millisecond time line, so a value just below a whole negative day (which decodes as
// that day) moves like the day it shows.
TDateTime IncDay(TDateTime dt, int64_t days) {
  // Tested before the multiplication, so the millisecond product and the sum stay inside int64.
  if (days > kMaxSteps / kMSecsPerDay || days < -kMaxSteps / kMSecsPerDay)
    throw EConvertError(u"Invalid argument to date encode");
  // Two days after -1.25 is 1.25, still 06:00; adding 2 to the double would give 0.75, which is
  // 18:00.
  return FromLinear(ToLinear(dt) + days * kMSecsPerDay);
}

TDateTime IncMinute(TDateTime dt, int64_t minutes) {
  if (minutes > kMaxSteps / 60000 || minutes < -kMaxSteps / 60000)
    throw EConvertError(u"Invalid argument to date encode");
  return FromLinear(ToLinear(dt) + minutes * 60000);
}

// Both values go to the straight time line first: -1.25 and 0.25 are 1440 minutes apart, though
// the doubles differ by 1.5. A part of a minute is dropped.
int64_t MinutesBetween(TDateTime a, TDateTime b) {
  int64_t diff = ToLinear(a) - ToLinear(b);
  return (diff < 0 ? -diff : diff) / 60000;
}

SystemTime DateTimeToSystemTime(TDateTime dt) {
  Fields f = Decode(dt);
  SystemTime st;
  st.year = static_cast<uint16_t>(f.year);
  st.month = static_cast<uint16_t>(f.month);
  st.day = static_cast<uint16_t>(f.day);
  st.hour = static_cast<uint16_t>(f.hour);
  st.minute = static_cast<uint16_t>(f.minute);
  st.second = static_cast<uint16_t>(f.second);
  st.ms = static_cast<uint16_t>(f.ms);
  st.dayOfWeek = static_cast<uint16_t>(f.dayOfWeek - 1);
  return st;
}

TDateTime SystemTimeToDateTime(const SystemTime& st) {
  TDateTime date = EncodeDate(st.year, st.month, st.day);
  TDateTime time = EncodeTime(st.hour, st.minute, st.second, st.ms);
  return Compose(static_cast<int64_t>(date), time);
}

int64_t DateTimeToUnix(TDateTime dt) {
  return (ToLinear(dt) - static_cast<int64_t>(kUnixDateDelta) * kMSecsPerDay) / 1000;
}

TDateTime UnixToDateTime(int64_t seconds) {
  // Beyond the calendar the millisecond count would overflow; the plain quotient serves there (such a value
  // raises EConvertError as soon as it is decoded).
  if (seconds > kMaxSteps / 1000 || seconds < -kMaxSteps / 1000)
    return kUnixDateDelta + static_cast<double>(seconds) / (kMSecsPerDay / 1000);
  return FromLinear(static_cast<int64_t>(kUnixDateDelta) * kMSecsPerDay + seconds * 1000);
}

TimeSource& CurrentTimeSource() {
  TimeSource* src = g_source.load(std::memory_order_acquire);
  return src ? *src : RealClock();
}

void SetTimeSource(TimeSource* src) { g_source.store(src, std::memory_order_release); }

TDateTime Now() { return CurrentTimeSource().Now(); }
TDateTime UtcNow() { return CurrentTimeSource().UtcNow(); }
TDateTime Date() { return DateOf(Now()); }
uint64_t GetTickCount64() { return CurrentTimeSource().TickCount(); }

String FormatDateTime(StringView fmt, TDateTime dt) { return FormatDateTime(fmt, dt, TDateTimeMarkers{}); }

const TDateTimeNames& EnglishDateTimeNames() {
  // Built once on first use and kept for the life of the program, so callers may hold the
  // reference. The short names are the first three letters of the long ones.
  static const TDateTimeNames names = [] {
    TDateTimeNames n;
    for (int i = 0; i < 12; ++i) {
      n.LongMonthNames[i] = kLongMonths[i];
      n.ShortMonthNames[i] = n.LongMonthNames[i].substr(0, 3);
    }
    for (int i = 0; i < 7; ++i) {
      n.LongDayNames[i] = kLongDays[i];
      n.ShortDayNames[i] = n.LongDayNames[i].substr(0, 3);
    }
    return n;
  }();
  return names;
}

// Walks the pattern by runs of one repeated character; the run's length chooses the width or the
// kind of name. Runs are compared by exact case, so "Mm" is two runs, but the letter's meaning
// ignores case.
String FormatDateTime(StringView fmt, TDateTime dt, const TDateTimeMarkers& markers) {
  const Fields f = Decode(dt);
  const TDateTimeNames& names = markers.Names ? *markers.Names : EnglishDateTimeNames();
  String out;
  const size_t n = fmt.size();
  char16_t lastToken = u' ';
  size_t i = 0;
  while (i < n) {
    const char16_t c = fmt[i];
    size_t count = 1;
    while (i + count < n && fmt[i + count] == c) ++count;
    char16_t token = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    if (token >= u'A' && token <= u'Z') {
      // Only letters outside quotes update lastToken, so the colon in "hh:mm" does not hide the
      // hour. The run is then remembered as N, so a later "mm" is the month again.
      if (token == u'M' && lastToken == u'H') token = u'N';
      lastToken = token;
    }
    switch (token) {
      case u'Y':
        if (count <= 2) {
          AppendNumber(out, f.year % 100, 2);
        } else {
          AppendNumber(out, f.year, 4);
        }
        i += count;
        break;
      case u'M':
        if (count <= 2) {
          AppendNumber(out, f.month, static_cast<int>(count));
        } else if (f.month >= 1) {
          out += count == 3 ? names.ShortMonthNames[f.month - 1] : names.LongMonthNames[f.month - 1];
        }
        i += count;
        break;
      case u'D':
        if (count <= 2) {
          AppendNumber(out, f.day, static_cast<int>(count));
          i += count;
        } else if (count <= 4) {
          out += count == 3 ? names.ShortDayNames[f.dayOfWeek - 1] : names.LongDayNames[f.dayOfWeek - 1];
          i += count;
        } else {
          out.append(count, c);  // locale date formats are not offered here
          i += count;
        }
        break;
      case u'H': {
        // A 12-hour clock when the next unquoted 'a' before another 'h' starts an am/pm marker.
        bool twelve = false;
        char16_t quote = 0;
        // Quoted text is skipped, so an "a" inside a literal does not switch the clock. At 13:05
        // the pattern "hh:nn am/pm" gives "01:05 pm".
        for (size_t p = i + count; p < n; ++p) {
          char16_t q = fmt[p];
          if (quote) {
            if (q == quote) quote = 0;
          } else if (q == u'\'' || q == u'"') {
            quote = q;
          } else if (q == u'a' || q == u'A') {
            twelve = StartsWithNoCase(fmt, p, u"am/pm") || StartsWithNoCase(fmt, p, u"a/p") ||
                     StartsWithNoCase(fmt, p, u"ampm");
            break;
          } else if (q == u'h' || q == u'H') {
            break;
          }
        }
        int h = f.hour;
        // Midnight and noon both show as 12; 13 to 23 become 1 to 11.
        if (twelve) h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
        AppendNumber(out, h, count >= 2 ? 2 : 1);
        i += count;
        break;
      }
      case u'N':
        AppendNumber(out, f.minute, count >= 2 ? 2 : 1);
        i += count;
        break;
      case u'S':
        AppendNumber(out, f.second, count >= 2 ? 2 : 1);
        i += count;
        break;
      case u'Z':
        // One or two letters write the plain number, three pad it: 7 ms is "7" or "007".
        AppendNumber(out, f.ms, count >= 3 ? 3 : 1);
        i += count;
        break;
      case u'A':
        // The marker keeps the letter case written in the pattern ("am/pm" -> "pm", "AM/PM" -> "PM").
        if (StartsWithNoCase(fmt, i, u"am/pm")) {
          out += fmt.substr(f.hour >= 12 ? i + 3 : i, 2);
          i += 5;
        } else if (StartsWithNoCase(fmt, i, u"a/p")) {
          out += fmt[f.hour >= 12 ? i + 2 : i];
          i += 3;
        } else if (StartsWithNoCase(fmt, i, u"ampm")) {
          out += f.hour >= 12 ? markers.TimePMString : markers.TimeAMString;
          i += 4;
        } else {
          // An "a" that starts no marker is copied alone, not as a whole run, so in "aa/p" the
          // second one can still start a marker.
          out += c;
          ++i;
        }
        break;
      case u'\'':
      case u'"': {
        size_t end = fmt.find(c, i + 1);
        // An unclosed quote takes the rest of the pattern as literal text.
        if (end == StringView::npos) end = n;
        out += fmt.substr(i + 1, end - i - 1);
        i = end < n ? end + 1 : n;
        break;
      }
      case u'/':
        out += markers.DateSeparator;
        ++i;
        break;
      case u':':
        out += markers.TimeSeparator;
        ++i;
        break;
      default:
        out += c;
        ++i;
        break;
    }
  }
  return out;
}

}  // namespace rtl
