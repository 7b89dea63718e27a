// The RTF reader and writer: notes as word processors write them, round trips through our writer, and hostile
// input that must end as plain text.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <string>

#include "platform/ui/stdctrls/rtf.h"

namespace ui::test {
namespace {

// The document as text with its formatting: blocks split by " | ", formatted runs as "[flags:text]".
std::string Summary(const QTextDocument& document) {
  std::string out;
  // One pass over blocks and their fragments. Flags always come in the order bold, italic,
  // underline, size, colour, link, so an expected string can be written by hand and compared
  // exactly.
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    // The separator goes before each block but the first, so empty paragraphs still show: the
    // blocks "", "", "x", "" give " |  | x | ".
    if (block != document.begin()) out += " | ";
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      std::string flags;
      auto add = [&](const std::string& flag) { flags += (flags.empty() ? "" : " ") + flag; };
      if (f.fontWeight() >= QFont::DemiBold) add("b");
      if (f.fontItalic()) add("i");
      if (f.fontUnderline()) add("u");
      // Size and colour count only when the run carries the property itself. A run after \plain
      // must therefore have no size at all, not merely one equal to the default, to come out as
      // bare text.
      if (f.hasProperty(QTextFormat::FontPointSize))
        add(QString::number(f.fontPointSize()).toStdString() + "pt");
      if (f.hasProperty(QTextFormat::ForegroundBrush)) add(f.foreground().color().name().toStdString());
      if (f.isAnchor()) add(">" + f.anchorHref().toStdString());
      const std::string text = it.fragment().text().toStdString();
      out += flags.empty() ? text : "[" + flags + ":" + text + "]";
    }
  }
  return out;
}

std::string ReadSummary(const std::string& rtf, TRtfLoad expected = TRtfLoad::Rich) {
  QTextDocument document;
  // A non-fatal check, so the summary is still returned and compared when the load result is
  // wrong. The message is cut to 200 bytes because the input may be long.
  EXPECT_EQ(ReadRtf(rtf, document), expected) << rtf.substr(0, 200);
  return Summary(document);
}

// A short formatted note with a link, as the system's word pad writes it (written by hand after its form).
const char kWordPadNote[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}"
    "{\\f1\\fnil\\fcharset238 Tahoma;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
    "\\pard\\sa200\\sl276\\slmult1\\b\\f0\\fs22\\lang9 Dentist\\b0\\par\r\n"
    "Call \\cf1\\i Dr. M\\'fcller\\cf0\\i0  before 9:00 \\f1\\'9e\\'e1dn\\'fd \\f0\\'e9\\par\r\n"
    "See {\\field{\\*\\fldinst{HYPERLINK http://example.com/dentist }}{\\fldrslt{\\ul\\cf2 "
    "http://example.com/dentist}}}\\f0\\fs22\\par\r\n"
    "}\r\n";

// The same kind of note as a full word processor writes it: style sheet, information, revision marks, both
// Unicode and code-page forms of characters, a link field with a tooltip switch.
const char kWordNote[] =
    "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff31507\\deff0\\stshfdbch31505\\deflang1033"
    "{\\fonttbl{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}"
    "{\\f1\\fbidi \\fswiss\\fcharset0\\fprq2{\\*\\panose 020b0604020202020204}Arial;}}\n"
    "{\\colortbl;\\red0\\green0\\blue0;\\red5\\green99\\blue193;}\n"
    "{\\stylesheet{\\ql \\li0\\ri0\\widctlpar\\rtlch\\fcs1 \\af31507\\afs22 \\ltrch\\fcs0 \\fs22\\lang1033 "
    "\\snext0 \\sqformat \\spriority0 Normal;}{\\*\\cs10 \\additive \\ssemihidden Default Paragraph Font;}"
    "{\\*\\cs15 \\additive \\ul\\cf2 \\sbasedon10 Hyperlink;}}\n"
    "{\\*\\rsidtbl \\rsid1\\rsid2}{\\info{\\author A. Writer}{\\creatim\\yr2026\\mo5\\dy4\\hr9\\min30}}\n"
    "{\\*\\xmlnstbl {\\xmlns1 http://schemas.example/office/word/2003/wordml}}\n"
    "\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\sa160\\sl259\\slmult1\\widctlpar\\rtlch\\fcs1 \\af31507\\afs22 "
    "\\ltrch\\fcs0 \\fs22\\lang1033 {\\rtlch\\fcs1 \\ab\\af31507 \\ltrch\\fcs0 \\b\\insrsid1 Team meeting}"
    "{\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \\insrsid1 \\par Room 4 \\u8211\\'96 bring the {\\i caf\\'e9} "
    "notes \\u8364\\'80 12. }{\\field\\fldedit{\\*\\fldinst {\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 "
    "\\insrsid2 "
    " HYPERLINK \"https://example.org/agenda?x=1&y=2\" \\\\o \"Agenda\" }}{\\fldrslt {\\rtlch\\fcs1 "
    "\\af31507 "
    "\\ltrch\\fcs0 \\cs15\\ul\\cf2\\insrsid2 agenda}}}\\sectd \\ltrsect\\linex0\\endnhere\\sectdefaultcl "
    "{\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \\insrsid1 \\par }}";

