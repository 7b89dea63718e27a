/*
 * Checks the text helpers against fixed expectations: conversion of UTF-16 strings to and from
 * UTF-8 and Windows-1252 bytes, trimming, case mapping, comparison, and integers as text. Tests
 * with many inputs walk a local table of rows and stream the row's input into each check, so a
 * failure names its row. Where a conversion is reversible the same row is checked in both
 * directions; where it loses information, one direction is checked against the replacement
 * character or '?'. No test relies on another, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

namespace rtl {
namespace {

// Each row is decoded and encoded again, so the two functions must agree on the same pair. The
// last row gives its length of 10 explicitly, because building a string from a bare literal would
// stop at the NUL.
TEST(Utf8, WellFormedTextRoundTrips) {
  struct Case {
    std::string utf8;
    String text;
  };
  const Case cases[] = {
      {"", u""},
      {"plain ASCII", u"plain ASCII"},
      {"caf\xC3\xA9", u"caf\u00E9"},                                 // é, two bytes
      {"\xE2\x82\xAC 5", u"\u20AC 5"},                               // €, three bytes
      {"\xEF\xBF\xBF", u"\uFFFF"},                                   // last BMP unit
      {"a\xF0\x9F\x98\x80z", u"a\xD83D\xDE00z"},                     // U+1F600, a surrogate pair
      {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},                         // U+10FFFF
      {std::string("nul\0inside", 10), String(u"nul\0inside", 10)},  // NUL is a character like any other
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToString(c.utf8), c.text) << c.utf8;
    EXPECT_EQ(StringToUtf8(c.text), c.utf8) << c.utf8;
  }
}

// One replacement stands for the longest start that could still have become a character. E2 82 is
// such a start and gives one; in E0 80 AF the 80 may not follow E0, so the three bytes are
// replaced one by one.
TEST(Utf8, MalformedInputBecomesOneReplacementPerBadSubsequence) {
  struct Case {
    std::string utf8;
    String text;
  };
  const Case cases[] = {
      {"\x80", u"\uFFFD"},  // stray continuation byte
      {"a\xC3"
       "b",
       u"a\uFFFDb"},                // lead byte without its continuation
      {"\xC3", u"\uFFFD"},          // truncated at the end
      {"\xE2\x82", u"\uFFFD"},      // truncated three-byte sequence: one replacement
      {"\xF0\x9F\x98", u"\uFFFD"},  // truncated four-byte sequence
      {"\xE2\x82"
       "A",
       u"\uFFFDA"},                                           // the byte that breaks a sequence is kept
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                          // overlong '/'
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},                // overlong three-byte form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},                // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},      // above U+10FFFF
      {"\xFE\xFF", u"\uFFFD\uFFFD"},                          // bytes that never occur
      {"ok\xF0\x9F\x98\x80\xFF!", u"ok\xD83D\xDE00\uFFFD!"},  // good pair next to junk
  };
  // Only decoding is checked, since U+FFFD cannot be turned back into the bad bytes. PrintToString
  // escapes them, which keeps the failure message readable.
  for (const auto& c : cases) EXPECT_EQ(Utf8ToString(c.utf8), c.text) << testing::PrintToString(c.utf8);
}

// The encoder has the same rule in the other direction: a surrogate without its partner becomes EF
// BF BD, the UTF-8 form of U+FFFD.
TEST(Utf8, LoneSurrogatesBecomeReplacement) {
  EXPECT_EQ(StringToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(StringToUtf8(u"x\xDC00"), "x\xEF\xBF\xBD");
  EXPECT_EQ(StringToUtf8(u"\xDE00\xD83D"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // pair in the wrong order
  // The first D83D is followed by another high surrogate and is replaced alone; the second still
  // pairs with DE00 and gives U+1F600. Replacing must not consume the unit after the bad one.
  EXPECT_EQ(StringToUtf8(u"\xD83D\xD83D\xDE00"), "\xEF\xBF\xBD\xF0\x9F\x98\x80");
}

// The trip can succeed only if the 256 bytes map to 256 different units, the undefined positions
// of the code page included.
TEST(Ansi, EveryByteRoundTrips) {
  std::string all;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  String text = AnsiToString(all);
  ASSERT_EQ(text.size(), 256u);
  EXPECT_EQ(StringToAnsi(text), all);
}

// Bytes 0x80 to 0x9F are where Windows-1252 differs from Latin-1, so a plain widening cast would
// fail here. Each row is checked both ways.
TEST(Ansi, HighControlRangeUsesWindows1252) {
  struct Case {
    unsigned char byte;
    char16_t unit;
  };
  const Case cases[] = {
      {0x80, 0x20AC},
      {0x82, 0x201A},
      {0x85, 0x2026},
      {0x8A, 0x0160},
      {0x8C, 0x0152},
      {0x91, 0x2018},
      {0x93, 0x201C},
      {0x96, 0x2013},
      {0x99, 0x2122},
      {0x9C, 0x0153},
      {0x9E, 0x017E},
      {0x9F, 0x0178},
      // undefined in the code page: kept as the C1 control of the same number
      {0x81, 0x0081},
      {0x8D, 0x008D},
      {0x8F, 0x008F},
      {0x90, 0x0090},
      {0x9D, 0x009D},
      // Latin-1 part is the identity
      {0xA0, 0x00A0},
      {0xE9, 0x00E9},
      {0xFF, 0x00FF},
  };
  for (const auto& c : cases) {
    std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(AnsiToString(byte), String(1, c.unit)) << int(c.byte);
    EXPECT_EQ(StringToAnsi(String(1, c.unit)), byte) << int(c.byte);
  }
}

// Encoding is lossy here. A surrogate pair counts as one character and gives one '?', and a lone
// surrogate gives one as well without swallowing the 'z' after it.
TEST(Ansi, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  EXPECT_EQ(StringToAnsi(u"\u20AC caf\u00E9"), "\x80 caf\xE9");
  EXPECT_EQ(StringToAnsi(u"\u4E2D"), "?");
  EXPECT_EQ(StringToAnsi(u"\u0080"), "?");            // 0x80 is the euro sign, not U+0080
  EXPECT_EQ(StringToAnsi(u"a\xD83D\xDE00z"), "a?z");  // one character, one '?'
  EXPECT_EQ(StringToAnsi(u"\xD800z"), "?z");
}

// A blank is a unit up to U+0020, which takes in controls such as U+0001 and U+001F. Blanks
// between other characters stay, as in "x y".
TEST(Trim, RemovesControlsAndBlanksOnlyAtTheChosenEnds) {
  EXPECT_EQ(Trim(u"\t\r\n x y \x01\x1F"), u"x y");
  EXPECT_EQ(TrimLeft(u"  x  "), u"x  ");
  EXPECT_EQ(TrimRight(u"  x  "), u"  x");
  EXPECT_EQ(Trim(u" \t "), u"");
  EXPECT_EQ(Trim(u"\u00A0x\u00A0"), u"\u00A0x\u00A0");  // no-break space is above U+0020
  // Where char is signed, 0xE9 is negative, so a plain comparison with ' ' would take it for a
  // blank. The expected value requires the bytes to be treated as unsigned.
  EXPECT_EQ(TrimRaw(" \t\xA0x\xE9\r\n"), "\xA0x\xE9");  // bytes above 0x7F are not blanks
}

// These rows hold pairs that are exact inverses of each other. They include pairs that a fixed
// distance of 0x20 would get wrong, such as U+00FF with U+0178 and U+0101 with U+0100.
TEST(CaseMapping, PairsMapBothWays) {
  struct Case {
    char16_t lower;
    char16_t upper;
  };
  const Case cases[] = {
      {u'a', u'A'},
      {u'z', u'Z'},
      {0x00E0, 0x00C0} /* à */,
      {0x00E9, 0x00C9} /* é */,
      {0x00FE, 0x00DE} /*þ*/,
      {0x00FF, 0x0178} /*ÿ*/,
      {0x0101, 0x0100} /* ā */,
      {0x0142, 0x0141} /* ł */,
      {0x0151, 0x0150} /*ő*/,
      {0x017E, 0x017D} /*ž*/,
      {0x01C6, 0x01C4} /* dž */,
      {0x0253, 0x0181} /* ɓ */,
      {0x03B1, 0x0391} /*α*/,
      {0x03C9, 0x03A9} /*ω*/,
      {0x03AC, 0x0386} /* ά */,
      {0x0430, 0x0410} /* а */,
      {0x044F, 0x042F} /*я*/,
      {0x0451, 0x0401} /*ё*/,
      {0x0491, 0x0490} /* ґ */,
      {0x0561, 0x0531} /* ա */,
      {0x1EA1, 0x1EA0} /*ạ*/,
      {0xFF41, 0xFF21} /*ａ*/,
      {0xFF5A, 0xFF3A} /* ｚ */,
  };
  for (const auto& c : cases) {
    // The cast to int makes the message show the code in hexadecimal instead of printing a
    // character.
    EXPECT_EQ(UpCaseChar(c.lower), c.upper) << std::hex << int(c.lower);
    EXPECT_EQ(LowCaseChar(c.upper), c.lower) << std::hex << int(c.upper);
  }
}

