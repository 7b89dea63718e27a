// Shared text functions: searches from a start position, extraction between marks, quoting, padding,
// formatting that cannot fail, the tags of the framework's tagged text, byte strings to and from streams, a
// stream over a byte string, and the digit-group packing of bytes in a given radix.
//
// Positions are 1-based and count UTF-16 units for text and bytes for byte strings; 0 means "not found".
// Nothing here raises on bad text; only the stream reads raise when the stream ends early.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/rtl/format.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"

namespace vl {

using rtl::RawByteString;
using rtl::String;
using rtl::StringView;

// ---- Searching
// ---------------------------------------------------------------------------------------------

// First occurrence at or after start (a start below 1 counts as 1); 0 for none or an empty pattern or text.
int PosFrom(StringView pattern, StringView text, int start = 1);
// The same without regard to case: a text character matches a pattern character it equals or is the upper- or
// lower-case form of.
int PosTextFrom(StringView pattern, StringView text, int start = 1);
int PosRawFrom(std::string_view pattern, std::string_view text, int start = 1);
// Start of the last occurrence that ends at or before endPos (a negative endPos or one beyond the text means
// the end of the text); 0 for none and for endPos 0.
int LastPosRaw(std::string_view pattern, std::string_view text, int endPos = -1);

// ---- Extracting
// --------------------------------------------------------------------------------------------

// The text between the first open mark at or after start and the next close mark after it; empty when either
// is missing.
String ExtractBetween(StringView openMark, StringView closeMark, StringView text, int start = 1);
String ExtractBetweenText(StringView openMark, StringView closeMark, StringView text, int start = 1);
RawByteString ExtractBetweenRaw(std::string_view openMark, std::string_view closeMark, std::string_view text,
                                int start = 1);
// Up to the last close mark of the whole text; empty when that lies before the end of the open mark.
RawByteString ExtractBetweenRawLast(std::string_view openMark, std::string_view closeMark,
                                    std::string_view text, int start = 1);
// The text after the first occurrence of the separator; empty when it does not occur.
String TextAfter(StringView text, StringView separator);
String ItemOf(const std::vector<String>& items, int index);
// Every part between separators, empty parts included; an empty text has none.
std::vector<String> SplitText(StringView text, StringView separator);

// ---- Quoting, filling, formatting
// --------------------------------------------------------------------------

// Empty stays empty and a text that already begins with the quote is left alone; otherwise the quote around
// the text with inner quotes doubled.
String QuoteText(StringView text, char16_t quote);
// Undoes the quoting: the text between the leading quote and the first single quote after it, with doubled
// quotes made single; a text that is not quoted comes back unchanged.
String DequoteText(StringView text, char16_t quote);
String StringOfChar(char16_t c, int count);
RawByteString StringOfCharRaw(char c, int count);
// The character repeated in front up to the width.
RawByteString PadLeft(std::string_view text, char c, int width);
String PadNumber(int64_t value, char16_t c, int width);
String ZeroPad(int64_t value, int width);
// rtl::Format; the pattern itself when formatting fails (too few or unfit arguments).
String FormatText(StringView pattern, std::initializer_list<rtl::FormatArg> args);
template <class... A>
String FormatTextOf(StringView pattern, const A&... a) {
  return FormatText(pattern, {rtl::FormatArg(a)...});
}
// Every occurrence of oldPattern replaced (case-sensitive).
String ReplaceAll(StringView oldPattern, StringView newText, StringView text);
// One pass: at each position the first old pattern (in list order) that matches there is replaced by the new
// text of the same index and the scan goes on after it; a replacement is never scanned again.
String ReplaceEach(StringView text, const std::vector<String>& oldPatterns,
                   const std::vector<String>& newTexts);
// &lt; &gt; &amp; &apos; &quot; to < > & ' ".
String DecodeXmlEntities(StringView text);
// Trimmed, then every character other than blank ! # * - . 0-9 : A-Z a-z _ replaced by "_".
String SanitizeRegistryName(StringView text);

// ---- Tags
// --------------------------------------------------------------------------------------------------

String OpenTag(StringView name);
String CloseTag(StringView name);
RawByteString OpenTagRaw(std::string_view name);
RawByteString CloseTagRaw(std::string_view name);
// <tag name="name">, or <tag> for an empty name.
RawByteString OpenTagWithName(std::string_view tag, std::string_view name);
// The content between <tag> and the next </tag>; GetTagTextLast takes the last </tag> of the text.
RawByteString GetTagText(std::string_view tag, std::string_view text, int start = 1);
RawByteString GetTagTextLast(std::string_view tag, std::string_view text, int start = 1);
// Open tag, CR LF, body, CR LF, close tag.
RawByteString MakeTagBlock(std::string_view tag, std::string_view body);
RawByteString MakeNamedTagBlock(std::string_view tag, std::string_view name, std::string_view body);

// ---- Streams
// -----------------------------------------------------------------------------------------------

// Exactly count bytes (-1: everything from the position to the end); empty for any other count below 1.
// Raises rtl::EReadError when the stream ends first.
RawByteString ReadRawString(rtl::TStream& stream, int64_t count);
void WriteRawString(rtl::TStream& stream, std::string_view bytes);
// count bytes (-1: the rest) decoded from the ANSI code page.
String ReadStreamText(rtl::TStream& stream, int64_t count);

// A stream over a byte string.
class TXRawStringStream : public rtl::TStream {
  RTL_CLASS(TXRawStringStream, rtl::TStream)
 public:
  TXRawStringStream() = default;
  explicit TXRawStringStream(RawByteString data) : data_(std::move(data)) {}

