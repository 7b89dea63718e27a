/*
 * Searches, cuts, quotes, replaces and packs text, in wide and byte forms that share templates
 * where the logic is the same. The search functions turn a 1-based start into an index and return
 * a 1-based position or 0; the extraction and tag functions build on them and treat that 0 as
 * "mark missing". Digit groups turn each byte into a fixed number of characters, and one scan,
 * ScanGroups, decodes them for the byte, text and stream forms. Group width and alphabet are
 * common to the writer and that scan, so changing either makes text packed earlier unreadable.
 */
#include "framework/core/strings_x.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "platform/rtl/exceptions.h"

namespace vl {

namespace {

// 0-based index where a search from the 1-based start begins.
size_t StartIndex(int start) { return start < 1 ? 0 : static_cast<size_t>(start) - 1; }

template <class Ch>
int Pos(std::basic_string_view<Ch> pattern, std::basic_string_view<Ch> text, int start) {
  // An empty pattern has to be caught here, because find would report it as a match at the start
  // index.
  if (pattern.empty() || text.empty()) return 0;
  size_t i = StartIndex(start);
  if (i >= text.size()) return 0;
  size_t found = text.find(pattern, i);
  return found == std::basic_string_view<Ch>::npos ? 0 : static_cast<int>(found) + 1;
}

template <class Ch>
std::basic_string<Ch> Between(std::basic_string_view<Ch> text, int openPos, size_t openLen, int closePos) {
  // In "x<a>b</a>" the mark "<a>" is at 2 and "</a>" at 6, so from is 4, to is 5 and the result is
  // "b".
  size_t from = static_cast<size_t>(openPos) - 1 + openLen;
  size_t to = static_cast<size_t>(closePos) - 1;
  // A position of 0 has wrapped around in the unsigned arithmetic above, so it must be ruled out
  // before substr. The last test covers a close mark that lies before the end of the open mark,
  // which ExtractBetweenRawLast can produce.
  if (openPos == 0 || closePos == 0 || to < from) return {};
  return std::basic_string<Ch>(text.substr(from, to - from));
}

// Per character code below 256: its digit value, kNotDigit outside the alphabet, kPass for the four
// characters the mixed decoders copy. Codes from 256 up are never digits.
constexpr int8_t kNotDigit = -1;
// Must differ from kNotDigit, which takes part in a group's arithmetic as -1, while kPass is
// tested for and never reaches it.
constexpr int8_t kPass = -2;

// The table is filled with kNotDigit first, since a zero entry would read as the digit 0. It holds
// the whole alphabet whatever the radix, so a digit too large for the radix still counts with its
// full value: "0G" in radix 16 gives 16. Lower-case letters are not digits.
constexpr std::array<int8_t, 256> MakeDigitTable(bool markPassThrough) {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = kNotDigit;
  for (size_t i = 0; i < kDigitAlphabet.size(); ++i) t[kDigitAlphabet[i]] = static_cast<int8_t>(i);
  if (markPassThrough) t[8] = t[10] = t[13] = t[32] = kPass;
  return t;
}
constexpr std::array<int8_t, 256> kDigitValue = MakeDigitTable(false);
constexpr std::array<int8_t, 256> kDigitClass = MakeDigitTable(true);

template <class Ch>
inline int DigitOf(Ch c) {
  // Going through the unsigned type keeps a char above 127 from becoming a negative table index.
  auto u = static_cast<std::make_unsigned_t<Ch>>(c);
  return u < 256 ? kDigitValue[u] : kNotDigit;
}

// The low 8 bits of a group's value: arithmetic modulo 2^32 keeps them exact, whatever the group's length.
template <class Ch>
inline uint8_t GroupByte(const Ch* p, size_t n, uint32_t radix) {
  uint32_t v = 0;
  for (size_t k = 0; k < n; ++k) v = v * radix + static_cast<uint32_t>(DigitOf(p[k]));
  return static_cast<uint8_t>(v);
}

// The decoding scan shared by the byte, text and stream forms: groups start at 0-based indexes below
// length - 1 (1-based positions below the length). With kMixed, the pass-through characters are copied
// (kCopy) or skipped. Writes at most text.size() bytes to out and returns the end of what it wrote. kWidth is
// the group width when known at compile time (the common widths 2 and 4), else 0.
template <bool kMixed, bool kCopy, size_t kWidth, class Ch>
char* ScanGroups(std::basic_string_view<Ch> text, uint32_t radix, size_t width, char* out) {
  using U = std::make_unsigned_t<Ch>;
  // Replacing the run-time width by the constant lets the compiler fix the group loop's length for
  // the common widths.
  if constexpr (kWidth != 0) width = kWidth;
  const Ch* p = text.data();
  const size_t len = text.size();
  const size_t last = len - 1;  // a group may start only before this index; len is at least 2
  const uint32_t r2 = radix * radix, r3 = r2 * radix;
  size_t i = 0;
  while (i < last) {
    const U c0 = static_cast<U>(p[i]);
    // Only the first character of a group is looked up for pass-through. Inside a group the same
    // characters count as -1, so a line break must fall between groups to be copied or skipped.
    const int d0 = c0 < 256 ? (kMixed ? kDigitClass : kDigitValue)[c0] : kNotDigit;
    if (kMixed && d0 == kPass) {
      if (kCopy) *out++ = static_cast<char>(c0);
      ++i;
      continue;
    }
    // Keeps the reads of a full group inside the text.
    if (len - i >= width) {
      uint32_t v;
      if constexpr (kWidth == 4) {
        // Independent products instead of a chain of multiply-adds: the chain's latency would bound the loop.
        v = static_cast<uint32_t>(d0) * r3 + static_cast<uint32_t>(DigitOf(p[i + 1])) * r2 +
            static_cast<uint32_t>(DigitOf(p[i + 2])) * radix + static_cast<uint32_t>(DigitOf(p[i + 3]));
      } else {
        // A first character outside the alphabet enters as -1 and wraps in unsigned arithmetic, so
        // bad text gives some byte rather than an error.
        v = static_cast<uint32_t>(d0);
        for (size_t k = 1; k < width; ++k) v = v * radix + static_cast<uint32_t>(DigitOf(p[i + k]));
      }
      *out++ = static_cast<char>(v);
    } else {
      *out++ = static_cast<char>(GroupByte(p + i, len - i, radix));  // a short last group
    }
    // After a short last group this steps past the end, which ends the loop. In radix 8, "0101101"
    // gives 65 from "0101" and 65 again from the short "101".
    i += width;
  }
  return out;
}

template <bool kMixed, bool kCopy, class Ch>
char* ScanGroups(std::basic_string_view<Ch> text, int radix, char* out) {
  const size_t width = static_cast<size_t>(DigitGroupWidth(radix));
  // Both tests protect the scan: a width of 0 would never advance, and fewer than 2 characters
  // would leave no group start, with length - 1 wrapping around for an empty text.
  if (width == 0 || text.size() < 2) return out;
  const uint32_t r = static_cast<uint32_t>(radix);
  switch (width) {
    case 2: return ScanGroups<kMixed, kCopy, 2>(text, r, width, out);
    case 4: return ScanGroups<kMixed, kCopy, 4>(text, r, width, out);
    default: return ScanGroups<kMixed, kCopy, 0>(text, r, width, out);
  }
}

template <bool kMixed, bool kCopy, class Ch>
RawByteString Decode(std::basic_string_view<Ch> text, int radix) {
  RawByteString out(text.size(), '\0');  // every character gives at most one byte
  // out must not be resized before the scan ends, as the scan writes through a raw pointer into
  // it. The returned end gives the true length.
  char* end = ScanGroups<kMixed, kCopy>(text, radix, out.data());
  out.resize(static_cast<size_t>(end - out.data()));
  return out;
}

template <class Ch>
RawByteString GroupsToBytes(std::basic_string_view<Ch> text, int radix) {
  return Decode<false, false>(text, radix);
}

template <class Ch>
RawByteString GroupsToText(std::basic_string_view<Ch> text, int radix) {
  return Decode<true, true>(text, radix);
}

}  // namespace

// ---- Searching
// ---------------------------------------------------------------------------------------------

int PosFrom(StringView pattern, StringView text, int start) { return Pos(pattern, text, start); }

int PosRawFrom(std::string_view pattern, std::string_view text, int start) {
  return Pos(pattern, text, start);
}

int PosTextFrom(StringView pattern, StringView text, int start) {
  if (pattern.empty() || text.empty()) return 0;
  size_t from = StartIndex(start);
  // The second test turns away a pattern longer than the remaining text before the case
  // conversions are paid for.
  if (from >= text.size() || text.size() - from < pattern.size()) return 0;
  String upper = rtl::UpperCase(pattern), lower = rtl::LowerCase(pattern);
  // Uses the pattern's index in its upper- and lower-case forms too, so it relies on case
  // conversion keeping the length.
  auto matches = [&](char16_t t, size_t k) { return t == pattern[k] || t == upper[k] || t == lower[k]; };
  for (size_t i = from; i + pattern.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < pattern.size() && matches(text[i + k], k)) ++k;
    if (k == pattern.size()) return static_cast<int>(i) + 1;
  }
  return 0;
}

