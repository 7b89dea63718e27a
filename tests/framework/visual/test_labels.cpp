// Labels and link labels: sizing, the choice of drawing and the style they draw through, the link colour
// and font, and what a click on a link does.
#include <QImage>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/app.h"
#include "framework/core/aspects.h"
#include "framework/visual/labels.h"
#include "framework/visual/skindata.h"
#include "platform/os/shell.h"
#include "platform/rtl/textform.h"
#include "platform/ui/stdctrls/drawtext.h"
#include "platform/ui/stdctrls/panels.h"
#include "tests/framework/visual/notification_log.h"
#include "tests/platform/ui/form_test.h"

namespace vl {
namespace {

// A style that is not the system's, with the colours the link colour is taken from, and a record of what it
// was asked to draw.
class TLinkStyle : public ui::TCustomStyleServices {
 public:
  ui::TColor disabled = 0x808080, focused = 0xFFFFFF, highlight = 0x2040E0;
  bool enabled = true;
  struct Drawn {
    ui::TElementDetails details;
    rtl::String text;
    ui::TStyleTextOptions options;
  };
  // Mutable because DrawText is const and still has to add its record.
  mutable std::vector<Drawn> drawn;

  rtl::String Name() const override { return u"Fancy"; }
  bool Enabled() const override { return enabled; }
  bool IsSystemStyle() const override { return false; }
  // Colours other than the highlight are resolved by ColorToRGB, which is how clGrayText becomes a
  // real grey in the link colour cases.
  ui::TColor GetSystemColor(ui::TColor c) const override {
    return c == ui::clHighlight ? highlight : ui::ColorToRGB(c);
  }
  ui::TColor GetStyleFontColor(ui::TStyleFont font) const override {
    if (font == ui::sfComboBoxItemDisabled) return disabled;
    if (font == ui::sfComboBoxItemFocused) return focused;
    return ui::TCustomStyleServices::GetStyleFontColor(font);
  }
  void DrawText(ui::TCanvas& canvas, const ui::TElementDetails& details, rtl::StringView text,
                ui::TRect& rect, uint32_t flags, const ui::TStyleTextOptions& options) const override {
    // Measuring calls carry DT_CALCRECT and are left out, so the list holds real drawing. The base
    // class does its work in both cases.
    if (!(flags & ui::DT_CALCRECT)) drawn.push_back({details, rtl::String(text), options});
    ui::TCustomStyleServices::DrawText(canvas, details, text, rect, flags, options);
  }
};

// Puts the fake style in place as the style of skin "Fancy" (and, when asked, as the active style).
class TLinkStyleManager : public ui::TStyleManager {
 public:
  TLinkStyle fancy;
  // While this is false the system style is the active one and Fancy is reached by its name,
  // through a skin.
  bool fancyActive = false;
  // Null for a name other than the two known ones.
  ui::TCustomStyleServices* Style(rtl::StringView name) override {
    return name == u"Fancy" ? &fancy : name == u"Windows" ? &ui::SystemStyle() : nullptr;
  }
  ui::TCustomStyleServices* ActiveStyle() override {
    return fancyActive ? static_cast<ui::TCustomStyleServices*>(&fancy) : &ui::SystemStyle();
  }
  bool EngineIsBase() override { return true; }
  ui::TStyleEngine* Engine() override { return nullptr; }
};

// Runs each test with the fake manager installed and a skin named Fancy that leads to the fake
// style. Tests change the fields of manager.fancy to steer what the labels see, and read its drawn
// list to learn whether a label went through the style.
struct LabelsTest : ui::test::FormTest {
  TLinkStyleManager manager;
  rtl::Owned<TXStyleSkin> fancy;
  void SetUp() override {
    FormTest::SetUp();
    ui::SetStyleManager(&manager);
    fancy = rtl::MakeOwned<TXStyleSkin>(nullptr);
    fancy->SetStyleName(u"Fancy");
    fancy->SetSkinName(u"Fancy");
    // The engine gets a plain pointer. The fixture stays the owner and frees the skin in TearDown.
    SkinEngine()->Skins()->Add(fancy.get());
  }
  void TearDown() override {
    // The base class is torn down first, while the skin and the manager still exist. The manager
    // is a member of this fixture, so the global pointer has to be cleared before the fixture
    // dies.
    FormTest::TearDown();
    fancy.reset();
    ui::SetStyleManager(nullptr);
  }
  QImage Shot() { return form->Peer()->grab().toImage(); }
  // Height of one text line in the given font. With DT_CALCRECT the call measures, draws nothing
  // and returns the height, and a width of 1000 leaves one letter ample room.
  static int LineHeight(ui::TFont* font) {
    ui::TCanvas canvas;
    canvas.Font()->Assign(font);
    ui::TRect r{0, 0, 1000, 0};
    return ui::DrawText(canvas, u"X", r, ui::DT_CALCRECT);
  }
  // Perform delivers the press and the release at once, without the message queue, so what is
  // still missing when this returns was posted by the control.
  static void ClickOn(ui::TControl* c) {
    const ui::LPARAM at = ui::MakeLParam(1, 1);
    c->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, at);
    c->Perform(ui::WM_LBUTTONUP, 0, at);
  }
};

TEST_F(LabelsTest, VerticalAutoSizeKeepsTheWidthAndTakesTheWrappedHeight) {
  auto* label = Make<TXLabel>(form, 10, 10);
  const int line = LineHeight(label->Font());
  label->SetAutoSize(false);
  label->SetWordWrap(true);
  // A height of 5 is deliberately wrong. It stays until the vertical sizing is switched on, which
  // has to correct it without waiting for a new caption.
  label->SetBounds(10, 10, 70, 5);
  label->SetVerticalAutoSize(true);
  EXPECT_EQ(label->Height(), line) << "sized at once";
  label->SetCaption(u"one two three four five six seven");
  EXPECT_EQ(label->Width(), 70);
  // The number of lines depends on the font, so the test asks for a minimum.
  EXPECT_GE(label->Height(), 3 * line);
  EXPECT_EQ(label->Left(), 10);
  EXPECT_EQ(label->Top(), 10);
  // AutoSize beside it does not take the width either.
  label->SetAutoSize(true);
  label->SetCaption(u"one two three four five six seven eight");
  EXPECT_EQ(label->Width(), 70);
  // Without the vertical sizing the label narrows to its longest line.
  label->SetVerticalAutoSize(false);
  EXPECT_LT(label->Width(), 70);
}

TEST_F(LabelsTest, RightAlignedAutoSizeKeepsTheRightEdge) {
  auto* label = Make<TXLabel>(form, 200, 10);
  label->SetAlignment(ui::taRightJustify);
  label->SetCaption(u"Hi");
  // The right edge is the fixed point, so a wider text has to move Left: 30 pixels more width
  // means Left goes down by 30.
  const int right = label->Left() + label->Width();
  const int width = label->Width();
  label->SetCaption(u"Hello world");
  EXPECT_GT(label->Width(), width);
  EXPECT_EQ(label->Left() + label->Width(), right);
  label->SetCaption(u"H");
  EXPECT_EQ(label->Left() + label->Width(), right);
}

TEST_F(LabelsTest, DrawsThroughItsSkinsStyleWhileTheActiveStyleIsEnabled) {
  auto* label = Make<TXLabel>(form, 10, 10);
  label->SetCaption(u"Styled");
  label->SetGlowSize(3);
  label->Font()->SetColor(ui::clRed);
  // The skin name brings in the fake style although the active style is still the system's, so a
  // label's style can differ from the rest of the program.
  label->Skin()->SetSkinName(u"Fancy");
  ASSERT_TRUE(label->DrawsStyled());
  EXPECT_TRUE(label->Transparent()) << "the parent shows around the styled text";
  ShowActive();
  Shot();
  ASSERT_FALSE(manager.fancy.drawn.empty());
  // The last record counts, because showing the form may already have drawn the label. The
  // reference points into the list and must not be used after the clear below.
  const TLinkStyle::Drawn& d = manager.fancy.drawn.back();
  EXPECT_EQ(d.text, u"Styled");
  EXPECT_EQ(d.details, ui::GetElementDetails(ui::ttlTextLabelNormal));
  EXPECT_EQ(d.options.TextColor, ui::clRed);
  EXPECT_EQ(d.options.GlowSize, 3);
  label->SetEnabled(false);
  // Cleared so that the last record below was made after the label was disabled.
  manager.fancy.drawn.clear();
  Shot();
  ASSERT_FALSE(manager.fancy.drawn.empty());
  EXPECT_EQ(manager.fancy.drawn.back().details, ui::GetElementDetails(ui::ttlTextLabelDisabled));

  // The active style switched off: the next skin change or style change makes the label opaque and plain.
  manager.fancyActive = true;
  manager.fancy.enabled = false;
  // Setting the same name again still makes the label choose anew. Changing the enabled field of
  // the fake style notifies nobody, so the label needs this call to find out.
  label->Skin()->SetSkinName(u"Fancy");
  EXPECT_FALSE(label->DrawsStyled());
  EXPECT_FALSE(label->Transparent());
  manager.fancy.drawn.clear();
  Shot();
  EXPECT_TRUE(manager.fancy.drawn.empty());
  manager.fancy.enabled = true;
  // This time the style change message triggers the new choice, with the skin left alone.
  label->Perform(ui::CM_STYLECHANGED);
  EXPECT_TRUE(label->DrawsStyled());
  EXPECT_TRUE(label->Transparent());
}

TEST_F(LabelsTest, LinkColourComesFromTheStyle) {
  auto* link = Make<TXLinkLabel>(form, 10, 10);
  link->SetCaption(u"Home page");
  // The value is blue 0xCC, green 0x66 and red 0, as the lowest byte of a colour is red.
  EXPECT_EQ(link->Font()->Color(), 0xCC6600) << "the system style's link colour";
  EXPECT_EQ(LinkColor(ui::SystemStyle()), 0xCC6600);

  struct Case {
    ui::TColor disabled, focused;
    ui::TColor want;  // 0: the style's highlight
  };
  const Case cases[] = {
      {0x3366CC, 0xFFFFFF, 0x3366CC},  // a colour of its own
      {0x808080, 0xFFFFFF, 0},         // grey
      {ui::clGrayText, 0xFFFFFF, 0},   // grey once the system colour is resolved
      {0x3366CC, 0x3366CC, 0},         // the same as the focused items'
  };
  TLinkStyle& style = manager.fancy;
  link->Skin()->SetSkinName(u"Fancy");
  ShowActive();
  for (const Case& k : cases) {
    style.disabled = k.disabled;
    style.focused = k.focused;
    // For the grey row want is 0, so the expected colour is the highlight, 0x2040E0. The first row
    // expects its own 0x3366CC.
    const ui::TColor want = k.want ? k.want : style.highlight;
    EXPECT_EQ(LinkColor(style), want) << std::hex << k.disabled;
    // Taken afresh before each drawing, and drawn plainly, not through the style.
    style.drawn.clear();
    Shot();
    EXPECT_EQ(link->Font()->Color(), want) << std::hex << k.disabled;
    EXPECT_TRUE(style.drawn.empty());
  }
}

TEST_F(LabelsTest, ALinkLabelKeepsTheSharedLinkFont) {
  auto* link = rtl::New<TXLinkLabel>(form);
  // The name matters, because the form text below addresses the label as Link and its values have
  // to arrive in this very object.
  link->SetName(u"Link");
  link->SetParent(form);
  EXPECT_EQ(link->Font()->Height(), SkinFontLink()->Height());
  EXPECT_EQ(link->Font()->Name(), SkinFontLink()->Name());
  // A font given before the form is loaded does not survive the loading.
  link->Font()->SetHeight(-30);
  link->Font()->SetColor(ui::clRed);
  // The text carries no font, so the shared height and the link colour are restored by the loading
  // itself and not by values it reads.
  rtl::ReadComponentText(
      u"object F: TForm\n  object Link: TXLinkLabel\n    Caption = 'Home'\n"
      u"    Link = 'https://www.example.com/'\n  end\nend\n",
      form);
  EXPECT_EQ(link->Caption(), u"Home");
  EXPECT_EQ(link->Link(), u"https://www.example.com/");
  EXPECT_EQ(link->Font()->Height(), SkinFontLink()->Height());
  EXPECT_EQ(link->Font()->Color(), 0xCC6600);
  // Nor does scaling change it.
  link->ChangeScale(2, 1);
  EXPECT_EQ(link->Font()->Height(), SkinFontLink()->Height());
  // Underlined while the mouse is inside.
  link->Perform(ui::CM_MOUSEENTER);
  EXPECT_TRUE(link->Font()->Style().Contains(ui::fsUnderline));
  link->Perform(ui::CM_MOUSELEAVE);
  EXPECT_FALSE(link->Font()->Style().Contains(ui::fsUnderline));
}

TEST(LinkLabels, MailLinksAreToldFromWebLinks) {
  struct Case {
    const char16_t* link;
    bool mail;
  };
  const Case cases[] = {
      {u"someone@mail.example", true},
      {u"mailto:someone@mail.example", true},
      {u"MailTo:someone@mail.example", true},
      {u"https://host.example/@user", false},
      {u"http://user@host.example/", false},
      {u"www.example.com", false},
      {u"@host.example", false},
      {u"someone@", false},
      {u"a@b@c.example", false},
      {u"some one@mail.example", false},
  };
  for (const Case& k : cases) EXPECT_EQ(IsMailLink(k.link), k.mail) << rtl::StringToUtf8(k.link);
}

TEST_F(LabelsTest, AClickOpensTheLinkOrPostsTheActionAndAlwaysFiresOnClick) {
  std::vector<std::string> opened;
  // Stands in for the real launcher while it is in scope, so no browser or mail program starts. A
  // call that is not xdg-open with exactly one argument is recorded as a question mark and fails
  // the comparison.
  os::ScopedLauncher launcher{[&](const os::TLaunch& l) {
    opened.push_back(l.Argv.size() == 2 && l.Argv[0] == "xdg-open" ? l.Argv[1] : "?");
    return true;
  }};
  test::NotificationLog actions;
  TXSubscription watch = AppEngine()->Subscribe<TXActionAspect>(actions.Method());
  auto* link = Make<TXLinkLabel>(form, 10, 10);
  link->SetCaption(u"Link");
  int clicks = 0;
  link->OnClick = [&](rtl::TObject*) { ++clicks; };

  struct Case {
    const char16_t* link;
    int32_t action;
    const char* opens;  // "" for nothing
    const char* posts;  // "" for nothing
  };
  // A link goes before an action code: the row with both opens the address and posts nothing, and
  // 210 is posted when the link is empty. A mailto prefix in capitals is replaced and not doubled,
  // so each mail address is opened with one lower-case prefix.
  const Case cases[] = {
      {u"someone@mail.example", 0, "mailto:someone@mail.example", ""},
      {u"MAILTO:someone@mail.example", 0, "mailto:someone@mail.example", ""},
      {u"https://www.example.com/", 0, "https://www.example.com/", ""},
      {u"https://host.example/@user", 0, "https://host.example/@user", ""},
      {u"http://user@host.example/", 0, "http://user@host.example/", ""},
      {u"https://www.example.com/", 210, "https://www.example.com/", ""},
      {u"", 210, "", "TXActionAspect 210"},
      {u"", 0, "", ""},
      // Nothing but web and mail addresses is ever opened.
      {u"/usr/bin/xterm", 0, "", ""},
      {u"file:///etc/passwd", 0, "", ""},
      {u"www.example.com", 0, "", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(k.link) + " " + std::to_string(k.action));
    // The recorders outlive a row, so they are emptied before the link is set and clicked again.
    opened.clear();
    actions.lines.clear();
    clicks = 0;
    link->SetLink(k.link);
    link->SetActionCode(k.action);
    ClickOn(link);
    // The click has been handled completely by now. A posted action arrives when ProcessMessages
    // runs, so a handler never runs inside the click itself.
    EXPECT_TRUE(actions.lines.empty()) << "posted, not delivered at once";
    ui::ProcessMessages();
    // An empty string starts with its terminating zero, so the condition is false and the expected
    // list is empty.
    EXPECT_EQ(opened, *k.opens ? std::vector<std::string>{k.opens} : std::vector<std::string>{});
    EXPECT_EQ(actions.lines, *k.posts ? std::vector<std::string>{k.posts} : std::vector<std::string>{});
    // The event fires once in every row, also where nothing is opened or posted.
    EXPECT_EQ(clicks, 1);
  }
  // The senders are not cleared between rows, so this covers the whole table.
  for (rtl::TObject* sender : actions.senders) EXPECT_EQ(sender, link);
}

// Dark-enough pixels of a colour family in an area: blue ink for links.
int BluePixels(const QImage& img, const QRect& area) {
  int n = 0;
  // The bottom and right of a QRect are the last row and column inside it, so the inclusive loops
  // cover it exactly: top 95 with height 13 ends at row 107.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = img.pixelColor(x, y);
      // The link colour has blue 204 and red 0 and passes. White fails on its red and black on its
      // blue, so background and plain text are not counted.
      if (c.blue() > 150 && c.red() < 120) ++n;
    }
  return n;
}

