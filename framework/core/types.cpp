/*
 * Orders procedure values, converts fractional-day dates to and from day and millisecond pairs,
 * and edits 32-bit sets.
 */
#include "framework/core/types.h"

#include <cmath>

namespace vl {

int TXAnyProcedureComparer::operator()(const TXAnyProcedure& a, const TXAnyProcedure& b) const {
  return TXMethodComparer{}(a, b);
}

namespace {
constexpr int32_t kDateDelta = 693594;  // days from 0001-01-01 to 1899-12-31
constexpr double kMSecsPerDay = 86400000.0;
}  // namespace

TXTimeStamp MakeTimeStamp(rtl::TDateTime value) {
  TXTimeStamp s;
  double whole = std::trunc(value);
  // The time is the distance from the whole day, without sign: -1.25 gives Date 693593 and Time
  // 21600000, six in the morning.
  s.Time = static_cast<int32_t>(std::llround(std::fabs(value - whole) * kMSecsPerDay));
  s.Date = static_cast<int32_t>(whole) + kDateDelta;
  if (s.Time >= 86400000) {  // rounding reached the next day
    s.Time -= 86400000;
    s.Date += value < 0 ? -1 : 1;
  }
  return s;
}

rtl::TDateTime TimeStampToDateTime(const TXTimeStamp& stamp) {
  double days = stamp.Date - kDateDelta;
  double frac = stamp.Time / kMSecsPerDay;
  return days < 0 ? days - frac : days + frac;
}

uint32_t SetBitState(uint32_t set, unsigned bit, bool on) {
  // Shifting a 32-bit value by 32 or more is undefined in C++, so such bits leave the set
  // unchanged.
  if (bit >= 32) return set;
  return on ? (set | (1u << bit)) : (set & ~(1u << bit));
}

uint32_t SetBitsState(uint32_t set, std::initializer_list<unsigned> bits, bool on) {
  for (unsigned b : bits) set = SetBitState(set, b, on);
  return set;
}

bool IsBitSet(uint32_t set, unsigned bit) { return bit < 32 && (set & (1u << bit)); }

}  // namespace vl
