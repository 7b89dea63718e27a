// The uninstaller's text functions. Positions are 1-based in UTF-16 units, 0 meaning "not found"; the
// functions that take caseSensitive compare both texts upper-cased without it. Nothing here raises.
#pragma once

#include <array>
#include <cstdint>

#include "framework/core/strings_x.h"
#include "platform/rtl/streams.h"
#include "platform/ui/types.h"

namespace xu {

using rtl::RawByteString;
using rtl::String;
using rtl::StringView;

// Shared with the framework: the same behaviour in both programs.
using vl::DequoteText;
using vl::DigitGroupsToBytes;
using vl::DigitsToNumber;
using vl::FormatText;
using vl::FormatTextOf;
using vl::kDigitAlphabet;
using vl::SanitizeRegistryName;

// ---- Searching and replacing

// First occurrence at or after start (below 1 counts as 1); 0 when none or either text is empty.
int PosTextFrom(StringView pattern, StringView text, int start, bool caseSensitive);
String ReplaceText(StringView oldPattern, StringView newText, StringView text, bool caseSensitive);
// The text between the first open mark at or after start and the next close mark after it; empty when either
// is missing.
String ExtractBetween(StringView openMark, StringView closeMark, StringView text, bool caseSensitive,
                      int start = 1);
// After, or before, the first occurrence of the separator; empty when it does not occur.
String TextAfter(StringView text, StringView separator);
String TextBefore(StringView text, StringView separator);
// Field index (from 0) of the text split at the separator, where only fields followed by a separator count:
// callers append a separator to reach the last one.
String FieldOf(StringView text, int index, StringView separator);

// ---- Formatting and conversion

// "Description (mask)|mask": one entry of an open-dialog filter.
String MakeFilterEntry(StringView description, StringView mask);
// Empty: false; first letter T or F decides; otherwise whether the text is a non-zero integer.
bool StrToBoolean(StringView text);

using TXVersion = std::array<uint16_t, 4>;  // major, minor, release, build
String FormatVersion(const TXVersion& version);
// Parts that are not numbers read 0; a part beyond 16 bits makes all four 0.
TXVersion ParseVersion(StringView text);
// "left,top,right,bottom"; missing parts read 0, an empty text or a part beyond 32 bits the empty rectangle.
ui::TRect ParseRect(StringView text);
String RectToText(const ui::TRect& rect);

// ---- Streams and files

// count bytes from the position (-1: to the end); empty when the stream cannot give them.
RawByteString ReadStreamString(rtl::TStream& stream, int64_t count);
// Creates or replaces the file with the bytes; false when it cannot be written (the old file is kept).
bool WriteTextToFile(StringView fileName, std::string_view bytes);

}  // namespace xu
