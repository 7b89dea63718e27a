// The skinned push button and check box: focus notices, the style they draw in, and what each state looks
// like.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "framework/visual/buttons.h"
#include "platform/ui/stdctrls/drawtext.h"
#include "tests/framework/visual/notification_log.h"
#include "tests/platform/ui/form_test.h"

namespace vl {
namespace {

using ButtonsTest = ui::test::FormTest;

TEST_F(ButtonsTest, LeavingAButtonNotifiesOnceAndLeavingACheckBoxNotifiesNothing) {
  test::NotificationLog buttonLog, boxLog;
  auto* button = Make<TXButton>(10, 10);
  auto* box = Make<TXCheckBox>(10, 50);
  auto* last = Make<TXButton>(10, 90);
  // The tab order is set explicitly because the test walks from the button to the box and on to
  // the last button with the Tab key.
  button->SetTabOrder(0);
  box->SetTabOrder(1);
  last->SetTabOrder(2);
  button->Attach(&TXFocusChangedAspect::StaticClass(), buttonLog.Method());
  box->Attach(&TXFocusChangedAspect::StaticClass(), boxLog.Method());
  ShowActive();
  button->SetFocus();
  // Lets the pending events run, so that the focus has settled before the first key is pressed.
  ui::RunUntilIdle();

  Press(Qt::Key_Tab);
  ui::RunUntilIdle();
  ASSERT_TRUE(box->Focused());
  EXPECT_EQ(buttonLog.lines, std::vector<std::string>{"TXFocusChangedAspect"});
  EXPECT_EQ(buttonLog.senders.back(), button);

  Press(Qt::Key_Tab);
  ui::RunUntilIdle();
  ASSERT_TRUE(last->Focused());
  EXPECT_TRUE(boxLog.lines.empty());
  // Moving on from the check box must not add a second notice for the button either.
  EXPECT_EQ(buttonLog.lines.size(), 1u);
}

// A style that only records what it is asked to draw.
class TRecordingStyle : public ui::TCustomStyleServices {
 public:
  rtl::String Name() const override { return u"Recorder"; }
  bool IsSystemStyle() const override { return false; }
  // DrawElement is const in the base class, so the record has to be mutable.
  mutable std::vector<ui::TElementDetails> drawn;
  void DrawElement(ui::TCanvas&, const ui::TElementDetails& d, const ui::TRect&) const override {
    drawn.push_back(d);
  }
};

// Knows the name "Windows" and answers null to other names, as for a style that is not installed.
// The active style is the recorder, so whatever falls back to it leaves a trace.
class TRecordingManager : public ui::TStyleManager {
 public:
  TRecordingStyle recorder;
  ui::TCustomStyleServices* Style(rtl::StringView name) override {
    return name == u"Windows" ? &ui::SystemStyle() : nullptr;
  }
  ui::TCustomStyleServices* ActiveStyle() override { return &recorder; }
  bool EngineIsBase() override { return true; }
  ui::TStyleEngine* Engine() override { return nullptr; }
};

TEST_F(ButtonsTest, ASkinNamingAStyleThatIsNotThereDrawsInTheActiveStyle) {
  TRecordingManager manager;
  ui::SetStyleManager(&manager);
  auto unknown = rtl::MakeOwned<TXStyleSkin>(nullptr);
  unknown->SetSkinName(u"Glass");
  unknown->SetStyleName(u"NoSuchStyle");
  SkinEngine()->Skins()->Add(unknown.get());

  auto* button = Make<TXButton>(10, 10);
  button->SetCaption(u"OK");
  button->Skin()->SetSkinName(u"Glass");
  ShowActive();
  // Qt's repaint draws before it returns, so the record is filled by the next line.
  button->NativeWidget()->repaint();
  ASSERT_FALSE(manager.recorder.drawn.empty());
  EXPECT_EQ(manager.recorder.drawn.back().Part, ui::BP_PUSHBUTTON);

  unknown.reset();
  // The manager is a local of this test and must be withdrawn before it is destroyed.
  ui::SetStyleManager(nullptr);
}

// Paints one look into a bitmap of its own.
ui::TColor PixelOf(void (*paint)(ui::TCustomStyleServices&, ui::TCanvas&, const ui::TRect&, rtl::StringView,
                                 const TXButtonLook&),
                   const TXButtonLook& look, rtl::StringView caption, int x, int y) {
  auto bitmap = rtl::MakeOwned<ui::TBitmap>();
  bitmap->SetSize(80, 24);
  ui::TCanvas& canvas = *bitmap->Canvas();
  // Pixels the painter does not touch stay fuchsia, which is how the check box test tells the box
  // from the space around it.
  canvas.Brush()->SetColor(ui::clFuchsia);
  canvas.FillRect(ui::TRect{0, 0, 80, 24});
  paint(ui::SystemStyle(), canvas, ui::TRect{0, 0, 80, 24}, caption, look);
  return canvas.Pixel(x, y);
}

TEST(ButtonLooks, EveryPushButtonStateHasAFaceOfItsOwn) {
  TXButtonLook normal, hot, pressed, disabled, defaulted;
  hot.Hot = true;
  // A pressed button is also under the mouse, so both flags are set; its face must still differ
  // from the merely hot one.
  pressed.Hot = pressed.Pressed = true;
  disabled.Enabled = false;
  defaulted.Defaulted = true;
  std::set<ui::TColor> faces, edges;
  // Without a caption the middle pixel shows the bare face, and column 0 shows the edge.
  for (const TXButtonLook& look : {normal, hot, pressed, disabled}) {
    faces.insert(PixelOf(PaintPushButton, look, u"", 40, 12));
    edges.insert(PixelOf(PaintPushButton, look, u"", 0, 12));
  }
  // A set drops duplicates, so four entries mean that no two states share a colour.
  EXPECT_EQ(faces.size(), 4u);
  EXPECT_EQ(edges.size(), 4u);
  // The default button keeps the normal face inside a two-pixel edge.
  EXPECT_EQ(PixelOf(PaintPushButton, defaulted, u"", 40, 12), PixelOf(PaintPushButton, normal, u"", 40, 12));
  // Columns 0 and 1 match on the default button, whereas the normal button's edge ends after
  // column 0.
  EXPECT_EQ(PixelOf(PaintPushButton, defaulted, u"", 1, 12), PixelOf(PaintPushButton, defaulted, u"", 0, 12));
  EXPECT_NE(PixelOf(PaintPushButton, normal, u"", 1, 12), PixelOf(PaintPushButton, normal, u"", 0, 12));
}

TEST(ButtonLooks, TheCheckBoxSitsWhereItsCaptionLeavesRoomAndShowsItsState) {
  // Left of the caption by default, right of it when the caption comes first; centred vertically.
  TXButtonLook left, right;
  right.BoxOnRight = true;
  const ui::TColor background = ui::clFuchsia;
  // The box is 13 pixels wide. On the left it covers column 6; on the right it begins near 80 - 13
  // = 67 and covers column 74.
  EXPECT_NE(PixelOf(PaintCheckBox, left, u"Sound", 6, 12), background);
  EXPECT_EQ(PixelOf(PaintCheckBox, left, u"Sound", 74, 12), background);
  EXPECT_NE(PixelOf(PaintCheckBox, right, u"Sound", 74, 12), background);
  EXPECT_EQ(PixelOf(PaintCheckBox, right, u"Sound", 6, 12), background);
  // A box of 13 rows centred in 24 begins at about row 5, so row 2 must be background.
  EXPECT_EQ(PixelOf(PaintCheckBox, left, u"", 6, 2), background);

  // Unchecked is empty inside; checked and mixed mark it; disabled greys the mark.
  TXButtonLook checked, mixed, greyed;
  checked.CheckState = 1;
  mixed.CheckState = 2;
  greyed.CheckState = 1;
  greyed.Enabled = false;
  const int cx = 6, cy = 12;  // the box's middle (13 pixels from the left, centred in 24)
  // The unchecked box's middle pixel is the reference that the mixed mark is compared with.
  const ui::TColor empty = PixelOf(PaintCheckBox, left, u"", cx, cy);
  EXPECT_NE(PixelOf(PaintCheckBox, mixed, u"", cx, cy), empty);
  // Counts the pixels inside the box that have exactly the colour of an enabled mark. A count is
  // used because a tick need not cross the middle pixel. The look is painted anew for each pixel,
  // which is affordable at this size.
  auto markedPixels = [](const TXButtonLook& look) {
    int n = 0;
    for (int y = 6; y < 19; ++y)
      for (int x = 1; x < 12; ++x)
        if (PixelOf(PaintCheckBox, look, u"", x, y) == ui::ColorToRGB(0x333333)) ++n;
    return n;
  };
  EXPECT_GT(markedPixels(checked), 10);
  // A disabled mark may use no pixel of the enabled colour.
  EXPECT_EQ(markedPixels(greyed), 0);
}

TEST(ButtonLooks, ADisabledCaptionIsGrey) {
  TXButtonLook disabled;
  disabled.Enabled = false;
  auto bitmap = rtl::MakeOwned<ui::TBitmap>();
  bitmap->SetSize(80, 24);
  ui::TCanvas& canvas = *bitmap->Canvas();
  // The font starts out black, so a painter that ignored the disabled state would leave black
  // pixels. The wide letters give plenty of ink to find.
  canvas.Font()->SetColor(ui::clBlack);
  PaintPushButton(ui::SystemStyle(), canvas, ui::TRect{0, 0, 80, 24}, u"WWWW", disabled);
  std::set<ui::TColor> inks;
  for (int y = 0; y < 24; ++y)
    for (int x = 4; x < 76; ++x) inks.insert(canvas.Pixel(x, y));
  EXPECT_FALSE(inks.contains(ui::clBlack));
}

}  // namespace
}  // namespace vl
