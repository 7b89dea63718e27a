#include <gtest/gtest.h>

#include <random>
#include <string>

#include "framework/core/strings_x.h"
#include "platform/rtl/streams.h"

namespace vl {
namespace {

std::string AllBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
  return s;
}

// The digit values of a digit string, for checks that do not depend on the alphabet's letters.
std::vector<int> DigitValues(StringView digits) {
  std::vector<int> v;
  for (char16_t c : digits) v.push_back(static_cast<int>(kDigitAlphabet.find(c)));
  return v;
}

TEST(DigitGroups, GroupWidthPerRadix) {
  struct Case {
    int radix, width;
  };
  const Case cases[] = {{2, 16},
                        {3, 11},
                        {4, 8},
                        {5, 7},
                        {6, 6},
                        {7, 5},
                        {8, 4},
                        {9, 4},
                        {10, 4},
                        // clang-format off
                        {11, 3}, {15, 3}, {16, 2}, {25, 2}, {36, 2}, {1, 0},  {0, 0},  {37, 0},  {-8, 0}};
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(DigitGroupWidth(c.radix), c.width) << c.radix;
  // Every width is wide enough for the byte 255 and no wider than a group needs to be.
  for (int r = 2; r <= 36; ++r)
    EXPECT_LE(NumberToDigits(255, r).size(), static_cast<size_t>(DigitGroupWidth(r))) << r;
}

TEST(DigitGroups, NumberToDigitsAndBack) {
  EXPECT_EQ(DigitValues(NumberToDigits(255, 8, 4)), (std::vector<int>{0, 3, 7, 7}));
  EXPECT_EQ(NumberToDigits(0, 16, 0), String(1, kDigitAlphabet[0]));
  EXPECT_EQ(DigitValues(NumberToDigits(5, 36, 2)), (std::vector<int>{0, 5}));
  EXPECT_EQ(NumberToDigits(255, 16), u"FF");
  EXPECT_EQ(NumberToDigits(35, 36), u"Z");
  EXPECT_EQ(NumberToDigits(1295, 36, 1), u"ZZ");  // a width shorter than the digits cuts nothing
  EXPECT_EQ(NumberToDigits(5, 1), u"");
  EXPECT_EQ(DigitsToNumber(u"ZZ", 36), 1295);
  EXPECT_EQ(DigitsToNumber(u"0377", 8), 255);
  EXPECT_EQ(DigitsToNumber(u"", 36), 0);
  EXPECT_EQ(DigitsToNumber(u"z", 36), -1);  // lower case is outside the alphabet
  EXPECT_EQ(DigitsToNumber(u"1z", 10), 9);  // 1 * 10 + (-1)
  EXPECT_EQ(DigitsToNumber(u"10", 99), 0);
  for (int r = 2; r <= 36; ++r)
    for (uint64_t v : {0ull, 1ull, 35ull, 255ull, 65535ull, 123456789ull})
      EXPECT_EQ(DigitsToNumber(NumberToDigits(v, r), r), static_cast<int64_t>(v)) << v << " radix " << r;
}

TEST(DigitGroups, EveryByteRoundTripsInEveryRadix) {
  const std::string bytes = AllBytes();
  for (int r = 2; r <= 36; ++r) {
    String packed = BytesToDigitGroups(bytes, r);
    ASSERT_EQ(packed.size(), bytes.size() * static_cast<size_t>(DigitGroupWidth(r))) << r;
    for (char16_t c : packed) ASSERT_LT(kDigitAlphabet.find(c), static_cast<size_t>(r)) << r;
    EXPECT_EQ(DigitGroupsToBytes(packed, r), bytes) << "radix " << r;
    EXPECT_EQ(DigitGroupsToBytes(rtl::StringToUtf8(packed), r), bytes) << "radix " << r;
    // No byte packs to a pass-through character, so the mixed decoder gives the same bytes.
    EXPECT_EQ(DigitGroupsToText(packed, r), bytes) << "radix " << r;
  }
  EXPECT_EQ(DigitGroupsToBytes8(BytesToDigitGroups("abc", 8)), "abc");
}

TEST(DigitGroups, PackedFormsAreFixed) {
  // The alphabet is a format constant: packed texts in files and replies depend on it.
  EXPECT_EQ(kDigitAlphabet, u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(BytesToDigitGroups("Hi", 36), u"202X");
  EXPECT_EQ(BytesToDigitGroups("Hi", 8), u"01100151");
  EXPECT_EQ(BytesToDigitGroups("\xC3\xA9", 25), u"7K6J");
  EXPECT_EQ(BytesToDigitGroups("", 36), u"");
  EXPECT_EQ(BytesToDigitGroups("x", 40), u"");
}

TEST(DigitGroups, DecodingStopsBeforeTheLastPosition) {
  // Groups start only at positions below the text's length: a dangling final character is never read, and a
  // final partial group of two or more characters is decoded short.
  EXPECT_EQ(DigitGroupsToBytes(u"202X2", 36), "Hi");
  EXPECT_EQ(DigitGroupsToBytes(u"2", 36), "");
  EXPECT_EQ(DigitGroupsToBytes(u"", 36), "");
  EXPECT_EQ(DigitGroupsToBytes(u"0110015", 8), std::string("\x48\x0D", 2));  // "015" read as one short group
  EXPECT_EQ(DigitGroupsToBytes(u"01", 99), "");
  // A group's value keeps only its low 8 bits.
  EXPECT_EQ(DigitGroupsToBytes(u"ZZ", 36), std::string(1, static_cast<char>(1295 & 0xFF)));
}

TEST(DigitGroups, TextDecodingPassesBlanksAndLineBreaksThrough) {
  const String hi = BytesToDigitGroups("Hi", 36);  // "202X"
  struct Case {
    String in;
    std::string out;
  };
  const Case cases[] = {
      {hi + u" " + hi, "Hi Hi"},
      {u"\r\n" + hi + u"\b" + hi, "\r\nHi\bHi"},
      {u"  " + hi, "  Hi"},
      {hi + u" ", "Hi"},    // a single pass-through character at the very end is dropped
      {hi + u"  ", "Hi "},  // only the last one
      {u" ", ""},           // a one-character text decodes to nothing
      {u"", ""},
      {u"\t" + hi, "\xDE\x02"},  // a tab is not passed through: "\t2" and "02" are groups
  };
  for (const auto& c : cases) {
    String shown = c.in;
    EXPECT_EQ(DigitGroupsToText(c.in, 36), c.out) << rtl::StringToUtf8(shown);
  }
  // The byte form of the input decodes alike.
  EXPECT_EQ(DigitGroupsToText(std::string_view("202X 202X\r\n"), 36), "Hi Hi\r");
  // Radixes with wider groups pass through alike.
  EXPECT_EQ(DigitGroupsToText(BytesToDigitGroups("a", 2) + u"\n" + BytesToDigitGroups("b", 2), 2), "a\nb");
}

// The scan as written out plainly: position from 1 while below the length, each group's digits looked up
// in the alphabet one by one.
std::string LiteralScan(const String& text, int radix, bool mixed, bool copy) {
  const size_t w = static_cast<size_t>(DigitGroupWidth(radix));
  std::string out;
  size_t pos = 1;
  while (pos < text.size()) {
    char16_t c = text[pos - 1];
    if (mixed && (c == 8 || c == 10 || c == 13 || c == 32)) {
      if (copy) out.push_back(static_cast<char>(c));
      ++pos;
      continue;
    }
    int64_t v = 0;
    for (char16_t d : text.substr(pos - 1, w)) {
      size_t k = kDigitAlphabet.find(d);
      v = v * radix + (k == StringView::npos ? -1 : static_cast<int64_t>(k));
    }
    out.push_back(static_cast<char>(v & 0xFF));
    pos += w;
  }
  return out;
}

TEST(DigitGroups, DecodersAgreeWithThePlainScanOnAnyText) {
  // Digits, pass-through characters, a tab, lower case and characters beyond one byte, in random lengths.
  const String pool = String(kDigitAlphabet) + u" \r\n\b\tz\u00E9\u4E2D\u0130";
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    int radix = 2 + static_cast<int>(rng() % 35);
    String text;
    size_t n = rng() % 40;
    for (size_t i = 0; i < n; ++i) text.push_back(pool[rng() % pool.size()]);
    ASSERT_EQ(DigitGroupsToBytes(text, radix), LiteralScan(text, radix, false, false)) << radix;
    ASSERT_EQ(DigitGroupsToText(text, radix), LiteralScan(text, radix, true, true)) << radix;
    rtl::TMemoryStream m;
    DigitGroupsToStream(text, m, radix);
    ASSERT_EQ(std::string(m.Bytes().begin(), m.Bytes().end()), LiteralScan(text, radix, true, false))
        << radix;
  }
}

TEST(DigitGroups, StreamDecodingSkipsPassThroughCharacters) {
  rtl::TMemoryStream out;
  DigitGroupsToStream(u"202X \r\n202X", out, 36);
  EXPECT_EQ(std::string(out.Bytes().begin(), out.Bytes().end()), "HiHi");
  rtl::TMemoryStream none;
  DigitGroupsToStream(u"202X", none, 1);
  EXPECT_EQ(none.Size(), 0);
}

}  // namespace
}  // namespace vl
