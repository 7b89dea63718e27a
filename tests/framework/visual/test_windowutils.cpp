/*
 * Checks hit-type lookups, window start-up values, text measuring, form lookup, positions and the
 * shared drawing objects. Window values and the screen's pixels per inch are shared between cases,
 * so the cases that need them call InitializeWindowValues first. The drawing case sets up the
 * shared objects, paints with them on a bitmap and releases them at the end.
 */
#include <gtest/gtest.h>

#include "framework/visual/controlbases.h"
#include "framework/visual/drawing.h"
#include "framework/visual/hittypes.h"
#include "framework/visual/windowutils.h"

namespace vl {
namespace {

TEST(HitTypes, HitTestCodesAndCursors) {
  struct Case {
    TXHitType hit;
    ui::LRESULT code;
    ui::TCursor cursor;
  } cases[] = {
      {xhtNone, ui::HTNOWHERE, ui::crDefault},
      {xhtCaption, ui::HTCAPTION, crXMove},
      {xhtSize, 4, ui::crSizeNWSE},
      {xhtTopRight, ui::HTTOPRIGHT, ui::crSizeNESW},
      {xhtBottomRight, 17, ui::crSizeNWSE},
      {xhtTop, ui::HTTOP, ui::crSizeNS},
      {xhtLeft, ui::HTLEFT, ui::crSizeWE},
      {xhtHelp, 21, crXPoint},
      {xhtBorder, ui::HTBORDER, ui::crDefault},
      {xhtRoll, ui::HTCLIENT, crXPoint},
      {xhtCustom, ui::HTCLIENT, crXPoint},
  };
  for (const Case& c : cases) {
    // Names the hit type in a failure message, as every row fails on the same two lines.
    SCOPED_TRACE(rtl::StringToUtf8(rtl::EnumTypeOf<TXHitType>().NameOf(c.hit)));
    EXPECT_EQ(HitTypeToHitTest(c.hit), c.code);
    EXPECT_EQ(HitTypeCursor(c.hit), c.cursor);
  }
  // The table has eleven rows, so this count is what notices a hit type added or removed
  // elsewhere.
  EXPECT_EQ(rtl::EnumTypeOf<TXHitType>().Names.size(), 31u);
}

TEST(WindowValues, StartUpValuesAndTheProgramsCursors) {
  InitializeWindowValues();
  const TXWindowValues& v = WindowValues();
  // Registering the same name again gives the same number, so the stored message can be compared
  // this way.
  EXPECT_EQ(v.ActivationMessage, ui::RegisterWindowMessage(u"VLMActivateApplication"));
  EXPECT_GE(v.ActivationMessage, ui::kFirstRegisteredMessage);
  EXPECT_EQ(v.CaptionButtonWidth, 16);
  EXPECT_EQ(v.Scaled[kPreScaledSizes.size() - 1], 100);  // at 96 pixels per inch sizes stay
  for (ui::TCursor id : {crXMove, crXPoint, crXPick}) EXPECT_TRUE(ui::Screen()->HasCursor(id)) << id;
  EXPECT_FALSE(ui::Screen()->HasCursor(7));
  EXPECT_EQ(ScaleByDpi(15), 15);
}

TEST(WindowValues, ScalingReadsTheScreensOnePixelsPerInchValue) {
  InitializeWindowValues();
  // 144 / 96 is 1.5, so 10 becomes 15 and 3 becomes 4.5. The values are not initialised again, so
  // ScaleByDpi has to pick up the change itself.
  ui::SetLogicalPixelsPerInch(144);
  EXPECT_EQ(ScaleByDpi(10), 15);
  EXPECT_EQ(ScaleByDpi(3), 5);  // 4.5, halves away from zero
  EXPECT_EQ(ScaleByDpi(-3), -5);
  EXPECT_EQ(ScreenPixelsPerInch(), 144);
  EXPECT_EQ(ui::Screen()->PixelsPerInch(), 144);
  // With zero, sizes stay as they are. Ending on it also keeps 144 from carrying over into later
  // cases.
  ui::SetLogicalPixelsPerInch(0);
  EXPECT_EQ(ScaleByDpi(10), 10);
}

TEST(WindowUtils, MeasuringFollowsTheFont) {
  InitializeWindowValues();
  ui::TFont small, large;
  large.SetSize(16);
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  MeasureText(small, u"Reminder", w1, h1);
  MeasureText(large, u"Reminder", w2, h2);
  // Mostly relations are checked, since exact widths depend on the font in use.
  EXPECT_GT(w1, 20);
  EXPECT_GT(w2, w1);
  EXPECT_GT(h2, h1);
  EXPECT_EQ(MeasureTextWidth(small, u"Reminder"), w1);
  EXPECT_EQ(MeasureTextWidth(small, u""), 0);
}

TEST(WindowUtils, FormsAreFoundUpTheParentsOrThroughTheLastOwner) {
  // The constructor argument sets the owner and SetParent the parent, so the two lookup routes can
  // be tested apart.
  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  auto* frame = rtl::New<ui::TFrame>(form.get());
  frame->SetParent(form.get());
  auto* inner = rtl::New<ui::TCustomControl>(form.get());
  inner->SetParent(frame);
  auto* graphic = rtl::New<ui::TGraphicControl>(form.get());
  graphic->SetParent(frame);
  EXPECT_EQ(FindParentForm(inner), form.get());
  EXPECT_EQ(FindParentForm(graphic), form.get());
  EXPECT_EQ(FindOwnerForm(inner), form.get());

  // A control on no form: its owner, when that is a form.
  auto* orphan = rtl::New<ui::TCustomControl>(form.get());
  EXPECT_EQ(FindParentForm(orphan), form.get());
  auto* loose = rtl::New<ui::TCustomControl>(nullptr);
  EXPECT_EQ(FindParentForm(loose), nullptr);
  EXPECT_EQ(FindOwnerForm(loose), nullptr);
  // It has no owner to release it, so it is freed by hand.
  rtl::Free(loose);
}

TEST(WindowUtils, PositionsAndMonitors) {
  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  form->SetBorderStyle(ui::bsNone);
  form->SetBounds(30, 40, 200, 100);
  auto* panel = rtl::New<ui::TCustomControl>(form.get());
  panel->SetBounds(10, 20, 50, 50);
  panel->SetParent(form.get());
  form->Show();
  // Relative to the parent's client area, so the form's own 30, 40 plays no part.
  EXPECT_EQ(ParentClientPos(panel), (ui::TPoint{10, 20}));
  // Without a frame, client and window coordinates agree.
  EXPECT_EQ(ClientToWindow(form.get(), ui::TPoint{5, 6}), (ui::TPoint{5, 6}));
  EXPECT_EQ(MonitorIndexOfWindow(form->Handle(), MONITOR_DEFAULTTONEAREST), 0);
  EXPECT_EQ(MonitorIndexOfWindow(0, MONITOR_DEFAULTTONEAREST), 0);
  // A point on no monitor also gives 0, so callers can't tell it from the first monitor.
  EXPECT_EQ(MonitorIndexOfPoint(ui::TPoint{-5000, -5000}, MONITOR_DEFAULTTONULL), 0);
}

}  // namespace
}  // namespace vl