int LastPosRaw(std::string_view pattern, std::string_view text, int endPos) {
  if (pattern.empty() || text.empty() || endPos == 0) return 0;
  size_t end =
      (endPos < 0 || static_cast<size_t>(endPos) > text.size()) ? text.size() : static_cast<size_t>(endPos);
  if (end < pattern.size()) return 0;
  // Cutting the text at end makes the whole match lie before it, not just its start: "ab" in
  // "abab" with endPos 3 is found at 1, since the second one ends at 4.
  size_t found = text.substr(0, end).rfind(pattern);
  return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

// ---- Extracting
// --------------------------------------------------------------------------------------------

String ExtractBetween(StringView openMark, StringView closeMark, StringView text, int start) {
  int o = PosFrom(openMark, text, start);
  if (o == 0) return {};
  // The search for the close mark starts right behind the open mark, so equal marks such as two
  // quotes work and the open mark is not taken for its own end.
  int c = PosFrom(closeMark, text, o + static_cast<int>(openMark.size()));
  return Between(text, o, openMark.size(), c);
}

String ExtractBetweenText(StringView openMark, StringView closeMark, StringView text, int start) {
  int o = PosTextFrom(openMark, text, start);
  if (o == 0) return {};
  int c = PosTextFrom(closeMark, text, o + static_cast<int>(openMark.size()));
  return Between(text, o, openMark.size(), c);
}

RawByteString ExtractBetweenRaw(std::string_view openMark, std::string_view closeMark, std::string_view text,
                                int start) {
  int o = PosRawFrom(openMark, text, start);
  if (o == 0) return {};
  int c = PosRawFrom(closeMark, text, o + static_cast<int>(openMark.size()));
  return Between(text, o, openMark.size(), c);
}

RawByteString ExtractBetweenRawLast(std::string_view openMark, std::string_view closeMark,
                                    std::string_view text, int start) {
  int o = PosRawFrom(openMark, text, start);
  if (o == 0) return {};
  // Searched over the whole text without regard to start or to the open mark, so the close mark
  // may lie before the open one; Between then returns an empty string.
  int c = LastPosRaw(closeMark, text, -1);
  return Between(text, o, openMark.size(), c);
}

String TextAfter(StringView text, StringView separator) {
  int p = PosFrom(separator, text, 1);
  if (p == 0) return {};
  return String(text.substr(static_cast<size_t>(p) - 1 + separator.size()));
}

String ItemOf(const std::vector<String>& items, int index) {
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return {};
  return items[static_cast<size_t>(index)];
}

std::vector<String> SplitText(StringView text, StringView separator) {
  std::vector<String> parts;
  if (text.empty()) return parts;
  // An empty separator would be found at every position without moving from, so the text is
  // returned as a single part.
  if (separator.empty()) {
    parts.emplace_back(text);
    return parts;
  }
  size_t from = 0;
  for (;;) {
    size_t at = text.find(separator, from);
    if (at == StringView::npos) {
      parts.emplace_back(text.substr(from));
      return parts;
    }
    parts.emplace_back(text.substr(from, at - from));
    // A separator at the very end leaves from equal to the length, and the next round adds an
    // empty part: "a," gives "a" and "", and "a,,b" gives "a", "" and "b".
    from = at + separator.size();
  }
}

// ---- Quoting, filling, formatting
// --------------------------------------------------------------------------

String QuoteText(StringView text, char16_t quote) {
  // A leading quote alone counts as quoted already; the end of the text is not looked at.
  // Otherwise a"b becomes "a""b" with the double quote.
  if (text.empty() || text.front() == quote) return String(text);
  String out;
  out.reserve(text.size() + 2);
  out.push_back(quote);
  for (char16_t c : text) {
    out.push_back(c);
    if (c == quote) out.push_back(quote);
  }
  out.push_back(quote);
  return out;
}

String DequoteText(StringView text, char16_t quote) {
  if (text.empty()) return {};
  // The quoted part: from the leading quote to the first single quote after it, doubled quotes made single.
  String out;
  size_t i = 0;
  // With the double quote, "a""b"c gives a"b: the doubled quote adds one, the single quote after b
  // ends the scan and the c behind it is dropped. An unclosed "abc runs to the end and comes back
  // whole by the test below.
  if (text.front() == quote) {
    i = 1;
    while (i < text.size()) {
      if (text[i] != quote) {
        out.push_back(text[i++]);
      } else if (i + 1 < text.size() && text[i + 1] == quote) {
        out.push_back(quote);
        i += 2;
      } else {
        ++i;
        break;
      }
    }
  }
  // As the platform does: when nothing was extracted, or the extraction ran to the end, a text that does not
  // both begin and end with the quote comes back unchanged.
  if ((out.empty() || i >= text.size()) && (text.front() != quote || text.back() != quote))
    return String(text);
  return out;
}

String StringOfChar(char16_t c, int count) {
  return count < 1 ? String() : String(static_cast<size_t>(count), c);
}

RawByteString StringOfCharRaw(char c, int count) {
  return count < 1 ? RawByteString() : RawByteString(static_cast<size_t>(count), c);
}

RawByteString PadLeft(std::string_view text, char c, int width) {
  if (width < 0 || text.size() >= static_cast<size_t>(width)) return RawByteString(text);
  return StringOfCharRaw(c, width - static_cast<int>(text.size())) + RawByteString(text);
}

String PadNumber(int64_t value, char16_t c, int width) {
  String digits = rtl::IntToStr(value);
  // The negative width is tested first because the cast would turn it into a huge unsigned number.
  if (width < 0 || digits.size() >= static_cast<size_t>(width)) return digits;
  return StringOfChar(c, width - static_cast<int>(digits.size())) + digits;
}

String ZeroPad(int64_t value, int width) { return PadNumber(value, u'0', width); }

String FormatText(StringView pattern, std::initializer_list<rtl::FormatArg> args) {
  // Only exceptions derived from rtl::Exception fall back to the pattern; others, such as a failed
  // allocation from the standard library, pass through.
  try {
    return rtl::Format(pattern, args);
  } catch (const rtl::Exception&) {
    return String(pattern);
  }
}

String ReplaceAll(StringView oldPattern, StringView newText, StringView text) {
  // An empty pattern matches everywhere without advancing from, so the loop below would not end.
  if (oldPattern.empty()) return String(text);
  String out;
  out.reserve(text.size());
  size_t from = 0;
  for (;;) {
    size_t at = text.find(oldPattern, from);
    if (at == StringView::npos) break;
    out.append(text.substr(from, at - from));
    out.append(newText);
    // Continues behind the match in the old text, so matches do not overlap and new text is not
    // searched: replacing "aa" by "b" in "aaa" gives "ba".
    from = at + oldPattern.size();
  }
  out.append(text.substr(from));
  return out;
}

String ReplaceEach(StringView text, const std::vector<String>& oldPatterns,
                   const std::vector<String>& newTexts) {
  String out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    for (size_t k = 0; k < oldPatterns.size(); ++k) {
      const String& old = oldPatterns[k];
      // compare shortens its range at the end of the text, so a pattern that no longer fits simply
      // differs. Empty patterns are skipped, as they would match without moving i.
      if (old.empty() || text.compare(i, old.size(), old) != 0) continue;
      // An old pattern without a new text of the same index is deleted. Where two patterns match
      // at one place, the earlier in the list wins, so a longer one must stand before its own
      // prefix.
      if (k < newTexts.size()) out += newTexts[k];
      i += old.size();
      replaced = true;
      break;
    }
    if (!replaced) out.push_back(text[i++]);
  }
  return out;
}

