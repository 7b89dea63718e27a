// Panels (bevels, border, caption, the content area) and the progress bar (range, steps, marquee).
#include <QImage>
#include <QProgressBar>

#include "platform/ui/stdctrls/panels.h"
#include "platform/ui/stdctrls/progress.h"
#include "tests/platform/ui/form_test.h"

namespace ui::test {
namespace {

// Makes the panel's content area readable for the test and changes nothing in how it behaves.
class TOpenPanel : public TPanel {
 public:
  explicit TOpenPanel(rtl::TComponent* owner) : TPanel(owner) {}
  using TPanel::ContentRect;
};

using PanelTest = FormTest;

// The inset is the border width, plus the bevel width for each bevel that isn't bvNone, plus 2 for
// bsSingle. The last case gives 1 + 1 + 1 + 2 = 5, and the second one 0, as a bevel width without
// a bevel counts for nothing.
TEST_F(PanelTest, ItsContentLiesInsideTheEdgeTheBorderAndTheBevels) {
  struct Case {
    TBevelCut outer, inner;
    int bevelWidth, borderWidth;
    TFormBorderStyle style;
    int inset;
  } cases[] = {
      {bvRaised, bvNone, 1, 0, bsNone, 1},      {bvNone, bvNone, 1, 0, bsNone, 0},
      {bvRaised, bvLowered, 2, 3, bsNone, 7},   {bvNone, bvNone, 1, 0, bsSingle, 2},
      {bvLowered, bvRaised, 1, 1, bsSingle, 5},
  };
  auto* panel = Make<TOpenPanel>(form, 0, 0, 100, 60);
  // A child aligned to the client fills the content area, and follows it when the bevels change.
  auto* content = Make<TPanel>(panel, 0, 0, 10, 10);
  content->SetAlign(alClient);
  // One panel goes through all cases, so each case sets all five properties and nothing is left
  // from the one before.
  for (const Case& c : cases) {
    panel->SetBevelOuter(c.outer);
    panel->SetBevelInner(c.inner);
    panel->SetBevelWidth(c.bevelWidth);
    panel->SetBorderWidth(c.borderWidth);
    panel->SetBorderStyle(c.style);
    EXPECT_EQ(panel->ContentRect(), Rect(c.inset, c.inset, 100 - c.inset, 60 - c.inset)) << c.inset;
    // Nothing asks for a new alignment here: the setters themselves must move the child when the
    // content area changes.
    EXPECT_EQ(content->BoundsRect(), panel->ContentRect()) << c.inset;
  }
  EXPECT_THROW(panel->SetBorderStyle(bsDialog), rtl::EInvalidOperation);
}

TEST_F(PanelTest, PaintsItsBevelsColourAndCaption) {
  form->SetColor(clWhite);
  auto* panel = Make<TPanel>(form, 20, 20, 120, 50);
  panel->SetColor(clSilver);
  ShowActive();
  // Each call paints the panel anew, in its own coordinates, so its corners are (0, 0) and (119,
  // 49) wherever it lies on the form.
  auto shot = [&] { return panel->Peer()->grab().toImage(); };
  QImage img = shot();
  // Raised: light above and left, dark below and right.
  EXPECT_EQ(img.pixelColor(0, 0), ToQColor(clBtnHighlight));
  EXPECT_EQ(img.pixelColor(0, 30), ToQColor(clBtnHighlight));
  EXPECT_EQ(img.pixelColor(119, 49), ToQColor(clBtnShadow));
  EXPECT_EQ(img.pixelColor(60, 49), ToQColor(clBtnShadow));
  // The bevel is one pixel wide, so this point is already inside it and shows the panel's own
  // colour.
  EXPECT_EQ(img.pixelColor(3, 3), ToQColor(clSilver));
  panel->SetBevelOuter(bvLowered);
  img = shot();
  EXPECT_EQ(img.pixelColor(0, 0), ToQColor(clBtnShadow));
  EXPECT_EQ(img.pixelColor(119, 49), ToQColor(clBtnHighlight));
  // The caption in the middle, by default.
  auto inkAt = [](const QImage& i, QRect area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (qGray(i.pixel(x, y)) < 100) return true;
    return false;
  };
  // The area leaves out two pixels on each side, so a dark bevel isn't taken for text. Finding it
  // empty first proves that ink found later belongs to the caption.
  EXPECT_FALSE(inkAt(shot(), QRect(2, 2, 116, 46)));
  panel->SetCaption(u"WW");
  img = shot();
  EXPECT_TRUE(inkAt(img, QRect(40, 10, 40, 30)));
  // The strip reaches from column 2 to 31. It is empty while the caption is centred and holds ink
  // once it is aligned left.
  EXPECT_FALSE(inkAt(img, QRect(2, 2, 30, 46)));
  panel->SetAlignment(taLeftJustify);
  EXPECT_TRUE(inkAt(shot(), QRect(2, 2, 30, 46)));
  panel->SetShowCaption(false);
  EXPECT_FALSE(inkAt(shot(), QRect(2, 2, 116, 46)));
}

// The first half runs without a window, so the range is kept by the control itself and not by the
// native bar.
TEST_F(PanelTest, AProgressBarKeepsItsPositionInRangeWithAndWithoutAWindow) {
  auto* bar = Make<TProgressBar>(form, 10, 10);
  bar->SetMax(1000);
  bar->SetPosition(1200);
  EXPECT_EQ(bar->Position(), 1000);
  bar->SetPosition(-5);
  EXPECT_EQ(bar->Position(), 0);
  bar->SetStep(400);
  bar->StepIt();
  bar->StepIt();
  EXPECT_EQ(bar->Position(), 800);
  bar->StepIt();  // past the end it starts over
  // 800 + 400 is 200 past the maximum of 1000, and that rest is counted from the start.
  EXPECT_EQ(bar->Position(), 200);
  // StepBy stops at the end where StepIt starts over, so 200 + 5000 gives 1000.
  bar->StepBy(5000);
  EXPECT_EQ(bar->Position(), 1000);
  bar->SetMax(500);
  EXPECT_EQ(bar->Position(), 500);
  // A minimum above the maximum of 500 is not refused. It takes the maximum, and then the
  // position, up to 600.
  bar->SetMin(600);
  EXPECT_EQ(bar->Max(), 600);
  EXPECT_EQ(bar->Position(), 600);
  bar->SetMin(0);
  bar->SetMax(1000);
  bar->SetPosition(250);
  ShowActive();
  auto* native = qobject_cast<QProgressBar*>(bar->NativeWidget());
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(native->maximum(), 1000);
  EXPECT_EQ(native->value(), 250);
  // The native bar shows a marquee by a range without length, where it can hold no real position.
  // The 300 set meanwhile is kept by the control and must reach the bar with the old range when
  // the style goes back.
  bar->SetStyle(pbstMarquee);
  EXPECT_EQ(native->maximum(), 0);
  bar->SetPosition(300);
  bar->SetStyle(pbstNormal);
  EXPECT_EQ(native->maximum(), 1000);
  EXPECT_EQ(native->value(), 300);
}

}  // namespace
}  // namespace ui::test
