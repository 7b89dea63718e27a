// What the XML document object refuses beyond what its parser checks, and what it must still take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/errors.h"
#include "framework/persistence/xmldoc.h"
#include "framework/persistence/xmlfiler.h"
#include "platform/xml/xml.h"
#include "tests/framework/persistence/fixtures.h"

namespace vl::test {
namespace {

// A document whose one property element holds the given text (or, with attr, whose `o` carries it).
std::string WithText(const std::string& text) {
  // The text goes in unescaped, so a caller can pass references, raw bytes or whole CDATA sections
  // and have them reach the parser as they are.
  return "<objects><o><p name=\"Title\">" + text + "</p></o></objects>";
}
// The attribute text is pasted in raw, quotes included, which lets a case choose its own quoting,
// blanks and duplicates. The property text is fixed to `t`, the title a successful load then
// shows.
std::string WithAttributes(const std::string& attributes) {
  return "<objects><o " + attributes + "><p name=\"Title\">t</p></o></objects>";
}

// Both ways of loading: from bytes the document copies, and from bytes it takes over and parses in place
// (handed over as a temporary, so that a node still pointing into the caller's bytes would show).
void Load(xml::TXMLDocument& doc, const std::string& bytes, bool inPlace) {
  if (inPlace)
    doc.LoadFromBuffer(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  else
    doc.LoadFromBytes(bytes);
}

// Goes from the root to its first child element and on to that element's first child element.
// Where there is no such element the result is empty, as in the case with `<o .../>` followed by a
// sibling `<p/>`. The text is copied into a new string before `scratch` goes out of scope.
std::string TitleOf(const xml::TXMLDocument& doc) {
  std::string scratch;
  xml::TXMLNode p = doc.DocumentElement().FirstChildElement().FirstChildElement();
  return std::string(p.Text(scratch));
}

TEST(XMLWellFormedness, DocumentsThatAreNotWellFormedAreRefused) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The numeric cases sit on the edges of what XML permits: 57343 is 0xDFFF, the last low
  // surrogate, and 0x110000 is one past the last code point, as are the bytes F4 90 80 80. C0 AF
  // is a two-byte form of `/`, which fits in one byte. The NUL case states its length, 9 + 1 + 10
  // = 20, because a string built from a plain literal would end at the NUL.
  const Case cases[] = {
      {"second root element", "<objects/><objects/>"},
      {"second root after a comment", "<objects/><!-- c --><o/>"},
      {"text after the root", "<objects/>text"},
      {"text before the root", "text<objects/>"},
      {"CDATA after the root", "<objects/><![CDATA[x]]>"},
      {"empty CDATA before the root", "<![CDATA[]]><objects/>"},
      {"no root at all", "<!-- only a comment -->"},
      {"duplicate attribute", WithAttributes("name=\"a\" name=\"b\"")},
      {"duplicate after another", WithAttributes("name='a' type=\"T\"\r\n\tname='c'")},
      {"undefined entity in text", WithText("&foo;")},
      {"undefined entity in an attribute", WithAttributes("name=\"&nbsp;\"")},
      {"bare ampersand", WithText("fish & chips")},
      {"unterminated reference", WithText("&amp")},
      {"reference to NUL", WithText("&#0;")},
      {"hex reference to NUL", WithAttributes("name=\"&#x0;\"")},
      {"reference to a control character", WithText("&#1;")},
      {"reference to a high surrogate", WithText("&#xD800;")},
      {"reference to a low surrogate", WithText("&#57343;")},
      {"reference beyond U+10FFFF", WithText("&#x110000;")},
      {"reference that overflows", WithText("&#99999999999999999999;")},
      {"reference to U+FFFF", WithText("&#xFFFF;")},
      {"reference without digits", WithText("&#x;")},
      {"byte that is no UTF-8", WithText("\xFF")},
      {"Latin-1 byte", WithText("caf\xE9")},
      {"sequence cut short", WithText("\xE2\x82")},
      {"sequence cut by the end", "<objects/>\xE2\x82"},
      {"overlong form", WithText("\xC0\xAF")},
      {"encoded surrogate", WithText("\xED\xA0\x80")},
      {"beyond U+10FFFF", WithText("\xF4\x90\x80\x80")},
      {"raw U+FFFE", WithText("\xEF\xBF\xBE")},
      {"raw control character", WithText("a\x01")},
      {"control character in an attribute", WithAttributes("name=\"\x1B\"")},
      {"NUL byte", std::string("<objects>\0</objects>", 20)},
      {"markup start inside an attribute value", "<objects><o name=\"<!--\"/>&foo;--></objects>"},
      {"< in the only attribute value", WithAttributes("name=\"a<b\"")},
      {"< in the only attribute value of an empty element", "<objects><o name='<b'/></objects>"},
      {"< in the last attribute value", WithAttributes("type=\"T\" name='a<b'")},
      {"< in the first of two attribute values", WithAttributes("name=\"a<b\" type=\"T\"")},
  };
  for (const Case& c : cases)
    for (bool inPlace : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (inPlace ? ", in place" : ""));
      xml::TXMLDocument doc;
      // A good document goes in first, so the check after the failed load shows that the old tree
      // is gone as well and the document is left without a root.
      Load(doc, WithText("before"), inPlace);
      EXPECT_THROW(Load(doc, c.bytes, inPlace), xml::EDOMParseError);
      EXPECT_FALSE(doc.DocumentElement());
    }
}

TEST(XMLWellFormedness, EveryWellFormedShapeIsTaken) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string title;
  };
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  // These are the near neighbours of the refused cases. U+D7FF and U+E000 enclose the surrogates,
  // U+FFFD is the last character before the two barred ones, and 1114111 is 0x10FFFF. The document
  // type case puts `>` and `]` inside an entity value, a comment and an instruction, where they
  // must not end the subset early. In CDATA, `&#0;` is five plain characters and no reference.
  const Case cases[] = {
      {"predefined entities", WithText("&amp;&lt;&gt;&quot;&apos;"), "&<>\"'"},
      {"character references at the edges",
       WithText("&#9;&#xA;&#13;&#x20;&#xD7FF;&#xE000;&#xFFFD;&#x10000;&#1114111;"),
       "\t\n\r \xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
      {"UTF-8 of every length", WithText("\x7F\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
       "\x7F\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"quotes and blanks in text", WithText("say \"hi\" 'there' now"), "say \"hi\" 'there' now"},
      {"quotes before > and / in text", WithText("it's> 'a'/ \"b\">"), "it's> 'a'/ \"b\">"},
      {"two attributes, either quote, blanks around =",
       "<objects><o name = 'a' type=\"T\"\r\n/><p/></objects>", ""},
      {"attribute value with > and the other quote", WithAttributes("name='a>\"b' type=\"'\""), "t"},
      {"byte-order mark, declaration, comments, instruction and blanks around the root",
       "\xEF\xBB\xBF" + decl + "<!-- a & b \"c\" <x> -->\r\n<?pi a & \"b\"?>\r\n" + WithText("x") +
           "\r\n<!-- after -->\r\n<?pi after?>\r\n\t ",
       "x"},
      {"CDATA holding what markup would not", WithText("<![CDATA[a & <!-- \"q\" ]] &#0;]]>"),
       "a & <!-- \"q\" ]] &#0;"},
      {"document type with an internal subset",
       decl + "<!DOCTYPE objects [<!ENTITY a \"x>y&z;'\"><!-- ] > --><?p ]>?>]>" + WithText("v"), "v"},
  };
  for (const Case& c : cases)
    for (bool inPlace : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (inPlace ? ", in place" : ""));
      xml::TXMLDocument doc;
      // The assertion leaves the test on a failed load, since the root name and title below mean
      // nothing without a tree.
      ASSERT_NO_THROW(Load(doc, c.bytes, inPlace));
      EXPECT_EQ(doc.DocumentElement().NodeName(), "objects");
      EXPECT_EQ(TitleOf(doc), c.title);
    }
}