String DecodeXmlEntities(StringView text) {
  static const std::vector<String> kEntities = {u"&lt;", u"&gt;", u"&amp;", u"&apos;", u"&quot;"};
  static const std::vector<String> kChars = {u"<", u">", u"&", u"'", u"\""};
  // The single pass matters: "&amp;lt;" becomes "&lt;" and is not decoded a second time to "<".
  return ReplaceEach(text, kEntities, kChars);
}

String SanitizeRegistryName(StringView text) {
  // Trimming comes first, so outer blanks vanish while inner ones are kept. A backslash is not in
  // the kept set, so "a\b" becomes "a_b".
  String out = rtl::Trim(text);
  for (char16_t& c : out) {
    bool keep = c == u' ' || c == u'!' || c == u'#' || c == u'*' || c == u'-' || c == u'.' || c == u':' ||
                c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    if (!keep) c = u'_';
  }
  return out;
}

// ---- Tags
// --------------------------------------------------------------------------------------------------

String OpenTag(StringView name) { return u"<" + String(name) + u">"; }
String CloseTag(StringView name) { return u"</" + String(name) + u">"; }
RawByteString OpenTagRaw(std::string_view name) { return "<" + RawByteString(name) + ">"; }
RawByteString CloseTagRaw(std::string_view name) { return "</" + RawByteString(name) + ">"; }

