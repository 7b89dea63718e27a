// Interface identifiers, written as in "{FABE2ECB-D8BC-4916-9928-D89056D831C2}".
#pragma once

#include <cstdint>
#include <string_view>

namespace rtl {

// Holds an interface identifier and converts its braced text into binary fields, usable in
// constant expressions. MakeGUID reads fixed text offsets through HexAt, which builds each number
// from HexDigit values. Malformed text that reaches a throw during constant evaluation stops the
// build, since a constant expression cannot throw.
struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  uint8_t D4[8] = {};

  friend constexpr bool operator==(const TGUID& a, const TGUID& b) {
    if (a.D1 != b.D1 || a.D2 != b.D2 || a.D3 != b.D3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.D4[i] != b.D4[i]) return false;
    return true;
  }
};

namespace detail {
constexpr uint32_t HexDigit(char c) {
  return c >= '0' && c <= '9'   ? uint32_t(c - '0')
         : c >= 'a' && c <= 'f' ? uint32_t(c - 'a' + 10)
         : c >= 'A' && c <= 'F' ? uint32_t(c - 'A' + 10)
                                : throw "bad hex digit in GUID";
}
constexpr uint32_t HexAt(std::string_view s, size_t pos, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v = v * 16 + HexDigit(s[pos + i]);
  return v;
}
}  // namespace detail

// Parses "{8-4-4-4-12}" at compile time.
constexpr TGUID MakeGUID(std::string_view s) {
  // Braces, hyphens and digits add up: 2 + 4 + (8 + 4 + 4 + 4 + 12) = 38.
  if (s.size() != 38 || s[0] != '{' || s[37] != '}') throw "bad GUID text";
  TGUID g;
  g.D1 = detail::HexAt(s, 1, 8);
  g.D2 = static_cast<uint16_t>(detail::HexAt(s, 10, 4));
  g.D3 = static_cast<uint16_t>(detail::HexAt(s, 15, 4));
  g.D4[0] = static_cast<uint8_t>(detail::HexAt(s, 20, 2));
  g.D4[1] = static_cast<uint8_t>(detail::HexAt(s, 22, 2));
  // The last pair starts at 25 + 2 * 5 = 35, just before the closing brace at 37.
  for (int i = 0; i < 6; ++i) g.D4[2 + i] = static_cast<uint8_t>(detail::HexAt(s, 25 + 2 * i, 2));
  return g;
}

}  // namespace rtl
