// Named enumerations with their name tables, and small typed sets over them.
//
//   RTL_ENUM(TXCopyMode, int, cmSkip, cmAppend, cmRefuse, cmMerge, cmUpdate)
//
// declares `enum TXCopyMode : int { cmSkip, ... }` (members keep their plain names, as the rest of the code
// spells them) and `EnumInfo(TXCopyMode)`, the enumeration's type information with the member names in
// ordinal order, for published properties and for messages. Members may carry explicit values ("a = 2");
// ordinals without a member have an empty name. Two enumerations do not mix: a member of one is not
// accepted where the other is expected.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "platform/rtl/typinfo.h"

namespace rtl {

namespace detail {
// Builds the names from the stringised member list; values are decimal or 0x-hexadecimal literals.
EnumTypeInfo MakeEnumInfo(const char* name, const char* members);
}  // namespace detail

#define RTL_ENUM(Name, Underlying, ...)                                                       \
  enum Name : Underlying { __VA_ARGS__ };                                                     \
  [[maybe_unused]] inline const ::rtl::EnumTypeInfo& EnumInfo(Name) {                         \
    static const ::rtl::EnumTypeInfo info = ::rtl::detail::MakeEnumInfo(#Name, #__VA_ARGS__); \
    return info;                                                                              \
  }

// The type information of an enumeration declared with RTL_ENUM.
template <class E>
const EnumTypeInfo& EnumTypeOf() {
  return EnumInfo(E{});
}

// A set of members of enumeration E, whose ordinals are below 32; kept as a bit mask (bit n for ordinal n),
// which is also how sets are stored.
template <class E>
class TSet {
  static_assert(std::is_enum_v<E>);

 public:
  constexpr TSet() = default;
  constexpr TSet(E member) : bits_(Bit(member)) {}  // NOLINT: a member is a set of one
  constexpr TSet(std::initializer_list<E> members) {
    for (E m : members) bits_ |= Bit(m);
  }
  static constexpr TSet FromBits(uint32_t bits) {
    TSet s;
    s.bits_ = bits;
    return s;
  }

  constexpr uint32_t Bits() const { return bits_; }
  constexpr bool Contains(E m) const { return (bits_ & Bit(m)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr TSet& Include(E m) {
    bits_ |= Bit(m);
    return *this;
  }
  constexpr TSet& Exclude(E m) {
    bits_ &= ~Bit(m);
    return *this;
  }
  constexpr TSet& Set(E m, bool on) { return on ? Include(m) : Exclude(m); }

  friend constexpr TSet operator+(TSet a, TSet b) { return FromBits(a.bits_ | b.bits_); }
  friend constexpr TSet operator-(TSet a, TSet b) { return FromBits(a.bits_ & ~b.bits_); }
  friend constexpr TSet operator*(TSet a, TSet b) { return FromBits(a.bits_ & b.bits_); }
  friend constexpr bool operator==(TSet a, TSet b) = default;
  // The spellings of flag words: `a | b` joins, `s & m` asks for a member.
  friend constexpr TSet operator|(TSet a, TSet b) { return a + b; }
  friend constexpr bool operator&(TSet a, E m) { return a.Contains(m); }

 private:
  static constexpr uint32_t Bit(E m) { return uint32_t{1} << static_cast<unsigned>(m); }
  uint32_t bits_ = 0;
};

}  // namespace rtl

// After RTL_ENUM(E, ...): names the set type and lets two members join into a set with `|`.
#define RTL_SET(SetName, E)       \
  using SetName = ::rtl::TSet<E>; \
  [[maybe_unused]] constexpr SetName operator|(E a, E b) { return SetName(a) | SetName(b); }