RawByteString OpenTagWithName(std::string_view tag, std::string_view name) {
  if (name.empty()) return OpenTagRaw(tag);
  return "<" + RawByteString(tag) + " name=\"" + RawByteString(name) + "\">";
}

RawByteString GetTagText(std::string_view tag, std::string_view text, int start) {
  // Looks for the bare <tag>, with case, so a block opened by OpenTagWithName with a name is not
  // found. For a block from MakeTagBlock the result still has the CR LF on both sides of the body.
  return ExtractBetweenRaw(OpenTagRaw(tag), CloseTagRaw(tag), text, start);
}

RawByteString GetTagTextLast(std::string_view tag, std::string_view text, int start) {
  return ExtractBetweenRawLast(OpenTagRaw(tag), CloseTagRaw(tag), text, start);
}

RawByteString MakeTagBlock(std::string_view tag, std::string_view body) {
  return OpenTagRaw(tag) + "\r\n" + RawByteString(body) + "\r\n" + CloseTagRaw(tag);
}

RawByteString MakeNamedTagBlock(std::string_view tag, std::string_view name, std::string_view body) {
  return OpenTagWithName(tag, name) + "\r\n" + RawByteString(body) + "\r\n" + CloseTagRaw(tag);
}

// ---- Streams
// -----------------------------------------------------------------------------------------------

