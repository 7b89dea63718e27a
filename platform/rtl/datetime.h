// Date and time as in the Delphi run-time library: TDateTime counts days since 1899-12-30, its fraction is
// the time of day. Before that day the integer part is still the day (counted towards the past) and the
// fraction's absolute value is the time: -1.25 is 1899-12-29 06:00.
#pragma once

#include <array>

#include <cstdint>

#include "platform/rtl/strings.h"

namespace rtl {

using TDateTime = double;

constexpr int64_t kMSecsPerDay = 86400000;
constexpr TDateTime kUnixDateDelta = 25569;  // 1970-01-01

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12
int DaysInMonth(TDateTime dt);         // days in dt's month

// Year 1..9999, month 1..12, day 1..days in the month; hour < 24, minute < 60, second < 60, ms < 1000.
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int ms, TDateTime& out);
TDateTime EncodeDate(int year, int month, int day);  // EConvertError "Invalid argument to date encode"
TDateTime EncodeTime(int hour, int minute, int second,
                     int ms);  // EConvertError "Invalid argument to time encode"

// Both round to the millisecond first, so 23:59:59.9996 is the next day's 00:00:00.000. A date before year 1
// decodes as 0/0/0. Raise EConvertError for NaN, infinities and values far outside the calendar.
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& ms);
int DayOfWeek(TDateTime dt);  // 1 = Sunday .. 7 = Saturday

TDateTime DateOf(TDateTime dt);  // the integer part
TDateTime TimeOf(TDateTime dt);  // the fractional part (negative for a negative dt)
// Both step along the calendar in whole milliseconds, so they also stay right across 1899-12-30.
TDateTime IncDay(TDateTime dt, int64_t days = 1);
TDateTime IncMinute(TDateTime dt, int64_t minutes = 1);
int64_t MinutesBetween(TDateTime a, TDateTime b);  // whole minutes, never negative

// The Windows SYSTEMTIME record; dayOfWeek 0 = Sunday.
struct SystemTime {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t ms = 0;
  uint16_t dayOfWeek = 0;
};
SystemTime DateTimeToSystemTime(TDateTime dt);
TDateTime SystemTimeToDateTime(const SystemTime& st);  // raises like EncodeDate/EncodeTime; ignores dayOfWeek

int64_t DateTimeToUnix(TDateTime dt);  // seconds since 1970-01-01, truncated towards zero
TDateTime UnixToDateTime(int64_t seconds);

// Where the current time comes from; tests install their own.
class TimeSource {
 public:
  virtual ~TimeSource();
  virtual TDateTime Now() const = 0;  // local time
  virtual TDateTime UtcNow() const = 0;
  virtual uint64_t TickCount() const = 0;  // milliseconds, monotonic
};

TimeSource& CurrentTimeSource();      // the real clock unless replaced
void SetTimeSource(TimeSource* src);  // nullptr restores the real clock; not owned

TDateTime Now();
TDateTime UtcNow();
TDateTime Date();  // today, local
uint64_t GetTickCount64();

// The month and day names of a locale; days start with Sunday.
struct TDateTimeNames {
  std::array<String, 12> ShortMonthNames;
  std::array<String, 12> LongMonthNames;
  std::array<String, 7> ShortDayNames;
  std::array<String, 7> LongDayNames;
};
const TDateTimeNames& EnglishDateTimeNames();

// What a locale puts in place of the pattern's "/", ":", "ampm" and names.
struct TDateTimeMarkers {
  char16_t DateSeparator = u'/';
  char16_t TimeSeparator = u':';
  String TimeAMString = u"AM";
  String TimePMString = u"PM";
  const TDateTimeNames* Names = nullptr;  // English when null
};

// yyyy yy mm m dd d (mmm, ddd: short names; mmmm and more, dddd: long names) hh h nn n ss s zzz z, am/pm a/p
// ampm (12-hour clock), 'quoted' and "quoted" literals; an m right after an h means minutes. "/" and ":"
// outside quotes are the date and time separators, "ampm" the AM or PM string. Other characters are copied.
String FormatDateTime(StringView fmt, TDateTime dt, const TDateTimeMarkers& markers);
String FormatDateTime(StringView fmt, TDateTime dt);

}  // namespace rtl