  const RawByteString& DataString() const { return data_; }
  void Clear() {
    data_.clear();
    position_ = 0;
  }

  int64_t Read(void* buffer, int64_t count) override;
  // Cuts the string at the end of the written range.
  int64_t Write(const void* buffer, int64_t count) override;
  // From the end the position is the length minus the offset; the result is kept within 0 .. length.
  int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t newSize) override;

 private:
  RawByteString data_;
  int32_t position_ = 0;
};

// ---- Digit groups
// ------------------------------------------------------------------------------------------

// Radix r uses the first r characters as the digits 0 .. r - 1. Every writer and reader of packed text uses
// this one order.
inline constexpr std::u16string_view kDigitAlphabet = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kMinDigitRadix = 2;
constexpr int kMaxDigitRadix = 36;

// Characters one byte takes: 2 from radix 16 up, else 32 / radix rounded up; 0 for a radix outside 2 .. 36.
int DigitGroupWidth(int radix);
// The value's digits, most significant first, filled in front with the digit for 0 up to width.
String NumberToDigits(uint64_t value, int radix, int width = 0);
// Each character's place in the alphabet (-1 outside it), weighted by powers of the radix from the last one.
int64_t DigitsToNumber(StringView digits, int radix);
// Every byte as one group of DigitGroupWidth(radix) digits.
String BytesToDigitGroups(std::string_view bytes, int radix);
// One byte (the low 8 bits of the group's value) per group; groups start at positions below the text's
// length, so a final single character is never read.
RawByteString DigitGroupsToBytes(StringView text, int radix);
RawByteString DigitGroupsToBytes(std::string_view text, int radix);
RawByteString DigitGroupsToBytes8(StringView text);
// As DigitGroupsToBytes, but backspace, line feed, carriage return and blank are copied through as they are.
// The result is UTF-8 bytes.
RawByteString DigitGroupsToText(StringView text, int radix);
RawByteString DigitGroupsToText(std::string_view text, int radix);
// The same scan writing each byte to the stream; the pass-through characters are skipped.
void DigitGroupsToStream(StringView text, rtl::TStream& stream, int radix);

void RegisterStringsClasses();

}  // namespace vl