// The summary is what the rtf must give twice: on the first reading, and again after our writer
// has written the document and it is read back.
struct Sample {
  const char* name;
  std::string rtf;
  std::string summary;
};

const Sample kSamples[] = {
    {"word pad note", kWordPadNote,
     "[b 11pt:Dentist] | [11pt:Call ][i 11pt #ff0000:Dr. Müller][11pt: before 9:00 žádný é] | "
     "[11pt:See ][u 11pt #0000ff >http://example.com/dentist:http://example.com/dentist]"},
    {"word note", kWordNote,
     "[b 11pt:Team meeting] | [11pt:Room 4 – bring the ][i 11pt:café][11pt: notes € 12. ]"
     "[u 11pt #0563c1 >https://example.org/agenda?x=1&y=2:agenda]"},
    {"east-European code page",
     "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 Tahoma;}}"
     "\\f0\\fs16 P\\'f8ipom\\'ednka: \\'9e\\'e1dn\\'fd \\'e8as\\par}",
     "[8pt:Připomínka: žádný čas]"},
    {"double-byte code page",
     "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fnil\\fcharset128 Gothic;}}"
     "\\f0 \\'93\\'fa\\'96\\'7b\\par}",
     "日本"},
    {"Unicode escapes and their stand-ins",
     "{\\rtf1\\ansi\\uc2 A\\u-10179\\'3f\\'3f\\u-8704??B{\\uc0\\u233 x}"
     "\\u8364 ?}",
     "A😀Béx€"},
    {"special characters", "{\\rtf1 a\\tab b\\line c\\~d\\emdash\\{\\}\\\\\\lquote q\\rquote}",
     "a\tb\u2028c\u00a0d—{}\\‘q’"},
    {"skipped destinations and a reset",
     "{\\rtf1{\\*\\unknown secret}{\\pict\\pngblip 89504e47}"
     "{\\pict\\bin4 {}\\}}X{\\header H}\\b B\\plain P}",
     "X[b:B]P"},
    {"empty and blank paragraphs", "{\\rtf1\\par\\par x\\par\\par}", " |  | x | "},
    {"underline kinds and switches off", "{\\rtf1\\uldb a\\ul0 b\\ulwave c\\ulnone d\\b1 e\\b0 f}",
     "[u:a]b[u:c]d[b:e]f"},
    {"colours: automatic, out of the table",
     "{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}\\cf1 a\\cf0 b\\cf7 c}", "[#010203:a]bc"},
    {"fields that are not links show their result",
     "{\\rtf1{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}} of "
     "{\\field{\\*\\fldinst HYPERLINK \\\\l \"top\"}{\\fldrslt top}}}",
     "3 of top"},
    {"a link to a place in the page",
     "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://a.example/\" \\\\l "
     "\"part\"}{\\fldrslt x}}}",
     "[>http://a.example/#part:x]"},
    {"text after the document is ignored", "{\\rtf1 a}}}garbage{", "a"},
    {"leading blanks and a byte-order mark", "\xEF\xBB\xBF \r\n{\\rtf1 a}", "a"},
};

TEST(RtfReaderTest, SamplesReadAndSurviveOurWriter) {
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.name);
    QTextDocument document;
    // Fatal, since the summary and the round trip mean nothing if the sample was not read as RTF;
    // the trace above names the sample that stopped the loop.
    ASSERT_EQ(ReadRtf(s.rtf, document), TRtfLoad::Rich);
    EXPECT_EQ(Summary(document), s.summary);
    const std::string written = WriteRtf(document);
    // The writer's output must be plain 7-bit text without NUL or DEL, so everything beyond that
    // has to be written as escapes. Testing both bounds works whether char is signed or not: a
    // byte such as 0xE9 is either negative or above 0x7F.
    for (const char c : written) ASSERT_TRUE(c > 0 && c < 0x7F) << written;
    // Compared with the sample's own summary rather than with the first reading, so reader and
    // writer cannot agree on a shared mistake.
    EXPECT_EQ(ReadSummary(written), s.summary) << written;
  }
}

