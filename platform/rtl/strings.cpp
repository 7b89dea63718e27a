/*
 * Converts text between UTF-16, UTF-8 and Windows-1252, trims it, compares it, maps its case, and
 * turns integers into text and back. The encoders and decoders do not fail on malformed or
 * unmappable input but put a substitute character in its place. Case mapping works unit by unit
 * through two sorted range tables, and comparison without regard to case rests on the upper-case
 * mapping. The integer readers share one parser that takes the width in bits; they report failure
 * through their result or a default, and only StrToInt raises an exception.
 */
#include "platform/rtl/strings.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/rtl/exceptions.h"

namespace rtl {

namespace {

// Stands in for malformed UTF-8 and for unpaired surrogates. Windows-1252 has no byte for it, so
// StringToAnsi turns it into '?'.
constexpr char16_t kReplacement = 0xFFFD;

// Appends one unit for a code point below 0x10000 and a surrogate pair for a higher one. U+1F600
// leaves 0xF600 after the subtraction; its upper bits 0x3D give 0xD83D and its low ten bits 0x200
// give 0xDE00. The caller must pass a valid code point, since nothing is checked here.
void AppendCodePoint(String& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Windows-1252 0x80..0x9F. The five bytes the code page leaves undefined map to the C1 control with the same
// number, so every byte survives a round trip.
constexpr std::array<char16_t, 32> kAnsiHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Simple case mapping as ranges: every `stride`-th unit from `first` to `last` maps to itself + `delta`.
// Covers Latin (ASCII to Extended-B, IPA, Extended Additional), Greek, Cyrillic, Armenian and fullwidth
// Latin, from the Unicode simple mappings, keeping only pairs whose both sides lie in these blocks so that
// upper and lower stay inverse. MICRO SIGN stays itself, as it does on Windows; ß has no one-unit capital.
struct CaseRange {
  char16_t first;
  char16_t last;
  int16_t delta;
  uint8_t stride;
};

// Must stay sorted by first unit and free of overlaps, because MapCase does a binary search and
// looks at one range only. Several units may share a capital: both small sigmas, 0x03C2 with -31
// and 0x03C3 with -32, give 0x03A3, so CompareText treats them as equal.
constexpr CaseRange kUpper[] = {
    // clang-format off
    {0x0061, 0x007A, -32, 1},  {0x00E0, 0x00F6, -32, 1},  {0x00F8, 0x00FE, -32, 1},
    {0x00FF, 0x00FF, 121, 1},  {0x0101, 0x012F, -1, 2},   {0x0131, 0x0131, -232, 1},
    {0x0133, 0x0137, -1, 2},   {0x013A, 0x0148, -1, 2},   {0x014B, 0x0177, -1, 2},
    {0x017A, 0x017E, -1, 2},   {0x017F, 0x017F, -300, 1}, {0x0180, 0x0180, 195, 1},
    {0x0183, 0x0185, -1, 2},   {0x0188, 0x0188, -1, 1},   {0x018C, 0x018C, -1, 1},
    {0x0192, 0x0192, -1, 1},   {0x0195, 0x0195, 97, 1},   {0x0199, 0x0199, -1, 1},
    {0x019A, 0x019A, 163, 1},  {0x019E, 0x019E, 130, 1},  {0x01A1, 0x01A5, -1, 2},
    {0x01A8, 0x01A8, -1, 1},   {0x01AD, 0x01AD, -1, 1},   {0x01B0, 0x01B0, -1, 1},
    {0x01B4, 0x01B6, -1, 2},   {0x01B9, 0x01B9, -1, 1},   {0x01BD, 0x01BD, -1, 1},
    {0x01BF, 0x01BF, 56, 1},   {0x01C5, 0x01C5, -1, 1},   {0x01C6, 0x01C6, -2, 1},
    {0x01C8, 0x01C8, -1, 1},   {0x01C9, 0x01C9, -2, 1},   {0x01CB, 0x01CB, -1, 1},
    {0x01CC, 0x01CC, -2, 1},   {0x01CE, 0x01DC, -1, 2},   {0x01DD, 0x01DD, -79, 1},
    {0x01DF, 0x01EF, -1, 2},   {0x01F2, 0x01F2, -1, 1},   {0x01F3, 0x01F3, -2, 1},
    {0x01F5, 0x01F5, -1, 1},   {0x01F9, 0x021F, -1, 2},   {0x0223, 0x0233, -1, 2},
    {0x023C, 0x023C, -1, 1},   {0x0242, 0x0242, -1, 1},   {0x0247, 0x024F, -1, 2},
    {0x0253, 0x0253, -210, 1}, {0x0254, 0x0254, -206, 1}, {0x0256, 0x0257, -205, 1},
    {0x0259, 0x0259, -202, 1}, {0x025B, 0x025B, -203, 1}, {0x0260, 0x0260, -205, 1},
    {0x0263, 0x0263, -207, 1}, {0x0268, 0x0268, -209, 1}, {0x0269, 0x0269, -211, 1},
    {0x026F, 0x026F, -211, 1}, {0x0272, 0x0272, -213, 1}, {0x0275, 0x0275, -214, 1},
    {0x0280, 0x0280, -218, 1}, {0x0283, 0x0283, -218, 1}, {0x0288, 0x0288, -218, 1},
    {0x0289, 0x0289, -69, 1},  {0x028A, 0x028B, -217, 1}, {0x028C, 0x028C, -71, 1},
    {0x0292, 0x0292, -219, 1}, {0x0371, 0x0373, -1, 2},   {0x0377, 0x0377, -1, 1},
    {0x037B, 0x037D, 130, 1},  {0x03AC, 0x03AC, -38, 1},  {0x03AD, 0x03AF, -37, 1},
    {0x03B1, 0x03C1, -32, 1},  {0x03C2, 0x03C2, -31, 1},  {0x03C3, 0x03CB, -32, 1},
    {0x03CC, 0x03CC, -64, 1},  {0x03CD, 0x03CE, -63, 1},  {0x03D0, 0x03D0, -62, 1},
    {0x03D1, 0x03D1, -57, 1},  {0x03D5, 0x03D5, -47, 1},  {0x03D6, 0x03D6, -54, 1},
    {0x03D7, 0x03D7, -8, 1},   {0x03D9, 0x03EF, -1, 2},   {0x03F0, 0x03F0, -86, 1},
    {0x03F1, 0x03F1, -80, 1},  {0x03F2, 0x03F2, 7, 1},    {0x03F3, 0x03F3, -116, 1},
    {0x03F5, 0x03F5, -96, 1},  {0x03F8, 0x03F8, -1, 1},   {0x03FB, 0x03FB, -1, 1},
    {0x0430, 0x044F, -32, 1},  {0x0450, 0x045F, -80, 1},  {0x0461, 0x0481, -1, 2},
    {0x048B, 0x04BF, -1, 2},   {0x04C2, 0x04CE, -1, 2},   {0x04CF, 0x04CF, -15, 1},
    {0x04D1, 0x052F, -1, 2},   {0x0561, 0x0586, -48, 1},  {0x1E01, 0x1E95, -1, 2},
    {0x1E9B, 0x1E9B, -59, 1},  {0x1EA1, 0x1EFF, -1, 2},   {0xFF41, 0xFF5A, -32, 1},
    // clang-format on
};

// Kept in the same order as kUpper, for the same search. Digraphs with a title-case form need two
// entries: 0x01C4 (+2) and 0x01C5 (+1) both lead to 0x01C6.
constexpr CaseRange kLower[] = {
    // clang-format off
    {0x0041, 0x005A, 32, 1},   {0x00C0, 0x00D6, 32, 1},   {0x00D8, 0x00DE, 32, 1},
    {0x0100, 0x012E, 1, 2},    {0x0130, 0x0130, -199, 1}, {0x0132, 0x0136, 1, 2},
    {0x0139, 0x0147, 1, 2},    {0x014A, 0x0176, 1, 2},    {0x0178, 0x0178, -121, 1},
    {0x0179, 0x017D, 1, 2},    {0x0181, 0x0181, 210, 1},  {0x0182, 0x0184, 1, 2},
    {0x0186, 0x0186, 206, 1},  {0x0187, 0x0187, 1, 1},    {0x0189, 0x018A, 205, 1},
    {0x018B, 0x018B, 1, 1},    {0x018E, 0x018E, 79, 1},   {0x018F, 0x018F, 202, 1},
    {0x0190, 0x0190, 203, 1},  {0x0191, 0x0191, 1, 1},    {0x0193, 0x0193, 205, 1},
    {0x0194, 0x0194, 207, 1},  {0x0196, 0x0196, 211, 1},  {0x0197, 0x0197, 209, 1},
    {0x0198, 0x0198, 1, 1},    {0x019C, 0x019C, 211, 1},  {0x019D, 0x019D, 213, 1},
    {0x019F, 0x019F, 214, 1},  {0x01A0, 0x01A4, 1, 2},    {0x01A6, 0x01A6, 218, 1},
    {0x01A7, 0x01A7, 1, 1},    {0x01A9, 0x01A9, 218, 1},  {0x01AC, 0x01AC, 1, 1},
    {0x01AE, 0x01AE, 218, 1},  {0x01AF, 0x01AF, 1, 1},    {0x01B1, 0x01B2, 217, 1},
    {0x01B3, 0x01B5, 1, 2},    {0x01B7, 0x01B7, 219, 1},  {0x01B8, 0x01B8, 1, 1},
    {0x01BC, 0x01BC, 1, 1},    {0x01C4, 0x01C4, 2, 1},    {0x01C5, 0x01C5, 1, 1},
    {0x01C7, 0x01C7, 2, 1},    {0x01C8, 0x01C8, 1, 1},    {0x01CA, 0x01CA, 2, 1},
    {0x01CB, 0x01DB, 1, 2},    {0x01DE, 0x01EE, 1, 2},    {0x01F1, 0x01F1, 2, 1},
    {0x01F2, 0x01F4, 1, 2},    {0x01F6, 0x01F6, -97, 1},  {0x01F7, 0x01F7, -56, 1},
    {0x01F8, 0x021E, 1, 2},    {0x0220, 0x0220, -130, 1}, {0x0222, 0x0232, 1, 2},
    {0x023B, 0x023B, 1, 1},    {0x023D, 0x023D, -163, 1}, {0x0241, 0x0241, 1, 1},
    {0x0243, 0x0243, -195, 1}, {0x0244, 0x0244, 69, 1},   {0x0245, 0x0245, 71, 1},
    {0x0246, 0x024E, 1, 2},    {0x0370, 0x0372, 1, 2},    {0x0376, 0x0376, 1, 1},
    {0x037F, 0x037F, 116, 1},  {0x0386, 0x0386, 38, 1},   {0x0388, 0x038A, 37, 1},
    {0x038C, 0x038C, 64, 1},   {0x038E, 0x038F, 63, 1},   {0x0391, 0x03A1, 32, 1},
    {0x03A3, 0x03AB, 32, 1},   {0x03CF, 0x03CF, 8, 1},    {0x03D8, 0x03EE, 1, 2},
    {0x03F4, 0x03F4, -60, 1},  {0x03F7, 0x03F7, 1, 1},    {0x03F9, 0x03F9, -7, 1},
    {0x03FA, 0x03FA, 1, 1},    {0x03FD, 0x03FF, -130, 1}, {0x0400, 0x040F, 80, 1},
    {0x0410, 0x042F, 32, 1},   {0x0460, 0x0480, 1, 2},    {0x048A, 0x04BE, 1, 2},
    {0x04C0, 0x04C0, 15, 1},   {0x04C1, 0x04CD, 1, 2},    {0x04D0, 0x052E, 1, 2},
    {0x0531, 0x0556, 48, 1},   {0x1E00, 0x1E94, 1, 2},    {0x1E9E, 0x1E9E, -7615, 1},
    {0x1EA0, 0x1EFE, 1, 2},    {0xFF21, 0xFF3A, 32, 1},
    // clang-format on
};

// Returns c unchanged when no range covers it. With the range 0x0101 to 0x012F, stride 2 and delta
// -1, 0x0101 becomes 0x0100, while 0x0102 lies at an odd distance from the start and stays as it
// is, being a capital already.
template <size_t N>
char16_t MapCase(const CaseRange (&table)[N], char16_t c) {
  // The last range whose first unit is <= c is the only candidate.
  auto it = std::upper_bound(std::begin(table), std::end(table), c,
                             [](char16_t v, const CaseRange& r) { return v < r.first; });
  if (it == std::begin(table)) return c;
  --it;
  // Both tests are needed: 0x00F7, the division sign, finds the range ending at 0x00F6 as its
  // candidate and must not be mapped by it.
  if (c > it->last || (c - it->first) % it->stride != 0) return c;
  return static_cast<char16_t>(c + it->delta);
}

// Counts every control character, including NUL, as blank along with the space. The no-break space
// 0x00A0 is not blank, so trimming keeps it.
bool IsBlank(char16_t c) { return c <= 0x20; }

}  // namespace

// Decodes strictly and never fails; each malformed part becomes U+FFFD. The lead byte sets the
// number of continuation bytes and the allowed range of the first of them, and each continuation
// byte then adds six bits. E2 82 AC starts with 2, grows to 0x82 and ends as 0x20AC.
String Utf8ToString(std::string_view utf8) {
  String out;
  // Enough for any input, since no sequence yields more UTF-16 units than it has bytes.
  out.reserve(utf8.size());
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    unsigned char b0 = s[i];
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    int need;
    unsigned char lo = 0x80,
                  hi = 0xBF;  // bounds of the second byte; they exclude overlongs, surrogates, > U+10FFFF
    char32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      need = 1;
      cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      need = 2;
      cp = b0 & 0x0F;
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      need = 3;
      cp = b0 & 0x07;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    } else {
      // A stray continuation byte, or a lead byte that can start no valid sequence (C0, C1, F5 to
      // FF), is replaced on its own.
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // One U+FFFD per maximal ill-formed subpart: the bytes consumed so far are dropped, the offending byte is
    // read again as the start of the next sequence.
    size_t k = 1;
    bool ok = true;
    for (; k <= static_cast<size_t>(need); ++k) {
      // The text ends inside a sequence; what there is of it becomes a single U+FFFD.
      if (i + k >= n) {
        ok = false;
        break;
      }
      unsigned char b = s[i + k];
      // Only the second byte has the narrowed bounds; later ones may be anything from 0x80 to
      // 0xBF.
      unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
      if (b < l || b > h) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (b & 0x3F);
    }
    if (!ok) {
      out.push_back(kReplacement);
      // Here k counts the lead byte and the continuation bytes accepted so far. For E2 82 41 it is
      // 2, so one U+FFFD is written and 41 is decoded next as 'A'.
      i += k;
      continue;
    }
    AppendCodePoint(out, cp);
    i += need + 1;
  }
  return out;
}

// Joins surrogate pairs into one code point before encoding, so a pair gives four bytes and not
// two sequences of three. An unpaired surrogate is written as U+FFFD, which keeps the output valid
// UTF-8.
UTF8String StringToUtf8(StringView text) {
  UTF8String out;
  out.reserve(text.size());
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      if (cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        // Reverses AppendCodePoint: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The
        // increment that follows skips the low half, which would otherwise be taken for an
        // unpaired surrogate.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else {
        cp = kReplacement;
      }
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

String AnsiToString(std::string_view ansi) {
  String out;
  out.reserve(ansi.size());
  for (char ch : ansi) {
    auto b = static_cast<unsigned char>(ch);
    // Outside 0x80 to 0x9F the byte value is the code point itself. The conversion to unsigned
    // above matters where char is signed, as high bytes would otherwise be negative.
    out.push_back(b >= 0x80 && b <= 0x9F ? kAnsiHigh[b - 0x80] : static_cast<char16_t>(b));
  }
  return out;
}

// Characters without a Windows-1252 byte become '?', so the conversion can lose text. The euro
// sign 0x20AC sits at index 0 of kAnsiHigh and becomes byte 0x80.
RawByteString StringToAnsi(StringView text) {
  RawByteString out;
  out.reserve(text.size());
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t c = text[i];
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // Units 0x80 to 0x9F are looked up here too. U+0081 is in the table and returns to byte 0x81,
    // but U+0080 is not, because byte 0x80 belongs to the euro sign, so it becomes '?'.
    auto it = std::find(kAnsiHigh.begin(), kAnsiHigh.end(), c);
    if (it != kAnsiHigh.end()) {
      out.push_back(static_cast<char>(0x80 + (it - kAnsiHigh.begin())));
      continue;
    }
    // A surrogate pair is one character and becomes one '?'.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
    out.push_back('?');
  }
  return out;
}

// For text that is all blank the first loop moves b up to e, the second has nothing left to do,
// and the result is empty.
String Trim(StringView s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return String(s.substr(b, e - b));
}

String TrimLeft(StringView s) {
  size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return String(s.substr(b));
}

String TrimRight(StringView s) {
  size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return String(s.substr(0, e));
}

RawByteString TrimRaw(std::string_view s) {
  // Compares as unsigned so that bytes from 0x80 up, such as those of multi-byte UTF-8 characters,
  // do not count as blank where char is signed.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return RawByteString(s.substr(b, e - b));
}

// ASCII is settled without a table search. The result is one unit for one unit, so UpperCase and
// LowerCase keep the length of their text.
char16_t UpCaseChar(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  return MapCase(kUpper, c);
}

// The result may be ASCII even when the input is not: 0x0130 with delta -199 becomes 'i'.
char16_t LowCaseChar(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  return MapCase(kLower, c);
}

String UpperCase(StringView s) {
  String out(s);
  for (auto& c : out) c = UpCaseChar(c);
  return out;
}

String LowerCase(StringView s) {
  String out(s);
  for (auto& c : out) c = LowCaseChar(c);
  return out;
}

// Orders by the upper-case value of the UTF-16 units, not by the rules of a language. Folding to
// upper case affects the order as well: '_' (0x5F) comes after 'a', which is compared as 0x41.
// When one text is the beginning of the other, the shorter comes first.
int CompareText(StringView a, StringView b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = UpCaseChar(a[i]), y = UpCaseChar(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Folding never changes the length, so texts of different length cannot match and the comparison
// is skipped.
bool SameText(StringView a, StringView b) { return a.size() == b.size() && CompareText(a, b) == 0; }

int CompareStr(StringView a, StringView b) {
  int r = a.compare(b);
  // The library promises only the sign of compare; this narrows it to -1, 0 or 1, as CompareText
  // returns.
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

String IntToStr(int64_t v) {
  // Negates in unsigned arithmetic, because the lowest int64_t has no positive counterpart and
  // negating it as signed would overflow.
  uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  String out = UIntToStr(u);
  if (v < 0) out.insert(out.begin(), u'-');
  return out;
}

String UIntToStr(uint64_t v) {
  // The largest uint64_t has 20 digits, so 24 units suffice. Digits are written from the end
  // backwards, and the loop body runs at least once so that 0 gives "0".
  char16_t buf[24];
  char16_t* p = buf + 24;
  do {
    *--p = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v != 0);
  return String(p, buf + 24);
}

// The digits argument is a minimum width: shorter results are padded with zeros, longer ones are
// never cut. Digits are collected lowest first, so the padding is appended before the reversal
// puts it in front: 0x2A with width 4 goes from "A2" to "A200" to "002A".
String IntToHex(uint64_t v, int digits) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  String out;
  do {
    out.push_back(kHex[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  if (digits > 0 && out.size() < static_cast<size_t>(digits)) out.append(digits - out.size(), u'0');
  std::reverse(out.begin(), out.end());
  return out;
}

namespace {

// Parses the magnitude of an integer text. Hexadecimal may use all `bits` (as in the Delphi run-time
// library, "$FFFFFFFF" reads as -1 for a 32-bit integer); decimal must fit the signed range.
bool ParseInteger(StringView s, int bits, int64_t& out) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  bool neg = false;
  // The sign comes before any hexadecimal prefix, as in "-$10". Blanks are skipped only around the
  // whole text, so one between sign and digits makes the parse fail.
  if (b < e && (s[b] == u'-' || s[b] == u'+')) neg = s[b++] == u'-';
  bool hex = false;
  if (b < e && s[b] == u'$') {
    hex = true;
    ++b;
  } else if (e - b >= 2 && s[b] == u'0' && (s[b + 1] == u'x' || s[b + 1] == u'X')) {
    hex = true;
    b += 2;
  }
  // Refuses empty or blank text, and a sign or prefix with no digit after it.
  if (b == e) return false;
  // Shifting a 64-bit value by 64 is undefined, so the full width has a case of its own.
  const uint64_t mask = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
  uint64_t v = 0;
  for (size_t i = b; i < e; ++i) {
    char16_t c = s[i];
    unsigned d;
    if (c >= u'0' && c <= u'9') {
      d = c - u'0';
    } else if (hex && c >= u'a' && c <= u'f') {
      d = c - u'a' + 10;
    } else if (hex && c >= u'A' && c <= u'F') {
      d = c - u'A' + 10;
    } else {
      return false;
    }
    if (hex) {
      // Tests before shifting that four more bits fit the width. It looks at the value and not at
      // the number of digits, so leading zeros do no harm.
      if (v > (mask >> 4)) return false;
      v = (v << 4) | d;
    } else {
      // Tests before multiplying, so v never wraps. For 32 bits and v = 429496729, the digit 5
      // passes and 6 is refused. This bounds v only to the unsigned range; the signed limit is
      // applied after the loop.
      if (v > (mask - d) / 10) return false;
      v = v * 10 + d;
    }
  }
  int64_t value;
  if (hex) {
    // Reinterpret the full-width bit pattern as a signed value of that width.
    if (bits == 64) {
      value = static_cast<int64_t>(v);
    } else {
      // With 32 bits, "$FFFFFFFF" has the sign bit set, so 2^32 is subtracted from 4294967295 and
      // the value is -1.
      const uint64_t sign = uint64_t{1} << (bits - 1);
      value =
          (v & sign) ? static_cast<int64_t>(v) - static_cast<int64_t>(sign << 1) : static_cast<int64_t>(v);
    }
    if (neg) {
      // The lowest value of the width cannot be negated. This line catches it for 64 bits before
      // the negation would overflow; the one after the negation catches narrower widths, such as
      // "-$80000000" for 32 bits.
      if (value == std::numeric_limits<int64_t>::min()) return false;
      value = -value;
      if (bits < 64 && value >= static_cast<int64_t>(uint64_t{1} << (bits - 1))) return false;
    }
  } else {
    const uint64_t limit = uint64_t{1} << (bits - 1);  // |min|; max is one less
    // For 32 bits "-2147483648" is accepted and "2147483648" is not.
    if (neg ? v > limit : v >= limit) return false;
    value = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  }
  // Written only on success, so a failed parse leaves the caller's variable as it was.
  out = value;
  return true;
}

}  // namespace

bool TryStrToInt64(StringView s, int64_t& out) { return ParseInteger(s, 64, out); }

bool TryStrToInt(StringView s, int32_t& out) {
  int64_t v;
  if (!ParseInteger(s, 32, v)) return false;
  // The narrowing loses nothing, since a parse with 32 bits yields only values in the int32_t
  // range.
  out = static_cast<int32_t>(v);
  return true;
}

int32_t StrToIntDef(StringView s, int32_t def) {
  int32_t v;
  // v has no value after a failed parse, so it is read only when the result is true.
  return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64Def(StringView s, int64_t def) {
  int64_t v;
  return TryStrToInt64(s, v) ? v : def;
}

int32_t StrToInt(StringView s) {
  int32_t v;
  // The message quotes the text as it was passed in, surrounding blanks included.
  if (!TryStrToInt(s, v)) throw EConvertError(u"'" + String(s) + u"' is not a valid integer value");
  return v;
}

}  // namespace rtl