// U+00D7 and U+00F7 lie 0x20 apart inside the Latin-1 letter ranges, so a rule by range alone
// would pair them wrongly. The capital of U+00DF is the two letters "SS", which a function
// returning one unit cannot give.
TEST(CaseMapping, CharactersWithoutASingleUnitPartnerStay) {
  for (char16_t c : {char16_t{0x00DF} /* ß */, char16_t{0x00B5} /* µ */, char16_t{0x00D7} /* × */,
                     char16_t{0x00F7} /* ÷ */, char16_t{u'1'}, char16_t{u'@'}, char16_t{0x4E2D},
                     char16_t{0xD83D}, char16_t{0x0149} /* ŉ */}) {
    EXPECT_EQ(UpCaseChar(c), c) << std::hex << int(c);
    EXPECT_EQ(LowCaseChar(c), c) << std::hex << int(c);
  }
  // One-way mappings of the simple Unicode case tables.
  EXPECT_EQ(UpCaseChar(0x03C2), 0x03A3);  // final sigma
  // The capital sigma goes back to the ordinary small one, so a final sigma does not survive being
  // raised and lowered. Dotless i is lost in the same way, through 'I'.
  EXPECT_EQ(LowCaseChar(0x03A3), 0x03C3);
  EXPECT_EQ(UpCaseChar(0x0131), u'I');  // dotless i
  EXPECT_EQ(LowCaseChar(u'I'), u'i');
}