TEST(RtfReaderTest, TextWithoutTheRtfMarkLoadsAsPlainText) {
  // Without the opening mark, braces and control words are ordinary characters, a CR LF pair ends
  // one paragraph, and the bytes are read as UTF-8: C3 A9 becomes é. The result is Plain, not
  // Fallback, which stands for input that has the mark but cannot be read.
  EXPECT_EQ(ReadSummary("Just a note\r\nline {\\b two} caf\xC3\xA9", TRtfLoad::Plain),
            "Just a note | line {\\b two} café");
  EXPECT_EQ(ReadSummary("", TRtfLoad::Plain), "");
  // Text that ends inside the mark, one character short of it, is still plain text.
  EXPECT_EQ(ReadSummary("{\\rt", TRtfLoad::Plain), "{\\rt");
}

TEST(RtfWriterTest, OurDocumentsComeBackTheSame) {
  QTextDocument document;
  QTextCursor c(&document);
  // Each format starts empty and gets only what the callback sets, so a run carries no properties
  // beyond those named.
  auto format = [](auto set) {
    QTextCharFormat f;
    set(f);
    return f;
  };
  c.insertBlock();  // an empty first paragraph
  // Braces and backslashes are RTF syntax and must be escaped on writing. U+2028 is a line break
  // inside the paragraph and must not come back as a new block.
  c.insertText("plain {braces} back\\slash\ttab\u2028line ");
  c.insertText("bold", format([](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); }));
  c.insertText(" all", format([](QTextCharFormat& f) {
                 f.setFontWeight(QFont::Bold);
                 f.setFontItalic(true);
                 f.setFontUnderline(true);
                 // RTF counts font sizes in half points (\fs22 above reads as 11pt), so 10.5 is
                 // \fs21 and must not be rounded to a whole point.
                 f.setFontPointSize(10.5);
                 f.setForeground(QColor(0x12, 0x34, 0x56));
               }));
  c.insertText(" sized", format([](QTextCharFormat& f) { f.setFontPointSize(20); }));
  c.insertText(" red", format([](QTextCharFormat& f) { f.setForeground(Qt::red); }));
  c.insertBlock();
  c.insertText("é € 日本 😀 ÿ\u0081");
  c.insertBlock();
  // The second break in a row leaves an empty paragraph between the text and the links.
  c.insertBlock();
  c.insertText("our agenda", format([](QTextCharFormat& f) {
                 f.setAnchor(true);
                 // The address holds a space, quotes, an ampersand and a backslash, all of which
                 // have to pass through the field instruction and its escaping.
                 f.setAnchorHref("https://example.org/a b?q=\"x\"&\\y");
                 f.setFontUnderline(true);
               }));
  // The same address as the run before it but without the underline: the two must come back as
  // separate runs, each with its own formatting.
  c.insertText(" linked", format([](QTextCharFormat& f) {
                 f.setAnchor(true);
                 f.setAnchorHref("https://example.org/a b?q=\"x\"&\\y");
               }));
  c.insertText(" mail", format([](QTextCharFormat& f) {
                 f.setAnchor(true);
                 f.setAnchorHref("mailto:x@example.org");
                 f.setFontItalic(true);
               }));
  // Inserted without a format, so the cursor carries on with the one before it and this text joins
  // the italic mail link.
  c.insertText(" after");
  c.insertBlock();  // an empty last paragraph

  // The expectation is taken from the document itself, so formats that the cursor carries over
  // into later text are part of it.
  std::string expected = Summary(document);
  // A double quote cannot stand inside the field's quoted target.
  const std::string quoted = "q=\"x\"";
  // Ends because the replacement no longer contains the searched text; the address occurs in more
  // than one run, hence the loop.
  for (size_t at; (at = expected.find(quoted)) != std::string::npos;)
    expected.replace(at, quoted.size(), "q=%22x%22");
  const std::string written = WriteRtf(document);
  EXPECT_EQ(ReadSummary(written), expected) << written;

  QTextDocument empty;
  // An empty document is still written as valid RTF: it reads back as Rich, with one empty block.
  EXPECT_EQ(ReadSummary(WriteRtf(empty)), "");
}

TEST(RtfReaderTest, LoadingReplacesTheContentInOneStepThatCannotBeUndone) {
  QTextDocument document;
  document.setPlainText("old");
  int changes = 0;
  // Connected after the old text is set, so that only the load is counted: the note's several
  // paragraphs and formats must arrive as a single change.
  QObject::connect(&document, &QTextDocument::contentsChanged, [&] { ++changes; });
  ReadRtf(kWordPadNote, document);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(document.isUndoAvailable());
  EXPECT_EQ(document.begin().text(), "Dentist");
}