// The longest run of blue pixels in one row of the area.
int LongestBlueRow(const QImage& img, const QRect& area) {
  int best = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    int run = 0;
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = img.pixelColor(x, y);
      // Another colour ends the run. Two blue pixels, a white one and three blue ones count 1, 2,
      // 0, 1, 2, 3, which gives 3.
      run = c.blue() > 150 && c.red() < 120 ? run + 1 : 0;
      best = std::max(best, run);
    }
  }
  return best;
}

TEST_F(LabelsTest, AFormOfLabelsLooksRight) {
  // The fake manager is taken out, so that the picture shows the labels without the test style.
  ui::SetStyleManager(nullptr);
  form->SetColor(ui::clWhite);
  // Returns the label with its own type, so the callers can go on with members of that class.
  auto add = [&](auto* label, int top, const char16_t* caption) {
    label->SetParent(form);
    label->SetLeft(10);
    label->SetTop(top);
    label->SetCaption(caption);
    return label;
  };
  add(rtl::New<TXLabel>(form), 10, u"A plain label");
  // The ampersand marks the next letter as the key. It is not shown itself, and the letter is
  // underlined.
  add(rtl::New<TXLabel>(form), 30, u"A second one, &underlined key");
  // The glow shows on a dark ground.
  auto* ground = Make<ui::TPanel>(form, 0, 48, 200, 24);
  ground->SetBevelOuter(ui::bvNone);
  ground->SetColor(ui::clNavy);
  auto* glow = rtl::New<TXLabel>(form);
  glow->SetParent(ground);
  // Width and height start at 0. The label sizes itself from its text, and the pixel loop at the
  // end relies on that size.
  glow->SetBounds(10, 4, 0, 0);
  glow->SetCaption(u"A glowing label");
  glow->SetGlowSize(2);
  auto* disabled = add(rtl::New<TXLabel>(form), 75, u"A disabled label");
  disabled->SetEnabled(false);
  auto* link = add(rtl::New<TXLinkLabel>(form), 95, u"A link");
  auto* hot = add(rtl::New<TXLinkLabel>(form), 115, u"A hot link");
  // The hot state is set by the message alone, so the test does not depend on where the real mouse
  // is.
  hot->Perform(ui::CM_MOUSEENTER);
  ShowActive();
  const QImage img = Shot();
  // Keeps the picture for a look by eye when the variable is set. Otherwise no file is written.
  if (const char* dir = std::getenv("ZT_SHOT_DIR")) img.save(QString(dir) + "/labels.png");

  // Left and Top are relative to the parent, so this fits controls placed directly on the form.
  // The glowing label sits on the panel, and its loop below has to add the top of the panel.
  auto area = [](ui::TControl* c) { return QRect(c->Left(), c->Top(), c->Width(), c->Height()); };
  EXPECT_GT(BluePixels(img, area(link)), 10) << "links are drawn in the link colour";
  // The hot link's underline runs under its whole text; the plain link's longest run is one glyph's.
  EXPECT_GT(LongestBlueRow(img, area(hot)), hot->Width() / 2);
  EXPECT_LT(LongestBlueRow(img, area(link)), link->Width() / 2);
  // A disabled label has no black ink; the glow leaves light pixels on the navy background.
  int dark = 0;
  // Black ink has a grey value near 0, while the paler disabled text stays above the limit of 60.
  for (int y = disabled->Top(); y < disabled->Top() + disabled->Height(); ++y)
    for (int x = disabled->Left(); x < disabled->Left() + disabled->Width(); ++x)
      if (qGray(img.pixel(x, y)) < 60) ++dark;
  EXPECT_EQ(dark, 0);
  // Plain navy has a grey value of 128 * 5 / 32 = 20, so a pixel above 120 cannot be the bare
  // background.
  int light = 0;
  for (int y = ground->Top() + glow->Top(); y < ground->Top() + glow->Top() + glow->Height(); ++y)
    for (int x = glow->Left(); x < glow->Left() + glow->Width(); ++x)
      if (qGray(img.pixel(x, y)) > 120) ++light;
  EXPECT_GT(light, 10);
}

}  // namespace
}  // namespace vl
