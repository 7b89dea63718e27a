/*
 * Pins down the text helpers for searching, extracting, quoting, padding, formatting, replacing
 * and tag building. The searches report 1-based positions, with 0 for no match, and the extractors
 * take their start positions on the same scale. An extractor returns empty text both when a mark
 * is missing and when nothing lies between the marks, so callers cannot tell the two apart. The
 * tests share no state; the larger ones run a table of cases and print the failing input.
 */
#include <gtest/gtest.h>

#include "framework/core/strings_x.h"

namespace vl {
namespace {

// A start below 1 counts as 1, and one past the end finds nothing. In "aaab" the pattern "aab"
// fails at position 1 on its third character, yet the match begins at 2, so a search may not skip
// the characters of a failed partial match.
TEST(TextSearch, PosFromFindsOccurrencesAfterPartialMatches) {
  struct Case {
    String pattern, text;
    int start, expected;
  };
  const Case cases[] = {
      // clang-format off
      {u"aab", u"aaab", 1, 2}, {u"ab", u"aab", 1, 2},  {u"ab", u"abab", 2, 3}, {u"ab", u"abab", 3, 3},
      {u"ab", u"abab", 4, 0},  {u"ab", u"abab", 0, 1}, {u"ab", u"abab", -5, 1}, {u"ab", u"abab", 99, 0},
      {u"", u"abc", 1, 0},     {u"a", u"", 1, 0},      {u"AB", u"abab", 1, 0},
      // clang-format on
  };
  for (const auto& c : cases)
    EXPECT_EQ(PosFrom(c.pattern, c.text, c.start), c.expected)
        << rtl::StringToUtf8(c.pattern) << " in " << rtl::StringToUtf8(c.text) << " from " << c.start;
}

TEST(TextSearch, PosTextFromIgnoresCase) {
  EXPECT_EQ(PosTextFrom(u"AB", u"xxab", 1), 3);
  EXPECT_EQ(PosTextFrom(u"ab", u"xxAB", 1), 3);
  EXPECT_EQ(PosTextFrom(u"aAb", u"aaAB", 1), 2);  // after a partial match
  // Case folding reaches beyond ASCII: the accented letters match their capitals, at position 3
  // after the L and the apostrophe.
  EXPECT_EQ(PosTextFrom(u"\u00E9t\u00E9", u"L'\u00C9T\u00C9", 1), 3);
  EXPECT_EQ(PosTextFrom(u"ab", u"abAB", 2), 3);
  EXPECT_EQ(PosTextFrom(u"ab", u"a", 1), 0);
  EXPECT_EQ(PosTextFrom(u"", u"a", 1), 0);
}

TEST(TextSearch, RawSearchesCountBytes) {
  EXPECT_EQ(PosRawFrom("aab", "aaab", 1), 2);
  // The accented letter takes two bytes in UTF-8, so "b" is at 3. The literal is split because
  // "\xA9b" would be read as one longer hex escape.
  EXPECT_EQ(PosRawFrom("b",
                       "\xC3\xA9"
                       "b",
                       1),
            3);
  EXPECT_EQ(PosRawFrom("b", "abab", 3), 4);
  EXPECT_EQ(PosRawFrom("", "abab", 1), 0);

  struct Case {
    std::string pattern, text;
    int end, expected;
  };
  // The end is the last position a match may occupy. With end 4 the match at 4 to 5 does not fit,
  // so the one at 1 is found. An end of -1 or past the length means the whole text, and 0 leaves
  // nothing to search.
  const Case cases[] = {
      // clang-format off
      {"ab", "abxab", -1, 4}, {"ab", "abxab", 99, 4}, {"ab", "abxab", 5, 4}, {"ab", "abxab", 4, 1},  // straddles
      {"ab", "abxab", 2, 1},  {"ab", "abxab", 1, 0},  {"ab", "abxab", 0, 0}, {"", "abxab", -1, 0},
      {"aa", "aaa", -1, 2},   {"x", "", -1, 0},
      // clang-format on
  };
  for (const auto& c : cases)
    EXPECT_EQ(LastPosRaw(c.pattern, c.text, c.end), c.expected)
        << c.pattern << " in " << c.text << " end " << c.end;
}

TEST(TextExtract, BetweenMarks) {
  EXPECT_EQ(ExtractBetween(u"[", u"]", u"a[b]c[d]", 1), u"b");
  // The first open mark is at 2, before the start, so the one at 6 is used.
  EXPECT_EQ(ExtractBetween(u"[", u"]", u"a[b]c[d]", 4), u"d");
  EXPECT_EQ(ExtractBetween(u"[", u"]", u"a[b", 1), u"");
  EXPECT_EQ(ExtractBetween(u"[", u"]", u"a]b", 1), u"");
  EXPECT_EQ(ExtractBetween(u"<<", u"<", u"<<<x<", 1), u"");  // the close mark is searched after the open one
  EXPECT_EQ(ExtractBetween(u"ab", u"ba", u"aba", 1), u"");   // the marks may not overlap
  EXPECT_EQ(ExtractBetween(u"ab", u"ba", u"abba", 1), u"");
  EXPECT_EQ(ExtractBetween(u"ab", u"ba", u"abxba", 1), u"x");
  // Both marks match in either case, while the extracted text keeps its own.
  EXPECT_EQ(ExtractBetweenText(u"<A>", u"</a>", u"x<a>Y</A>z", 1), u"Y");
  EXPECT_EQ(ExtractBetweenRaw("(", ")", "(1)(2)", 2), "2");
  // The raw "last" form pairs the first open mark from the start with the last close mark, so
  // inner marks stay in the result.
  EXPECT_EQ(ExtractBetweenRawLast("(", ")", "(1)(2)", 1), "1)(2");
  EXPECT_EQ(ExtractBetweenRawLast("(", ")", ")(x", 1), "");  // the last close mark lies before the open mark
  EXPECT_EQ(ExtractBetweenRawLast("(", ")", "x", 1), "");
}

TEST(TextExtract, TextAfterItemOfAndSplit) {
  EXPECT_EQ(TextAfter(u"key=value=more", u"="), u"value=more");
  EXPECT_EQ(TextAfter(u"key", u"="), u"");
  EXPECT_EQ(TextAfter(u"key=", u"="), u"");
  // Empty items are kept, the one after a trailing separator included, but an empty text gives no
  // items at all.
  std::vector<String> parts = SplitText(u"a,,b,", u",");
  EXPECT_EQ(parts, (std::vector<String>{u"a", u"", u"b", u""}));
  EXPECT_EQ(SplitText(u"a::b", u"::"), (std::vector<String>{u"a", u"b"}));
  EXPECT_TRUE(SplitText(u"", u",").empty());
  // Item indexes count from 0, unlike text positions, and an index outside the list gives empty
  // text.
  EXPECT_EQ(ItemOf(parts, 2), u"b");
  EXPECT_EQ(ItemOf(parts, -1), u"");
  EXPECT_EQ(ItemOf(parts, 4), u"");
}

TEST(TextQuote, QuoteAndDequote) {
  struct Case {
    String in, quoted;
  };
  // Inner quotes are doubled. Empty text stays empty, and a leading quote alone makes the text
  // count as quoted, so "'already" comes back unchanged.
  const Case quote[] = {
      // clang-format off
      {u"", u""}, {u"abc", u"'abc'"}, {u"it's", u"'it''s'"}, {u"'already", u"'already"}, {u"a'", u"'a'''"},
      // clang-format on
  };
  for (const auto& c : quote) EXPECT_EQ(QuoteText(c.in, u'\''), c.quoted) << rtl::StringToUtf8(c.in);
  // Here the quoted field holds the expected unquoted text. Reading ends at the closing quote and
  // drops what follows, so "'ab'c" gives "ab".
  const Case dequote[] = {
      // clang-format off
      {u"'abc'", u"abc"}, {u"'it''s'", u"it's"}, {u"abc", u"abc"},   {u"'abc", u"'abc"},  // unterminated
      {u"''", u""},       {u"'ab'c", u"ab"},     {u"''x", u"''x"},   {u"", u""},
      // clang-format on
  };
  for (const auto& c : dequote) EXPECT_EQ(DequoteText(c.in, u'\''), c.quoted) << rtl::StringToUtf8(c.in);
  EXPECT_EQ(DequoteText(QuoteText(u"say \"hi\"", u'"'), u'"'), u"say \"hi\"");
}

TEST(TextFill, PaddingAndRepeats) {
  EXPECT_EQ(StringOfChar(u'x', 3), u"xxx");
  EXPECT_EQ(StringOfChar(u'x', 0), u"");
  EXPECT_EQ(StringOfChar(u'x', -2), u"");
  EXPECT_EQ(StringOfCharRaw('-', 2), "--");
  EXPECT_EQ(PadLeft("7", ' ', 3), "  7");
  // The width is a minimum: longer text is never cut.
  EXPECT_EQ(PadLeft("1234", ' ', 3), "1234");
  EXPECT_EQ(PadNumber(42, u'*', 5), u"***42");
  EXPECT_EQ(ZeroPad(905, 4), u"0905");
  EXPECT_EQ(ZeroPad(12345, 4), u"12345");
  EXPECT_EQ(ZeroPad(0, 0), u"0");
}

TEST(TextFormat, FormatTextNeverRaises) {
  EXPECT_EQ(FormatTextOf(u"%d of %s", 3, u"four"), u"3 of four");
  // When the arguments do not fit the format, the format text itself is returned.
  EXPECT_EQ(FormatTextOf(u"%d of %s", 3), u"%d of %s");  // an argument short
  EXPECT_EQ(FormatTextOf(u"%d", u"text"), u"%d");        // an argument of the wrong kind
  EXPECT_EQ(FormatText(u"100%", {}), u"100%");
}

TEST(TextReplace, ReplaceAllAndReplaceEach) {
  EXPECT_EQ(ReplaceAll(u"ab", u"x", u"abcabAB"), u"xcxAB");
  EXPECT_EQ(ReplaceAll(u"a", u"aa", u"aba"), u"aabaa");  // replacements are not searched again
  EXPECT_EQ(ReplaceAll(u"", u"x", u"abc"), u"abc");

  // One pass: the first pattern in list order that matches at a position wins.
  EXPECT_EQ(ReplaceEach(u"abc", {u"ab", u"a", u"bc"}, {u"1", u"2", u"3"}), u"1c");
  // List order decides, not length: "a" wins at the first position although "ab" would match too.
  EXPECT_EQ(ReplaceEach(u"abc", {u"a", u"ab"}, {u"1", u"2"}), u"1bc");
  // A swap works because inserted text is not searched; two successive replacements would turn
  // "ab" into "bb" and then "aa".
  EXPECT_EQ(ReplaceEach(u"ab", {u"a", u"b"}, {u"b", u"a"}), u"ba");

  struct Case {
    String in, out;
  };
  const Case entities[] = {
      {u"&lt;a&gt; &amp; &apos;b&apos; &quot;", u"<a> & 'b' \""},
      {u"&amp;lt;", u"&lt;"},  // decoded once, never twice
      {u"&unknown; &", u"&unknown; &"},
  };
  for (const auto& c : entities) EXPECT_EQ(DecodeXmlEntities(c.in), c.out) << rtl::StringToUtf8(c.in);
}

// Blanks and control characters are trimmed from the ends first, which is why "\t\r\n" becomes
// empty and not underscores. Inside, each character outside the permitted set becomes one
// underscore, so an accented letter followed by a tab gives two.
TEST(TextReplace, SanitizeRegistryName) {
  EXPECT_EQ(SanitizeRegistryName(u"  a/b\\c?d  "), u"a_b_c_d");
  EXPECT_EQ(SanitizeRegistryName(u"Keep !#*-.:_ 09AZaz"), u"Keep !#*-.:_ 09AZaz");
  EXPECT_EQ(SanitizeRegistryName(u"caf\u00E9\ttab"), u"caf__tab");
  EXPECT_EQ(SanitizeRegistryName(u"\t\r\n"), u"");
}

TEST(TextTags, TagsAndBlocks) {
  EXPECT_EQ(OpenTag(u"toc"), u"<toc>");
  EXPECT_EQ(CloseTag(u"toc"), u"</toc>");
  EXPECT_EQ(OpenTagRaw("bin"), "<bin>");
  EXPECT_EQ(CloseTagRaw("bin"), "</bin>");
  EXPECT_EQ(OpenTagWithName("item", "first"), "<item name=\"first\">");
  EXPECT_EQ(OpenTagWithName("item", ""), "<item>");
  EXPECT_EQ(GetTagText("a", "x<a>y</a>z"), "y");
  EXPECT_EQ(GetTagText("a", "x<a>y"), "");
  // Starting at 2 passes over the first open tag, which begins at 1.
  EXPECT_EQ(GetTagText("a", "<a>1</a><a>2</a>", 2), "2");
  EXPECT_EQ(GetTagTextLast("a", "<a>1</a><a>2</a>"), "1</a><a>2");
  EXPECT_EQ(MakeTagBlock("t", "body"), "<t>\r\nbody\r\n</t>");
  EXPECT_EQ(MakeNamedTagBlock("t", "n", "b"), "<t name=\"n\">\r\nb\r\n</t>");
  // The line breaks that the block builder puts around the body are part of the tag's text and are
  // not stripped on reading.
  EXPECT_EQ(GetTagText("t", MakeTagBlock("t", "body")), "\r\nbody\r\n");
}

}  // namespace
}  // namespace vl