// Malformed or oversized RTF: shown as its own bytes in plain text.
TEST(RtfReaderTest, HostileInputEndsAsPlainText) {
  // The braces balance (the outer group accounts for the extra closing one), so only the depth can
  // make the reader refuse it.
  const std::string deep = "{\\rtf1 " + std::string(100000, '{') + "x" + std::string(100001, '}');
  // Also balanced: 202 opening and 202 closing braces. Depth has to be counted inside skipped
  // destinations too.
  const std::string deepSkipped = "{\\rtf1{\\*\\x" + std::string(200, '{') + std::string(201, '}') + "}";
  std::string runs = "{\\rtf1 ";
  // Each round adds a bold and a plain run, 120000 in all, and neighbours differ in format so they
  // cannot be merged.
  for (int i = 0; i < 60000; ++i) runs += "\\b a\\b0 b";
  runs += "}";
  std::string manyFields = "{\\rtf1 ";
  // These fields hold no text, so a limit on text runs alone would not stop them.
  for (int i = 0; i < 110000; ++i) manyFields += "{\\field}";
  manyFields += "}";
  const struct {
    const char* name;
    std::string rtf;
  } cases[] = {
      {"deep groups", deep},
      {"deep groups inside a skipped destination", deepSkipped},
      {"unterminated group", "{\\rtf1 {\\b note"},
      {"unterminated document", "{\\rtf1 note"},
      {"huge \\bin", "{\\rtf1 {\\pict\\bin999999999 abc}}"},
      {"\\bin past the end", "{\\rtf1 \\bin6 abc}"},
      {"negative \\bin", "{\\rtf1 \\bin-5 abc}"},
      {"bad hex escape", "{\\rtf1 \\'zz}"},
      {"cut hex escape", "{\\rtf1 \\'4"},
      {"backslash at the end", "{\\rtf1 \\"},
      {"overlong control word", "{\\rtf1 \\" + std::string(40, 'a') + " x}"},
      {"overlong number", "{\\rtf1 \\fs12345678901 x}"},
      {"number beyond 32 bits", "{\\rtf1 \\fs4294967296 x}"},
      {"sign without a number", "{\\rtf1 \\fs- x}"},
      {"Unicode escape out of range", "{\\rtf1 \\u70000 x}"},
      {"too many runs", runs},
      {"too many fields", manyFields},
  };
  for (const auto& [name, rtf] : cases) {
    SCOPED_TRACE(name);
    QTextDocument document;
    EXPECT_EQ(ReadRtf(rtf, document), TRtfLoad::Fallback);
    // Every byte of the input must be there, with nothing lost or interpreted; the cases are all
    // ASCII, so the comparison is exact.
    EXPECT_EQ(document.toPlainText().toStdString(), rtf);
  }
}

// Work that grows with the input once, never with the input times itself.
TEST(RtfReaderTest, ALongLinkIsReadOnceForAllItsResults) {
  std::string rtf =
      "{\\rtf1{\\field{\\*\\fldinst HYPERLINK http://a.example/" + std::string(200000, 'x') + "}";
  // Reading the 200000-byte address anew for each of the 50000 results would mean some
  // 10,000,000,000 bytes of work. The added "y" instructions come after the address and must not
  // alter it.
  for (int i = 0; i < 50000; ++i) rtf += "{\\fldrslt}{\\*\\fldinst y}";
  rtf += "{\\fldrslt z}}}";
  QTextDocument document;
  ASSERT_EQ(ReadRtf(rtf, document), TRtfLoad::Rich);
  EXPECT_EQ(document.begin().begin().fragment().charFormat().anchorHref().size(), 17 + 200000);
}

TEST(RtfReaderTest, TheLimitsHoldAtTheirEdges) {
  const TRtfLimits limits{.maxBytes = 300, .maxDepth = 5, .maxPieces = 3};
  QTextDocument document;
  // The document's own group counts: with four inner groups the depth is 5, just allowed, and the
  // next line's fifth inner group makes it 6.
  EXPECT_EQ(ReadRtf("{\\rtf1{{{{x}}}}}", document, limits), TRtfLoad::Rich);
  EXPECT_EQ(ReadRtf("{\\rtf1{{{{{x}}}}}}", document, limits), TRtfLoad::Fallback);
  EXPECT_EQ(ReadRtf("{\\rtf1 a\\par b}", document, limits), TRtfLoad::Rich);
  // The added \b starts another run, and that one piece more goes over maxPieces.
  EXPECT_EQ(ReadRtf("{\\rtf1 a\\par b\\b c}", document, limits), TRtfLoad::Fallback);
  // 7 + 300 + 1 = 308 bytes, over the limit of 300. The fallback text is cut to the limit as well.
  const std::string big = "{\\rtf1 " + std::string(300, 'x') + "}";
  EXPECT_EQ(ReadRtf(big, document, limits), TRtfLoad::Fallback);
  EXPECT_EQ(document.toPlainText().toStdString(), big.substr(0, 300));
  // Too long a plain text is cut to 300 but stays Plain, since no RTF was refused.
  EXPECT_EQ(ReadRtf(std::string(400, 'y'), document, limits), TRtfLoad::Plain);
  EXPECT_EQ(document.toPlainText().size(), 300);
}

}  // namespace
}  // namespace ui::test
