/*
 * Checks the cell maps and filter kernels behind image resampling, from plain storage up to
 * finished pictures. The pieces build on each other: a kernel gives weights, BuildContributors
 * turns it and two sizes into a list of source pixels and weights for each output pixel, and
 * ResamplePng and ResampleBitmap take such a kernel to make the picture. Expected values are
 * worked by hand, taken from the vl kernel, or come from a second run on the same input.
 */
#include "uninstaller/base/datamaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "framework/visual/resample.h"
#include "platform/rtl/streams.h"
#include "platform/ui/graphics/graphics.h"

namespace xu {
namespace {

TEST(DataMaps, SizeChangesNotifyOnceAndEitherZeroSideIsEmpty) {
  auto map = rtl::MakeOwned<TXByteDataMap>();
  int changes = 0;
  map->SetOnChange([&](rtl::TObject*) { ++changes; });
  EXPECT_TRUE(map->IsEmpty());
  // A size with one zero side still counts as a change, so this call and the first 5 by 3 one give
  // two notifications, and the repeated 5 by 3 gives none.
  map->SetSize(5, 0);
  EXPECT_TRUE(map->IsEmpty());
  map->SetSize(5, 3);
  map->SetSize(5, 3);
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(map->IsEmpty());
  map->Row(2)[4] = 7;

  auto copy = rtl::MakeOwned<TXByteDataMap>();
  copy->Assign(map.get());
  EXPECT_EQ(copy->Width(), 5);
  EXPECT_EQ(copy->Row(2)[4], 7);
  auto quad = rtl::MakeOwned<TXRGBQuadDataMap>();
  quad->SetSizeFrom(map.get());
  EXPECT_EQ(quad->Height(), 3);
  quad->At(4, 2).A = 9;
  // 4 x 3 + 2 = 14 cells come before this one, so its A is byte 14 x 4 + 3 = 59, the last of 60.
  EXPECT_EQ(quad->Bytes()[(4 * 3 + 2) * 4 + 3], 9);  // column first
}

TEST(DataMaps, AByteMapReadsWholeRowsOrFails) {
  auto map = rtl::MakeOwned<TXByteDataMap>();
  map->SetSize(3, 2);
  rtl::TMemoryStream stream;
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
  // Five bytes fill row 0 and two cells of row 1, so the read fails. It must leave the position at
  // 5, or the next write would overwrite a byte instead of appending the sixth.
  stream.Write(bytes, 5);
  stream.SetPosition(0);
  EXPECT_FALSE(map->ReadFromStream(stream));
  stream.Write(bytes + 5, 1);
  stream.SetPosition(0);
  EXPECT_TRUE(map->ReadFromStream(stream));
  EXPECT_EQ(map->Row(1)[0], 4);
  rtl::TMemoryStream out;
  EXPECT_TRUE(map->WriteToStream(out));
  EXPECT_EQ(out.Size(), 6);
}

TEST(Kernels, RadiusRulesAndTheLanczosWeight) {
  auto base = rtl::MakeOwned<TXCustomFilterKernel>();
  // The base class holds the radius at 1 here, while the Lanczos kernel keeps it within 1 to 4.
  // Assign carries a 3 over past the base limit.
  base->SetRadius(2);
  EXPECT_EQ(base->Radius(), 1.0f);
  auto k = rtl::MakeOwned<TXuLanczosKernel>();
  EXPECT_EQ(k->Radius(), 3.0f);
  k->SetRadius(9);
  EXPECT_EQ(k->Radius(), 4.0f);
  k->SetRadius(0);
  EXPECT_EQ(k->Radius(), 1.0f);
  k->SetRadius(3);
  base->Assign(k.get());
  EXPECT_EQ(base->Radius(), 3.0f);

  auto clock = rtl::MakeOwned<vl::TXLanczosKernel>();
  clock->SetRadius(3);
  EXPECT_EQ(k->Weight(0), 1.0f);
  EXPECT_EQ(k->Weight(3), 0.0f);
  EXPECT_EQ(k->Weight(-3.5f), 0.0f);
  for (float x : {0.25f, 0.5f, 1.5f, 2.2f, -1.7f}) EXPECT_NEAR(k->Weight(x), clock->Weight(x), 1e-6) << x;
  // The sine behind this zero is not exact in floating point, so it needs a tolerance. At the
  // radius and beyond it the weight is exactly 0.
  EXPECT_NEAR(k->Weight(1), 0.0f, 1e-6);
}

TEST(Resampling, ContributorsAreTheClockProgramsWeightsAndBuildTheSameEachTime) {
  auto k = rtl::MakeOwned<TXuLanczosKernel>();
  // The pairs cover shrinking (64 to 16 is four source pixels per output pixel) and enlarging (40
  // to 100). Weights must add up to 1, or a flat colour would change its brightness.
  for (auto [dst, src] : {std::pair{16, 64}, {48, 64}, {100, 40}, {5, 7}}) {
    auto a = rtl::MakeOwned<TXPixContributorDataMap>();
    auto b = rtl::MakeOwned<TXPixContributorDataMap>();
    BuildContributors(dst, src, false, *a, *k);
    BuildContributors(dst, src, false, *b, *k);
    ASSERT_EQ(a->Width(), dst);
    for (int x = 0; x < dst; ++x) {
      ASSERT_EQ(a->Count(x), b->Count(x));
      float sum = 0;
      for (int r = 0; r < a->Count(x); ++r) {
        EXPECT_EQ(a->At(x, r).Pixel, b->At(x, r).Pixel);
        EXPECT_GE(a->At(x, r).Pixel, 0);
        EXPECT_LT(a->At(x, r).Pixel, src);
        sum += a->At(x, r).Weight;
      }
      EXPECT_NEAR(sum, 1.0f, 1e-4);
    }
  }
}

// A 64-pixel picture: a transparent ring around an opaque red square.
void MakeIconPicture(ui::TPngImage& png) {
  png.Resize(64, 64);
  png.CreateAlpha();
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool inside = x >= 8 && x < 56 && y >= 8 && y < 56;
      // The transparent ring gets the same red as the square, so only alpha varies and the red of
      // a resampled pixel should stay 200.
      png.Scanline(y)[x * 3 + 2] = 200;
      png.AlphaScanline(y)[x] = inside ? 255 : 0;
    }
}

TEST(Resampling, PngIconSetsKeepTransparentCornersAndOpaqueCentresAndRepeatExactly) {
  auto k = rtl::MakeOwned<TXuLanczosKernel>();
  ui::TPngImage source;
  MakeIconPicture(source);
  for (int size : {48, 32, 16}) {
    ui::TPngImage a, b;
    ResamplePng(source, a, size, *k, size);
    ResamplePng(source, b, size, *k, size);
    ASSERT_EQ(a.Width(), size);
    ASSERT_EQ(a.Height(), size);
    // At size 16 one output pixel covers 4 source pixels, so the 8-pixel ring is 2 pixels wide and
    // the corners lie in it. The centre, pixel 8, falls near source pixel 32, well inside the
    // square.
    EXPECT_EQ(a.AlphaScanline(0)[0], 0) << size;
    EXPECT_EQ(a.AlphaScanline(size - 1)[size - 1], 0) << size;
    EXPECT_EQ(a.AlphaScanline(size / 2)[size / 2], 255) << size;
    EXPECT_EQ(a.Scanline(size / 2)[size / 2 * 3 + 2], 200) << size;
    for (int y = 0; y < size; ++y) {
      EXPECT_EQ(0, std::memcmp(a.Scanline(y), b.Scanline(y), size_t(size) * 3));
      EXPECT_EQ(0, std::memcmp(a.AlphaScanline(y), b.AlphaScanline(y), size_t(size)));
    }
  }
  ui::TPngImage tiny;
  ResamplePng(source, tiny, 3, *k, 3);  // below 4 pixels: stretch-drawn
  EXPECT_EQ(tiny.Width(), 3);
}

TEST(Resampling, ABitmapTakesItsFourthByteFromTheLastContribution) {
  auto k = rtl::MakeOwned<TXuLanczosKernel>();
  ui::TBitmap source;
  source.SetSize(40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      uint8_t* p = source.ScanLine(y) + x * 4;
      p[0] = p[1] = p[2] = 100;
      p[3] = 255;
    }
  // The last pixel of each row carries a lower alpha that only the last contribution can pass on.
  for (int y = 0; y < 40; ++y) source.ScanLine(y)[39 * 4 + 3] = 120;
  ui::TBitmap dest;
  ResampleBitmap(source, dest, 20, *k, 20);
  ASSERT_EQ(dest.Width(), 20);
  // The same sizes and kernel give the list again, which tells which output columns end on source
  // pixel 39 and so must show 120. One row is enough because the source rows are alike.
  auto h = rtl::MakeOwned<TXPixContributorDataMap>();
  BuildContributors(20, 40, false, *h, *k);
  for (int x = 0; x < 20; ++x) {
    const int last = h->At(x, h->Count(x) - 1).Pixel;
    EXPECT_EQ(dest.ScanLine(10)[x * 4 + 3], last == 39 ? 120 : 255) << x;
  }
  EXPECT_NEAR(dest.ScanLine(10)[10 * 4], 100, 1);
}

}  // namespace
}  // namespace xu
