/*
 * Checks line drawing, bitmap byte layout and font sizing against exact values. The line cases
 * paint a small bitmap and compare it as text through Pixels; the others read raw bytes or font
 * properties.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/ui/graphics/graphics.h"

namespace ui {
namespace {

// The pixels of a bitmap as a picture: '#' for the pen colour, '.' for anything else.
std::string Pixels(TBitmap& b) {
  std::string s;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) s += b.Canvas()->Pixel(x, y) == clRed ? '#' : '.';
    s += '\n';
  }
  return s;
}

TEST(Canvas, LineToDrawsTheStartPixelAndLeavesOutTheEndInEveryDirection) {
  // An end of -1 lies off the bitmap because the end pixel is left out: 2,2 to 2,-1 fills rows 2,
  // 1 and 0.
  struct Case {
    int x0, y0, x1, y1;
    const char* expected;
  } cases[] = {
      {0, 1, 4, 1, ".....\n####.\n.....\n"}, {4, 1, 0, 1, ".....\n.####\n.....\n"},
      {2, 0, 2, 3, "..#..\n..#..\n..#..\n"}, {2, 2, 2, -1, "..#..\n..#..\n..#..\n"},
      {0, 0, 3, 3, "#....\n.#...\n..#..\n"}, {3, 2, 0, -1, ".#...\n..#..\n...#.\n"},
  };
  for (const Case& c : cases) {
    TBitmap b;
    b.SetSize(5, 3);
    b.Canvas()->Brush()->SetColor(clWhite);
    b.Canvas()->FillRect(Rect(0, 0, 5, 3));
    b.Canvas()->Pen()->SetColor(clRed);
    b.Canvas()->MoveTo(c.x0, c.y0);
    b.Canvas()->LineTo(c.x1, c.y1);
    EXPECT_EQ(Pixels(b), c.expected) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    // The pen moves to the full end point although that pixel stays undrawn.
    EXPECT_EQ(b.Canvas()->PenPos(), (TPoint{c.x1, c.y1}));
  }
}

TEST(Canvas, BitmapsKeepPremultipliedPixelsInBlueGreenRedAlphaOrder) {
  TBitmap b;
  b.SetSize(2, 1);
  const uint8_t* row = b.ScanLine(0);
  EXPECT_EQ(row[3], 0) << "new pixels are transparent";
  b.Canvas()->Brush()->SetColor(RGB(10, 20, 30));
  b.Canvas()->FillRect(Rect(0, 0, 1, 1));
  row = b.ScanLine(0);
  // At alpha 255 premultiplying changes nothing, so 10, 20, 30 is simply stored in reverse.
  EXPECT_EQ((std::array<int, 4>{row[0], row[1], row[2], row[3]}), (std::array<int, 4>{30, 20, 10, 255}));
}

TEST(Canvas, FontHeightAndSizeFollowNinetySixPixelsPerInch) {
  TFont f;
  f.SetSize(9);
  // 9 points * 96 / 72 = 12 pixels, held as a negative height; back again, 16 * 72 / 96 = 12
  // points.
  EXPECT_EQ(f.Height(), -12);
  EXPECT_EQ(f.Size(), 9);
  f.SetHeight(-16);
  EXPECT_EQ(f.Size(), 12);
  EXPECT_EQ(TFont::InstalledFace(u"tahoma"), u"DejaVu Sans");
  EXPECT_EQ(TFont::InstalledFace(u"Courier New"), u"DejaVu Sans Mono");
}

}  // namespace
}  // namespace ui
