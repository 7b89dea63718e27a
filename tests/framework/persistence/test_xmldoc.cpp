/*
 * Pins down the exact bytes that objects are saved as in XML, and what reading accepts, skips or
 * refuses. Most tests fill a fixture object, save it through `SaveFull` or `SavePlain` and compare
 * with golden strings built from `kDecl` and `Doc`, or send such strings through `LoadFull` and
 * look at the object. The full form carries binary payloads such as `Data`, which the plain form
 * leaves out. Some tests build the element tree in memory instead, to reach content that no parsed
 * document could hold. The error code and the decompression limit outlast a call, so the test that
 * changes them sets them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/compress.h"
#include "framework/core/errors.h"
#include "framework/core/streamobjects.h"
#include "framework/persistence/xmldoc.h"
#include "platform/xml/xml.h"
#include "tests/framework/persistence/fixtures.h"

namespace vl::test {
namespace {

using rtl::MakeOwned;
using rtl::TMemoryStream;

// The golden strings further down are built from this one when the program starts. Initialisation
// follows the order of definition within a file, so a string must stay below those it uses.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// A compact document around the given `objects` content.
std::string Doc(const std::string& content) { return kDecl + "<objects>" + content + "</objects>\r\n"; }

// Takes the whole stream from its first byte, whatever the current position, and goes by size, so
// NUL bytes are kept.
std::string Bytes(TMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), s.Size());
}

// Saves with binary payloads included. The default is the compact form, which the golden strings
// are mostly written in.
std::string SaveFull(rtl::TObject* obj, bool indented = false) {
  TMemoryStream s;
  SaveObjectToXMLStream(obj, s, indented);
  return Bytes(s);
}

// Saves the published properties alone, so its result is that of `SaveFull` without elements such
// as `Data`.
std::string SavePlain(rtl::TObject* obj, bool indented = false) {
  TMemoryStream s;
  SavePublishedToXMLStream(obj, s, indented);
  return Bytes(s);
}

// Exceptions from the load pass through to the caller, which the tests of malformed documents and
// broken payloads rely on.
void LoadFull(rtl::TObject* obj, const std::string& bytes) {
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  LoadObjectFromXMLStream(obj, s);
}

// Byte i holds i modulo 256. `Sequence(33)` therefore ends in 0x20, which shows up as the lone
// `20` on the second hex line of the golden document.
std::vector<uint8_t> Sequence(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i);
  return v;
}

// The hex form of `Sequence(32)`, exactly one full line of a payload.
const std::string kHex32 = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";

// Every kind set away from its default.
void Populate(TTestAll& a) {
  a.SetName(u"All");
  a.SetCount(7);
  // The colour has its top bit set and is written as a signed number: 0xFF00000F is 4278190095,
  // less 4294967296 gives -16777201.
  a.SetColour(static_cast<int32_t>(0xFF00000Fu));
  a.SetMode(tmGamma);
  a.SetFlag(true);
  a.SetEnabled(false);
  // A set is a bit mask with one bit for each member, written out as the bracketed list of member
  // names.
  a.SetModes(1u << tmAlpha | 1u << tmGamma);
  a.SetRatio(0.5);
  a.SetWhen(45000.25);
  a.SetBig(-9000000000000LL);
  a.SetTitle(u"Fish & <Chips> \"q\" 'a' \u00E9\u20AC");
  // `Letter`, `Hidden`, `Blob` and `OnChange` are given values too, although the golden document
  // has no element for them. That is how the test shows that they are left out.
  a.SetLetter(u'Z');
  a.SetHidden(5);
  a.Lines()->Add(u"a");
  a.Lines()->Add(u"b");
  a.Blob()->WriteBuffer("zz", 2);
  a.Sub()->SetValue(3);
  a.Sub()->SetCaption(u"sub");
  static_cast<TTestSub*>(a.Peer())->SetValue(9);
  TTestItem* first = a.Items()->Add();
  first->SetDisplayName(u"first");
  first->SetX(1);
  // The second item gets no name, so that the golden document shows the empty `name` attribute
  // such an item is written with.
  a.Items()->Add()->SetY(2);
  auto* e = rtl::New<TTestElement>();
  e->SetCode(4);
  a.Elements()->Add(e);
  // An element of a derived class, so that the `type` attribute has to differ between two entries
  // of one list.
  auto* plus = rtl::New<TTestElementPlus>();
  plus->SetExtra(u"x");
  a.Elements()->Add(plus);
  a.SetOnChange([] {});
  // One byte more than a full hex line, so the golden document includes a line break inside a
  // payload.
  a.Data = Sequence(33);
}

// Carriage returns are written as `&#13;` because an XML parser turns a literal CR LF into a
// single LF, and the CR would be lost on reading. The LF can stand as it is. Quotes need no escape
// in element text, unlike in attributes.
const std::string kAllBody =
    "<p name=\"Count\">7</p><p name=\"Colour\">-16777201</p><p name=\"Mode\">tmGamma</p>"
    "<p name=\"Flag\">True</p><p name=\"Enabled\">False</p><p name=\"Modes\">[tmAlpha,tmGamma]</p>"
    "<p name=\"Ratio\">0.5</p><p name=\"When\">45000.25</p><p name=\"Big\">-9000000000000</p>"
    "<p name=\"Title\">Fish &amp; &lt;Chips&gt; \"q\" 'a' \xC3\xA9\xE2\x82\xAC</p>"
    "<p name=\"Lines\">a&#13;\nb&#13;\n</p>"
    "<o name=\"Sub\"><p name=\"Value\">3</p><p name=\"Caption\">sub</p></o>"
    "<o name=\"NilSub\"/>"
    "<o name=\"Peer\"><p name=\"Value\">9</p></o>"
    "<o name=\"Items\"><i name=\"first\"><p name=\"X\">1</p></i><i name=\"\"><p name=\"Y\">2</p></i></o>"
    "<o name=\"Elements\"><i type=\"TTestElement\"><p name=\"Code\">4</p></i>"
    "<i type=\"TTestElementPlus\"><p name=\"Extra\">x</p></i></o>";

// The payload follows the published properties, so the plain form is this document without its
// last element.
const std::string kAllFull =
    Doc("<o name=\"All\">" + kAllBody + "<p name=\"Data\">" + kHex32 + "&#13;\n20</p></o>");

// ---- Golden documents ------------------------------------------------------------------------------------

TEST(XMLObjectDocument, EveryKindWritesTheGoldenBytesAndReadsBack) {
  auto a = MakeOwned<TTestAll>(nullptr);
  Populate(*a);
  EXPECT_EQ(SaveFull(a.get()), kAllFull);

  auto b = MakeOwned<TTestAll>(nullptr);
  // A value that differs from the one `Populate` sets, so the check below can tell an untouched
  // letter from one that was read.
  b->SetLetter(u'q');
  LoadFull(b.get(), kAllFull);
  EXPECT_EQ(b->Name(), u"");  // the root's name attribute is not a property
  EXPECT_EQ(b->Count(), 7);
  EXPECT_EQ(b->Colour(), static_cast<int32_t>(0xFF00000Fu));
  EXPECT_EQ(b->Mode(), tmGamma);
  EXPECT_TRUE(b->Flag());
  EXPECT_FALSE(b->Enabled());
  EXPECT_EQ(b->Modes(), 1u << tmAlpha | 1u << tmGamma);
  EXPECT_EQ(b->Ratio(), 0.5);
  EXPECT_EQ(b->When(), 45000.25);
  EXPECT_EQ(b->Big(), -9000000000000LL);
  EXPECT_EQ(b->Title(), a->Title());
  EXPECT_EQ(b->Letter(), u'q');  // characters are not carried
  // The source object had 5 here, but the value was not written, so the new object keeps its 0.
  EXPECT_EQ(b->Hidden(), 0);
  EXPECT_EQ(b->Lines()->Text(), u"a\r\nb\r\n");
  EXPECT_EQ(b->Blob()->Size(), 0);
  EXPECT_EQ(b->Sub()->Value(), 3);
  EXPECT_EQ(b->Sub()->Caption(), u"sub");
  EXPECT_EQ(static_cast<TTestSub*>(b->Peer())->Value(), 9);
  ASSERT_EQ(b->Items()->Count(), 2);
  EXPECT_EQ(b->Items()->GetItem(0)->Name(), u"first");
  EXPECT_EQ(b->Items()->GetItem(0)->X(), 1);
  EXPECT_EQ(b->Items()->GetItem(1)->Name(), u"");
  EXPECT_EQ(b->Items()->GetItem(1)->Y(), 2);
  ASSERT_EQ(b->Elements()->Count(), 2);
  EXPECT_EQ(b->Elements()->GetItem(0)->ClassName(), u"TTestElement");
  EXPECT_EQ(b->Elements()->GetItem(0)->Code(), 4);
  ASSERT_EQ(b->Elements()->GetItem(1)->ClassName(), u"TTestElementPlus");
  EXPECT_EQ(static_cast<TTestElementPlus*>(b->Elements()->GetItem(1))->Extra(), u"x");
  EXPECT_EQ(b->Data, Sequence(33));
  EXPECT_FALSE(b->OnChange());

  // What was read writes the same bytes again (but for the name, which is the component's own).
  b->SetName(u"All");
  // Saving the object that was read catches a property lost on the way even if no check above
  // names it.
  EXPECT_EQ(SaveFull(b.get()), kAllFull);
}

TEST(XMLObjectDocument, DefaultsAreLeftOutAndAlwaysStoredOrdinalsAreNot) {
  auto a = MakeOwned<TTestAll>(nullptr);
  // An unnamed component keeps an empty name attribute; a Boolean without default is written as False; empty
  // string lists, unset sub-objects and empty containers still appear, as empty elements.
  EXPECT_EQ(
      SaveFull(a.get()),
      Doc("<o name=\"\"><p name=\"Flag\">False</p><p name=\"Lines\"/><o name=\"Sub\"/><o name=\"NilSub\"/>"
          "<o name=\"Peer\"/><o name=\"Items\"/><o name=\"Elements\"/></o>"));

  // A root that is not a component has no name attribute.
  auto sub = MakeOwned<TTestSub>();
  // With no component name and `Value` and `Caption` at their defaults, nothing is left but the
  // bare element.
  EXPECT_EQ(SaveFull(sub.get()), Doc("<o/>"));
  sub->SetValue(-21);
  EXPECT_EQ(SaveFull(sub.get()), Doc("<o><p name=\"Value\">-21</p></o>"));
}

TEST(XMLObjectDocument, ThePlainGenerationCarriesNoBinaryProperties) {
  auto a = MakeOwned<TTestAll>(nullptr);
  Populate(*a);
  EXPECT_EQ(SavePlain(a.get()), Doc("<o name=\"All\">" + kAllBody + "</o>"));

  auto b = MakeOwned<TTestAll>(nullptr);
  // The plain loader gets the full document here: it reads the published properties and passes
  // over the payload element without an error.
  LoadPublishedFromXMLText(b.get(), kAllFull);
  EXPECT_EQ(b->Count(), 7);
  EXPECT_TRUE(b->Data.empty());

  rtl::RawByteString text;
  SavePublishedToXMLText(a.get(), false, text);
  EXPECT_EQ(text, Doc("<o name=\"All\">" + kAllBody + "</o>"));
}

// The clock pack of a skin, as the document format's own example shows it.
const std::string kClockPack =
    Doc("<o name=\"ClockPack\"><o name=\"ClockStyle\"><p name=\"ClockMode\">clkDigital</p><p "
        "name=\"Width\">196</p>"
        "<o name=\"Points\"><i name=\"\"><p name=\"X\">88</p><p name=\"Y\">2</p></i><i name=\"\"><p "
        "name=\"X\">113</p>"
        "<p name=\"Y\">2</p></i></o></o></o>");

// Each level is indented by two blanks, but an element holding only text stays on one line, since
// a break inside it would become part of the value.
const std::string kClockPackIndented = kDecl +
                                       "<objects>\r\n"
                                       "  <o name=\"ClockPack\">\r\n"
                                       "    <o name=\"ClockStyle\">\r\n"
                                       "      <p name=\"ClockMode\">clkDigital</p>\r\n"
                                       "      <p name=\"Width\">196</p>\r\n"
                                       "      <o name=\"Points\">\r\n"
                                       "        <i name=\"\">\r\n"
                                       "          <p name=\"X\">88</p>\r\n"
                                       "          <p name=\"Y\">2</p>\r\n"
                                       "        </i>\r\n"
                                       "        <i name=\"\">\r\n"
                                       "          <p name=\"X\">113</p>\r\n"
                                       "          <p name=\"Y\">2</p>\r\n"
                                       "        </i>\r\n"
                                       "      </o>\r\n"
                                       "    </o>\r\n"
                                       "  </o>\r\n"
                                       "</objects>\r\n";

// Gives the same pack on each call: a digital clock of width 196 with the points (88, 2) and (113,
// 2). The caller owns the result, and `style` and `p` are pointers to objects within it.
rtl::Owned<TTestClockPack> MakeClockPack() {
  auto pack = MakeOwned<TTestClockPack>(nullptr);
  pack->SetName(u"ClockPack");
  TTestClockStyle* style = pack->ClockStyle();
  style->SetClockMode(clkDigital);
  style->SetWidth(196);
  for (int x : {88, 113}) {
    TTestPoint* p = style->Points()->Add();
    p->SetX(x);
    p->SetY(2);
  }
  return pack;
}

TEST(XMLObjectDocument, ClockPackInBothForms) {
  auto pack = MakeClockPack();
  EXPECT_EQ(SaveFull(pack.get()), kClockPack);
  EXPECT_EQ(SaveFull(pack.get(), true), kClockPackIndented);

  // Read from a stream, and from bytes the load takes over and parses in place.
  for (bool inPlace : {false, true})
    for (const std::string* doc : {&kClockPack, &kClockPackIndented}) {
      auto back = MakeOwned<TTestClockPack>(nullptr);
      back->ClockStyle()->Points()->Add()->SetX(5);  // replaced, not added to
      if (inPlace)
        LoadObjectFromXMLBuffer(back.get(), std::vector<uint8_t>(doc->begin(), doc->end()));
      else
        LoadFull(back.get(), *doc);
      // The root's name is not read back, so it has to be set again before the bytes can match.
      back->SetName(u"ClockPack");
      // Both sources are compared with the compact form, which shows that the blanks and breaks of
      // the indented one leave nothing behind in the object.
      EXPECT_EQ(SaveFull(back.get()), kClockPack) << inPlace;
    }
}

TEST(XMLObjectDocument, ObjectFilersWriteCompactOrIndented) {
  auto pack = MakeClockPack();
  auto compact = MakeOwned<xCompactXMLObjectFiler>();
  auto indented = MakeOwned<xXMLObjectFiler>();
  TMemoryStream a, b;
  EXPECT_TRUE(compact->SaveToStream(pack.get(), a));
  EXPECT_TRUE(indented->SaveToStream(pack.get(), b));
  EXPECT_EQ(Bytes(a), kClockPack);
  EXPECT_EQ(Bytes(b), kClockPackIndented);

  auto back = MakeOwned<TTestClockPack>(nullptr);
  // The stream is used straight after the save, without a rewind.
  EXPECT_TRUE(indented->LoadFromStream(back.get(), b));
  EXPECT_EQ(back->ClockStyle()->Width(), 196);
  EXPECT_EQ(back->ClockStyle()->Points()->Count(), 2);
}

TEST(XMLObjectDocument, SavingAppendsAtTheStreamPosition) {
  auto sub = MakeOwned<TTestSub>();
  TMemoryStream s;
  // After this write the position is 4, and the document must follow the four bytes, not replace
  // them.
  s.WriteBuffer("head", 4);
  SaveObjectToXMLStream(sub.get(), s);
  EXPECT_EQ(Bytes(s), "head" + Doc("<o/>"));
}

TEST(XMLObjectDocument, TextIsEscapedAndKeptExactly) {
  auto a = MakeOwned<TTestAll>(nullptr);
  // Covers what is easily lost in text: blanks at both ends, markup characters, `]]>`, a tab, a CR
  // LF pair and a character outside the 16-bit range.
  const rtl::String tricky = u"  lead & trail <x/> ]]> \"'\t\r\n\u00FC\U0001F600 ";
  a->SetTitle(tricky);
  // A value made of a single blank must survive, although blanks between elements count as mere
  // layout.
  a->Sub()->SetCaption(u" ");
  TTestItem* item = a->Items()->Add();
  item->SetDisplayName(u"a\"b<c>&d\r\ne\tf");
  std::string doc = SaveFull(a.get());
  // In attributes, tab, CR and LF are all written as references, because a parser turns the
  // literal characters into blanks when it normalises an attribute value.
  EXPECT_NE(doc.find("name=\"a&quot;b&lt;c&gt;&amp;d&#13;&#10;e&#9;f\""), std::string::npos) << doc;

  auto b = MakeOwned<TTestAll>(nullptr);
  LoadFull(b.get(), doc);
  EXPECT_EQ(b->Title(), tricky);
  EXPECT_EQ(b->Sub()->Caption(), u" ");
  ASSERT_EQ(b->Items()->Count(), 1);
  EXPECT_EQ(b->Items()->GetItem(0)->Name(), item->Name());
}

// ---- Reading ---------------------------------------------------------------------------------------------

TEST(XMLObjectDocument, ReaderIsLenient) {
  // Each case gives the children of the root and what must hold afterwards. Many add a good
  // property behind the odd one, to show that reading goes on past it.
  struct Case {
    const char* what;
    std::string content;  // children of the root `o`
    std::function<void(TTestAll&)> check;
  };
  // Every case starts from Count 1, Mode tmBeta, Modes [tmBeta], Ratio 2, Big 3, Title "t", Sub.Value 4.
  const Case cases[] = {
      {"unknown property", "<p name=\"Nope\">1</p><p name=\"Count\">5</p>",
       [](TTestAll& a) { EXPECT_EQ(a.Count(), 5); }},
      {"names ignore case", "<p name=\"cOUNT\">5</p><p name=\"flag\">true</p>",
       [](TTestAll& a) {
         EXPECT_EQ(a.Count(), 5);
         EXPECT_TRUE(a.Flag());
       }},
      {"unknown enumeration member", "<p name=\"Mode\">tmOmega</p><p name=\"Count\">5</p>",
       [](TTestAll& a) {
         // An unknown member name leaves the old value standing, unlike an unreadable number,
         // which is stored as 0.
         EXPECT_EQ(a.Mode(), tmBeta);
         EXPECT_EQ(a.Count(), 5);
       }},
      {"unknown set member", "<p name=\"Modes\">[tmAlpha,tmOmega]</p><p name=\"Count\">5</p>",
       [](TTestAll& a) {
         // One unknown member spoils the whole set: `tmAlpha` is not taken either, and the set
         // keeps the value it had.
         EXPECT_EQ(a.Modes(), 1u << tmBeta);
         EXPECT_EQ(a.Count(), 5);
       }},
      {"empty set", "<p name=\"Modes\">[]</p>", [](TTestAll& a) { EXPECT_EQ(a.Modes(), 0u); }},
      {"unreadable numbers read as 0",
       "<p name=\"Count\">abc</p><p name=\"Ratio\">1,5</p><p name=\"Big\">9x</p><p name=\"Title\">ok</p>",
       [](TTestAll& a) {
         // The old values were 1, 2 and 3, so the zeros were really stored. `1,5` fails as a whole
         // because of the comma, and `9x` does not count as 9.
         EXPECT_EQ(a.Count(), 0);
         EXPECT_EQ(a.Ratio(), 0.0);
         EXPECT_EQ(a.Big(), 0);
         EXPECT_EQ(a.Title(), u"ok");
       }},
      {"empty number reads as 0", "<p name=\"Count\"/>", [](TTestAll& a) { EXPECT_EQ(a.Count(), 0); }},
      {"integer out of range reads as 0", "<p name=\"Count\">4294967296</p>",
       [](TTestAll& a) { EXPECT_EQ(a.Count(), 0); }},
      {"empty string clears", "<p name=\"Title\"/>", [](TTestAll& a) { EXPECT_EQ(a.Title(), u""); }},
      {"unknown object-list class",
       "<o name=\"Elements\"><i type=\"TNoSuchClass\"><p name=\"Code\">1</p></i>"
       "<i type=\"TTestElement\"><p name=\"Code\">2</p></i></o>",
       [](TTestAll& a) {
         // The entry of the unknown class is dropped together with its properties, and the one
         // behind it becomes the first.
         ASSERT_EQ(a.Elements()->Count(), 1);
         EXPECT_EQ(a.Elements()->GetItem(0)->Code(), 2);
       }},
      {"registered class that the list does not take",
       "<o name=\"Elements\"><i type=\"TTestStranger\"><p name=\"Code\">1</p></i><i type=\"TTestAll\"/>"
       "<i><p name=\"Code\">3</p></i><i type=\"TTestElementPlus\"><p name=\"Code\">2</p></i></o>",
       [](TTestAll& a) {
         // Of the four entries, one is of a foreign class, one is a component, one has no type and
         // only the last fits. A derived class such as `TTestElementPlus` is accepted.
         ASSERT_EQ(a.Elements()->Count(), 1);
         EXPECT_EQ(a.Elements()->GetItem(0)->ClassName(), u"TTestElementPlus");
         EXPECT_EQ(a.Elements()->GetItem(0)->Code(), 2);
       }},
      {"nil sub-object", "<o name=\"NilSub\"><p name=\"Value\">1</p></o><p name=\"Count\">5</p>",
       [](TTestAll& a) { EXPECT_EQ(a.Count(), 5); }},
      {"o for a value, p for a sub-object",
       "<o name=\"Count\"><p name=\"Value\">9</p></o><p name=\"Sub\">9</p>",
       [](TTestAll& a) {
         // The tag has to suit the kind of property. A value is looked for under `p` and a
         // sub-object under `o`, so both entries here are ignored and the starting values remain.
         EXPECT_EQ(a.Count(), 1);
         EXPECT_EQ(a.Sub()->Value(), 4);
       }},
      {"other elements and text", "junk<x name=\"Count\">9</x><!-- c --><?pi x?><p name=\"Title\">u</p>",
       [](TTestAll& a) {
         // The `x` element is named `Count`, but its tag is not one the reader knows, so the name
         // does not matter.
         EXPECT_EQ(a.Count(), 1);
         EXPECT_EQ(a.Title(), u"u");
       }},
      {"kinds that are never carried",
       "<p name=\"Letter\">Q</p><p name=\"OnChange\">x</p><p name=\"Blob\">41</p>",
       [](TTestAll& a) {
         EXPECT_EQ(a.Letter(), 0);
         EXPECT_EQ(a.Blob()->Size(), 0);
       }},
      {"not stored is still read", "<p name=\"Hidden\">5</p>", [](TTestAll& a) { EXPECT_EQ(a.Hidden(), 5); }},
      {"string list text replaces the lines", "<p name=\"Lines\">x\ny</p>",
       [](TTestAll& a) { EXPECT_EQ(a.Lines()->Text(), u"x\r\ny\r\n"); }},
      {"CDATA and escapes", "<p name=\"Title\"><![CDATA[a<b]]>&amp;&#233;</p>",
       [](TTestAll& a) { EXPECT_EQ(a.Title(), u"a<b&\u00E9"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new object for each case, with values other than the defaults, so that "left alone" and
    // "set to 0 or empty" can be told apart.
    auto a = MakeOwned<TTestAll>(nullptr);
    a->SetCount(1);
    a->SetMode(tmBeta);
    a->SetModes(1u << tmBeta);
    a->SetRatio(2);
    a->SetBig(3);
    a->SetTitle(u"t");
    a->Sub()->SetValue(4);
    a->Lines()->Add(u"old");
    xml::TXMLDocument doc;
    doc.LoadFromBytes(Doc("<o>" + c.content + "</o>"));
    // The result is true in all these cases: entries that are skipped do not count as a failure.
    EXPECT_TRUE(ReadObjectFromXML(a.get(), GetObjects(doc).O()));
    c.check(*a);
  }
}

TEST(XMLObjectDocument, CollectionsAreReplacedAndObjectListsAppended) {
  auto a = MakeOwned<TTestAll>(nullptr);
  // The item is there to be removed: an `Items` element without children empties the collection.
  a->Items()->Add()->SetX(1);
  LoadFull(a.get(), Doc("<o><o name=\"Items\"/></o>"));
  EXPECT_EQ(a->Items()->Count(), 0);

  const std::string twoElements =
      Doc("<o><o name=\"Elements\"><i type=\"TTestElement\"><p name=\"Code\">1</p></i>"
          "<i type=\"TTestElement\"><p name=\"Code\">2</p></i></o></o>");
  LoadFull(a.get(), twoElements);
  LoadFull(a.get(), twoElements);
  // Two entries from each of the two loads make four, and the one at index 3 is the second entry
  // of the second load, with code 2.
  ASSERT_EQ(a->Elements()->Count(), 4);
  EXPECT_EQ(a->Elements()->GetItem(3)->Code(), 2);

  // A plain object list takes any registered class.
  auto list = MakeOwned<rtl::TObjectList>();
  LoadFull(list.get(),
           Doc("<o><i type=\"TTestStranger\"><p name=\"Code\">7</p></i><i type=\"TNoSuch\"/></o>"));
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(static_cast<TTestStranger*>(list->GetItem(0))->Code(), 7);
}

TEST(XMLObjectDocument, NothingToReadLeavesTheObjectAlone) {
  const std::string docs[] = {
      "",                                                       // empty stream
      Doc(""),                                                  // no `o` under `objects`
      Doc("<x><p name=\"Count\">5</p></x>"),                    // other elements only
      kDecl + "<other><o><p name=\"Count\">5</p></o></other>",  // not an object document
  };
  for (const std::string& d : docs) {
    auto a = MakeOwned<TTestAll>(nullptr);
    a->SetCount(1);
    // None of these loads throws. Even an empty stream counts as nothing to read, while malformed
    // bytes raise a parse error.
    LoadFull(a.get(), d);
    EXPECT_EQ(a->Count(), 1) << d;
  }
  auto a = MakeOwned<TTestAll>(nullptr);
  // Reading without an element reports false, since nothing was read. Writing a null object
  // reports true, because there is nothing that could be missing.
  EXPECT_FALSE(ReadObjectFromXML(a.get(), TXMLObjectType()));
  EXPECT_FALSE(ReadObjectFromXML(nullptr, TXMLObjectType()));
  EXPECT_TRUE(WriteObjectToXML(nullptr, TXMLObjectType()));
}

TEST(XMLObjectDocument, OnlyTheFirstObjectIsRead) {
  auto a = MakeOwned<TTestAll>(nullptr);
  LoadFull(a.get(),
           Doc("<p name=\"Count\">9</p><o><p name=\"Count\">2</p></o><o><p name=\"Count\">3</p></o>"));
  // The result is neither 9, from the `p` directly under `objects`, nor 3, from the second object.
  EXPECT_EQ(a->Count(), 2);
}

TEST(XMLObjectDocument, ByteOrderMarkAndForeignLayoutAreAccepted) {
  auto a = MakeOwned<TTestAll>(nullptr);
  LoadFull(
      a.get(),
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<objects>\n\t<o>\n\t\t<p name='Count'>3</p>\n"
      "\t\t<p name=\"Title\">x\xC3\xA9</p>\n\t</o>\n</objects>");
  EXPECT_EQ(a->Count(), 3);
  EXPECT_EQ(a->Title(), u"x\u00E9");
}

TEST(XMLObjectDocument, MalformedDocumentsRaiseParseErrors) {
  const std::string bad[] = {
      "<objects><o></objects>",
      "not xml at all",
      kDecl,
      "<objects><o><p name=\"Count\">1</p></o></objects",
      "<objects><o><p name=\"Count>1</p></o></objects>",
  };
  for (const std::string& b : bad) {
    auto a = MakeOwned<TTestAll>(nullptr);
    a->SetCount(1);
    EXPECT_THROW(LoadFull(a.get(), b), xml::EDOMParseError) << b;
    rtl::RawByteString text = b;
    EXPECT_THROW(LoadPublishedFromXMLText(a.get(), text), xml::EDOMParseError) << b;
    // In the fourth document a complete `Count` element comes before the broken end tag. The value
    // is still 1, so the object is not touched until the whole document has been parsed.
    EXPECT_EQ(a->Count(), 1);
  }
}

TEST(XMLObjectDocument, EntitiesAreNeverExpandedBeyondThePredefinedOnes) {
  // An internal subset with entity declarations (the "billion laughs" shape) and an external entity: neither
  // is expanded, and a document that refers to them is refused.
  const std::string doc =
      "<?xml version=\"1.0\"?><!DOCTYPE objects [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">"
      "<!ENTITY ext SYSTEM \"file:///etc/passwd\">]><objects><o><p name=\"Title\">&b;&ext;</p></o></objects>";
  auto a = MakeOwned<TTestAll>(nullptr);
  a->SetTitle(u"t");
  EXPECT_THROW(LoadFull(a.get(), doc), xml::EDOMParseError);
  // The refusal comes before any property is set, so the title is the one from before the load.
  EXPECT_EQ(a->Title(), u"t");
}

TEST(XMLObjectDocument, NestingBeyondTheLimitFailsTheLoad) {
  // Object lists that take any registered class and sub-objects nest as deep as the document says; the reader
  // stops well before the stack runs out, and says so instead of dropping what lies deeper.
  auto listsOf = [](int levels) {
    // `listsOf(2)` puts one `i` of type `TObjectList` inside another below the root object, so
    // each level costs the reader one nested object.
    std::string doc = "<objects><o>";
    for (int k = 0; k < levels; ++k) doc += "<i type=\"TObjectList\">";
    for (int k = 0; k < levels; ++k) doc += "</i>";
    return doc + "</o></objects>";
  };
  auto subsOf = [](int levels) {
    std::string doc = "<objects><o>";
    for (int k = 0; k < levels; ++k) doc += "<o name=\"Self\">";
    for (int k = 0; k < levels; ++k) doc += "</o>";
    return doc + "</o></objects>";
  };
  // 20000 levels go far past the limit, and 250 is a modest overstep. Together with the 150 levels
  // that load below, this places the limit between 150 and 250.
  for (int levels : {20000, 250}) {
    SCOPED_TRACE(levels);
    ExpectEveryLoadFails<rtl::TObjectList>(listsOf(levels));
    ExpectEveryLoadFails<TTestLoop>(subsOf(levels));
  }
  // Within the limit everything is read.
  auto root = MakeOwned<rtl::TObjectList>();
  LoadFull(root.get(), listsOf(150));
  // Walks down as long as a list holds exactly one entry. The root and the 149 lists below it each
  // count once, and the innermost list is empty and ends the walk, which makes 150.
  int depth = 0;
  for (rtl::TObjectList* l = root.get(); l->Count() == 1; l = static_cast<rtl::TObjectList*>(l->GetItem(0)))
    ++depth;
  EXPECT_EQ(depth, 150);
}

TEST(XMLObjectDocument, ObjectsNestedTooDeeplyFailTheSave) {
  // A cycle nests without end; past the limit the objects would be missing from the document.
  auto loop = MakeOwned<TTestLoop>();
  xml::TXMLDocument doc;
  // The writers that work on elements report the overrun as a false result, which a caller has to
  // check, because the elements written so far are already in the document.
  EXPECT_FALSE(WriteObjectToXML(loop.get(), NewObjects(doc).AddO()));
  EXPECT_FALSE(WritePublishedToXML(loop.get(), NewObjects(doc).AddO()));
  ExpectEverySaveFails(loop.get());
}

// ---- Binary payloads -------------------------------------------------------------------------------------

TEST(XMLObjectDocument, BinaryPayloadsAreHexLinesOf32Bytes) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::string element;
  };
  std::vector<uint8_t> seq64 = Sequence(64);
  // The break stands between lines and not after the last: 32 and 64 bytes end without one, while
  // 33 bytes give a full line, a break and `20`.
  const Case cases[] = {
      {{}, "<p name=\"Extra\"/>"},
      {{0xAB}, "<p name=\"Extra\">AB</p>"},
      {Sequence(32), "<p name=\"Extra\">" + kHex32 + "</p>"},
      {Sequence(33), "<p name=\"Extra\">" + kHex32 + "&#13;\n20</p>"},
      {seq64, "<p name=\"Extra\">" + kHex32 +
                  "&#13;\n202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F</p>"},
  };
  for (const Case& c : cases) {
    auto a = MakeOwned<TTestAll>(nullptr);
    // With this set, `Extra` appears in the document even when it holds no bytes, which the first
    // case needs.
    a->ForceExtra = true;
    a->Extra = c.bytes;
    std::string doc = SaveFull(a.get());
    // `Extra` comes straight after the published properties and is the last child, as `Data` is
    // empty here and gets no element.
    EXPECT_NE(doc.find("<o name=\"Elements\"/>" + c.element + "</o>"), std::string::npos) << doc;

    auto b = MakeOwned<TTestAll>(nullptr);
    // Old content of another length, so that a load that added to it or overwrote just a part
    // would be noticed.
    b->Extra = {1, 2, 3};
    LoadFull(b.get(), doc);
    // An empty element reads nothing: the payload stays as it was.
    const std::vector<uint8_t> untouched{1, 2, 3};
    EXPECT_EQ(b->Extra, c.bytes.empty() ? untouched : c.bytes);
  }
}

TEST(XMLObjectDocument, HexReadingSkipsLineBreaksAndBlanksBetweenPairs) {
  // The last text ends in an odd digit, which is dropped.
  const char* texts[] = {"0001020304", "00 01\r\n02\n03\r04", "\r\n00\b01 02  03\r\n\r\n04\r\n",
                         "000102030 4", "00010203040"};
  for (const char* t : texts) {
    auto a = MakeOwned<TTestAll>(nullptr);
    // The definition's name is matched without case, on any of the three tags. Built in memory: a document
    // with a backspace in it is no XML.
    xml::TXMLDocument doc;
    xml::TXMLNode i = NewObjects(doc).AddO().Node().AppendElement("i");
    // Lower case on an `i` element, while the property is `Data` and its usual tag is `p`.
    i.SetAttribute("name", "data");
    i.SetText(t);
    EXPECT_TRUE(ReadObjectFromXML(a.get(), GetObjects(doc).O()));
    if (std::string(t) == "000102030 4") {
      // After 00 01 02 03 the next pair is `0` and the blank, which still gives one byte. The `4`
      // is then alone and is dropped, so there are five bytes and the first four are as expected.
      EXPECT_EQ(a->Data.size(), 5u);  // a blank inside a pair spoils that byte only
      EXPECT_EQ(std::vector<uint8_t>(a->Data.begin(), a->Data.begin() + 4), Sequence(4));
    } else {
      EXPECT_EQ(a->Data, Sequence(5)) << t;
    }
  }
}

// Runs of plain digits are read many at a time: wherever a blank, a line break, a lower-case digit or a
// character that is no digit stands among them, the bytes are those of the rule read pair by pair.
TEST(XMLObjectDocument, HexReadingFollowsTheRuleWhereverCharactersStand) {
  // A slow, plain model of hex reading to compare the real reader with. Characters that are no
  // digits count as 0, so `G7` gives 07. For `A`, CR, `1` the first pair gives A0 and the single
  // `1` is dropped.
  auto rule = [](const std::string& t) {
    auto separator = [](char c) { return c == '\b' || c == '\n' || c == '\r' || c == ' '; };
    auto digit = [](char c) {
      return c >= '0' && c <= '9'   ? c - '0'
             : c >= 'A' && c <= 'F' ? c - 'A' + 10
             : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                    : 0;
    };
    std::vector<uint8_t> out;
    for (size_t i = 0; i < t.size();) {
      // Blanks and breaks are skipped only where a pair would begin. In second place they are used
      // up as part of the pair, which shifts the pairing of everything behind them.
      if (separator(t[i])) {
        ++i;
        continue;
      }
      if (t.size() - i < 2) break;
      out.push_back(static_cast<uint8_t>(digit(t[i]) << 4 | (separator(t[i + 1]) ? 0 : digit(t[i + 1]))));
      i += 2;
    }
    return out;
  };
  const std::string digits = "0123456789ABCDEFabcdef", odd = "\r\n \bGg/:@`-~\x7F";
  // A fixed seed gives the same 300 texts on each run, so a failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    // The lowest bits of such a generator repeat after a few steps, so they are shifted out before
    // the remainder is taken.
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 300; ++round) {
    std::string t;
    const size_t length = 1 + next(160);
    // Between 4 and 83: on average one character in that many is an odd one, so some texts are
    // crowded with them and others have long runs of digits.
    const uint32_t oddOneIn = 4 + next(80);  // from crowded to rare
    while (t.size() < length) t += next(oddOneIn) == 0 ? odd[next(uint32_t(odd.size()))] : digits[next(22)];
    auto a = MakeOwned<TTestAll>(nullptr);
    xml::TXMLDocument doc;
    xml::TXMLNode i = NewObjects(doc).AddO().Node().AppendElement("p");
    i.SetAttribute("name", "Data");
    i.SetText(t);
    EXPECT_TRUE(ReadObjectFromXML(a.get(), GetObjects(doc).O()));
    EXPECT_EQ(a->Data, rule(t)) << t;
  }
}

TEST(XMLObjectDocument, LargePayloadRoundTrips) {
  auto a = MakeOwned<TTestAll>(nullptr);
  a->Data.resize(100000);
  // The shifted term makes each block of 256 bytes differ from the one before: byte 0 is 0 and
  // byte 256 is 1. Lines that were lost or swapped would therefore show.
  for (size_t i = 0; i < a->Data.size(); ++i) a->Data[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  auto b = MakeOwned<TTestAll>(nullptr);
  // Uses the indented form, so the layout of a large document must not get into the payload.
  LoadFull(b.get(), SaveFull(a.get(), true));
  EXPECT_EQ(b->Data, a->Data);
}

TEST(XMLObjectDocument, APayloadThatFailsToUnpackEmptiesItAndFailsTheLoad) {
  // A payload that compresses to a few kilobytes, so that half of its zlib stream inflates to something.
  std::string plain;
  // Numbers that jump about keep the text from shrinking to almost nothing, as one repeated line
  // would.
  for (int k = 0; plain.size() < 200000; ++k) plain += "line " + std::to_string(k * 7919 % 100003) + "\r\n";
  rtl::TMemoryStream source, packed;
  source.WriteBuffer(plain.data(), static_cast<int64_t>(plain.size()));
  ASSERT_TRUE(WriteStreamPacked(packed, source, clDefault));
  // Writes the first n packed bytes as one unbroken run of digits. The reader does not depend on
  // lines of 32 bytes.
  auto hex = [&](size_t n) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string h;
    for (size_t k = 0; k < n; ++k) {
      h += kDigits[packed.Memory()[k] >> 4];
      h += kDigits[packed.Memory()[k] & 15];
    }
    return h;
  };
  const size_t size = static_cast<size_t>(packed.Size());
  // `name` is either empty or a whole attribute with a blank in front, so the same object can be
  // the root or a named property.
  auto object = [](const std::string& name, const std::string& cdata) {
    return "<o" + name + "><p name=\"Compressed\">True</p><p name=\"CData\">" + cdata + "</p></o>";
  };
  struct Case {
    const char* what;
    std::string cdata;
    int64_t limit;  // 0: the default
  };
  // The first payload is damaged. The second is intact but grows to twice the limit set for it, so
  // it must fail on size alone.
  const Case cases[] = {
      {"cut short", hex(size / 2), 0},
      {"over the decompression limit", hex(size), static_cast<int64_t>(plain.size()) / 2},
  };
  // Sets the limit back however the test is left, including by a failed assertion, so that a small
  // limit does not reach later tests.
  struct LimitGuard {
    ~LimitGuard() { SetDecompressionLimit(0); }
  } guard;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetDecompressionLimit(c.limit);
    // As the document's root, and inside an item of a collection.
    auto root = MakeOwned<TXStreamObject>();
    ClearError();
    // The XML itself is well formed, so this is the general error and not a parse error.
    EXPECT_THROW(LoadFull(root.get(), Doc(object("", c.cdata))), EXError);
    EXPECT_EQ(GetErrorCode(), errRead);
    // Whatever was unpacked before the failure is thrown away, and the object does not keep half a
    // payload.
    EXPECT_EQ(root->DataStream()->Size(), 0);

    auto items = MakeOwned<TXCollection<TXStreamItem>>(nullptr);
    ClearError();
    xCompactXMLObjectFiler filer;
    TMemoryStream s;
    std::string doc = Doc("<o><i name=\"\">" + object(" name=\"Data\"", c.cdata) + "</i></o>");
    s.WriteBuffer(doc.data(), static_cast<int64_t>(doc.size()));
    // The object filer lets the exception out too, and the error code is set all the same.
    EXPECT_THROW(filer.LoadFromStream(items.get(), s), EXError);
    EXPECT_EQ(GetErrorCode(), errRead);
    // The item was added before its payload failed and stays in the collection, with an empty
    // stream.
    ASSERT_EQ(items->Count(), 1);
    EXPECT_EQ(items->GetItem(0)->Data()->DataStream()->Size(), 0);
  }
  // The whole payload loads within the default limit.
  SetDecompressionLimit(0);
  // Shows that the digits from `hex` are good when complete, so the failures above come from the
  // cut and from the limit.
  auto root = MakeOwned<TXStreamObject>();
  LoadFull(root.get(), Doc(object("", hex(size))));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(root->DataStream()->Memory()), plain.size()), plain);
  ClearError();
}

// ---- Data binding ----------------------------------------------------------------------------------------

TEST(XMLObjectDocument, BindingListsAddInsertAndIndexByTag) {
  xml::TXMLDocument doc;
  TXMLObjectType o = NewObjects(doc).AddO();
  o.SetName(u"Root");
  o.P().Add().SetName(u"B");
  o.O().Add().SetName(u"Sub");
  // Positions count elements of the same tag only. Inserting at 0 puts A before B, and an index
  // beyond the end, such as 9, appends: C lands behind the `Sub` object.
  o.P().Insert(0).SetName(u"A");
  o.P().Insert(9).SetName(u"C");
  TXMLPropertyType b = o.P().Items(1);
  b.SetText(u"x\u00E9");
  o.I().Add().SetType(u"TThing");
  EXPECT_EQ(o.P().Count(), 3);
  EXPECT_EQ(o.O().Count(), 1);
  EXPECT_EQ(o.I().Count(), 1);
  EXPECT_EQ(o.P().Items(0).Name(), u"A");
  EXPECT_EQ(o.P().Items(1).Text(), u"x\u00E9");
  // An index past the end gives an empty binding that tests as false, and does not throw.
  EXPECT_FALSE(o.P().Items(3));
  EXPECT_EQ(o.I().Items(0).Type(), u"TThing");
  EXPECT_EQ(XMLDocumentBytes(doc, false),
            Doc("<o name=\"Root\"><p name=\"A\"/><p name=\"B\">x\xC3\xA9</p><o name=\"Sub\"/><p name=\"C\"/>"
                "<i type=\"TThing\"/></o>"));
}

TEST(XMLObjectDocument, ParsedDocumentsWriteBackAndTakeNewText) {
  xml::TXMLDocument doc;
  // The source has no declaration and the written form does. CDATA comes back as escaped text, so
  // the content is kept but not the notation.
  doc.LoadFromBytes(
      "<objects><o name=\"a\">lead<p name=\"x\">1</p>mid<![CDATA[<c>]]><i/></o><o>x</o></objects>");
  EXPECT_EQ(XMLDocumentBytes(doc, false),
            Doc("<o name=\"a\">lead<p name=\"x\">1</p>mid&lt;c&gt;<i/></o><o>x</o>"));
  TXMLObjectType o = GetObjects(doc).O();
  TXMLPropertyType p = o.P().Items(0);
  EXPECT_EQ(p.Text(), u"1");
  p.SetText(u"2");
  // Wraps the second `o` as a property just to reach its text. Setting an empty text leaves no
  // text behind, and the element is written as `<o/>`.
  TXMLPropertyType(o.Node().NextSiblingElement()).SetText(u"");
  EXPECT_EQ(XMLDocumentBytes(doc, false),
            Doc("<o name=\"a\">lead<p name=\"x\">2</p>mid&lt;c&gt;<i/></o><o/>"));
  // With mixed content the indented form does change the text: `lead` stays beside the start tag,
  // but later pieces get lines of their own.
  EXPECT_EQ(XMLDocumentBytes(doc, true), kDecl +
                                             "<objects>\r\n"
                                             "  <o name=\"a\">lead\r\n"
                                             "    <p name=\"x\">2</p>\r\n"
                                             "    mid\r\n"
                                             "    &lt;c&gt;\r\n"
                                             "    <i/>\r\n"
                                             "  </o>\r\n"
                                             "  <o/>\r\n"
                                             "</objects>\r\n");
}

TEST(XMLObjectDocument, WalkersWorkOnElementsTheCallerMade) {
  xml::TXMLDocument doc;
  TXMLObjectType o = NewObjects(doc).AddO();
  auto sub = MakeOwned<TTestSub>();
  sub->SetCaption(u"c");
  // The writer fills the element it is handed and adds no `o` of its own, so the reader can be
  // given that same element.
  EXPECT_TRUE(WritePublishedToXML(sub.get(), o));
  auto back = MakeOwned<TTestSub>();
  EXPECT_TRUE(ReadPublishedFromXML(back.get(), o));
  EXPECT_EQ(back->Caption(), u"c");
}

}  // namespace
}  // namespace vl::test
