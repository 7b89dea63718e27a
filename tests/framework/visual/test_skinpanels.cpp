// Skin panels (bevel shapes, caption in the title border, transparency, the skins-changed message) and the
// window-region builders.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

#include "framework/visual/commandframes.h"
#include "framework/visual/skindata.h"
#include "framework/visual/skinpanels.h"
#include "framework/visual/windowutils.h"
#include "platform/ui/graphics/graphutil.h"
#include "tests/framework/visual/shots.h"
#include "tests/platform/ui/form_test.h"

namespace vl {
namespace {

using ui::test::FormTest;

using test::ColorAt;
using test::Shot;

bool InkIn(const QImage& img, const ui::TRect& r) {
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if (qGray(img.pixel(x, y)) < 80) return true;
  return false;
}

struct SkinPanelTest : FormTest {
  TXSkinPanel* panel = nullptr;
  void SetUp() override {
    FormTest::SetUp();
    form->SetColor(ui::clWhite);
    panel = Make<TXSkinPanel>(form, 20, 20, 120, 60);
    panel->SetParentBackground(false);
    panel->SetColor(ui::clSilver);
  }
};

TEST_F(SkinPanelTest, LineShapesDrawTwoShadesOfThePanelColourAlongTheirSide) {
  const ui::TColor shadow = ui::GetShadowColor(ui::clSilver, -50);
  const ui::TColor light = ui::GetHighLightColor(ui::clSilver, 19);
  const ui::TColor face = ui::ColorToRGB(ui::clSilver);
  struct Case {
    ui::TBevelShape shape;
    ui::TBevelCut cut;
    ui::TPoint first, second;  // a pixel of each line
    ui::TColor firstColour, secondColour;
  };
  // clang-format off
  const Case cases[] = {
      {ui::bsBottomLine, ui::bvRaised,  {60, 58}, {60, 59}, light, shadow},
      {ui::bsBottomLine, ui::bvLowered, {60, 58}, {60, 59}, shadow, light},
      {ui::bsTopLine,    ui::bvLowered, {60, 0},  {60, 1},  shadow, light},
      {ui::bsLeftLine,   ui::bvRaised,  {0, 30},  {1, 30},  light, shadow},
      {ui::bsRightLine,  ui::bvLowered, {118, 30}, {119, 30}, shadow, light},
  };
  // clang-format on
  ShowActive();
  for (const Case& c : cases) {
    panel->SetBevelShape(c.shape);
    panel->SetBevelStyle(c.cut);
    const QImage img = Shot(panel);
    img.save(QString("/tmp/skp/skinpanel_shape%1_cut%2.png").arg(int(c.shape)).arg(int(c.cut)));
    EXPECT_EQ(ColorAt(img, c.first.X, c.first.Y), c.firstColour) << int(c.shape) << " " << int(c.cut);
    EXPECT_EQ(ColorAt(img, c.second.X, c.second.Y), c.secondColour) << int(c.shape) << " " << int(c.cut);
    // The rest is the panel's colour: no frame round it.
    EXPECT_EQ(ColorAt(img, 60, 30), face);
    EXPECT_EQ(ColorAt(img, 119 - c.second.X, 59 - c.second.Y), face) << "the opposite side stays bare";
  }
  // The box draws the platform panel's bevel: raised outer bevel, light above and dark below.
  panel->SetBevelShape(ui::bsBox);
  const QImage box = Shot(panel);
  EXPECT_EQ(ColorAt(box, 0, 0), ui::ColorToRGB(ui::clBtnHighlight));
  EXPECT_EQ(ColorAt(box, 119, 59), ui::ColorToRGB(ui::clBtnShadow));
  box.save("/tmp/skp/skinpanel_box.png");
}

TEST_F(SkinPanelTest, TheCaptionStaysInsideTheTitleBorder) {
  panel->SetBevelOuter(ui::bvNone);
  panel->SetCaption(u"WWWW");
  panel->SetAlignment(ui::taLeftJustify);
  ShowActive();
  const int textHeight = panel->Canvas()->TextHeight(u"W");
  // Without a border the caption sits at the left edge, centred on the middle line.
  QImage img = Shot(panel);
  EXPECT_TRUE(InkIn(img, ui::Rect(0, 0, 6, 60)));
  EXPECT_FALSE(InkIn(img, ui::Rect(0, 0, 120, 30 - textHeight / 2 - 1)));
  // A border moves it right and down into what is left.
  panel->TitleBorder()->SetLeft(40);
  panel->TitleBorder()->SetTop(30);
  img = Shot(panel);
  img.save("/tmp/skp/skinpanel_caption.png");
  EXPECT_FALSE(InkIn(img, ui::Rect(0, 0, 40, 60)));
  EXPECT_FALSE(InkIn(img, ui::Rect(0, 0, 120, 30)));
  EXPECT_TRUE(InkIn(img, ui::Rect(40, 30, 60, 60)));
  // Right aligned, it ends at the right margin.
  panel->TitleBorder()->SetRight(30);
  panel->SetAlignment(ui::taRightJustify);
  img = Shot(panel);
  EXPECT_FALSE(InkIn(img, ui::Rect(90, 0, 120, 60)));
  EXPECT_TRUE(InkIn(img, ui::Rect(80, 30, 90, 60)));
  // With the painting flag off the panel draws nothing at all.
  panel->SetPainting(false);
  EXPECT_EQ(panel->Perform(ui::WM_ERASEBKGND, reinterpret_cast<ui::WPARAM>(panel->Canvas()), 0), 0);
}

// A graphic control of one colour, painted by its parent.
class TSwatch : public ui::TGraphicControl {
 public:
  explicit TSwatch(rtl::TComponent* owner) : ui::TGraphicControl(owner) {}

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(ui::clRed);
    Canvas()->FillRect(ClientRect());
  }
};

TEST_F(SkinPanelTest, ATransparentPanelShowsItsParentsBackgroundAndGraphicControls) {
  auto* swatch = Make<TSwatch>(form, 10, 30, 30, 10);  // half under the panel
  panel->SetBevelShape(ui::bsSpacer);
  EXPECT_EQ(panel->CreateParams().ExStyle & 0x20, 0u);
  panel->SetTransparent(true);
  EXPECT_TRUE(panel->ParentBackground());
  const TXCreateParams params = panel->CreateParams();
  EXPECT_EQ(params.ExStyle & 0x20, 0x20u) << "WS_EX_TRANSPARENT";
  EXPECT_EQ(params.WindowClassStyle & 3, 3u) << "CS_HREDRAW | CS_VREDRAW";
  ShowActive();
  const QImage img = Shot(panel);
  img.save("/tmp/skp/skinpanel_transparent.png");
  EXPECT_EQ(ColorAt(img, 60, 30), ui::ColorToRGB(ui::clWhite)) << "the form's colour, not the panel's";
  EXPECT_EQ(ColorAt(img, 5, 15), ui::ColorToRGB(ui::clRed)) << "the form's graphic control at (25, 35)";
  EXPECT_EQ(ColorAt(img, 25, 15), ui::ColorToRGB(ui::clWhite)) << "past its right edge";
  EXPECT_EQ(panel->Perform(ui::WM_ERASEBKGND, reinterpret_cast<ui::WPARAM>(panel->Canvas()), 0), 1);
  (void)swatch;
}

TEST_F(SkinPanelTest, APanelOnItsParentsBackgroundPaintsThatBackground) {
  // The production style draws: a panel that follows its parent's background is neither erased nor filled
  // in its own colour, and still shows no stale pixels.
  panel->SetParentBackground(true);
  panel->SetBevelShape(ui::bsTopLine);
  ShowActive();
  const QImage img = Shot(panel);
  EXPECT_EQ(ColorAt(img, 60, 30), ui::ColorToRGB(ui::clWhite));
  EXPECT_EQ(panel->Perform(ui::WM_ERASEBKGND, reinterpret_cast<ui::WPARAM>(panel->Canvas()), 0), 0);
  // The same on a panel that shows its parent's: the form's colour comes through both.
  auto* inner = Make<TXSkinPanel>(panel, 10, 10, 50, 30);
  inner->SetBevelShape(ui::bsSpacer);
  ui::RunUntilIdle();
  ASSERT_TRUE(inner->HandleAllocated() && inner->Peer()->isVisible());
  EXPECT_EQ(ColorAt(Shot(panel), 35, 25), ui::ColorToRGB(ui::clWhite));
  // Without a style, the platform's erase fills the panel's colour, and the paint adds none.
  struct TPlainManager : ui::TStyleManager {
    struct TOff : ui::TCustomStyleServices {
      rtl::String Name() const override { return u"Off"; }
      bool Enabled() const override { return false; }
      bool IsSystemStyle() const override { return true; }
    } off;
    ui::TCustomStyleServices* Style(rtl::StringView) override { return &off; }
    ui::TCustomStyleServices* ActiveStyle() override { return &off; }
    bool EngineIsBase() override { return true; }
    ui::TStyleEngine* Engine() override { return nullptr; }
  } manager;
  ui::SetStyleManager(&manager);
  const QImage plain = Shot(panel);
  ui::SetStyleManager(nullptr);
  EXPECT_EQ(ColorAt(plain, 60, 30), ui::ColorToRGB(ui::clSilver));
}

// Counts the skins-changed messages that reach it.
class TSkinListener : public ui::TGraphicControl {
 public:
  explicit TSkinListener(rtl::TComponent* owner) : ui::TGraphicControl(owner) {}
  int heard = 0;
  void Dispatch(ui::TMessage& m) override {
    if (m.Msg == XM_SKINSCHANGED) ++heard;
    ui::TGraphicControl::Dispatch(m);
  }
};

TEST_F(SkinPanelTest, SkinsChangedReachesEveryControlInNestedPanels) {
  auto* inner = Make<TXSkinPanel>(panel, 5, 5, 50, 40);
  auto* direct = Make<TSkinListener>(panel, 60, 5);
  auto* nested = Make<TSkinListener>(inner, 5, 5);
  // A plain panel does not pass the message on.
  auto* plain = Make<ui::TPanel>(panel, 70, 30, 20, 20);
  auto* hidden = Make<TSkinListener>(plain, 1, 1);
  ApplySkins(form);
  EXPECT_EQ(direct->heard, 1);
  EXPECT_EQ(nested->heard, 1);
  EXPECT_EQ(hidden->heard, 0);
}

// ---- Regions ---------------------------------------------------------------------------------------------

std::vector<ui::TRect> RectsOf(const ui::TRegion& r) { return r.Rects(); }

TEST(SkinRegions, BordersRegionIsTheUnionOfTheMarginStrips) {
  auto borders = rtl::MakeOwned<TXBorders>();
  EXPECT_TRUE(CreateBordersRegion(*borders, 100, 50).IsEmpty());
  borders->SetLeft(4);
  ui::TRegion left = CreateBordersRegion(*borders, 100, 50);
  EXPECT_EQ(RectsOf(left), std::vector<ui::TRect>{ui::Rect(0, 0, 4, 50)});
  borders->SetLeft(0);
  borders->SetBottom(6);
  EXPECT_EQ(CreateBordersRegion(*borders, 100, 50).Bounds(), ui::Rect(0, 44, 100, 50));
  borders->SetLeft(2);
  borders->SetTop(3);
  borders->SetRight(5);
  ui::TRegion all = CreateBordersRegion(*borders, 100, 50);
  EXPECT_EQ(all.Bounds(), ui::Rect(0, 0, 100, 50));
  EXPECT_TRUE(all.Contains(1, 25) && all.Contains(50, 2) && all.Contains(97, 25) && all.Contains(50, 47));
  EXPECT_FALSE(all.Contains(2, 3));
  EXPECT_FALSE(all.Contains(94, 43));
}

// A frame that publishes whether it wants a region of its own.
class TFullRgnFrame : public ui::TFrame {
  RTL_CLASS(TFullRgnFrame, ui::TFrame)
 public:
  explicit TFullRgnFrame(rtl::TComponent* owner) : ui::TFrame(owner) {}
  bool FullRgn() const { return full_; }
  void SetFullRgn(bool v) { full_ = v; }

