/*
 * Turns the stringised member list of an enumeration into a table of names indexed by ordinal. The
 * list is cut at commas and each item's value follows C++ numbering: "a, b = 5, c" gives 0, 5 and
 * 6, with empty names at 1 to 4.
 */
#include "platform/rtl/enums.h"

#include <cstdlib>
#include <string>

namespace rtl::detail {

namespace {
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}
}  // namespace

EnumTypeInfo MakeEnumInfo(const char* name, const char* members) {
  // Ordinals beyond this have no name: such an enumeration holds codes, not a list to name.
  constexpr long long kMaxNamed = 256;
  EnumTypeInfo info;
  info.Name = Utf8ToString(name);
  std::string list = members;
  long long next = 0;
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t comma = list.find(',', pos);
    if (comma == std::string::npos) comma = list.size();
    std::string item = Trim(list.substr(pos, comma - pos));
    pos = comma + 1;
    // Skips the empty item left by a trailing comma or an empty list.
    if (item.empty()) continue;
    long long value = next;
    size_t eq = item.find('=');
    if (eq != std::string::npos) {
      std::string literal = Trim(item.substr(eq + 1));
      item = Trim(item.substr(0, eq));
      // Base 0 reads decimal and 0x forms; the value must be a literal, since expressions are not
      // evaluated.
      value = std::strtoll(literal.c_str(), nullptr, 0);
    }
    // Advanced before the range test, so members after an unnamed one still count on: in "a = -1,
    // b" the name b gets ordinal 0.
    next = value + 1;
    if (value < 0 || value >= kMaxNamed) continue;
    if (info.Names.size() <= static_cast<size_t>(value)) info.Names.resize(static_cast<size_t>(value) + 1);
    // When two members share a value, the later name replaces the earlier.
    info.Names[static_cast<size_t>(value)] = Utf8ToString(item);
  }
  return info;
}

}  // namespace rtl::detail