namespace vl {
namespace {

TEST(SharedDrawing, ThePatternBrushIsAFourPixelChecker) {
  InitializeSharedDrawing();
  ui::TBitmap target;
  target.SetSize(16, 8);
  target.Canvas()->Brush()->Assign(SharedDrawing().PatternBrush);
  target.Canvas()->FillRect(ui::Rect(0, 0, 16, 8));
  ui::TCanvas* c = target.Canvas();
  // Cells are four pixels wide and high: x / 4 + y / 4 is even for 0xC0C0C0 and odd for 0x808080.
  // Pixel (13, 1) gives 3 + 0, so it is dark.
  EXPECT_EQ(c->Pixel(1, 1), 0xC0C0C0);
  EXPECT_EQ(c->Pixel(5, 1), 0x808080);
  EXPECT_EQ(c->Pixel(1, 5), 0x808080);
  EXPECT_EQ(c->Pixel(5, 5), 0xC0C0C0);
  EXPECT_EQ(c->Pixel(13, 1), 0x808080);  // the pattern repeats

  DrawLine(*c, 0, 7, ui::clRed, 16, 7);
  EXPECT_EQ(c->Pixel(3, 7), ui::clRed);
  // DrawLine leaves its colour in the pen instead of restoring the old one.
  EXPECT_EQ(c->Pen()->Color(), ui::clRed);

  const ui::TPngImage* blank = SharedDrawing().BlankPng;
  // Stops the case here on null, because the lines below use the pointer.
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->Width(), 8);
  EXPECT_EQ(blank->Height(), 8);
  ASSERT_TRUE(blank->HasAlpha());
  EXPECT_EQ(blank->AlphaScanline(3)[3], 0);  // fully transparent
  ASSERT_NE(SharedDrawing().Lanczos, nullptr);
  EXPECT_FLOAT_EQ(SharedDrawing().Lanczos->Radius(), 3.0f);
  // The checks below ask SharedDrawing again, since blank still holds the old pointer.
  FinalizeSharedDrawing();
  EXPECT_EQ(SharedDrawing().PatternBrush, nullptr);
  EXPECT_EQ(SharedDrawing().BlankPng, nullptr);
}

}  // namespace
}  // namespace vl