// The bytes are looked at in steps of several at once: what needs a look is found wherever it stands.
TEST(XMLWellFormedness, ChecksHoldWhereverTheBytesStand) {
  // Eighty consecutive offsets bring the shifted bytes to each position within a step of up to 80
  // bytes, and across the border between two steps.
  for (size_t pad = 0; pad < 80; ++pad)
    for (bool inPlace : {false, true}) {
      SCOPED_TRACE(std::to_string(pad) + (inPlace ? ", in place" : ""));
      const std::string fill(pad, 'x');
      // One document serves all the loads of a round, so each load also has to work after a
      // refused one and after a successful one.
      xml::TXMLDocument doc;
      EXPECT_THROW(Load(doc, WithText(fill + "&#0;"), inPlace), xml::EDOMParseError);
      EXPECT_THROW(Load(doc, WithText(fill + "\x01"), inPlace), xml::EDOMParseError);
      EXPECT_THROW(Load(doc, WithText(fill + "\xC3"), inPlace), xml::EDOMParseError);
      EXPECT_THROW(Load(doc, WithAttributes("type=\"" + fill + "\" name='a' name='b'"), inPlace),
                   xml::EDOMParseError);
      EXPECT_THROW(Load(doc, WithAttributes("name=\"" + fill + "<!--\""), inPlace), xml::EDOMParseError);
      EXPECT_THROW(Load(doc, WithAttributes("name=\"" + fill + "<x\""), inPlace), xml::EDOMParseError);
      // Here the `<` stays put and the closing quote moves away from it, the reverse of the case
      // above.
      EXPECT_THROW(Load(doc, WithAttributes("name='a<" + fill + "'"), inPlace), xml::EDOMParseError);
      // A `>` and the other kind of quote are legal inside a value, so this load must pass at the
      // same offsets.
      ASSERT_NO_THROW(Load(doc, WithAttributes("name=\"" + fill + "'>\""), inPlace));
      // The apostrophe in the text must not count as an opening quote. Paired with the one after
      // `name=`, it would make the `<` behind that look as if it stood outside a value.
      EXPECT_THROW(Load(doc, "<objects><o>" + fill + "'></o><o name='<x'/></objects>", inPlace),
                   xml::EDOMParseError);
      EXPECT_THROW(Load(doc, WithText(fill) + "x", inPlace), xml::EDOMParseError);
      // The reference, the two-byte character and the quote all need a look but are legal, and so
      // is a bare `&` in a comment after the root.
      ASSERT_NO_THROW(Load(doc, WithText(fill + "&lt;\xC3\xA9\" ") + "<!--&-->", inPlace));
      EXPECT_EQ(TitleOf(doc), fill + "<\xC3\xA9\" ");
    }
}

