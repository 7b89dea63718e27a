/*
 * Checks the text helpers: searching, replacing, cutting out fields, and turning versions,
 * rectangles and truth values from text into values. Most tests compare direct calls with fixed
 * results, with much weight on empty, missing and out-of-range input. The last test passes bytes
 * through a memory stream and a real file, where the stream's position carries over from one read
 * to the next.
 */
#include "uninstaller/base/texts.h"

#include <gtest/gtest.h>

#include "platform/rtl/filestreams.h"
#include "platform/rtl/streams.h"
#include "tests/support/temp_dir.h"
#include "uninstaller/base/consts.h"

namespace xu {
namespace {

TEST(UninstallerTexts, PosTextFromFindsMatchesAfterPartialOnes) {
  // Positions count from 1, and 0 means not found. In "aab" the search for "ab" fails at the
  // second letter and must try again from there, giving 2. A start below 1 counts as 1, a start
  // past the end finds nothing, and so does an empty pattern. Ignoring case also covers letters
  // outside ASCII.
  struct Case {
    const char16_t* pattern;
    const char16_t* text;
    int start;
    bool caseSensitive;
    int expected;
  };
  // clang-format off
  const Case cases[] = {
      {u"ab", u"aab", 1, true, 2},   {u"ab", u"aab", 1, false, 2},
      {u"aab", u"aaab", 1, true, 2}, {u"aab", u"aaab", 1, false, 2},
      {u"AB", u"xab", 1, true, 0},   {u"AB", u"xab", 1, false, 2},
      {u"ab", u"abab", 2, true, 3},  {u"ab", u"abab", -5, true, 1},
      {u"ab", u"abab", 5, true, 0},  {u"", u"ab", 1, true, 0},
      {u"a", u"", 1, false, 0},      {u"\u00e9", u"x\u00c9", 1, false, 2},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(PosTextFrom(c.pattern, c.text, c.start, c.caseSensitive), c.expected)
        << rtl::StringToUtf8(c.pattern) << " in " << rtl::StringToUtf8(c.text);
}

TEST(UninstallerTexts, ReplaceAndExtract) {
  EXPECT_EQ(ReplaceText(u"ab", u"X", u"abAbaB", true), u"XAbaB");
  EXPECT_EQ(ReplaceText(u"ab", u"X", u"abAbaB", false), u"XXX");
  EXPECT_EQ(ReplaceText(u"a", u"aa", u"aba", false), u"aabaa");  // replacements are not scanned again
  EXPECT_EQ(ReplaceText(u"", u"x", u"ab", false), u"ab");

  EXPECT_EQ(ExtractBetween(u"<", u">", u"a<b>c<d>", true), u"b");
  // The search starts at position 4, the first ">", so the pair around "b" is passed over and the
  // one around "d" is found.
  EXPECT_EQ(ExtractBetween(u"<", u">", u"a<b>c<d>", true, 4), u"d");
  EXPECT_EQ(ExtractBetween(u"[X]", u"[/x]", u"[x]v[/X]", false), u"v");
  EXPECT_EQ(ExtractBetween(u"[X]", u"[/x]", u"[x]v[/X]", true), u"");
  EXPECT_EQ(ExtractBetween(u"<", u">", u"a<b", true), u"");
  EXPECT_EQ(ExtractBetween(u"<", u">", u"a>b<", true), u"");  // the close mark must follow the open one

  // The split is at the first "=", so later ones stay in the value. Without a separator both
  // functions give an empty text, not the whole input.
  EXPECT_EQ(TextAfter(u"key=val=x", u"="), u"val=x");
  EXPECT_EQ(TextBefore(u"key=val=x", u"="), u"key");
  EXPECT_EQ(TextAfter(u"key", u"="), u"");
  EXPECT_EQ(TextBefore(u"key", u"="), u"");
  EXPECT_EQ(TextBefore(u"aXb", u"x"), u"");  // case-sensitive
}

TEST(UninstallerTexts, FieldsCountOnlyThoseFollowedByASeparator) {
  // The index counts from 0. "3" in "1.2.3" has no separator behind it and is no field, while an
  // empty field between two separators counts.
  EXPECT_EQ(FieldOf(u"1.2.3", 0, u"."), u"1");
  EXPECT_EQ(FieldOf(u"1.2.3", 1, u"."), u"2");
  EXPECT_EQ(FieldOf(u"1.2.3", 2, u"."), u"");
  EXPECT_EQ(FieldOf(u"1.2.3.", 2, u"."), u"3");
  EXPECT_EQ(FieldOf(u"a..b.", 1, u"."), u"");
  EXPECT_EQ(FieldOf(u"a..b.", 2, u"."), u"b");
  EXPECT_EQ(FieldOf(u"a::b::", 1, u"::"), u"b");
  EXPECT_EQ(FieldOf(u"a.b.", -1, u"."), u"");
}

TEST(UninstallerTexts, VersionsAndRectangles) {
  EXPECT_EQ(ParseVersion(u"1.2.3.4"), (TXVersion{1, 2, 3, 4}));
  EXPECT_EQ(ParseVersion(u"1.2"), (TXVersion{1, 2, 0, 0}));
  // A field that is no number becomes 0 by itself, but a number outside 0 to 65535, such as 70000
  // or -1, clears the whole version.
  EXPECT_EQ(ParseVersion(u"1.x.3.4"), (TXVersion{1, 0, 3, 4}));
  EXPECT_EQ(ParseVersion(u""), (TXVersion{0, 0, 0, 0}));
  EXPECT_EQ(ParseVersion(u"1.70000.3.4"), (TXVersion{0, 0, 0, 0}));
  EXPECT_EQ(ParseVersion(u"1.-1.3.4"), (TXVersion{0, 0, 0, 0}));
  EXPECT_EQ(FormatVersion({1, 10, 0, 65535}), u"1.10.0.65535");
  EXPECT_EQ(ParseVersion(FormatVersion({7, 0, 12, 3})), (TXVersion{7, 0, 12, 3}));

  EXPECT_EQ(ParseRect(u"1,2"), ui::Rect(1, 2, 0, 0));
  EXPECT_EQ(ParseRect(u"-5,6,70,80"), ui::Rect(-5, 6, 70, 80));
  EXPECT_EQ(ParseRect(u""), ui::TRect{});
  // Missing numbers are filled with 0, but one that does not fit 32 bits makes the whole rectangle
  // empty.
  EXPECT_EQ(ParseRect(u"1,2,3,99999999999"), ui::TRect{});
  EXPECT_EQ(RectToText(ui::Rect(-5, 6, 70, 80)), u"-5,6,70,80");
}

TEST(UninstallerTexts, ConversionsAndFilterEntries) {
  // A whole number is true unless it is 0, so "-1" and "2" are true. "12x" is no number and "yes"
  // no known word, so both are false.
  struct Case {
    const char16_t* text;
    bool expected;
  };
  // clang-format off
  const Case cases[] = {{u"", false}, {u"yes", false}, {u"2", true}, {u"true", true}, {u"T", true},
                        {u"False", false}, {u"0", false}, {u"-1", true}, {u"f1", false}, {u"12x", false}};
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(StrToBoolean(c.text), c.expected) << rtl::StringToUtf8(c.text);

  EXPECT_EQ(MakeFilterEntry(u"Install logs", kInstallLogMask), u"Install logs (*.xui)|*.xui");
  EXPECT_EQ(FormatTextOf(u"%s has %d", String(u"x"), 3), u"x has 3");
  EXPECT_EQ(FormatTextOf(u"%d and %d", 3), u"%d and %d");  // too few arguments: the pattern unchanged
  // The text must survive the way there and back; \xff adds a byte outside ASCII.
  EXPECT_EQ(DigitGroupsToBytes(vl::BytesToDigitGroups("Drovan\xff", 36), 36), "Drovan\xff");
}

TEST(UninstallerTexts, StreamAndFileTransfer) {
  rtl::TMemoryStream* raw = rtl::New<rtl::TMemoryStream>();
  // Takes over raw, which is not freed by hand.
  rtl::Owned<rtl::TMemoryStream> s(raw);
  s->Write("abcdef", 6);
  // From position 2, two bytes give "cd" and leave the position at 4; -1 then reads the rest,
  // "ef".
  s->SetPosition(2);
  EXPECT_EQ(ReadStreamString(*s, 2), "cd");
  EXPECT_EQ(ReadStreamString(*s, -1), "ef");
  s->SetPosition(4);
  // Two bytes are left and five are wanted: the result is empty, not the part that is there.
  EXPECT_EQ(ReadStreamString(*s, 5), "");  // the stream ends first

  zt::test::TempDir dir;
  String name = rtl::Utf8ToString(dir.Path()) + u"/out.txt";
  ASSERT_TRUE(WriteTextToFile(name, "first"));
  // The second text is shorter on purpose: without cutting the file first, "2ndst" would remain.
  ASSERT_TRUE(WriteTextToFile(name, "2nd"));
  rtl::Owned<rtl::TFileStream> f(rtl::New<rtl::TFileStream>(name, rtl::fmOpenRead));
  EXPECT_EQ(ReadStreamString(*f, -1), "2nd");
  // The parent folder does not exist; the failure comes back as false.
  EXPECT_FALSE(WriteTextToFile(name + u".d/missing/out.txt", "x"));
}

}  // namespace
}  // namespace xu
