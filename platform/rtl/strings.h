// Text types of the run-time library: String is UTF-16 (lengths and positions count UTF-16 units),
// RawByteString holds bytes (UTF-8, Windows-1252 or file contents). Conversions are explicit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

using String = std::u16string;
using StringView = std::u16string_view;
using RawByteString = std::string;
using UTF8String = std::string;  // bytes known to be UTF-8

// UTF-8 <-> UTF-16. Malformed UTF-8 sequences and lone surrogates become U+FFFD.
String Utf8ToString(std::string_view utf8);
UTF8String StringToUtf8(StringView text);

// Windows-1252 ("ANSI") <-> UTF-16. Characters without a Windows-1252 form become '?'.
String AnsiToString(std::string_view ansi);
RawByteString StringToAnsi(StringView text);

// Plain ASCII literal or std::string (assumed UTF-8) to String; for tests and messages.
inline String S(std::string_view utf8) { return Utf8ToString(utf8); }

// Trimming removes characters at or below U+0020 from the chosen ends.
String Trim(StringView s);
String TrimLeft(StringView s);
String TrimRight(StringView s);
RawByteString TrimRaw(std::string_view s);

// Simple per-character Unicode case mapping (one UTF-16 unit to one unit).
char16_t UpCaseChar(char16_t c);
char16_t LowCaseChar(char16_t c);
String UpperCase(StringView s);
String LowerCase(StringView s);

// Case-insensitive comparison: ordinal comparison of the upper-cased units.
int CompareText(StringView a, StringView b);
bool SameText(StringView a, StringView b);
int CompareStr(StringView a, StringView b);

// Integer text in decimal (invariant).
String IntToStr(int64_t v);
String UIntToStr(uint64_t v);
String IntToHex(uint64_t v, int digits);
// Decimal or "$"/"0x" hexadecimal, optional sign, surrounding blanks allowed; false when not a number or out
// of range.
bool TryStrToInt64(StringView s, int64_t& out);
bool TryStrToInt(StringView s, int32_t& out);
int32_t StrToIntDef(StringView s, int32_t def);
int64_t StrToInt64Def(StringView s, int64_t def);
// Raises EConvertError with "'<s>' is not a valid integer value".
int32_t StrToInt(StringView s);

}  // namespace rtl