// Mapping goes unit by unit and keeps the length, which is why U+00DF stays as it is inside an
// upper-case word.
TEST(CaseMapping, WholeStrings) {
  EXPECT_EQ(UpperCase(u"Stra\u00DFe \u00FCber \u03B1\u03B2\u03B3 \u043F\u0440\u0438"),
            u"STRA\u00DFE \u00DCBER \u0391\u0392\u0393 \u041F\u0420\u0418");
  EXPECT_EQ(LowerCase(u"\u00C9T\u00C9 \u0152UVRE"), u"\u00E9t\u00E9 \u0153uvre");
}

// The sign of the result gives the order. Letters are compared in upper case, which matters for
// the characters between 'Z' and 'a': lowered instead, '_' (0x5F) would sort before 'a' (0x61). A
// text that is a prefix of the other sorts first.
TEST(CompareText, IgnoresCaseAndComparesUnitsOrdinally) {
  EXPECT_EQ(CompareText(u"abc", u"ABC"), 0);
  EXPECT_EQ(CompareText(u"\u00C4rger", u"\u00E4RGER"), 0);
  EXPECT_LT(CompareText(u"a", u"B"), 0);
  EXPECT_GT(CompareText(u"b", u"A"), 0);
  EXPECT_LT(CompareText(u"ab", u"ABC"), 0);
  EXPECT_GT(CompareText(u"\u00E9", u"z"), 0);  // ordinal: É (U+00C9) sorts after Z
  EXPECT_GT(CompareText(u"_", u"a"), 0);       // compared with 'A' (0x41), so '_' (0x5F) sorts after
  EXPECT_TRUE(SameText(u"Zentick", u"zENTICK"));
  EXPECT_FALSE(SameText(u"\u00DF", u"SS"));
  EXPECT_FALSE(SameText(u"abc", u"abcd"));
  EXPECT_GT(CompareStr(u"a", u"B"), 0);  // case-sensitive: 'a' > 'B'
  EXPECT_EQ(CompareStr(u"x", u"x"), 0);
}

