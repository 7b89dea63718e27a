/*
 * Checks the bitmap helpers by drawing into small bitmaps and reading single pixels or raw bytes
 * back. AlphaPng, Ico and PngObject build the pictures in memory, so no image files are needed,
 * and At turns a bitmap's bytes into a colour that can be compared. Expected values are worked out
 * from the sizes and colours chosen in each test. The tests share no state, but those that
 * resample call InitializeFilters before they ask for a kernel.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/visual/bitmaputils.h"
#include "framework/visual/sprites.h"
#include "tests/framework/visual/picture_items.h"

namespace vl {
namespace {

// The alpha plane is created after the size is set and then filled from the callback, one call per
// pixel. The colours are left to the caller.
rtl::Owned<ui::TPngImage> AlphaPng(int w, int h, const std::function<uint8_t(int, int)>& alpha) {
  auto png = rtl::MakeOwned<ui::TPngImage>();
  png->Resize(w, h);
  png->CreateAlpha();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) png->AlphaScanline(y)[x] = alpha(x, y);
  return png;
}

ui::TColor At(ui::TBitmap& b, int x, int y) {
  // A pixel has four bytes in the order blue, green, red, alpha, while a TColor has red in its
  // lowest byte. The bytes 0, 0, 255 therefore give 0x0000FF, which is red.
  const uint8_t* p = b.ScanLine(y) + x * 4;
  return ui::TColor(p[2] | p[1] << 8 | p[0] << 16);
}

TEST(BitmapUtils, PremultiplyEveryAlphaAndColour) {
  ui::TBitmap b;
  // The row number is the alpha and the column number the colour, so one bitmap holds all 65,536
  // pairs.
  b.SetSize(256, 256);
  for (int a = 0; a < 256; ++a) {
    uint8_t* p = b.ScanLine(a);
    for (int c = 0; c < 256; ++c)
      p[c * 4] = p[c * 4 + 1] = p[c * 4 + 2] = uint8_t(c), p[c * 4 + 3] = uint8_t(a);
  }
  PremultiplyAlpha(b);
  for (int a = 0; a < 256; ++a) {
    const uint8_t* p = b.ScanLine(a);
    for (int c = 0; c < 256; ++c) {
      // The division drops the remainder: alpha 128 and colour 200 give 25600 / 255, which is 100.
      // A version that rounds would fail for some pairs.
      ASSERT_EQ(p[c * 4], a * c / 255) << a << " " << c;
      ASSERT_EQ(p[c * 4 + 3], a);
    }
  }
  ui::TBitmap one;
  one.SetSize(1, 1);
  const uint8_t px[4] = {200, 100, 50, 128};
  std::memcpy(one.ScanLine(0), px, 4);
  PremultiplyAlpha(one);
  EXPECT_EQ(one.ScanLine(0)[0], 100);
  EXPECT_EQ(one.ScanLine(0)[1], 50);
  EXPECT_EQ(one.ScanLine(0)[2], 25);
}

TEST(BitmapUtils, RegionOfOpaqueRuns) {
  // 254 is almost opaque and still does not count; a pixel belongs to the region at 255 alone.
  EXPECT_TRUE(CreateAlphaRegion(*AlphaPng(8, 8, [](int, int) { return 254; }), 0, 0).IsEmpty());
  // The middle row has two runs, pixels 0 to 3 and 6 to 9. Right and bottom are exclusive, so they
  // end at 4 and 10.
  auto row = AlphaPng(12, 3, [](int x, int y) { return y == 1 && (x <= 3 || (x >= 6 && x <= 9)) ? 255 : 0; });
  EXPECT_EQ(CreateAlphaRegion(*row, 0, 0).Rects(),
            (std::vector<ui::TRect>{ui::Rect(0, 1, 4, 2), ui::Rect(6, 1, 10, 2)}));
  EXPECT_EQ(CreateAlphaRegion(*row, 100, 50).Rects(),
            (std::vector<ui::TRect>{ui::Rect(100, 51, 104, 52), ui::Rect(106, 51, 110, 52)}));
  // The rectangle is limited to the picture; the scan starts at its left edge.
  EXPECT_EQ(CreateAlphaRegionRect(*row, 0, 0, ui::Rect(2, -5, 40, 40)).Rects(),
            (std::vector<ui::TRect>{ui::Rect(2, 1, 4, 2), ui::Rect(6, 1, 10, 2)}));
  // Without an alpha channel every pixel is opaque.
  auto plain = rtl::MakeOwned<ui::TPngImage>();
  plain->Resize(5, 4);
  EXPECT_EQ(CreateAlphaRegion(*plain, 0, 0).Bounds(), ui::Rect(0, 0, 5, 4));
}

TEST(BitmapUtils, RegionOfADitheredMaskCoversExactlyTheOpaquePixels) {
  // About 130,000 runs, far beyond any fixed buffer.
  auto mask = AlphaPng(512, 512, [](int x, int y) {
    // The pattern is computed from the coordinates, so it is the same in each run. About a third
    // of the pixels are opaque; the others have 0 or 200, and the latter must be left out although
    // they are visible.
    const unsigned h = unsigned(x) * 2654435761u ^ unsigned(y) * 40503u;
    return (h >> 7) % 3 == 0 ? 255 : (h >> 9) % 2 ? 0 : 200;
  });
  const ui::TRegion region = CreateAlphaRegion(*mask, 0, 0);
  // The region's own rectangles, painted pixel by pixel, against the mask.
  std::vector<int> covered(512 * 512, 0);
  for (const ui::TRect& r : region.Rects()) {
    // Checked before the rectangle is painted, as one outside the picture would write beyond the
    // vector.
    ASSERT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= 512 && r.Bottom <= 512);
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) ++covered[size_t(y * 512 + x)];
  }
  int opaque = 0;
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      const bool want = mask->AlphaScanline(y)[x] == 255;
      opaque += want;
      // The pixels are counted and not just marked, so overlapping rectangles show up as 2.
      ASSERT_EQ(covered[size_t(y * 512 + x)], want ? 1 : 0) << x << "," << y;
    }
  EXPECT_TRUE(region.Contains(0, 0) == (mask->AlphaScanline(0)[0] == 255));
  // Guards the test itself: a third of 262,144 pixels is about 87,000, and a nearly empty mask
  // would prove little.
  EXPECT_GT(opaque, 50000);
}

std::string Ico(const std::vector<std::pair<int, ui::TColor>>& entries) {
  std::vector<rtl::Owned<ui::TBitmap>> bitmaps;
  std::vector<const ui::TGraphic*> list;
  for (auto [size, colour] : entries) {
    auto b = rtl::MakeOwned<ui::TBitmap>();
    b->SetSize(size, size);
    b->Canvas()->Brush()->SetColor(colour);
    b->Canvas()->FillRect(ui::Rect(0, 0, size, size));
    list.push_back(b.get());
    // Moving the owner does not move the bitmap, so the bare pointer in the list stays valid until
    // the icon has been saved.
    bitmaps.push_back(std::move(b));
  }
  ui::TIcon icon;
  icon.SetImages(list);
  rtl::TMemoryStream s;
  icon.SaveToStream(s);
  // The size is passed because icon data contains zero bytes, and the bytes are copied before the
  // stream goes.
  return std::string(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size()));
}

TEST(BitmapUtils, IconsAreDrawnFromTheBestFittingEntry) {
  auto draw = [](const std::string& ico, int size) {
    ui::TBitmap target;
    target.SetSize(size, size);
    rtl::TMemoryStream s;
    s.WriteBuffer(ico.data(), int64_t(ico.size()));
    s.SetPosition(0);
    DrawIconStream(*target.Canvas(), ui::Rect(0, 0, size, size), s);
    return At(target, size / 2, size / 2);
  };
  const std::string three = Ico({{16, ui::clRed}, {32, ui::clLime}, {48, ui::clBlue}});
  // Size 40 lies between two entries and gets the 32, the largest that is not bigger than the
  // target.
  EXPECT_EQ(draw(three, 40), ui::clLime);
  // The 48 would be nearer to 40, but the smaller entry wins again, even at 16.
  EXPECT_EQ(draw(Ico({{16, ui::clRed}, {48, ui::clBlue}}), 40), ui::clRed);
  EXPECT_EQ(draw(three, 48), ui::clBlue);
  EXPECT_EQ(draw(three.substr(0, 30), 16), ui::clBlack);  // damaged: nothing drawn
}

rtl::Owned<TXImageObject> PngObject(int w, int h, ui::TColor colour) { return test::ColourPng(w, h, colour); }

TEST(BitmapUtils, FramedPictureIsFittedCentredAndFramed) {
  InitializeFilters();
  auto picture = PngObject(100, 50, ui::clRed);
  ui::TBitmap target;
  target.SetSize(52, 52);
  target.Canvas()->Brush()->SetColor(ui::clWhite);
  // The frame takes one pixel on each side and leaves 50 by 50. The picture is halved to 50 by 25,
  // and 12 of the 25 spare rows go above it, so it fills rows 13 to 37 and the frame lies on rows
  // 12 and 38.
  DrawImageObjectFramed(*target.Canvas(), ui::Rect(0, 0, 52, 52), picture.get(), ui::clBlue, ui::clLime,
                        LanczosKernel());
  // 50 by 25 at (1, 13); the frame one pixel around it.
  EXPECT_EQ(At(target, 1, 13), ui::clRed);
  EXPECT_EQ(At(target, 50, 37), ui::clRed);
  EXPECT_EQ(At(target, 0, 12), ui::clBlue);   // top-left corner of the frame
  EXPECT_EQ(At(target, 25, 12), ui::clBlue);  // top edge
  EXPECT_EQ(At(target, 51, 25), ui::clLime);  // right edge
  EXPECT_EQ(At(target, 25, 38), ui::clLime);  // bottom edge
  EXPECT_EQ(At(target, 25, 5), ui::clWhite);  // filled
  EXPECT_EQ(At(target, 25, 45), ui::clWhite);
}

TEST(BitmapUtils, APngsHalfTransparentPixelIsPremultipliedOnceOnItsWayToALayeredWindow) {
  auto png = AlphaPng(1, 1, [](int, int) { return 128; });
  const uint8_t colour[3] = {200, 100, 50};
  std::memcpy(png->Scanline(0), colour, 3);
  auto bytes = [](ui::TBitmap& b) {
    const uint8_t* p = b.ScanLine(0);
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  ui::TBitmap copied;
  PngToBitmap32(copied, *png);
  EXPECT_EQ(bytes(copied), (std::vector<int>{200, 100, 50, 128}));
  ui::TBitmap layered;
  TXAlphaImageForm::LayeredBitmap(*png, layered);
  // Once gives 200 * 128 / 255 = 100. A second pass would bring that down to 50, so the two cannot
  // be confused.
  EXPECT_EQ(bytes(layered), (std::vector<int>{100, 50, 25, 128}));
}

TEST(BitmapUtils, ResampledPngKeepsItsTransparency) {
  InitializeFilters();
  // A disc of radius 30 around the centre of the picture, with the corners fully transparent.
  auto disc = AlphaPng(
      64, 64, [](int x, int y) { return (x - 31.5) * (x - 31.5) + (y - 31.5) * (y - 31.5) < 900 ? 255 : 0; });
  // Transparent pixels are made red as well, so a corner drawn without regard to alpha would come
  // out red instead of white.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) disc->Scanline(y)[x * 3 + 2] = 255;  // red
  ui::TBitmap target;
  target.SetSize(40, 40);
  target.Canvas()->Brush()->SetColor(ui::clWhite);
  target.Canvas()->FillRect(ui::Rect(0, 0, 40, 40));
  DrawGraphicResampled(*target.Canvas(), ui::Rect(4, 4, 36, 36), disc.get(), LanczosKernel());
  // The 64 pixels are drawn into 32, starting at 4, so this is the picture's own corner, and (20,
  // 20) is its middle.
  EXPECT_EQ(At(target, 4, 4), ui::clWhite);  // a transparent corner
  EXPECT_EQ(At(target, 20, 20), ui::clRed);
  // Nothing for an empty rectangle or no graphic.
  DrawGraphicResampled(*target.Canvas(), ui::Rect(0, 0, 0, 10), disc.get(), LanczosKernel());
  DrawGraphicResampled(*target.Canvas(), ui::Rect(0, 0, 10, 10), nullptr, LanczosKernel());
  EXPECT_EQ(At(target, 0, 0), ui::clWhite);
}

TEST(BitmapUtils, BevelFramesAndEtchedLines) {
  ui::TBitmap b;
  b.SetSize(10, 10);
  DrawBevelFrame(*b.Canvas(), ui::Rect(0, 0, 10, 10), ui::clRed, ui::clBlue);
  EXPECT_EQ(At(b, 0, 0), ui::clRed);
  EXPECT_EQ(At(b, 0, 8), ui::clRed);
  EXPECT_EQ(At(b, 8, 0), ui::clRed);
  // The first colour ends one pixel before this corner, which belongs to the second colour. The
  // inside of the frame is left as it was.
  EXPECT_EQ(At(b, 9, 0), ui::clBlue);
  EXPECT_EQ(At(b, 9, 9), ui::clBlue);
  EXPECT_EQ(At(b, 1, 9), ui::clBlue);
  EXPECT_EQ(At(b, 5, 5), ui::clBlack);
  DrawEtchedLine(*b.Canvas(), 2, 4, 8, 4, ui::clLime, ui::clYellow);
  EXPECT_EQ(At(b, 3, 4), ui::clLime);
  // The second colour runs one pixel below the line that was asked for.
  EXPECT_EQ(At(b, 3, 5), ui::clYellow);
}

TEST(BitmapUtils, CollectionBitmapCells) {
  ui::TBitmap strip;
  strip.SetSize(30, 8);
  for (int i = 0; i < 3; ++i) {
    strip.Canvas()->Brush()->SetColor(i == 0 ? ui::clRed : i == 1 ? ui::clLime : ui::clBlue);
    strip.Canvas()->FillRect(ui::Rect(i * 10, 0, i * 10 + 10, 8));
  }
  auto cells = rtl::MakeOwned<TXCollectionBitmap>();
  // Three cells in 30 pixels are 10 wide each, so cell 2 begins at 20.
  cells->LoadFromImage(strip, 3);
  EXPECT_EQ(cells->CellWidth(), 10);
  EXPECT_EQ(cells->GetItemRect(2), ui::Rect(20, 0, 30, 8));
  ui::TBitmap target;
  target.SetSize(12, 10);
  DrawCollectionBitmapItem(*target.Canvas(), 1, 1, *cells, 1);
  EXPECT_EQ(At(target, 1, 1), ui::clLime);
  // Cell 1 drawn at (1, 1) covers columns 1 to 10 and rows 1 to 8. This is its last pixel, and
  // (11, 9) lies just outside.
  EXPECT_EQ(At(target, 10, 8), ui::clLime);
  EXPECT_EQ(At(target, 11, 9), ui::clBlack);
  cells->LoadFromImage(strip, 0);  // refused, nothing changes
  EXPECT_EQ(cells->CellWidth(), 10);
}

}  // namespace
}  // namespace vl