 private:
  bool full_ = false;
};
RTL_DEFINE_CLASS(TFullRgnFrame) {
  b.Boolean(u"FullRgn", &TFullRgnFrame::FullRgn, &TFullRgnFrame::SetFullRgn);
}

// Skin data whose region is the control's bounds with its first row left out.
class TTrimmedSkinData : public TXSkinData {
 public:
  explicit TTrimmedSkinData(rtl::TComponent* owner) : TXSkinData(owner) {}
  bool CreateRegion(ui::TControl* c, bool wanted, ui::TRegion& region) override {
    if (!wanted) return false;
    const ui::TRect b = c->BoundsRect();
    region = ui::TRegion::FromRects({ui::Rect(b.Left, b.Top + 1, b.Right, b.Bottom)}, b);
    return true;
  }
};

// A control that publishes the skin data it is drawn by.
class TSkinnedBox : public ui::TCustomControl {
  RTL_CLASS(TSkinnedBox, ui::TCustomControl)
 public:
  explicit TSkinnedBox(rtl::TComponent* owner) : ui::TCustomControl(owner) {}
  TXSkinData* SkinData() const { return skinData_; }
  void SetSkinData(TXSkinData* v) { skinData_ = v; }

 private:
  TXSkinData* skinData_ = nullptr;
};
RTL_DEFINE_CLASS(TSkinnedBox) { b.Object(u"SkinData", &TSkinnedBox::SkinData, &TSkinnedBox::SetSkinData); }

struct RegionTest : FormTest {
  // Whether the region holds each corner pixel of the rectangle (right and bottom edges inside).
  static std::string Corners(const ui::TRegion& r, ui::TRect b) {
    std::string s;
    for (ui::TPoint p : {ui::TPoint{b.Left, b.Top}, ui::TPoint{b.Right - 1, b.Top},
                         ui::TPoint{b.Left, b.Bottom - 1}, ui::TPoint{b.Right - 1, b.Bottom - 1}})
      s += r.Contains(p.X, p.Y) ? '#' : '.';
    return s;
  }
};

TEST_F(RegionTest, ControlsRegionTakesEachVisibleChildByItsKind) {
  ASSERT_EQ(ScaleByDpi(3), 3);
  auto* root = Make<ui::TCustomControl>(form, 0, 0, 300, 200);
  // Any other control: a rounded rectangle over its bounds, right and bottom edges included.
  Make<ui::TCustomControl>(root, 10, 10, 20, 20);
  Make<ui::TCustomControl>(root, 40, 10, 20, 20)->SetVisible(false);
  // A skin panel of its controls, at its own offset, and its nested panel's at both offsets.
  auto* outer = Make<TXSkinPanel>(root, 100, 100, 80, 80);
  auto* inner = Make<TXSkinPanel>(outer, 10, 20, 50, 50);
  Make<ui::TCustomControl>(inner, 5, 5, 10, 10);  // at (115, 125) in the root
  // A rectangle and an alpha rectangle.
  auto* rect = Make<TXSkinPanel>(root, 200, 10, 20, 20);
  rect->SetRgnType(rgnRect);
  auto* alpha = Make<TXSkinPanel>(root, 200, 50, 20, 20);
  alpha->SetRgnType(rgnAlphaRect);
  // Frames: whole when they say so, else by their children; command frames always by theirs.
  auto* full = Make<TFullRgnFrame>(root, 250, 10, 20, 20);
  full->SetFullRgn(true);
  Make<ui::TCustomControl>(full, 2, 2, 5, 5);
  auto* split = Make<TFullRgnFrame>(root, 250, 50, 20, 20);
  Make<ui::TCustomControl>(split, 2, 2, 5, 5);  // at (252, 52)
  auto* commands = Make<TXCommandFrame>(root, 250, 100, 40, 40);
  commands->SetAlign(ui::alNone);  // a command frame lies along the bottom of its own accord
  commands->SetBounds(250, 100, 40, 40);
  Make<ui::TCustomControl>(commands, 10, 10, 5, 5);  // at (260, 110)
  // A control with skin data of its own.
  auto* skinned = Make<TSkinnedBox>(root, 10, 150, 20, 20);
  auto* skinData = rtl::New<TTrimmedSkinData>(form);
  skinned->SetSkinData(skinData);

  for (bool rounded : {true, false}) {
    const ui::TRegion r = CreateControlsRegion(root, rounded);
    SCOPED_TRACE(rounded ? "rounded" : "square");
    EXPECT_EQ(Corners(r, ui::Rect(10, 10, 31, 31)), "....") << "3-pixel corners lose their corner pixel";
    EXPECT_TRUE(r.Contains(11, 10) && r.Contains(30, 11) && r.Contains(20, 30));
    EXPECT_FALSE(r.Contains(31, 20));
    EXPECT_FALSE(r.Contains(45, 15)) << "the hidden control";
    EXPECT_FALSE(r.Contains(105, 105)) << "a skin panel of its controls has no area of its own";
    EXPECT_EQ(Corners(r, ui::Rect(115, 125, 126, 136)), "....");
    EXPECT_TRUE(r.Contains(120, 130) && r.Contains(125, 130));
    EXPECT_FALSE(r.Contains(126, 130));
    EXPECT_EQ(Corners(r, ui::Rect(200, 10, 220, 30)), "####") << "a rectangle keeps its corners";
    EXPECT_FALSE(r.Contains(220, 20));
    if (rounded) {
      EXPECT_EQ(Corners(r, ui::Rect(200, 50, 221, 71)), "....");
      EXPECT_TRUE(r.Contains(220, 60));
    } else {
      EXPECT_EQ(Corners(r, ui::Rect(200, 50, 220, 70)), "####");
      EXPECT_FALSE(r.Contains(220, 60));
    }
    EXPECT_EQ(Corners(r, ui::Rect(250, 10, 271, 31)), "....");
    EXPECT_TRUE(r.Contains(251, 10) && r.Contains(260, 30));
    EXPECT_FALSE(r.Contains(260, 60)) << "a frame without FullRgn adds only its children";
    EXPECT_TRUE(r.Contains(254, 54));
    EXPECT_FALSE(r.Contains(255, 105)) << "a command frame adds only its children";
    EXPECT_TRUE(r.Contains(262, 112));
    EXPECT_FALSE(r.Contains(15, 150)) << "the skin data left out the first row";
    EXPECT_TRUE(r.Contains(10, 151) && r.Contains(29, 169));
    EXPECT_FALSE(r.Contains(30, 160));
  }
  // A skin data that gives no region leaves a rounded rectangle.
  class TNoRegion : public TXSkinData {
   public:
    explicit TNoRegion(rtl::TComponent* owner) : TXSkinData(owner) {}
    bool CreateRegion(ui::TControl*, bool, ui::TRegion&) override { return false; }
  };
  skinned->SetSkinData(rtl::New<TNoRegion>(form));
  EXPECT_TRUE(CreateControlsRegion(root, false).Contains(15, 150));
  EXPECT_TRUE(CreateControlsRegion(Make<ui::TCustomControl>(form, 0, 0, 5, 5), true).IsEmpty());
}

}  // namespace
}  // namespace vl
