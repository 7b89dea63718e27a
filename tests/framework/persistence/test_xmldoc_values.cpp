// Value texts at the edges of their kinds, and the XML filer's failure and progress paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "framework/core/errors.h"
#include "framework/persistence/xmldoc.h"
#include "framework/persistence/xmlfiler.h"
#include "platform/rtl/textform.h"
#include "tests/framework/persistence/filer_fixtures.h"
#include "tests/framework/persistence/fixtures.h"

namespace vl::test {

// Unsigned 32-bit and 64-bit integers, as registry roots, message numbers and time stamps are kept.
class TTestNumbers : public TXComponent {
  RTL_CLASS(TTestNumbers, TXComponent)
 public:
  explicit TTestNumbers(rtl::TComponent* owner) : TXComponent(owner) {}
  uint32_t Root() const { return root_; }
  void SetRoot(uint32_t v) { root_ = v; }
  int64_t Wide() const { return wide_; }
  void SetWide(int64_t v) { wide_ = v; }

 private:
  uint32_t root_ = 0;
  int64_t wide_ = 0;
};

RTL_DEFINE_CLASS(TTestNumbers) {
  // The accessors are unsigned while the property is of the Integer kind, so the values from 2^31
  // up are the delicate ones.
  b.Integer(u"Root", &TTestNumbers::Root, &TTestNumbers::SetRoot, 0);
  b.Int64(u"Wide", &TTestNumbers::Wide, &TTestNumbers::SetWide);
}

namespace {

using rtl::MakeOwned;

// Returns the compact form, without indentation, so that tests can compare exact substrings.
std::string PlainText(rtl::TObject* obj) {
  rtl::RawByteString text;
  SavePublishedToXMLText(obj, false, text);
  return text;
}

// The `p` element of a property in a compact document; empty when there is none.
std::string Element(const std::string& doc, const std::string& name) {
  // The closing quote is part of the search, so "Big" does not match a longer name that starts
  // with it. The first match in the document wins.
  size_t at = doc.find("<p name=\"" + name + "\"");
  if (at == std::string::npos) return {};
  size_t end = doc.find('>', at);
  // An empty element such as <p name="Title"/> has no closing tag, so it ends at this bracket.
  if (doc[end - 1] == '/') return doc.substr(at, end + 1 - at);
  // The 4 is the length of "</p>". The cut is made at the first closing tag, so this suits only
  // properties without nested p elements.
  return doc.substr(at, doc.find("</p>", at) + 4 - at);
}

TEST(XMLObjectDocumentValues, FloatsInTheGeneralFormatOf15Digits) {
  struct Case {
    double value;
    const char* text;
    bool exact;  // reads back to the same double
  };
  // The cases sit on both sides of each switch of notation: 123456789012345 just fits in 15 digits
  // while 1e15 needs 16 and gets an exponent, and 0.0001 stays plain while 1e-5 does not. One
  // third loses its later digits and comes back about 3.3e-16 too small, within the tolerance of
  // 1e-15.
  const Case cases[] = {
      {0.5, "0.5", true},
      {-2.25, "-2.25", true},
      {0.0001, "0.0001", true},
      {1e-5, "1E-5", true},
      {2.5e-10, "2.5E-10", true},
      {123456789012345.0, "123456789012345", true},
      {1e15, "1E15", true},
      {1.5e20, "1.5E20", true},
      {1.0 / 3, "0.333333333333333", false},
      {45000.999988426, "45000.999988426", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto a = MakeOwned<TTestAll>(nullptr);
    a->SetRatio(c.value);
    std::string doc = PlainText(a.get());
    EXPECT_EQ(Element(doc, "Ratio"), std::string("<p name=\"Ratio\">") + c.text + "</p>");
    auto b = MakeOwned<TTestAll>(nullptr);
    LoadPublishedFromXMLText(b.get(), doc);
    if (c.exact)
      EXPECT_EQ(b->Ratio(), c.value);
    else
      EXPECT_NEAR(b->Ratio(), c.value, 1e-15);
  }
}

TEST(XMLObjectDocumentValues, IntegersAtTheEndsOfTheirRangesRoundTrip) {
  struct Case {
    int32_t count;
    int64_t big;
  };
  // The minimum values have no positive counterpart in their type, so a reader that built the
  // magnitude first and then negated it would overflow on them.
  const Case cases[] = {
      {std::numeric_limits<int32_t>::min(), std::numeric_limits<int64_t>::min()},
      {std::numeric_limits<int32_t>::max(), std::numeric_limits<int64_t>::max()},
      {-1, -1},
  };
  for (const Case& c : cases) {
    auto a = MakeOwned<TTestAll>(nullptr);
    a->SetCount(c.count);
    a->SetBig(c.big);
    std::string doc = PlainText(a.get());
    EXPECT_EQ(Element(doc, "Count"), "<p name=\"Count\">" + std::to_string(c.count) + "</p>");
    EXPECT_EQ(Element(doc, "Big"), "<p name=\"Big\">" + std::to_string(c.big) + "</p>");
    auto b = MakeOwned<TTestAll>(nullptr);
    LoadPublishedFromXMLText(b.get(), doc);
    EXPECT_EQ(b->Count(), c.count);
    EXPECT_EQ(b->Big(), c.big);
  }
}

TEST(XMLObjectDocumentValues, UnsignedIntegersKeepAll32BitsInBothForms) {
  struct Case {
    uint32_t root;
    int64_t wide;
  };
  // The roots lie on either side of bit 31, where a signed reading turns negative. 0x100000000 is
  // the first value that needs more than 32 bits, so a Wide cut to 32 bits would read back as 0.
  const Case cases[] = {
      {0, 1},
      {0x7FFFFFFF, std::numeric_limits<int64_t>::min()},
      {0x80000000, std::numeric_limits<int64_t>::max()},
      {0x80000001, -1},
      {0xFFFFFFFF, 0x100000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    auto a = MakeOwned<TTestNumbers>(nullptr);
    a->SetRoot(c.root);
    a->SetWide(c.wide);
    auto viaXML = MakeOwned<TTestNumbers>(nullptr);
    LoadPublishedFromXMLText(viaXML.get(), PlainText(a.get()));
    EXPECT_EQ(viaXML->Root(), c.root);
    EXPECT_EQ(viaXML->Wide(), c.wide);
    auto viaText = MakeOwned<TTestNumbers>(nullptr);
    // The same object goes through the component text form, which has its own writer and reader.
    rtl::ReadComponentText(rtl::ComponentToText(a.get()), viaText.get());
    EXPECT_EQ(viaText->Root(), c.root);
    EXPECT_EQ(viaText->Wide(), c.wide);

    // Other writers spell the values from 2^31 on unsigned.
    const std::string number = std::to_string(c.root);
    auto spelled = MakeOwned<TTestNumbers>(nullptr);
    LoadPublishedFromXMLText(spelled.get(), "<objects><o><p name=\"Root\">" + number + "</p></o></objects>");
    EXPECT_EQ(spelled->Root(), c.root);
    // Overwrites the value from the XML read with one that is not among the cases, so the next
    // check cannot pass on a leftover.
    spelled->SetRoot(1);
    rtl::ReadComponentText("object N: TTestNumbers\r\n  Root = " + number + "\r\nend\r\n", spelled.get());
    EXPECT_EQ(spelled->Root(), c.root);
  }
  // Beyond 32 bits either way is no 32-bit value.
  for (const char* text : {"4294967296", "-2147483649"}) {
    auto n = MakeOwned<TTestNumbers>(nullptr);
    // A start value other than 0 shows that the refused text resets the property instead of
    // leaving it alone.
    n->SetRoot(7);
    LoadPublishedFromXMLText(n.get(),
                             std::string("<objects><o><p name=\"Root\">") + text + "</p></o></objects>");
    // Cutting to 32 bits would turn 4294967296 into 0 as well, but -2147483649 into 0x7FFFFFFF, so
    // the second text tells a refusal from a truncation.
    EXPECT_EQ(n->Root(), 0u) << text;
  }
}

// The indentation of the indented form must not leak into values that are, or begin or end with, blanks and
// line ends.
TEST(XMLObjectDocumentValues, BlankEdgedValuesSurviveTheIndentedForm) {
  const rtl::String values[] = {u" ", u"\r\n", u"  lead", u"trail \r\n", u"\r\n  mid  \r\n"};
  for (const rtl::String& v : values) {
    auto a = MakeOwned<TTestAll>(nullptr);
    a->SetTitle(v);
    a->Sub()->SetCaption(v);
    // An empty line before the blank one checks that neither is dropped or merged with the other.
    a->Lines()->Add(u"");
    a->Lines()->Add(v);
    a->Items()->Add()->SetDisplayName(v);
    // These bytes are a carriage return, a line feed and a space, so binary data is put to the
    // same test as text.
    a->Data = {0x0D, 0x0A, 0x20};
    rtl::TMemoryStream s;
    SaveObjectToXMLStream(a.get(), s, true);

    auto b = MakeOwned<TTestAll>(nullptr);
    LoadObjectFromXMLStream(b.get(), s);
    EXPECT_EQ(b->Title(), v);
    EXPECT_EQ(b->Sub()->Caption(), v);
    // Compared with the source list's own text and not with v, because the text joins the lines
    // and v may itself contain line ends.
    EXPECT_EQ(b->Lines()->Text(), a->Lines()->Text());
    ASSERT_EQ(b->Items()->Count(), 1);
    EXPECT_EQ(b->Items()->GetItem(0)->Name(), v);
    EXPECT_EQ(b->Data, a->Data);
  }
}

TEST(XMLObjectDocumentValues, TheLargestDoublesReadBackAsTheLargest) {
  constexpr double kMax = std::numeric_limits<double>::max();
  // Their 15 digits round up past the largest double.
  for (double v : {kMax, -kMax, std::nextafter(kMax, 0.0)}) {
    auto a = MakeOwned<TTestAll>(nullptr);
    a->SetRatio(v);
    std::string doc = PlainText(a.get());
    EXPECT_EQ(Element(doc, "Ratio"),
              std::string("<p name=\"Ratio\">") + (v < 0 ? "-" : "") + "1.79769313486232E308</p>");
    auto b = MakeOwned<TTestAll>(nullptr);
    LoadPublishedFromXMLText(b.get(), doc);
    // The written text lies beyond the overflow limit of a double, so a plain conversion would
    // give infinity; the reader has to bring it back to the largest value. The neighbour just
    // below the maximum has the same 15 digits and therefore also reads back as the maximum, not
    // as itself.
    EXPECT_EQ(b->Ratio(), v < 0 ? -kMax : kMax);
  }
  // Text beyond what any double is written as is still no number.
  auto b = MakeOwned<TTestAll>(nullptr);
  b->SetRatio(1);
  LoadPublishedFromXMLText(b.get(), "<objects><o><p name=\"Ratio\">1.79769313486233E308</p></o></objects>");
  // One more in the last digit, 233 in place of 232, is refused and gives 0.0 in place of the 1
  // set before.
  EXPECT_EQ(b->Ratio(), 0.0);
}

TEST(XMLObjectDocumentValues, CarriageReturnsAreWrittenAsCharacterReferences) {
  auto a = MakeOwned<TTestAll>(nullptr);
  // Holds a CR LF pair, a lone CR, and a line feed followed by a tab. XML parsers turn a raw CR LF
  // or CR into a line feed, so only a reference keeps the carriage return.
  a->SetTitle(u"a\r\nb\rc\n\td");
  a->Items()->Add()->SetDisplayName(u"x\ry");
  std::string doc = PlainText(a.get());
  // In element text the line feed and the tab stay raw; only the two carriage returns become
  // references.
  EXPECT_EQ(Element(doc, "Title"), "<p name=\"Title\">a&#13;\nb&#13;c\n\td</p>");
  EXPECT_NE(doc.find("<i name=\"x&#13;y\""), std::string::npos) << doc;
  EXPECT_EQ(std::count(doc.begin(), doc.end(), '\r'), 2);  // the line ends after the declaration and the end
  auto b = MakeOwned<TTestAll>(nullptr);
  LoadPublishedFromXMLText(b.get(), doc);
  EXPECT_EQ(b->Title(), a->Title());
  ASSERT_EQ(b->Items()->Count(), 1);
  EXPECT_EQ(b->Items()->GetItem(0)->Name(), u"x\ry");
}

TEST(XMLObjectDocumentValues, TextThatXMLCannotCarryFailsTheSave) {
  // The first entry gives its length because a string built from the literal alone would stop at
  // the NUL. The others are control characters, the noncharacters U+FFFE and U+FFFF, and
  // surrogates that are alone or in the wrong order. Two literals are split because "b" and "A"
  // are hex digits and would otherwise be taken into the escape before them.
  const rtl::String bad[] = {
      rtl::String(u"a\0b", 3),
      u"\x01",
      u"x\x1F",
      u"\x0B",
      u"\uFFFE",
      u"\uFFFF",
      u"\xD800",
      u"a\xDC00"
      u"b",
      u"\xD83D"
      u"A",
      u"\xDE00\xD83D",
  };
  // Where text goes: a property value, an item's name attribute, a line of a string list.
  const std::function<void(TTestAll&, const rtl::String&)> places[] = {
      [](TTestAll& a, const rtl::String& t) { a.SetTitle(t); },
      [](TTestAll& a, const rtl::String& t) { a.Items()->Add()->SetDisplayName(t); },
      [](TTestAll& a, const rtl::String& t) { a.Lines()->Add(t); },
  };
  for (const rtl::String& t : bad) {
    for (const auto& place : places) {
      // The label shows only the first code unit, so the entry x followed by 0x1F appears as 0078.
      SCOPED_TRACE(rtl::StringToUtf8(rtl::IntToHex(t[0], 4)));
      auto a = MakeOwned<TTestAll>(nullptr);
      place(*a, t);
      ExpectEverySaveFails(a.get());
    }
  }

  // The edges of what it can carry round-trip.
  const rtl::String good = u"\t\n\r \uD7FF\uE000\uFFFD\U00010000\U0010FFFF";
  auto a = MakeOwned<TTestAll>(nullptr);
  // U+D7FF and U+E000 border the surrogates, U+FFFD comes just before the two refused
  // noncharacters, and U+10FFFF is the last code point.
  a->SetTitle(good);
  // As an attribute the same text is harder to keep: its tab and line feed would be read as spaces
  // if written raw.
  a->Items()->Add()->SetDisplayName(good);
  auto b = MakeOwned<TTestAll>(nullptr);
  LoadPublishedFromXMLText(b.get(), PlainText(a.get()));
  EXPECT_EQ(b->Title(), good);
  ASSERT_EQ(b->Items()->Count(), 1);
  EXPECT_EQ(b->Items()->GetItem(0)->Name(), good);
}

// ---- The XML filer ---------------------------------------------------------------------------------------

// A stream that takes no bytes: every exact write fails.
class TFullStream : public rtl::TMemoryStream {
 public:
  int64_t Write(const void*, int64_t) override { return 0; }
};

TEST(XMLFilerErrors, AFailedSaveReportsWriteErrorFirstWins) {
  auto style = MakeOwned<TTestClockStyle>();
  style->SetWidth(3);
  auto filer = MakeOwned<TXMLFiler>();
  filer->Init(style.get());
  TFullStream full;
  ClearError();
  EXPECT_FALSE(filer->SaveToStream(full));
  EXPECT_EQ(GetErrorCode(), errWrite);
  // The error code is shared state that outlives a call. With 41 already set, the second failed
  // save must not replace it with errWrite.
  SetError(41);
  EXPECT_FALSE(filer->SaveToStream(full));
  EXPECT_EQ(GetErrorCode(), 41);
  // With true as the last argument the same failure is thrown, even though an error code is
  // already pending.
  EXPECT_THROW(filer->SaveToStream(full, nullptr, true), EXError);
  ClearError();
}

TEST(XMLFilerErrors, EveryEntryPointEndsTheGivenRangeOnce) {
  auto style = MakeOwned<TTestClockStyle>();
  auto filer = MakeOwned<TXMLFiler>();
  filer->Init(style.get());
  auto progress = MakeOwned<TRecordingProgress>();
  // The streams are shared by the calls below and nothing here rewinds them: the load and the
  // import both read good, and both must succeed.
  rtl::TMemoryStream good, bad, out;
  rtl::RawByteString text = PlainText(style.get());
  good.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  // Nine bytes that open the root element and never close it, so parsing fails.
  bad.WriteBuffer("<objects>", 9);
  TFullStream full;
  struct Call {
    const char* what;
    std::function<bool()> run;
    bool ok;
  };
  const Call calls[] = {
      {"load", [&] { return filer->LoadFromStream(good, progress.get()); }, true},
      {"import", [&] { return filer->ImportFromStream(good, progress.get()); }, true},
      {"save", [&] { return filer->SaveToStream(out, progress.get()); }, true},
      {"failed load", [&] { return filer->LoadFromStream(bad, progress.get()); }, false},
      {"failed import", [&] { return filer->ImportFromStream(bad, progress.get()); }, false},
      {"failed save", [&] { return filer->SaveToStream(full, progress.get()); }, false},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.what);
    // Restarted before each call, so that the depths belong to that call alone.
    progress->Restart();
    ClearError();
    EXPECT_EQ(c.run(), c.ok);
    EXPECT_EQ(progress->Depth(), -1);
    // The lowest depth is checked as well as the last, because an extra end followed by a start
    // would leave the last one looking right.
    EXPECT_EQ(progress->MinDepth(), -1);
  }
  ClearError();
}

}  // namespace
}  // namespace vl::test
