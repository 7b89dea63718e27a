// Group boxes (content area, erasing, transparency, frame and divider, accelerator), the etched divider and
// the scroll box's OnScroll.
#include <QImage>
#include <QWidget>

#include <vector>

#include "framework/visual/buttons.h"
#include "framework/visual/panels.h"
#include "framework/visual/windowutils.h"
#include "platform/ui/graphics/graphutil.h"
#include "platform/ui/stdctrls/drawtext.h"
#include "tests/platform/ui/form_test.h"

namespace vl {
namespace {

using ui::test::FormTest;

// A style whose switches the tests set: enabled or not, the system style or another, its button shades, and
// a parent background painted in magenta so that it shows where it was drawn.
class TProbeStyle : public ui::TCustomStyleServices {
 public:
  bool enabled = true;
  bool system = true;
  ui::TColor shadow = ui::clBlack, highlight = ui::clWhite;
  // Mutable because drawing is const. It fills only while system is false and is not cleared
  // between calls.
  mutable std::vector<ui::TRect> elements;  // where elements other than the system style's went
  rtl::String Name() const override { return u"Probe"; }
  bool Enabled() const override { return enabled; }
  bool IsSystemStyle() const override { return system; }
  // Replaces just the two shades a divider or frame is drawn with; other colours resolve as usual,
  // so the rest of the painting stays realistic.
  ui::TColor GetSystemColor(ui::TColor c) const override {
    return c == ui::clBtnShadow ? shadow : c == ui::clBtnHighlight ? highlight : ui::ColorToRGB(c);
  }
  void DrawElement(ui::TCanvas& canvas, const ui::TElementDetails& d, const ui::TRect& r) const override {
    if (!system) elements.push_back(r);
    ui::TCustomStyleServices::DrawElement(canvas, d, r);
  }
  void DrawParentBackground(ui::TControl*, ui::TCanvas& canvas, const ui::TRect& r) const override {
    canvas.Brush()->SetStyle(ui::bsSolid);
    canvas.Brush()->SetColor(ui::clFuchsia);
    canvas.FillRect(r);
  }
};

// Puts the probe style in place as the active style and as the style of the skin "Probe".
class TProbeManager : public ui::TStyleManager {
 public:
  TProbeStyle style;
  rtl::Owned<TXStyleSkin> skin;
  // The manager is installed before the skin is made and named, so a lookup of "Probe" during that
  // set-up already finds the style above. The engine's list gets a plain pointer, while this
  // object keeps the ownership.
  TProbeManager() {
    ui::SetStyleManager(this);
    skin = rtl::MakeOwned<TXStyleSkin>(nullptr);
    skin->SetStyleName(u"Probe");
    skin->SetSkinName(u"Probe");
    SkinEngine()->Skins()->Add(skin.get());
  }
  // The skin is released by hand because members are destroyed only after this body, when the
  // manager would no longer be installed.
  ~TProbeManager() override {
    skin.reset();
    ui::SetStyleManager(nullptr);
  }
  ui::TCustomStyleServices* Style(rtl::StringView name) override {
    // An unknown name gives null, and "Windows" gives the real system style rather than the probe.
    return name == u"Probe" ? &style : name == u"Windows" ? &ui::SystemStyle() : nullptr;
  }
  ui::TCustomStyleServices* ActiveStyle() override { return &style; }
  bool EngineIsBase() override { return true; }
  ui::TStyleEngine* Engine() override { return nullptr; }
};

// The height of a "0" in the control's own font. The expected positions are worked out from it, so
// the tests hold whatever font the machine has.
int ZeroHeight(const ui::TControl& c) {
  int w = 0, h = 0;
  MeasureText(*c.Font(), u"0", w, h);
  return h;
}

int TextWidth(const ui::TControl& c, rtl::StringView text) {
  int w = 0, h = 0;
  MeasureText(*c.Font(), text, w, h);
  return w;
}

// Lets pending layout and paint work finish before the grab; otherwise the picture could show the
// state before the last change.
QImage Shot(ui::TWinControl* c) {
  ui::RunUntilIdle();
  return c->Peer()->grab().toImage();
}

// Turns a Qt pixel into the toolkit's colour number so that it compares directly with the colour
// constants. Alpha is dropped.
ui::TColor At(const QImage& img, int x, int y) {
  const QRgb p = img.pixel(x, y);
  return ui::RGB(qRed(p), qGreen(p), qBlue(p));
}

using GroupBoxTest = FormTest;

TEST_F(GroupBoxTest, ContentLiesBelowTheCaptionLineAndInsideTheFrame) {
  auto* box = Make<TXGroupBox>(form, 0, 0, 185, 105);
  // A box that was given no bounds starts out at 185 by 105, the size the first box is given
  // explicitly.
  EXPECT_EQ(rtl::New<TXGroupBox>(form)->BoundsRect(), ui::Bounds(0, 0, 185, 105));
  auto* content = Make<ui::TCustomControl>(box, 0, 0, 10, 10);
  content->SetAlign(ui::alClient);
  const int h = ZeroHeight(*box);
  ASSERT_GT(h, 0);
  // The 3-D frame takes 2 pixels on each side and the flat one 1, both below the caption line of
  // height h. A divider takes one row below that line and nothing at the sides, and no frame
  // leaves the full 185 by 105 even for the caption.
  struct Case {
    TXFrameStyle style;
    bool ctl3D;
    ui::TRect content;
  } cases[] = {
      {xfsGroupBox, true, {2, h + 2, 183, 103}}, {xfsGroupBox, false, {1, h + 1, 184, 104}},
      {xfsDivider, true, {0, h + 1, 185, 105}},  {xfsDivider, false, {0, h + 1, 185, 105}},
      {xfsNone, true, {0, 0, 185, 105}},         {xfsNone, false, {0, 0, 185, 105}},
  };
  // Each change of the frame style or the 3-D look places the content anew.
  for (const Case& c : cases) {
    box->SetFrameStyle(c.style);
    box->SetCtl3D(c.ctl3D);
    EXPECT_EQ(content->BoundsRect(), c.content) << int(c.style) << " 3-D " << c.ctl3D;
  }
}

TEST_F(GroupBoxTest, ErasesByTheActiveStyleAndItsTransparency) {
  TProbeManager manager;
  auto* box = Make<TXGroupBox>(form, 0, 0, 40, 30);
  box->SetColor(ui::clBlue);
  auto bitmap = rtl::MakeOwned<ui::TBitmap>();
  bitmap->SetSize(40, 30);
  ui::TCanvas& canvas = *bitmap->Canvas();
  struct Case {
    bool styled, transparent;
    ui::LRESULT result;
    ui::TColor painted;  // what the erase leaves (white: nothing)
  } cases[] = {
      {true, false, 0, ui::clWhite},   // the style paints it with the rest
      {true, true, 1, ui::clFuchsia},  // the parent's background through the style
      {false, true, 1, ui::clWhite},   // left to the parent
      {false, false, 1, ui::clBlue},   // its own colour
  };
  // The canvas is made white again for each case, so a colour left by the case before cannot pass
  // for this one's erase.
  for (const Case& c : cases) {
    manager.style.enabled = c.styled;
    box->SetTransparent(c.transparent);
    canvas.Brush()->SetColor(ui::clWhite);
    canvas.FillRect(ui::Rect(0, 0, 40, 30));
    // The message carries the canvas itself in its first parameter. A result of 0 leaves the
    // erasing to the later paint, and 1 reports it as dealt with.
    EXPECT_EQ(box->Perform(ui::WM_ERASEBKGND, reinterpret_cast<ui::WPARAM>(&canvas)), c.result)
        << c.styled << c.transparent;
    EXPECT_EQ(canvas.Pixel(20, 15), c.painted) << c.styled << c.transparent;
  }
}

TEST_F(GroupBoxTest, ATransparentBoxShowsItsParentThroughItsWindow) {
  form->SetColor(ui::clRed);
  auto* box = Make<TXGroupBox>(form, 20, 20, 150, 80);
  box->SetColor(ui::clBlue);
  box->SetFrameStyle(xfsNone);
  ShowActive();
  // A transparent box must repaint in full on a change of either width or height, so both flags
  // are expected together when it is on and neither when it is off.
  const uint32_t redraw = ui::CS_HREDRAW | ui::CS_VREDRAW;
  EXPECT_EQ(box->WindowParams().ExStyle & ui::WS_EX_TRANSPARENT, 0u);
  // The point (90, 60) of the form is (70, 40) in the box, well inside its 150 by 80, so it shows
  // either the box's blue or the form's red.
  EXPECT_EQ(At(Shot(form), 90, 60), ui::clBlue);

  box->SetTransparent(true);  // made anew as a transparent window
  EXPECT_NE(box->WindowParams().ExStyle & ui::WS_EX_TRANSPARENT, 0u);
  EXPECT_EQ(box->WindowParams().WindowClassStyle & redraw, redraw);
  // With this attribute set, Qt takes the widget to paint all its own pixels and does not draw
  // what lies behind it. It has to be off for the red to come through. The peer is fetched again
  // each time because the window is remade.
  EXPECT_FALSE(box->Peer()->testAttribute(Qt::WA_OpaquePaintEvent));
  EXPECT_EQ(At(Shot(form), 90, 60), ui::clRed);

  box->SetTransparent(false);
  EXPECT_EQ(box->WindowParams().ExStyle & ui::WS_EX_TRANSPARENT, 0u);
  EXPECT_EQ(box->WindowParams().WindowClassStyle & redraw, 0u);
  EXPECT_TRUE(box->Peer()->testAttribute(Qt::WA_OpaquePaintEvent));
  EXPECT_EQ(At(Shot(form), 90, 60), ui::clBlue);
}

TEST_F(GroupBoxTest, TheFrameOpensForTheCaptionOnly) {
  TProbeManager manager;
  auto* box = Make<TXGroupBox>(form, 10, 10, 160, 80);
  ShowActive();
  const int h = ZeroHeight(*box);
  for (bool styled : {true, false}) {
    // The skin's style draws the frame; without it the platform's 3-D frame, its dark line on top.
    box->Skin()->SetSkinName(styled ? u"" : u"Probe");
    manager.style.enabled = styled;
    // A caption without ink: the gap shows the background alone.
    box->SetCaption(u"    ");
    QImage img = Shot(box);
    // The styled frame runs along the middle of the caption line and the 3-D one a row higher:
    // with h = 16 these are rows 8 and 7. The background is sampled three rows lower, clear of
    // either frame's thickness.
    const int row = styled ? h / 2 : h / 2 - 1;
    const ui::TColor frame = At(img, 2, row), background = At(img, 2, row + 3);
    EXPECT_NE(frame, background) << styled;
    // The caption starts 8 pixels from the left, so the gap covers x from 8 up to 8 plus the
    // text's width.
    const int captionRight = 8 + TextWidth(*box, u"    ");
    // Guards the loop below: a font with very narrow spaces would leave hardly any gap to test.
    ASSERT_GT(captionRight, 12);
    for (int x = 8; x < captionRight; ++x) EXPECT_EQ(At(img, x, row), background) << styled << " x " << x;
    EXPECT_EQ(At(img, captionRight + 2, row), frame) << styled;

    box->SetCaption(u"");
    img = Shot(box);
    // Without a caption the styled frame moves up to row 0, while the 3-D frame stays where it
    // was.
    const int top = styled ? 0 : row;
    for (int x = 2; x < 150; ++x) ASSERT_EQ(At(img, x, top), frame) << styled << " x " << x;
  }
}

TEST(EtchedDivider, TwoLevelLinesOrOneWhenTheColoursAgree) {
  auto bitmap = rtl::MakeOwned<ui::TBitmap>();
  bitmap->SetSize(120, 40);
  ui::TCanvas& canvas = *bitmap->Canvas();
  auto clear = [&] {
    canvas.Brush()->SetColor(ui::clWhite);
    canvas.FillRect(ui::Rect(0, 0, 120, 40));
  };
  // Rows of the rectangle (10, 20)-(110, 30): the lines at y = 20 + (10 - 2) / 2 and one below.
  auto row = [&](int y) {
    // Reads 102 pixels, x from 9 to 110, which is the line's 100 and one more at each end, so a
    // line that is too long shows up as well as one that is too short.
    std::vector<ui::TColor> r;
    for (int x = 9; x <= 110; ++x) r.push_back(canvas.Pixel(x, y));
    return r;
  };
  // Builds the row expected for a line: 100 pixels of the colour between two white ones.
  auto line = [](ui::TColor c) {
    std::vector<ui::TColor> r(102, c);
    r.front() = r.back() = ui::clWhite;  // from the left edge up to, not including, the right edge
    return r;
  };
  const ui::TRect rect = ui::Rect(10, 20, 110, 30);
  const ui::TColor base = ui::RGB(200, 150, 100);
  clear();
  DrawDivider(canvas, rect, base);
  // The two lines are centred as a pair in the height of 10, so the dark one lies at y = 24 and
  // the light one at 25.
  EXPECT_EQ(row(24), line(ui::GetShadowColor(base, -50)));
  EXPECT_EQ(row(25), line(ui::GetHighLightColor(base, 19)));
  // The rows just above and below stay white, which proves the divider is exactly two pixels
  // thick.
  EXPECT_EQ(row(23), std::vector<ui::TColor>(102, ui::clWhite));
  EXPECT_EQ(row(26), std::vector<ui::TColor>(102, ui::clWhite));

  TProbeStyle style;
  // Both shades are made equal, which is the case where a second line would only thicken the
  // first.
  style.shadow = style.highlight = ui::clGreen;
  clear();
  DrawStyledDivider(style, canvas, rect);
  EXPECT_EQ(row(24), line(ui::clGreen));
  EXPECT_EQ(row(25), std::vector<ui::TColor>(102, ui::clWhite)) << "equal colours draw one line";

  // Another style draws its menu separator, centred by its own height.
  style.system = false;
  clear();
  DrawStyledDivider(style, canvas, rect);
  const int h = style.GetElementSize(ui::PopupSeparatorDetails()).cy;
  ASSERT_EQ(style.elements.size(), 1u);
  // The separator keeps the full width and its own height h. With h = 4, for example, it would run
  // from y = 23 to 27.
  EXPECT_EQ(style.elements[0], ui::Rect(10, 20 + (10 - h) / 2, 110, 20 + (10 - h) / 2 + h));
}

TEST_F(GroupBoxTest, TheDividerRunsFromAfterTheCaptionToTheRightEdge) {
  auto* box = Make<TXGroupBox>(form, 10, 10, 160, 60);
  box->SetFrameStyle(xfsDivider);
  box->SetCaption(u"Ab");
  ShowActive();
  const QImage img = Shot(box);
  // The pair of lines is centred in the caption line: with h = 16 the dark one is at row 7 and the
  // light one at row 8.
  const int h = ZeroHeight(*box), y = (h - 2) / 2;
  // The line starts after the caption's left margin of 8, the text and a gap of 6 that grows with
  // the screen's resolution.
  const int start = 8 + TextWidth(*box, u"Ab") + ScaleByDpi(6);
  const ui::TColor shadow = ui::SystemStyle().GetSystemColor(ui::clBtnShadow);
  const ui::TColor highlight = ui::SystemStyle().GetSystemColor(ui::clBtnHighlight);
  // Samples the first pixel of the line, one in the middle and the last column of the box, which
  // is 160 wide.
  for (int x : {start, 80, 159}) {
    EXPECT_EQ(At(img, x, y), shadow) << x;
    EXPECT_EQ(At(img, x, y + 1), highlight) << x;
  }
  // One pixel further left there is no line yet, so the start is exact.
  EXPECT_NE(At(img, start - 1, y), shadow);
}

TEST_F(GroupBoxTest, ItsAcceleratorFocusesItsFirstChild) {
  auto* box = Make<TXGroupBox>(form, 10, 10, 200, 120);
  box->SetCaption(u"&Options");
  auto* first = Make<TXButton>(box, 10, 30);
  auto* second = Make<TXButton>(box, 10, 60);
  auto* outside = Make<TXButton>(form, 250, 10);
  ShowActive();
  outside->SetFocus();
  // The form passes the key on to its controls. 'x' matches no caption, so the result is 0 and the
  // focus stays put.
  EXPECT_EQ(form->Perform(ui::CM_DIALOGCHAR, 'x'), 0);
  EXPECT_TRUE(outside->Focused());
  // A small 'o' matches the capital in "&Options", and 1 means the key was used.
  EXPECT_EQ(form->Perform(ui::CM_DIALOGCHAR, 'o'), 1);
  EXPECT_TRUE(first->Focused());
  EXPECT_FALSE(second->Focused());
  // A box that cannot take the focus leaves the key to others.
  outside->SetFocus();
  box->SetEnabled(false);
  EXPECT_EQ(form->Perform(ui::CM_DIALOGCHAR, 'o'), 0);
  EXPECT_TRUE(outside->Focused());
}

using ScrollBoxTest = FormTest;

TEST_F(ScrollBoxTest, OnScrollFiresOnScrollingAndOnResizing) {
  auto* box = Make<TXScrollBox>(form, 10, 10, 100, 100);
  for (ui::TControlScrollBar* bar : {box->HorzScrollBar(), box->VertScrollBar()}) {
    EXPECT_TRUE(bar->Smooth());
    EXPECT_TRUE(bar->Tracking());
  }
  box->SetAutoScroll(true);
  // The child ends at y = 270, far below the box's 100, so there is something to scroll to
  // vertically.
  Make<ui::TCustomControl>(box, 0, 250, 20, 20);
  ShowActive();
  int fired = 0;
  box->OnScroll = [&](rtl::TObject* sender) {
    EXPECT_EQ(sender, box);
    ++fired;
  };
  box->Perform(ui::WM_VSCROLL, ui::SB_LINEDOWN);
  EXPECT_GT(fired, 0) << "scrolled";
  EXPECT_GT(box->VertScrollBar()->Position(), 0);
  // Counts from zero again so that the resize has to fire the event by itself. At 140 high the box
  // is still shorter than its content.
  fired = 0;
  box->SetBounds(10, 10, 120, 140);
  EXPECT_GT(fired, 0) << "resized";
}

}  // namespace
}  // namespace vl