RawByteString ReadRawString(rtl::TStream& stream, int64_t count) {
  // A position beyond the end counts as nothing left instead of a negative number.
  const int64_t left = std::max<int64_t>(0, stream.Size() - stream.Position());
  if (count == -1) count = left;
  if (count < 1) return {};
  // A count read from a damaged file that the stream cannot hold is a short read: raised before anything is
  // allocated for it.
  if (count > left) throw rtl::EReadError(u"Stream read error");
  RawByteString out(static_cast<size_t>(count), '\0');
  stream.ReadBuffer(out.data(), count);
  return out;
}

void WriteRawString(rtl::TStream& stream, std::string_view bytes) {
  // With no bytes the stream is not called at all.
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

String ReadStreamText(rtl::TStream& stream, int64_t count) {
  return rtl::AnsiToString(ReadRawString(stream, count));
}

RTL_DEFINE_CLASS(TXRawStringStream) {}

int64_t TXRawStringStream::Read(void* buffer, int64_t count) {
  // A negative count or a position at the end gives n of 0 or less, which must return before the
  // cast to size_t. Seek, SetSize and Write keep position_ within 0 .. length, so the subtraction
  // cannot go below 0.
  int64_t n = std::min<int64_t>(count, Size() - position_);
  if (n <= 0) return 0;
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += static_cast<int32_t>(n);
  return n;
}

int64_t TXRawStringStream::Write(const void* buffer, int64_t count) {
  // position_ has 32 bits, so a write that would take it past that range is refused as a whole: it
  // returns 0 and leaves string and position as they were.
  if (count < 0 || position_ + count > std::numeric_limits<int32_t>::max()) return 0;
  // Resized before the copy so that the target range exists. Data behind the written range is
  // lost: writing 2 bytes at position 3 of a 10-byte string leaves 5 bytes.
  data_.resize(static_cast<size_t>(position_ + count));
  if (count > 0) std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ += static_cast<int32_t>(count);
  return count;
}

int64_t TXRawStringStream::Seek(int64_t offset, rtl::TSeekOrigin origin) {
  int64_t p = position_;
  switch (origin) {
    case rtl::TSeekOrigin::soBeginning: p = offset; break;
    case rtl::TSeekOrigin::soCurrent: p += offset; break;
    case rtl::TSeekOrigin::soEnd: p = Size() - offset; break;
  }
  // Clamped before narrowing to 32 bits. With 10 bytes, an offset of 3 from the end gives 7, and a
  // negative one stays at 10.
  position_ = static_cast<int32_t>(std::clamp<int64_t>(p, 0, Size()));
  return position_;
}

void TXRawStringStream::SetSize(int64_t newSize) {
  newSize = std::clamp<int64_t>(newSize, 0, std::numeric_limits<int32_t>::max());
  data_.resize(static_cast<size_t>(newSize));
  // Shrinking pulls the position back to the new end, which the arithmetic in Read depends on.
  // Growing fills with zero bytes and leaves the position alone.
  if (position_ > newSize) position_ = static_cast<int32_t>(newSize);
}

// ---- Digit groups
// ------------------------------------------------------------------------------------------

int DigitGroupWidth(int radix) {
  if (radix < kMinDigitRadix || radix > kMaxDigitRadix) return 0;
  // Each width has room for 255: radix 8 gives 39 / 8 = 4 characters, radix 10 gives 41 / 10 = 4
  // and radix 2 gives 33 / 2 = 16.
  return radix >= 16 ? 2 : (32 + radix - 1) / radix;
}

String NumberToDigits(uint64_t value, int radix, int width) {
  if (radix < kMinDigitRadix || radix > kMaxDigitRadix) return {};
  String digits;
  // The loop runs at least once so that 0 gives one digit. Digits come out lowest first, so the
  // filling is appended and the reversal brings it to the front: 255 in radix 16 with width 4 goes
  // from "FF00" to "00FF".
  do {
    digits.push_back(kDigitAlphabet[value % static_cast<uint64_t>(radix)]);
    value /= static_cast<uint64_t>(radix);
  } while (value != 0);
  if (width > 0 && digits.size() < static_cast<size_t>(width))
    digits.append(static_cast<size_t>(width) - digits.size(), kDigitAlphabet[0]);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

int64_t DigitsToNumber(StringView digits, int radix) {
  if (radix < kMinDigitRadix || radix > kMaxDigitRadix) return 0;
  uint64_t v = 0;  // wraps instead of overflowing on long or malformed input
  // The step through int64_t extends the -1 of a foreign character to 64 bits, so it subtracts 1:
  // "1?" in radix 10 gives 10 - 1 = 9.
  for (char16_t c : digits) v = v * static_cast<uint64_t>(radix) + static_cast<uint64_t>(int64_t{DigitOf(c)});
  return static_cast<int64_t>(v);
}

String BytesToDigitGroups(std::string_view bytes, int radix) {
  int w = DigitGroupWidth(radix);
  if (w == 0) return {};
  String out(bytes.size() * static_cast<size_t>(w), kDigitAlphabet[0]);
  char16_t* p = out.data();
  // Taken as unsigned char, since a negative value would give wrong digits for bytes above 127.
  for (unsigned char b : bytes) {
    uint32_t v = b;
    // Fills the group from its right end and always writes all w places, which keeps groups
    // aligned for the decoder: 65 in radix 8 becomes "0101".
    for (int k = w - 1; k >= 0; --k) {
      p[k] = kDigitAlphabet[v % static_cast<uint32_t>(radix)];
      v /= static_cast<uint32_t>(radix);
    }
    p += w;
  }
  return out;
}

RawByteString DigitGroupsToBytes(StringView text, int radix) { return GroupsToBytes(text, radix); }
RawByteString DigitGroupsToBytes(std::string_view text, int radix) { return GroupsToBytes(text, radix); }
RawByteString DigitGroupsToBytes8(StringView text) { return GroupsToBytes(text, 8); }
RawByteString DigitGroupsToText(StringView text, int radix) { return GroupsToText(text, radix); }
RawByteString DigitGroupsToText(std::string_view text, int radix) { return GroupsToText(text, radix); }

void DigitGroupsToStream(StringView text, rtl::TStream& stream, int radix) {
  // The text is decoded in memory first and then written in one call, and nothing is written when
  // no byte comes out.
  WriteRawString(stream, Decode<true, false>(text, radix));
}

void RegisterStringsClasses() { rtl::RegisterClass(&TXRawStringStream::StaticClass()); }

}  // namespace vl
