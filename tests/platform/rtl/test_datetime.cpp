/*
 * Checks dates held as a floating-point number of days since 1899-12-30, with the time of day as
 * the fraction. Below zero the fraction still counts forward from the start of its day, so -1.25
 * is 06:00 on day -1, and many cases here guard that rule. Decoding, stepping, conversion and
 * formatting are compared with known dates, with round trips and with an independent day counter.
 * The current time comes from a source shared by the whole process, which one test replaces and
 * must put back before its fake goes out of scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"

namespace rtl {
namespace {

// Holds a decoded date as one value, so a test can compare all three parts in a single
// expectation.
struct Ymd {
  int y, m, d;
  bool operator==(const Ymd&) const = default;
};
struct Hnsz {
  int h, n, s, z;
  bool operator==(const Hnsz&) const = default;
};

Ymd DateParts(TDateTime dt) {
  Ymd r{};
  DecodeDate(dt, r.y, r.m, r.d);
  return r;
}

Hnsz TimeParts(TDateTime dt) {
  Hnsz r{};
  DecodeTime(dt, r.h, r.n, r.s, r.z);
  return r;
}

// GoogleTest finds these by argument-dependent lookup, so they must stay in the namespace of the
// two structs. A failure then prints 2024-2-29 rather than raw bytes.
void PrintTo(const Ymd& v, std::ostream* os) { *os << v.y << '-' << v.m << '-' << v.d; }
void PrintTo(const Hnsz& v, std::ostream* os) { *os << v.h << ':' << v.n << ':' << v.s << '.' << v.z; }

TEST(Calendar, LeapYearsAndMonthLengths) {
  // Years divisible by 100 are leap years only when 400 divides them too: 2000 is one, 1900 and
  // 2100 are not.
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2023, 4), 30);
  EXPECT_EQ(DaysInMonth(2023, 12), 31);
  // A month outside 1 to 12 gives 0 days, not an exception.
  EXPECT_EQ(DaysInMonth(2023, 13), 0);
  // This overload takes a date and answers for the month it falls in.
  EXPECT_EQ(DaysInMonth(EncodeDate(2000, 2, 10)), 29);
}

TEST(Calendar, KnownDaySerials) {
  struct Case {
    int y, m, d;
    double serial;
  };
  // The serials can be checked by hand: 1900-01-01 is two days after day 0, and 1900-03-01 is 2 +
  // 31 + 28 = 61, because February 1900 had 28 days.
  const Case cases[] = {
      // clang-format off
      {1899, 12, 30, 0},    {1899, 12, 29, -1},  {1900, 1, 1, 2},
      {1900, 3, 1, 61},     {1970, 1, 1, 25569}, {2000, 1, 1, 36526},
      {2024, 2, 29, 45351}, {1, 1, 1, -693593},  {9999, 12, 31, 2958465},
      // clang-format on
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << '-' << c.m << '-' << c.d;
    EXPECT_EQ(DateParts(c.serial), (Ymd{c.y, c.m, c.d}));
  }
}

// Walks every day from 0001-01-01 to 9999-12-31 with an independent calendar counter.
TEST(Calendar, EveryDayOfTheRangeRoundTrips) {
  // From here the serial grows by exactly 1 per day. Whole numbers of this size are exact in a
  // double, so comparing with equality is sound.
  double expected = EncodeDate(1, 1, 1);
  int dow = DayOfWeek(expected);
  int failures = 0;
  // The failure limit is tested once per year, so a year that has begun is still finished.
  for (int y = 1; y <= 9999 && failures < 5; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= DaysInMonth(y, m); ++d) {
        TDateTime dt = 0;
        if (!TryEncodeDate(y, m, d, dt) || dt != expected || !(DateParts(dt) == Ymd{y, m, d}) ||
            DayOfWeek(dt) != dow) {
          ADD_FAILURE() << y << '-' << m << '-' << d << " -> " << dt;
          ++failures;
        }
        expected += 1;
        // Steps through 1 to 7 and wraps: 6 becomes 7, and 7 becomes 1.
        dow = dow % 7 + 1;
      }
    }
  }
  // The counter has moved one past the last day. The range holds 3652059 days, and -693593 +
  // 3652059 = 2958466.
  EXPECT_EQ(expected, EncodeDate(9999, 12, 31) + 1);
}

TEST(Calendar, DayOfWeekStartsOnSunday) {
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3)), 1);   // Sunday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 1)), 2);   // Monday
  EXPECT_EQ(DayOfWeek(EncodeDate(2000, 2, 29)), 3);  // Tuesday
  EXPECT_EQ(DayOfWeek(0), 7);                        // 1899-12-30 was a Saturday
  EXPECT_EQ(DayOfWeek(-1.75), 6);                    // 1899-12-29 18:00, a Friday
}

TEST(Calendar, InvalidEncodesFailOrRaise) {
  const int dates[][3] = {{2023, 2, 29},
                          {1900, 2, 29},
                          {0, 1, 1},
                          {10000, 1, 1},
                          {2024, 13, 1},
                          // clang-format off
                          {2024, 0, 1},  {2024, 4, 31}, {2024, 1, 0}, {-5, 1, 1}};
  // clang-format on
  for (const auto& d : dates) {
    // A marker value: a failed TryEncodeDate must leave its output as it was.
    TDateTime dt = 123;
    EXPECT_FALSE(TryEncodeDate(d[0], d[1], d[2], dt)) << d[0] << '-' << d[1] << '-' << d[2];
    EXPECT_EQ(dt, 123);
  }
  const int times[][4] = {{24, 0, 0, 0},
                          {0, 60, 0, 0},
                          {0, 0, 60, 0},
                          // clang-format off
                          {0, 0, 0, 1000}, {-1, 0, 0, 0}, {0, 0, 0, -1}};
  // clang-format on
  for (const auto& t : times) {
    TDateTime dt;
    EXPECT_FALSE(TryEncodeTime(t[0], t[1], t[2], t[3], dt))
        << t[0] << ':' << t[1] << ':' << t[2] << '.' << t[3];
  }
  // Caught by hand because the message text is checked as well as the type.
  try {
    EncodeDate(2023, 2, 29);
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Invalid argument to date encode");
  }
  try {
    EncodeTime(24, 0, 0, 0);
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Invalid argument to time encode");
  }
  int y, m, d;
  // Neither value fits an integer day number, and such a conversion is undefined in C++, so it
  // must be refused beforehand.
  EXPECT_THROW(DecodeDate(std::nan(""), y, m, d), EConvertError);
  EXPECT_THROW(DecodeDate(1e300, y, m, d), EConvertError);
}

TEST(Clock, TimesRoundTripOnBothSidesOfDayZero) {
  // One day after day 0, day 0 itself and one day before it. With 86400 seconds and five
  // millisecond values each, this makes 1296000 round trips.
  const double days[] = {45351, 0, -45000};
  int failures = 0;
  for (double day : days) {
    for (int sec = 0; sec < 86400 && failures < 5; ++sec) {
      for (int ms : {0, 1, 499, 500, 999}) {
        // Splits the second of the day: 3661 becomes 1 hour, 1 minute and 1 second.
        TDateTime t = EncodeTime(sec / 3600, sec / 60 % 60, sec % 60, ms);
        // On a negative day the time is subtracted: 06:00 on day -45000 is -45000.25. Adding it
        // would land on day -44999.
        TDateTime dt = day >= 0 ? day + t : day - t;
        Hnsz want{sec / 3600, sec / 60 % 60, sec % 60, ms};
        if (!(TimeParts(dt) == want) || DateOf(dt) != day) {
          ADD_FAILURE() << "day " << day << " second " << sec << " ms " << ms;
          ++failures;
        }
      }
    }
  }
}

TEST(Clock, NegativeValuesCountTheTimeFromTheirOwnDay) {
  EXPECT_EQ(DateParts(-1.25), (Ymd{1899, 12, 29}));
  EXPECT_EQ(TimeParts(-1.25), (Hnsz{6, 0, 0, 0}));
  // Day 0 has two spellings for each time after midnight: -0.25 and 0.25 both mean 06:00 on
  // 1899-12-30.
  EXPECT_EQ(DateParts(-0.25), (Ymd{1899, 12, 30}));
  EXPECT_EQ(TimeParts(-0.25), (Hnsz{6, 0, 0, 0}));
  EXPECT_EQ(DateParts(-693593.5), (Ymd{1, 1, 1}));
  EXPECT_EQ(DateParts(-693594.5), (Ymd{0, 0, 0}));  // before year 1
  // DateOf cuts toward zero and TimeOf keeps the sign, so the two parts add up to the value again:
  // -1 + -0.25.
  EXPECT_EQ(DateOf(-1.25), -1);
  EXPECT_EQ(TimeOf(-1.25), -0.25);
  EXPECT_EQ(TimeOf(45351.75), 0.75);
}

TEST(Clock, DecodingRoundsToTheMillisecond) {
  const TDateTime day = EncodeDate(2024, 2, 28);
  // Only 0.4 ms short of midnight, this rounds up to a full day. Rounding must come before the
  // split into day and time; otherwise the date would stay on the 28th while the time shows 00:00.
  const TDateTime almostMidnight = day + (kMSecsPerDay - 0.4) / kMSecsPerDay;  // 23:59:59.9996
  EXPECT_EQ(DateParts(almostMidnight), (Ymd{2024, 2, 29}));
  EXPECT_EQ(TimeParts(almostMidnight), (Hnsz{0, 0, 0, 0}));
  EXPECT_EQ(DayOfWeek(almostMidnight), 5);                                     // the Thursday it rounds to
  // At 1.6 ms before midnight, the nearest millisecond is .998 and the date does not move.
  const TDateTime justBefore = day + (kMSecsPerDay - 0.6 - 1) / kMSecsPerDay;  // 23:59:59.9984
  EXPECT_EQ(DateParts(justBefore), (Ymd{2024, 2, 28}));
  EXPECT_EQ(TimeParts(justBefore), (Hnsz{23, 59, 59, 998}));
  // Sums of fractions that are not exact in binary still decode to the intended time.
  EXPECT_EQ(TimeParts(day + 10 * (1.0 / 24) + 7 * (1.0 / 1440)), (Hnsz{10, 7, 0, 0}));
}

TEST(Arithmetic, IncDayAndIncMinuteStepAlongTheCalendar) {
  EXPECT_EQ(IncDay(EncodeDate(2024, 2, 28), 1), EncodeDate(2024, 2, 29));
  // The step of 366 days is one full year here because it crosses 2024-02-29.
  EXPECT_EQ(IncDay(EncodeDate(2024, 3, 1), -366), EncodeDate(2023, 3, 1));
  // Across 1899-12-30 the time stays the same time of day.
  EXPECT_EQ(IncDay(-0.25, 1), 1.25);   // 12-30 06:00 -> 12-31 06:00
  EXPECT_EQ(IncDay(0.25, -1), -1.25);  // 12-30 06:00 -> 12-29 06:00
  EXPECT_EQ(IncDay(-1.25, 2), 1.25);
  // The value as a whole rounds to -1 at millisecond precision, and one day after -1 is 0.
  EXPECT_EQ(IncDay(-0.9999999999, 1), 0);  // shows as 1899-12-29 00:00:00.000 after rounding
  // About -1.9993, the largest time of day on day -1. One minute later comes 0, so the number
  // jumps by nearly 2 for a single minute; adding 1/1440 to the raw value would go wrong here.
  const TDateTime lastMinute = EncodeDate(1899, 12, 29) - EncodeTime(23, 59, 0, 0);
  EXPECT_EQ(DateParts(lastMinute), (Ymd{1899, 12, 29}));
  EXPECT_EQ(IncMinute(lastMinute, 1), 0);
  EXPECT_EQ(IncMinute(0, -1), lastMinute);
  const TDateTime t = EncodeDate(2024, 12, 31) + EncodeTime(23, 30, 0, 0);
  EXPECT_EQ(IncMinute(t, 45), EncodeDate(2025, 1, 1) + EncodeTime(0, 15, 0, 0));
  EXPECT_EQ(IncMinute(t, -24 * 60), IncDay(t, -1));
  // Steps or values that would overflow the millisecond line raise instead.
  EXPECT_THROW(IncDay(t, std::numeric_limits<int64_t>::max()), EConvertError);
  EXPECT_THROW(IncDay(t, std::numeric_limits<int64_t>::min()), EConvertError);
  EXPECT_THROW(IncMinute(t, std::numeric_limits<int64_t>::min()), EConvertError);
  EXPECT_THROW(IncDay(std::nan(""), 1), EConvertError);
  EXPECT_THROW(MinutesBetween(1e300, 0), EConvertError);
  EXPECT_THROW(DateTimeToUnix(-std::numeric_limits<double>::infinity()), EConvertError);
}

TEST(Arithmetic, MinutesBetweenCountsWholeMinutes) {
  const TDateTime a = EncodeDate(2024, 1, 1);
  EXPECT_EQ(MinutesBetween(a, a + EncodeTime(1, 30, 0, 0)), 90);
  // Swapping the two arguments gives the same count, never a negative one.
  EXPECT_EQ(MinutesBetween(a + EncodeTime(1, 30, 0, 0), a), 90);
  // Unfinished minutes are dropped, not rounded: 59.999 seconds count as 0.
  EXPECT_EQ(MinutesBetween(a, a + EncodeTime(0, 0, 59, 999)), 0);
  // 10:07 built from sums of inexact fractions is still one minute after 10:06.
  EXPECT_EQ(MinutesBetween(a + 10 * (1.0 / 24) + 6 * (1.0 / 1440), a + EncodeTime(10, 7, 0, 0)), 1);
  // Subtracting the raw numbers would give 1.5 days, or 2160 minutes. The real distance is one
  // day, 1440 minutes.
  EXPECT_EQ(MinutesBetween(-1.25, 0.25), 24 * 60);  // 12-29 06:00 to 12-30 06:00
}

TEST(Conversions, SystemTimeRoundTrips) {
  const TDateTime dt = EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 250);
  SystemTime st = DateTimeToSystemTime(dt);
  EXPECT_EQ(st.year, 2024);
  EXPECT_EQ(st.month, 2);
  EXPECT_EQ(st.day, 29);
  EXPECT_EQ(st.hour, 13);
  EXPECT_EQ(st.minute, 45);
  EXPECT_EQ(st.second, 30);
  EXPECT_EQ(st.ms, 250);
  // This field starts at 0, while DayOfWeek starts at 1 and would give 5 for the same Thursday.
  EXPECT_EQ(st.dayOfWeek, 4);  // Thursday, counted from Sunday = 0
  EXPECT_EQ(SystemTimeToDateTime(st), dt);
  // February 30 does not exist even in a leap year, so the way back must raise.
  st.day = 30;
  EXPECT_THROW(SystemTimeToDateTime(st), EConvertError);
}

TEST(Conversions, UnixSeconds) {
  EXPECT_EQ(DateTimeToUnix(EncodeDate(1970, 1, 1)), 0);
  EXPECT_EQ(DateTimeToUnix(EncodeDate(2000, 1, 1)), 946684800);
  // This is 2 to the power of 31, the first second that no longer fits a signed 32-bit count.
  EXPECT_EQ(DateTimeToUnix(EncodeDate(2038, 1, 19) + EncodeTime(3, 14, 8, 0)), 2147483648LL);
  EXPECT_EQ(UnixToDateTime(1700000000), EncodeDate(2023, 11, 14) + EncodeTime(22, 13, 20, 0));
  EXPECT_EQ(UnixToDateTime(0), kUnixDateDelta);
  // 25569 days of 86400 seconds lie between the two day zeros, which makes 2209161600.
  EXPECT_EQ(UnixToDateTime(-2209161600), 0);                             // 1899-12-30
  // One day further back plus one hour. The hour is subtracted from -1, as on other negative days.
  EXPECT_EQ(UnixToDateTime(-2209161600 - 86400 + 3600), -1 - 1.0 / 24);  // 1899-12-29 01:00
  EXPECT_EQ(DateTimeToUnix(-1 - 1.0 / 24), -2209161600 - 86400 + 3600);
  // One second before the epoch must give -1 and not be cut to 0.
  EXPECT_EQ(DateTimeToUnix(EncodeDate(1969, 12, 31) + EncodeTime(23, 59, 59, 0)), -1);
  // Seconds far outside the calendar (a corrupt time stamp) give a far date, not an overflow.
  const int64_t maxSeconds = std::numeric_limits<int64_t>::max();
  EXPECT_GT(UnixToDateTime(maxSeconds), 1e14);
  EXPECT_LT(UnixToDateTime(std::numeric_limits<int64_t>::min()), -1e14);
  // The seconds are exactly 1e9 days; the tolerance of 0.001 day is about 86 seconds.
  EXPECT_NEAR(UnixToDateTime(86400000000000), kUnixDateDelta + 1e9, 1e-3);
  int y, m, d;
  // The conversion itself succeeds; the exception comes when such a far date is decoded.
  EXPECT_THROW(DecodeDate(UnixToDateTime(maxSeconds), y, m, d), EConvertError);
}

// A clock that stands still: it hands back whatever the test puts in its public fields.
class FakeClock : public TimeSource {
 public:
  TDateTime Now() const override { return now; }
  TDateTime UtcNow() const override { return utc; }
  uint64_t TickCount() const override { return ticks; }
  TDateTime now = 0, utc = 0;
  uint64_t ticks = 0;
};

TEST(Clock, TimeSourceCanBeReplacedAndRestored) {
  FakeClock fake;
  fake.now = EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 10);
  fake.utc = fake.now - 2.0 / 24;
  fake.ticks = 123456;
  // The source is used by address, as the next check shows, so the fake must outlive its time as
  // the current source.
  SetTimeSource(&fake);
  EXPECT_EQ(&CurrentTimeSource(), &fake);
  EXPECT_EQ(Now(), fake.now);
  EXPECT_EQ(UtcNow(), fake.utc);
  EXPECT_EQ(Date(), EncodeDate(2024, 5, 6));
  EXPECT_EQ(GetTickCount64(), 123456u);
  // Null brings back the built-in source. Without this, later tests would read through a pointer
  // to a destroyed object.
  SetTimeSource(nullptr);
  EXPECT_NE(&CurrentTimeSource(), &fake);

  // The real clock agrees with the C library and local time is within a day of UTC.
  const double fromC = UnixToDateTime(std::time(nullptr));
  // Five seconds of slack, since std::time counts whole seconds and some time passes between the
  // two calls.
  EXPECT_NEAR(UtcNow(), fromC, 5.0 / 86400);
  EXPECT_NEAR(Now(), UtcNow(), 1.0);
  const uint64_t t0 = GetTickCount64();
  EXPECT_GE(GetTickCount64(), t0);
}

TEST(FormatDateTime, Specifiers) {
  const TDateTime dt = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);  // a Tuesday
  struct Case {
    const char16_t* fmt;
    const char16_t* text;
  };
  // An am/pm marker changes the hour even though it stands later in the pattern, so 14 becomes 2.
  // The marker also copies the pattern's case, and a quote left open runs to the end of the text.
  const Case cases[] = {
      {u"yyyy-mm-dd hh:nn:ss.zzz", u"2024-03-05 14:07:09.045"},
      {u"yy/m/d h:n:s.z", u"24/3/5 14:7:9.45"},
      {u"mmm mmmm ddd dddd", u"Mar March Tue Tuesday"},
      {u"dd.mm.yyyy", u"05.03.2024"},
      {u"hh:mm", u"14:07"},  // m right after h is the minute
      {u"h:mm am/pm", u"2:07 pm"},
      {u"hh AM/PM", u"02 PM"},
      {u"h a/p", u"2 p"},
      {u"h ampm", u"2 PM"},
      {u"'yyyy' yyyy", u"yyyy 2024"},
      {u"\"at\" hh", u"at 14"},
      {u"'unterminated", u"unterminated"},
      {u"", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StringToUtf8(FormatDateTime(c.fmt, dt)), StringToUtf8(c.text)) << StringToUtf8(c.fmt);

  // On the 12-hour clock both midnight and noon show as 12; without a marker the midnight hour
  // stays 00.
  EXPECT_EQ(FormatDateTime(u"h:nn am/pm", EncodeTime(0, 30, 0, 0)), u"12:30 am");
  EXPECT_EQ(FormatDateTime(u"h:nn am/pm", EncodeTime(12, 0, 0, 0)), u"12:00 pm");
  EXPECT_EQ(FormatDateTime(u"hh:nn", EncodeTime(0, 30, 0, 0)), u"00:30");
  EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn", -1.25), u"1899-12-29 06:00");
  EXPECT_EQ(FormatDateTime(u"mmmm dddd", EncodeDate(2023, 12, 31)), u"December Sunday");
  EXPECT_EQ(FormatDateTime(u"dd mmmmm", dt), u"05 March");  // five m's are the long name too
  // Both ends of the calendar.
  const TDateTime lastMs = EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 999);
  EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz dddd", lastMs), u"9999-12-31 23:59:59.999 Friday");
  // The year is padded with zeros to the width of its specifier: 0001 for yyyy and 01 for yy.
  EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd ddd yy", EncodeDate(1, 1, 1)), u"0001-01-01 Mon 01");
}

TEST(FormatDateTime, LocaleSeparatorsAndMarkers) {
  // The slash and colon of a pattern are placeholders for these separators, and ampm for the two
  // marker strings. The time separator is deliberately a letter that is also a specifier: in the
  // output it must stay plain text and not be expanded as an hour.
  TDateTimeMarkers m;
  m.DateSeparator = u'.';
  m.TimeSeparator = u'h';
  m.TimeAMString = u"vm";
  m.TimePMString = u"nm";
  const TDateTime dt = EncodeDate(2024, 3, 6) + EncodeTime(21, 7, 0, 0);
  EXPECT_EQ(FormatDateTime(u"d/m/yyyy h:nn ampm", dt, m), u"6.3.2024 9h07 nm");
  // Quoted separators stay as written; am/pm and a/p keep the letters of the pattern.
  EXPECT_EQ(FormatDateTime(u"h':'nn am/pm '/'", dt, m), u"9:07 pm /");
  EXPECT_EQ(FormatDateTime(u"d/m h:nn ampm", EncodeDate(2024, 3, 6) + EncodeTime(9, 7, 0, 0), m),
            u"6.3 9h07 vm");
}

}  // namespace
}  // namespace rtl
