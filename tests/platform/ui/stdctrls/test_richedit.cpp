// The rich edit: content in and out through streams (the installed codec, or plain text), its plain lines
// with and without a window, and clicks on the addresses in its text.
#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include "platform/rtl/filestreams.h"
#include "platform/ui/stdctrls/richedit.h"
#include "tests/platform/ui/form_test.h"

namespace ui::test {
namespace {

// A stand-in for the RTF codec: "{B}text" loads bold text; writing gives the text in braces.
class FakeCodec : public TRichTextCodec {
 public:
  // The first three characters are dropped unread, whatever they are, so the input needs at least
  // that many. The text is put in first, since the bold format can only be laid over text that is
  // there.
  void Read(const rtl::RawByteString& bytes, QTextDocument& document) override {
    document.setPlainText(QString::fromStdString(bytes.substr(3)));
    QTextCursor c(&document);
    c.select(QTextCursor::Document);
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    c.mergeCharFormat(f);
  }
  rtl::RawByteString Write(const QTextDocument& document) override {
    // Bold may sit in the format of the first block or in that of its first piece of text, so both
    // are looked at. Later blocks don't count.
    const bool bold = document.begin().charFormat().fontWeight() == QFont::Bold ||
                      document.begin().begin().fragment().charFormat().fontWeight() == QFont::Bold;
    return (bold ? "{B}" : "{}") + document.toPlainText().toStdString();
  }
};

// The codec is handed over by address and used by every rich edit, and the one in these tests is a
// local variable. It is therefore taken out after each test, which also gives the next one the
// default behaviour.
struct RichEditTest : FormTest {
  void TearDown() override {
    SetRichTextCodec(nullptr);
    FormTest::TearDown();
  }
  static rtl::RawByteString Saved(TXRichEdit& re) {
    rtl::TStringStream out;
    re.SaveToStream(out);
    return out.DataString();
  }
  // A press on the character at a position of the text.
  static void PressAt(TXRichEdit& re, int position, Qt::MouseButton button = Qt::LeftButton) {
    // The cast is unchecked, so the control must have its window before this is called.
    auto* view = static_cast<QTextEdit*>(re.NativeWidget());
    QTextCursor c(view->document());
    c.setPosition(position);
    // The rectangle is that of the caret in front of the character, in the viewport's coordinates.
    // Two pixels further right the point lies on the character itself, and the events go to the
    // viewport to match.
    const QRect r = view->cursorRect(c);
    const QPointF p(r.center().x() + 2, r.center().y());
    QMouseEvent press(QEvent::MouseButtonPress, p, view->viewport()->mapToGlobal(p), button, button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &press);
    // On release the button is named as the one let go, while none is held any more.
    QMouseEvent release(QEvent::MouseButtonRelease, p, view->viewport()->mapToGlobal(p), button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &release);
  }
};

// With no codec installed, plain bytes are read as UTF-8, so C3 A9 becomes one "é". Saving still
// gives rich text, which has to load again to the same text.
TEST_F(RichEditTest, PlainTextLoadsAndGoesOutAsRichTextWithoutAWindow) {
  auto* re = Make<TXRichEdit>();
  int changes = 0;
  re->OnChange = [&](rtl::TObject*) { ++changes; };
  rtl::TStringStream in("Title line\r\nsecond \xC3\xA9");
  re->LoadFromStream(in);
  EXPECT_EQ(re->Lines()->Count(), 2);
  EXPECT_EQ(re->Lines()->Get(0), u"Title line");
  EXPECT_EQ(re->Text(), u"Title line\r\nsecond \u00e9");
  // How often a load tells of a change is left open; it must do so at least once.
  EXPECT_GE(changes, 1);
  const rtl::RawByteString saved = Saved(*re);
  // Searching backwards from position 0 can only match at the very start, so this checks that the
  // output begins with the RTF header.
  EXPECT_EQ(saved.rfind("{\\rtf1", 0), 0u) << saved;
  re->Clear();
  EXPECT_EQ(re->Lines()->Count(), 0);
  rtl::TStringStream again(saved);
  // The same call that took plain text must now recognise rich text, or the markup would show up
  // in Text.
  re->LoadFromStream(again);
  EXPECT_EQ(re->Text(), u"Title line\r\nsecond \u00e9");
  EXPECT_FALSE(re->HandleAllocated());
}

// The content is loaded before the window exists and read again after it has gone, so the document
// has to belong to the control and not to its widget.
TEST_F(RichEditTest, TheCodecReadsAndWritesAndTheContentOutlivesTheWindow) {
  FakeCodec codec;
  SetRichTextCodec(&codec);
  auto* re = Make<TXRichEdit>();
  rtl::TStringStream in("{B}Note\nmore");
  re->LoadFromStream(in);
  EXPECT_EQ(re->Lines()->Get(0), u"Note");
  re->SetReadOnly(true);
  re->HandleNeeded();
  auto* view = qobject_cast<QTextEdit*>(re->NativeWidget());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->toPlainText(), "Note\nmore");
  EXPECT_TRUE(view->isReadOnly());
  // Text set as plain text replaces the content in the widget too.
  re->SetText(u"plain");
  EXPECT_EQ(view->toPlainText(), "plain");
  // The empty braces show that the bold format went with the old content.
  EXPECT_EQ(Saved(*re), "{}plain");
  // The first load read the stream to its end, so it has to be wound back before the second.
  in.SetPosition(0);
  re->LoadFromStream(in);
  re->SetParent(nullptr);  // the window goes
  // Lets the work still queued for the old window finish, so the content is read when the widget
  // is really out of use.
  RunUntilIdle();
  EXPECT_EQ(Saved(*re), "{B}Note\nmore");
  EXPECT_EQ(re->Lines()->Get(1), u"more");
}

TEST_F(RichEditTest, AClickOnAnAddressReportsItsTextAndButton) {
  auto* re = Make<TXRichEdit>();
  re->SetBounds(10, 10, 380, 200);
  std::vector<std::string> clicks;
  re->OnURLClick = [&](rtl::TObject* sender, const rtl::String& url, TMouseButton button) {
    EXPECT_EQ(sender, re);
    clicks.push_back(rtl::StringToUtf8(url) + (button == mbLeft ? " left" : " right"));
  };
  // Each address is followed by punctuation, a comma and a full stop, that must not become part of
  // what is reported.
  re->SetText(u"see http://example.com/a?b=1, or\r\nmailto:someone@example.com.");
  ShowActive();
  PressAt(*re, 8);
  PressAt(*re, 10, Qt::RightButton);
  PressAt(*re, 1);  // plain text
  // The document counts a line break as one character, so the start of the second line is measured
  // with "\n" although the text was set with CR LF.
  const int mail = static_cast<int>(QString("see http://example.com/a?b=1, or\n").size());
  PressAt(*re, mail + 3);
  EXPECT_EQ(clicks,
            (std::vector<std::string>{"http://example.com/a?b=1 left", "http://example.com/a?b=1 right",
                                      "mailto:someone@example.com left"}));
  re->SetAutoURLDetect(false);
  // Without detection the address is plain text, and the count stays at the three clicks from
  // before.
  PressAt(*re, 8);
  EXPECT_EQ(clicks.size(), 3u);
}

TEST_F(RichEditTest, ALinkOfTheNoteReportsItsTarget) {
  auto* re = Make<TXRichEdit>();
  re->SetBounds(10, 10, 380, 200);
  rtl::TStringStream in(
      "{\\rtf1 Read {\\field{\\*\\fldinst HYPERLINK \"https://example.org/agenda\"}"
      "{\\fldrslt\\ul our agenda}} or www.example.com\\par}");
  re->LoadFromStream(in);
  std::vector<std::string> clicks;
  re->OnURLClick = [&](rtl::TObject*, const rtl::String& url, TMouseButton button) {
    clicks.push_back(rtl::StringToUtf8(url) + (button == mbLeft ? " left" : " right"));
  };
  ShowActive();
  PressAt(*re, 10);  // inside "our agenda"
  PressAt(*re, 24);  // inside the address in the text
  PressAt(*re, 1);
  EXPECT_EQ(clicks, (std::vector<std::string>{"https://example.org/agenda left", "www.example.com left"}));
  // The link is the note's own: it reports its click without the detection of addresses.
  re->SetAutoURLDetect(false);
  PressAt(*re, 10, Qt::RightButton);
  PressAt(*re, 24);
  EXPECT_EQ(clicks.back(), "https://example.org/agenda right");
  // Of the last two clicks only the one on the link counts, which makes three in all.
  EXPECT_EQ(clicks.size(), 3u);
}

// Links of the content show as links; that look is the edit's own, and the content goes out as it came in.
TEST_F(RichEditTest, LinksShowUnderlinedInTheLinkColourAndGoOutAsTheyCame) {
  auto* re = Make<TXRichEdit>();
  // The first link has no colour and must get the link colour. The second is red by the note's own
  // colour table and must stay so.
  rtl::TStringStream in(
      "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}See {\\field{\\*\\fldinst HYPERLINK "
      "\"https://example.org/\"}{\\fldrslt plain}} and {\\field{\\*\\fldinst HYPERLINK "
      "\"mailto:a@example.org\"}{\\fldrslt\\cf1 red}}\\par or www.exa{\\b mple}.org.}");
  re->LoadFromStream(in);
  QTextBlock block = re->Document()->begin();
  std::vector<QTextCharFormat> formats;
  // A fragment is a run of text in one format. The first line therefore falls into four: "See ",
  // the first link, " and " and the second link.
  for (auto it = block.begin(); !it.atEnd(); ++it) formats.push_back(it.fragment().charFormat());
  ASSERT_EQ(formats.size(), 4u);
  EXPECT_FALSE(formats[0].fontUnderline());
  EXPECT_FALSE(formats[0].hasProperty(QTextFormat::ForegroundBrush));
  EXPECT_TRUE(formats[1].fontUnderline());
  EXPECT_EQ(formats[1].foreground().color(), QGuiApplication::palette().color(QPalette::Link));
  EXPECT_TRUE(formats[3].fontUnderline());
  EXPECT_EQ(formats[3].foreground().color(), QColor(255, 0, 0)) << "the note's own colour stays";
  // An address in the text shows as a link too, across its formatting, without its full stop.
  std::vector<std::pair<std::string, bool>> runs;
  // The bold "mple" splits the address into three runs. All three must be underlined, so detection
  // has to work on the line's text and not run by run.
  for (auto it = block.next().begin(); !it.atEnd(); ++it)
    runs.emplace_back(it.fragment().text().toStdString(), it.fragment().charFormat().fontUnderline());
  EXPECT_EQ(runs, (std::vector<std::pair<std::string, bool>>{
                      {"or ", false}, {"www.exa", true}, {"mple", true}, {".org", true}, {".", false}}));

  const rtl::RawByteString out = Saved(*re);
  EXPECT_EQ(out.find("\\ul"), std::string::npos) << out;
  // The closing brace right behind the red entry shows that the colour table ends there and no
  // colour was added for the links.
  EXPECT_NE(out.find("\\red255\\green0\\blue0;}"), std::string::npos) << out;
  EXPECT_EQ(out.find("\\blue255"), std::string::npos) << "no link colour in the note: " << out;
  // Loading what went out shows the same.
  rtl::TStringStream again(out);
  re->LoadFromStream(again);
  // The output is compared whole, so a link look that crept into the content on loading or saving
  // would show here.
  EXPECT_EQ(Saved(*re), out);
}

TEST_F(RichEditTest, ALinkHandlerMayFreeTheForm) {
  auto* re = Make<TXRichEdit>();
  re->SetBounds(10, 10, 380, 200);
  re->SetText(u"www.example.com");
  re->OnURLClick = [&](rtl::TObject*, const rtl::String&, TMouseButton) {
    if (TForm* f = alive.Get()) rtl::Free(f);
  };
  ShowActive();
  // The click lands inside the address and calls the handler while the edit is still dealing with
  // the mouse.
  PressAt(*re, 3);
  EXPECT_FALSE(alive);
  // Events still queued when the form was freed are run too, so one that reaches for the freed
  // edit would show up within this test.
  RunUntilIdle();
}

}  // namespace
}  // namespace ui::test
