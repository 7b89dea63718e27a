/*
 * Searches, cuts, replaces and converts UTF-16 text, and moves byte strings to and from streams
 * and files. Searches that ignore case run on upper-cased copies, but the positions found are used
 * to cut the original, so results keep their own letters. ParseVersion and ParseRect append a
 * separator, take each part with FieldOf and pass it to ReadPart, where one part out of range
 * discards the whole value. The functions keep no state between calls.
 */
#include "uninstaller/base/texts.h"

#include <limits>

#include "framework/core/io.h"
#include "platform/rtl/strings.h"

namespace xu {

namespace {

// Returns a 0-based index. Callers apply it to the original text, which relies on UpperCase
// leaving every unit at its place.
size_t FindFrom(StringView pattern, StringView text, size_t from, bool caseSensitive) {
  if (caseSensitive) return text.find(pattern, from);
  String p = rtl::UpperCase(pattern), t = rtl::UpperCase(text);
  return StringView(t).find(p, from);
}

// Reads a decimal part; 0 when it is not a number. False when the number lies outside [lo, hi].
bool ReadPart(StringView part, int64_t lo, int64_t hi, int64_t& out) {
  // The range check also covers the 0 that stands in for a non-number, and out keeps its old value
  // on false.
  int64_t v = 0;
  if (!rtl::TryStrToInt64(part, v)) v = 0;
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

int PosTextFrom(StringView pattern, StringView text, int start, bool caseSensitive) {
  if (pattern.empty() || text.empty()) return 0;
  size_t from = start < 1 ? 0 : static_cast<size_t>(start) - 1;
  // A start beyond the end finds nothing: in "abc", start 3 still searches "c", while start 4
  // gives 0.
  if (from >= text.size()) return 0;
  size_t at = FindFrom(pattern, text, from, caseSensitive);
  return at == StringView::npos ? 0 : static_cast<int>(at) + 1;
}

String ReplaceText(StringView oldPattern, StringView newText, StringView text, bool caseSensitive) {
  if (oldPattern.empty()) return String(text);
  String upperText, upperOld;
  // The views may point into upperText and upperOld, so those strings are declared outside the if
  // and must stay unchanged during the loop.
  StringView scan = text, pattern = oldPattern;
  if (!caseSensitive) {
    upperText = rtl::UpperCase(text);
    upperOld = rtl::UpperCase(oldPattern);
    scan = upperText;
    pattern = upperOld;
  }
  String out;
  size_t from = 0;
  for (size_t at = scan.find(pattern); at != StringView::npos; at = scan.find(pattern, from)) {
    out.append(text.substr(from, at - from)).append(newText);
    // Continues behind the match in the source, so inserted text is never searched and matches do
    // not overlap: "aa" to "b" turns "aaa" into "ba".
    from = at + pattern.size();
  }
  out.append(text.substr(from));
  return out;
}

String ExtractBetween(StringView openMark, StringView closeMark, StringView text, bool caseSensitive,
                      int start) {
  int open = PosTextFrom(openMark, text, start, caseSensitive);
  if (open == 0) return {};
  // For "a[b]c" with marks "[" and "]", open is 2 and begin is 2, the 0-based index of "b"; close
  // is then 4 and the length 4 - 1 - 2 = 1.
  size_t begin = static_cast<size_t>(open) - 1 + openMark.size();
  int close = PosTextFrom(closeMark, text, static_cast<int>(begin) + 1, caseSensitive);
  if (close == 0) return {};
  return String(text.substr(begin, static_cast<size_t>(close) - 1 - begin));
}

String TextAfter(StringView text, StringView separator) {
  // An empty separator would match at index 0, so it is treated as not occurring.
  size_t at = separator.empty() ? StringView::npos : text.find(separator);
  return at == StringView::npos ? String() : String(text.substr(at + separator.size()));
}

String TextBefore(StringView text, StringView separator) {
  size_t at = separator.empty() ? StringView::npos : text.find(separator);
  return at == StringView::npos ? String() : String(text.substr(0, at));
}

String FieldOf(StringView text, int index, StringView separator) {
  if (index < 0 || separator.empty()) return {};
  size_t from = 0;
  for (int i = 0;; ++i) {
    size_t at = text.find(separator, from);
    // Running out of separators ends the loop: in "a,b" field 0 is "a", but field 1 is empty
    // because nothing closes it.
    if (at == StringView::npos) return {};
    if (i == index) return String(text.substr(from, at - from));
    from = at + separator.size();
  }
}

String MakeFilterEntry(StringView description, StringView mask) {
  String out(description);
  out.append(u" (").append(mask).append(u")|").append(mask);
  return out;
}

bool StrToBoolean(StringView text) {
  if (text.empty()) return false;
  // Only the first letter is looked at, so "table" is true as well.
  if (text[0] == u'T' || text[0] == u't') return true;
  if (text[0] == u'F' || text[0] == u'f') return false;
  int64_t v = 0;
  return rtl::TryStrToInt64(text, v) && v != 0;
}

String FormatVersion(const TXVersion& version) {
  String out;
  for (size_t i = 0; i < version.size(); ++i) {
    if (i > 0) out += u'.';
    out += rtl::IntToStr(version[i]);
  }
  return out;
}

TXVersion ParseVersion(StringView text) {
  // The added dot closes the last field: "1.2" becomes "1.2." and gives 1.2.0.0. A fifth part is
  // ignored.
  String withEnd = String(text) + u".";
  TXVersion out{};
  for (int i = 0; i < 4; ++i) {
    int64_t v = 0;
    if (!ReadPart(FieldOf(withEnd, i, u"."), 0, std::numeric_limits<uint16_t>::max(), v)) return {};
    out[static_cast<size_t>(i)] = static_cast<uint16_t>(v);
  }
  return out;
}

ui::TRect ParseRect(StringView text) {
  if (text.empty()) return {};
  String withEnd = String(text) + u",";
  int32_t parts[4] = {};
  for (int i = 0; i < 4; ++i) {
    int64_t v = 0;
    // The part is read as 64 bits and checked before the cast, so 3000000000 is rejected instead
    // of wrapping to a negative number.
    if (!ReadPart(FieldOf(withEnd, i, u","), std::numeric_limits<int32_t>::min(),
                  std::numeric_limits<int32_t>::max(), v))
      return {};
    parts[i] = static_cast<int32_t>(v);
  }
  return ui::Rect(parts[0], parts[1], parts[2], parts[3]);
}

// Writes the order and separator ParseRect reads, so the text converts back to the same rectangle.
String RectToText(const ui::TRect& rect) {
  return rtl::IntToStr(rect.Left) + u"," + rtl::IntToStr(rect.Top) + u"," + rtl::IntToStr(rect.Right) + u"," +
         rtl::IntToStr(rect.Bottom);
}

// A failed read and a read of no bytes both give an empty string, so callers cannot tell them
// apart.
RawByteString ReadStreamString(rtl::TStream& stream, int64_t count) {
  try {
    return vl::ReadRawString(stream, count);
  } catch (const std::exception&) {
    return {};
  }
}

bool WriteTextToFile(StringView fileName, std::string_view bytes) {
  return vl::SaveFileAtomically(fileName, [&](rtl::TStream& s) {
    vl::WriteRawString(s, bytes);
    return true;
  });
}

}  // namespace xu
