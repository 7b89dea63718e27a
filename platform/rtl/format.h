// Delphi-compatible `Format` and locale-independent floating-point text. The decimal separator is always "."
// and the thousands separator ",", whatever the process locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/rtl/strings.h"

namespace rtl {

// One argument of Format. It does not own text: it refers to the caller's string, which must outlive the
// Format call (it does when the argument is written in the call itself).
struct FormatArg {
  enum class Kind : uint8_t { Integer, Float, Text16, Text8, Pointer };

  FormatArg(bool v) : FormatArg(static_cast<int>(v)) {}
  FormatArg(short v) : FormatArg(static_cast<int>(v)) {}
  FormatArg(unsigned short v) : FormatArg(static_cast<int>(v)) {}
  FormatArg(int v) : kind(Kind::Integer), i(v) {}
  FormatArg(unsigned v) : kind(Kind::Integer), i(static_cast<int64_t>(v)), isUnsigned(true) {}
  FormatArg(long v) : kind(Kind::Integer), i(v), is64(sizeof(long) > 4) {}
  FormatArg(unsigned long v)
      : kind(Kind::Integer), i(static_cast<int64_t>(v)), is64(sizeof(long) > 4), isUnsigned(true) {}
  FormatArg(long long v) : kind(Kind::Integer), i(v), is64(true) {}
  FormatArg(unsigned long long v)
      : kind(Kind::Integer), i(static_cast<int64_t>(v)), is64(true), isUnsigned(true) {}
  FormatArg(double v) : kind(Kind::Float), d(v) {}
  FormatArg(const char16_t* v) : kind(Kind::Text16), s16(v ? StringView(v) : StringView()) {}
  FormatArg(const String& v) : kind(Kind::Text16), s16(v) {}
  FormatArg(StringView v) : kind(Kind::Text16), s16(v) {}
  FormatArg(const char* v) : kind(Kind::Text8), s8(v ? std::string_view(v) : std::string_view()) {}  // UTF-8
  FormatArg(const std::string& v) : kind(Kind::Text8), s8(v) {}                                      // UTF-8
  FormatArg(const void* v) : kind(Kind::Pointer), p(v) {}
  // Single characters are neither numbers nor strings here; pass a string.
  FormatArg(char) = delete;
  FormatArg(char16_t) = delete;
  FormatArg(char32_t) = delete;
  FormatArg(wchar_t) = delete;

  Kind kind;
  union {
    int64_t i;  // Integer: the value; for unsigned 64-bit values the bit pattern
    double d;
    StringView s16;
    std::string_view s8;
    const void* p;
  };
  bool is64 = false;        // the integer came from a 64-bit type (matters for %u and %x of negatives)
  bool isUnsigned = false;  // the integer came from an unsigned type
};

// "%" [index ":"] ["-"] [width] ["." precision] type; types d u x e f g n p s and "%%". Widths and precisions
// above 1,048,576 count as 1,048,576; a negative one from "*" means none; a result above 16 Mi characters is
// refused as an invalid format. Raises EConvertError "Format '<pattern>' invalid or incompatible with
// argument" or "No argument for format '<pattern>'".
String Format(StringView pattern, std::initializer_list<FormatArg> args);

template <class... A>
String Fmt(StringView pattern, const A&... a) {
  return Format(pattern, {FormatArg(a)...});
}

// Delphi general format with 15 significant digits: "0.5", "1E-5", "1E16", "-12.25", "0"; "NAN", "INF",
// "-INF".
String FloatToStr(double v);
// fmt: 'f' fixed, 'e' scientific, 'g' general, 'n' fixed with thousands separators (anything else: 'g').
// precision: significant digits (1..18); digits: decimals for 'f'/'n', minimum exponent digits for 'e'/'g'
// (0..4).
String FloatToStrF(double v, char fmt, int precision, int digits);
// "." decimal separator, optional sign and exponent, surrounding blanks allowed; false on anything else.
bool TryStrToFloat(StringView s, double& out);
double StrToFloatDef(StringView s, double def);
// Raises EConvertError "'<s>' is not a valid floating point value".
double StrToFloat(StringView s);

}  // namespace rtl