TEST(XMLWellFormedness, LoadersReportTheRefusal) {
  for (const std::string& bad : {WithText("&#0;"), WithAttributes("name=\"a<b\"")})
    ExpectEveryLoadFails<TTestLoop>(bad);
  const std::string bad = WithText("&#0;");
  auto a = rtl::MakeOwned<TTestAll>(nullptr);
  a->SetTitle(u"kept");
  // The stream is not rewound between the write and either of the two loads below. An empty
  // document would load without complaint, so the refusals show that the bytes were read.
  rtl::TMemoryStream s;
  s.WriteBuffer(bad.data(), static_cast<int64_t>(bad.size()));
  EXPECT_THROW(LoadObjectFromXMLStream(a.get(), s), xml::EDOMParseError);

  auto filer = rtl::MakeOwned<TXMLFiler>();
  filer->Init(a.get());
  // Cleared first, so that the `errRead` found below comes from this load. This filer turns the
  // parse error into a false result and an error code, where the function above lets the exception
  // out.
  ClearError();
  EXPECT_FALSE(filer->LoadFromStream(s));
  EXPECT_EQ(GetErrorCode(), errRead);
  EXPECT_EQ(a->Title(), u"kept");
  // The error code outlives the call, so it is cleared again for whatever runs next.
  ClearError();
}

}  // namespace
}  // namespace vl::test