TEST(IntegerText, FormatsDecimalAndHex) {
  EXPECT_EQ(IntToStr(0), u"0");
  EXPECT_EQ(IntToStr(-42), u"-42");
  // The smallest value has no positive counterpart in int64_t, so formatting cannot simply negate
  // it and print the digits.
  EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), u"-9223372036854775808");
  EXPECT_EQ(UIntToStr(std::numeric_limits<uint64_t>::max()), u"18446744073709551615");
  // The second argument is a minimum number of digits. 255 is padded to "00FF", while 0xABCDEF
  // keeps its six digits although two were asked for, and zero still prints one digit.
  EXPECT_EQ(IntToHex(255, 4), u"00FF");
  EXPECT_EQ(IntToHex(0xABCDEF, 2), u"ABCDEF");
  EXPECT_EQ(IntToHex(0, 0), u"0");
  EXPECT_EQ(IntToHex(static_cast<uint64_t>(-1), 1), u"FFFFFFFFFFFFFFFF");
}

TEST(IntegerText, ParsesInt32) {
  struct Case {
    const char16_t* text;
    bool ok;
    // Compared only when ok is true; the 0 in the failing rows is a filler.
    int32_t value;
  };
  const Case cases[] = {
      {u"0", true, 0},
      {u" 42 ", true, 42},
      {u"-17", true, -17},
      {u"+5", true, 5},
      {u"007", true, 7},
      {u"2147483647", true, 2147483647},
      {u"-2147483648", true, std::numeric_limits<int32_t>::min()},
      {u"2147483648", false, 0},
      {u"-2147483649", false, 0},
      {u"99999999999999999999", false, 0},
      {u"$FF", true, 255},
      {u"$ff", true, 255},
      {u"0x10", true, 16},
      {u"-$10", true, -16},
      {u"$FFFFFFFF", true, -1},  // hexadecimal fills all 32 bits
      {u"$100000000", false, 0},
      {u"", false, 0},
      {u"  ", false, 0},
      {u"-", false, 0},
      {u"$", false, 0},
      {u"0x", false, 0},
      {u"12a", false, 0},
      {u"1 2", false, 0},
      {u"- 1", false, 0},
      {u"1.0", false, 0},
      {u"$G1", false, 0},
  };
  for (const auto& c : cases) {
    // No row expects 12345, so a parser that reports success without storing a value is caught.
    // What v holds after a failure is not checked.
    int32_t v = 12345;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << StringToUtf8(c.text);
    if (c.ok) {
      EXPECT_EQ(v, c.value) << StringToUtf8(c.text);
    }
    // -99 is not the value of any row either, so a returned default cannot be mistaken for a
    // parsed number.
    EXPECT_EQ(StrToIntDef(c.text, -99), c.ok ? c.value : -99) << StringToUtf8(c.text);
  }
}

// The limits are tested on both sides. Sixteen hexadecimal digits fill the 64 bits, so they read
// as -1, while a seventeenth significant digit is refused; 4294967296 is 2 to the 32nd and shows
// that nothing is cut to 32 bits.
TEST(IntegerText, ParsesInt64) {
  int64_t v = 0;
  EXPECT_TRUE(TryStrToInt64(u"9223372036854775807", v));
  EXPECT_EQ(v, std::numeric_limits<int64_t>::max());
  EXPECT_TRUE(TryStrToInt64(u"-9223372036854775808", v));
  EXPECT_EQ(v, std::numeric_limits<int64_t>::min());
  EXPECT_FALSE(TryStrToInt64(u"9223372036854775808", v));
  EXPECT_TRUE(TryStrToInt64(u"$FFFFFFFFFFFFFFFF", v));
  EXPECT_EQ(v, -1);
  EXPECT_TRUE(TryStrToInt64(u"4294967296", v));
  EXPECT_EQ(v, 4294967296);
  EXPECT_FALSE(TryStrToInt64(u"$10000000000000000", v));
  EXPECT_EQ(StrToInt64Def(u"x", 7), 7);
}

// The message quotes the text as it was given, so the user can see what was refused.
TEST(IntegerText, StrToIntRaisesWithTheText) {
  EXPECT_EQ(StrToInt(u" -12 "), -12);
  try {
    StrToInt(u"12x");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'12x' is not a valid integer value");
  }
}

}  // namespace
}  // namespace rtl
