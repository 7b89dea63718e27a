/*
 * Checks the size, rectangle and colour helpers against literal results, with no window or shared
 * state. Text parsing and proportional fitting run through tables, so a new edge case is one more
 * row. The rectangle checks rest on one rule: left and top belong to a rectangle, right and bottom
 * do not.
 */
#include <gtest/gtest.h>

#include "framework/visual/mediatypes.h"

namespace vl {
namespace {

using ui::Rect;

// One side of zero is enough to be empty, but being zero takes both, so 3 by 0 tells the two
// apart.
TEST(MediaTypes, SizeRecord) {
  TXSize s = TXSize::Create(3, 0);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_FALSE(s.IsZero());
  s.Clear();
  EXPECT_TRUE(s.IsZero());
}

TEST(MediaTypes, RectangleTextForm) {
  EXPECT_EQ(RectToStr(Rect(0, 0, 207, 61)), u"0,0,207,61");
  EXPECT_EQ(RectToStr(Rect(-5, 2, 3, -1)), u"-5,2,3,-1");
  // A missing or unreadable number becomes 0 without shifting the ones after it, and numbers
  // beyond the fourth are dropped.
  struct Case {
    const char16_t* text;
    ui::TRect want;
  };
  // clang-format off
  const Case cases[] = {
      {u"1,2", Rect(1, 2, 0, 0)},
      {u"a,2,3,4", Rect(0, 2, 3, 4)},
      {u"", Rect(0, 0, 0, 0)},
      {u"-1,-2,3,4,9", Rect(-1, -2, 3, 4)},
      {u"1,,3,4", Rect(1, 0, 3, 4)},
      {u"0,0,207,61", Rect(0, 0, 207, 61)},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(StrToRect(c.text), c.want) << rtl::StringToUtf8(c.text);
}

TEST(MediaTypes, RectangleArithmetic) {
  const ui::TRect r = Rect(10, 20, 30, 60);
  EXPECT_TRUE(PointInRect(10, 20, r));
  EXPECT_FALSE(PointInRect(30, 25, r));  // right edge
  EXPECT_FALSE(PointInRect(15, 60, r));  // bottom edge
  EXPECT_TRUE(RectIsEmpty(Rect(5, 5, 5, 9)));
  EXPECT_TRUE(RectIsEmpty(Rect(5, 5, 9, 4)));
  EXPECT_FALSE(RectIsEmpty(r));
  EXPECT_EQ(RectHeight(r), 40);
  EXPECT_EQ(OffsetRectBy(r, -10, 5), Rect(0, 25, 20, 65));
  EXPECT_EQ(RectSizeAtOrigin(r), Rect(0, 0, 20, 40));
  EXPECT_EQ(InflateRectBy(r, 2, 3), Rect(8, 17, 32, 63));
  EXPECT_EQ(ClearRect(), Rect(0, 0, 0, 0));
  ui::TRect d = r;
  EXPECT_TRUE(IntersectRects(d, r, Rect(25, 0, 100, 30)));
  // The larger left and top and the smaller right and bottom win: max(10, 25), max(20, 0), min(30,
  // 100), min(60, 30).
  EXPECT_EQ(d, Rect(25, 20, 30, 30));
  EXPECT_FALSE(IntersectRects(d, r, Rect(30, 20, 40, 60)));  // only touching
  EXPECT_EQ(d, Rect(0, 0, 0, 0));
}

TEST(MediaTypes, FitSize) {
  // The scaled side is rounded with halves going to the even number: 5 by 2 into 3 by 3 gives 2 *
  // 3 / 5 = 1.2, so 1.
  struct Case {
    int srcW, srcH, maxW, maxH, w, h;
  };
  // clang-format off
  const Case cases[] = {
      {400, 100, 200, 200, 200, 50},
      {100, 400, 200, 200, 50, 200},
      {50, 50, 200, 200, 50, 50},     // never enlarged
      {5, 2, 3, 3, 3, 1},
      {4, 1, 2, 2, 2, 0},             // 0.5 rounds to 0
      {4, 5, 2, 10, 2, 2},            // 2.5 rounds to 2
      {4, 7, 2, 10, 2, 4},            // 3.5 rounds to 4
      {2, 8, 4, 2, 0, 2},             // second branch, 0.5 rounds to 0
      {0, 7, 3, 3, 0, 7},             // no source size: unchanged
      {100000, 90000, 50000, 50000, 50000, 45000},  // products beyond 32 bits
  };
  // clang-format on
  for (const Case& c : cases) {
    // Starts from a value no case expects, so a result left unset fails.
    int w = -1, h = -1;
    FitSize(w, h, c.srcW, c.srcH, c.maxW, c.maxH);
    EXPECT_EQ(w, c.w) << c.srcW << "x" << c.srcH;
    EXPECT_EQ(h, c.h) << c.srcW << "x" << c.srcH;
  }
}

TEST(MediaTypes, ColourRecords) {
  // A colour number holds red in its lowest byte, then green, then blue, so 0x00332211 has red
  // 0x11.
  const TXRGBColor c = TXRGBColor::FromColor(0x00332211);
  EXPECT_EQ(c.Red, 0x11);
  EXPECT_EQ(c.Green, 0x22);
  EXPECT_EQ(c.Blue, 0x33);
  EXPECT_EQ(c.ToColor(), 0x00332211);
  EXPECT_FALSE(c.IsGray());
  EXPECT_TRUE(TXRGBColor::FromColor(0x00808080).IsGray());
  // A system colour becomes its current value.
  EXPECT_EQ(TXRGBColor::FromColor(ui::clBtnFace).ToColor(), ui::ColorToRGB(ui::clBtnFace));
  // The record's memory order is the reverse of the number's, which matters when it is laid over
  // pixel rows.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&c);
  EXPECT_EQ(bytes[0], 0x33);  // blue first
}

}  // namespace
}  // namespace vl
