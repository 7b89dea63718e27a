/*
 * Checks the Lanczos resampler from its parts up to whole pictures, then the cache that keeps its
 * weight maps. A kernel gives weights, a weight map lists for each target pixel the source pixels
 * and their shares, and the resamplers apply one map across and one down. Their output is compared
 * with a slow double-precision version written here, allowing a difference of 1 per byte. The
 * cache tests swap in a clock and a builder of their own, so costs and evictions are exact. The
 * kernel and the map cache are shared between tests, so tests that count maps clear the cache
 * first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "framework/visual/resample.h"

namespace vl {
namespace {

// ---- kernels and weight maps
// --------------------------------------------------------------------------------

TEST(Lanczos, KernelWeightsAndRadius) {
  // Starts with radius 3. The weight is 1 at the centre, symmetric, and 0 from the radius
  // outwards.
  auto k = rtl::MakeOwned<TXLanczosKernel>();
  EXPECT_EQ(k->Radius(), 3.0f);
  EXPECT_EQ(k->Weight(0), 1.0f);
  EXPECT_EQ(k->Weight(3), 0.0f);
  EXPECT_EQ(k->Weight(-4), 0.0f);
  EXPECT_EQ(k->Weight(-1.5f), k->Weight(1.5f));
  // The formula is r * sin(pi x) * sin(pi x / r) / (pi x)^2. For x = 0.5 and r = 3 that is 3 * 1 *
  // 0.5 / 2.467, about 0.608.
  EXPECT_NEAR(k->Weight(0.5f), 3 * std::sin(M_PI / 2) * std::sin(M_PI / 6) / (M_PI * M_PI / 4), 1e-6);
  struct Case {
    float set, want;
  };
  // A radius of 10 is capped at 4 and 0 becomes 1, while 2.5 is kept as it is, so a radius need
  // not be whole.
  for (Case c : {Case{10, 4}, Case{0, 1}, Case{2.5f, 2.5f}, Case{4, 4}, Case{-1, -1}}) {
    k->SetRadius(c.set);
    EXPECT_EQ(k->Radius(), c.want) << c.set;
  }
  auto base = rtl::MakeOwned<TXFilterKernel>();
  EXPECT_EQ(base->Radius(), 1.0f);
  // The base kernel ignores a new radius; only the Lanczos kernel can be widened.
  base->SetRadius(3);
  EXPECT_EQ(base->Radius(), 1.0f);
  auto copy = rtl::MakeOwned<TXLanczosKernel>();
  k->SetRadius(2);
  copy->Assign(k.get());
  EXPECT_EQ(copy->Radius(), 2.0f);
}

// Builds 3174 maps: 3 radii, both modes and 23 by 23 size pairs, from heavy shrinking to heavy
// enlarging. These are rules that must hold for any size, so no expected weights are listed.
TEST(Lanczos, MapInvariantsOverManySizePairs) {
  auto k = rtl::MakeOwned<TXLanczosKernel>();
  for (float radius : {3.0f, 1.0f, 4.0f})
    for (bool proportional : {false, true})
      for (int src = 2; src <= 70; src += 3)
        for (int dst = 2; dst <= 90; dst += 4) {
          k->SetRadius(radius);
          auto map = rtl::MakeOwned<TXPixWeightMap>();
          map->Build(dst, src, proportional, *k);
          ASSERT_EQ(map->Width(), dst);
          for (int x = 0; x < dst; ++x) {
            const int n = map->Counts()[size_t(x)];
            // A map has room for the same number of entries in each column, and the count says how
            // many are in use. Entries past the count must not be read.
            ASSERT_LE(n, map->Height());
            float sum = 0;
            for (int r = 0; r < n; ++r) {
              const TXPixWeight& c = map->At(x, r);
              // An index outside the source would make a resampler read beyond its row or column.
              ASSERT_GE(c.Index, 0) << dst << " " << src;
              ASSERT_LT(c.Index, src) << dst << " " << src;
              sum += c.Weight;
            }
            // A column without entries has no sum to check. The others must add up to 1, or the
            // picture would get lighter or darker.
            if (n) {
              EXPECT_NEAR(sum, 1.0f, 1e-4) << dst << " from " << src << " column " << x;
            }
          }
        }
}

TEST(Lanczos, NonProportionalMapsPinTheEnds) {
  auto k = rtl::MakeOwned<TXLanczosKernel>();
  auto map = rtl::MakeOwned<TXPixWeightMap>();
  // From 4 to 13 the scale is (13 - 1) / (4 - 1) = 4, so target 0 falls exactly on source 0 and
  // target 12 on source 3. At whole distances the kernel is 0, so the end pixels are copied
  // unmixed.
  map->Build(13, 4, false, *k);
  // Adds up all entries for one source pixel, since a column may name the same pixel more than
  // once.
  auto weightOn = [&](int x, int index) {
    float w = 0;
    for (int r = 0; r < map->Counts()[size_t(x)]; ++r)
      if (map->At(x, r).Index == index) w += map->At(x, r).Weight;
    return w;
  };
  EXPECT_NEAR(weightOn(0, 0), 1.0f, 1e-5);
  EXPECT_NEAR(weightOn(12, 3), 1.0f, 1e-5);
  // With one pixel on either side, the scale would have a zero in (dst - 1) or (src - 1), so the
  // map is left empty.
  map->Build(1, 4, false, *k);
  EXPECT_TRUE(map->IsEmpty());
  map->Build(5, 1, false, *k);
  EXPECT_TRUE(map->IsEmpty());
  auto copy = rtl::MakeOwned<TXPixWeightMap>();
  map->Build(9, 30, false, *k);
  copy->Assign(map.get());
  EXPECT_EQ(copy->Counts(), map->Counts());
  EXPECT_EQ(copy->At(4, 2).Index, map->At(4, 2).Index);
}

// ---- the resamplers against a double-precision reference of the same formulas
// -------------------------------

struct RefMap {
  // For each target pixel, the source index and its share. An index can occur twice in one column
  // after mirroring at an edge.
  std::vector<std::vector<std::pair<int, double>>> columns;
};

// Works out the non-proportional map directly from the formulas. The scale counts the steps
// between pixels, (dst - 1) / (src - 1), which ties the first and last pixels of both sizes
// together. Both sizes must be at least 2.
RefMap ReferenceMap(int dst, int src, double radius) {
  RefMap m;
  m.columns.resize(size_t(dst));
  const double scale = double(dst - 1) / double(src - 1);
  const bool up = scale >= 1;
  // When shrinking, the kernel is stretched so that each source pixel still contributes. From 64
  // to 16 the scale is 15 / 63, about 0.238, and the reach grows from 3 to 12.6 source pixels.
  const double support = up ? radius : radius / scale;
  auto lanczos = [&](double x) {
    if (x == 0) return 1.0;
    x = std::fabs(x);
    if (x >= radius) return 0.0;
    const double p = x * M_PI;
    return radius * std::sin(p) * std::sin(p / radius) / (p * p);
  };
  for (int i = 0; i < dst; ++i) {
    const double c = i / scale;
    double sum = 0;
    for (int j = int(std::floor(c - support)); j <= int(std::ceil(c + support)); ++j) {
      const double w = up ? lanczos(c - j) : lanczos((c - j) * scale) * scale;
      if (w == 0) continue;
      // Positions outside are mirrored, but not alike: on the left -1 becomes 1, while on the
      // right src becomes src - 1, so only the last pixel is repeated. With a source of 37, 37
      // gives 36 and 38 gives 35.
      int index = j < 0 ? -j : j >= src ? 2 * src - j - 1 : j;
      // Needed when the reach is longer than the source, because one mirroring can then still land
      // outside.
      index = std::clamp(index, 0, src - 1);
      m.columns[size_t(i)].push_back({index, w});
      sum += w;
    }
    // Dividing by the sum makes each column add up to 1. It also cancels the constant factor
    // applied to the weights when shrinking.
    for (auto& [index, w] : m.columns[size_t(i)]) w /= sum;
  }
  return m;
}

// The kernel has negative lobes, so sharp edges can overshoot below 0 or above 255; the clamp
// keeps the cast from wrapping round. Halves round to the even number in the default rounding
// mode.
uint8_t RefByte(double v) { return uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0)); }

// Pixels of N channels, rows without padding.
std::vector<uint8_t> Reference(const std::vector<uint8_t>& in, int w, int h, int nw, int nh, int n) {
  // The fixed radius of 3 matches the kernel's default, so this serves only for comparing runs
  // with an unchanged kernel.
  const RefMap hm = ReferenceMap(nw, w, 3), vm = ReferenceMap(nh, h, 3);
  // The picture between the two passes is nw wide but still h high. It is held in bytes, so
  // rounding and clamping happen after each pass and not just at the end.
  std::vector<uint8_t> mid(size_t(nw) * h * n), out(size_t(nw) * nh * n);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < nw; ++x)
      for (int c = 0; c < n; ++c) {
        double acc = 0;
        for (auto [i, wt] : hm.columns[size_t(x)]) acc += wt * in[(size_t(y) * w + i) * n + c];
        mid[(size_t(y) * nw + x) * n + c] = RefByte(acc);
      }
  for (int y = 0; y < nh; ++y)
    for (int x = 0; x < nw; ++x)
      for (int c = 0; c < n; ++c) {
        double acc = 0;
        for (auto [i, wt] : vm.columns[size_t(y)]) acc += wt * mid[(size_t(i) * nw + x) * n + c];
        out[(size_t(y) * nw + x) * n + c] = RefByte(acc);
      }
  return out;
}

// A gradient shows errors of position, a checkerboard provokes overshoot, and a disc has a hard
// edge in the alpha.
enum Pattern { Gradient, Checker, Disc };

// Straight B, G, R, A.
std::vector<uint8_t> Make(Pattern p, int w, int h) {
  // The gradient divides by w - 1 and h - 1, so it needs both sizes to be at least 2.
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = &px[(size_t(y) * w + x) * 4];
      // The disc's radius is half the shorter side less one, 31 for 64 by 64, which keeps its edge
      // inside the picture and the corners clear.
      const double dx = x - (w - 1) / 2.0, dy = y - (h - 1) / 2.0, r = std::min(w, h) / 2.0 - 1;
      switch (p) {
        case Gradient:
          q[0] = uint8_t(x * 255 / (w - 1)), q[1] = uint8_t(y * 255 / (h - 1)), q[2] = uint8_t((x + y) % 256);
          q[3] = 255;
          break;
        case Checker: {
          // Squares of 3 by 3 pixels alternate between black and white.
          const uint8_t v = ((x / 3 + y / 3) % 2) ? 255 : 0;
          q[0] = q[1] = q[2] = v, q[3] = 255;
          break;
        }
        // Colour is set outside the disc too, where alpha is 0, so a filter that mixes colour
        // without regard to alpha has something to mix.
        case Disc:
          q[0] = 40, q[1] = 200, q[2] = uint8_t(x * 4 % 256);
          q[3] = dx * dx + dy * dy <= r * r ? 255 : 0;
          break;
      }
    }
  return px;
}

// A PNG keeps three colour bytes per pixel in one row and alpha in a separate one, so each pixel
// of four is split. The alpha rows must be created before they are written.
rtl::Owned<ui::TPngImage> PngOf(const std::vector<uint8_t>& bgra, int w, int h) {
  auto png = rtl::MakeOwned<ui::TPngImage>();
  png->Resize(w, h);
  png->CreateAlpha();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::memcpy(png->Scanline(y) + x * 3, &bgra[(size_t(y) * w + x) * 4], 3);
      png->AlphaScanline(y)[x] = bgra[(size_t(y) * w + x) * 4 + 3];
    }
  return png;
}

// The reverse of PngOf: joins colour and alpha back into four bytes per pixel without padding.
std::vector<uint8_t> Channels(const ui::TPngImage& png) {
  std::vector<uint8_t> out;
  for (int y = 0; y < png.Height(); ++y)
    for (int x = 0; x < png.Width(); ++x) {
      out.insert(out.end(), png.Scanline(y) + x * 3, png.Scanline(y) + x * 3 + 3);
      out.push_back(png.AlphaScanline(y)[x]);
    }
  return out;
}

// Runs over the length of the first list, so the second must be at least as long.
int WorstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

// The pairs cover enlarging, shrinking by a little and by a lot, and one that grows in width while
// it shrinks in height.
struct SizePair {
  int w, h, nw, nh;
};
// clang-format off
const SizePair kSizes[] = {{37, 29, 80, 61}, {37, 29, 11, 9}, {64, 64, 48, 48}, {64, 64, 16, 16}, {20, 40, 41, 7}};
// clang-format on

TEST(Lanczos, PngMatchesTheReference) {
  // Each test that uses the shared kernel or cache calls this first, so it can run alone or in any
  // order.
  InitializeFilters();
  for (Pattern p : {Gradient, Checker, Disc})
    for (SizePair s : kSizes) {
      const auto in = Make(p, s.w, s.h);
      auto src = PngOf(in, s.w, s.h);
      auto dst = rtl::MakeOwned<ui::TPngImage>();
      xFilters::ResamplePng(*src, *dst, s.nw, *LanczosKernel(), s.nh);
      ASSERT_EQ(dst->Width(), s.nw);
      ASSERT_EQ(dst->Height(), s.nh);
      // Colours are weighted as they stand, without regard to alpha. The difference of 1 leaves
      // room for single against double precision.
      EXPECT_LE(WorstDifference(Channels(*dst), Reference(in, s.w, s.h, s.nw, s.nh, 4)), 1)
          << p << ": " << s.w << "x" << s.h << " to " << s.nw << "x" << s.nh;
    }
}

TEST(Lanczos, BitmapMatchesTheReference) {
  InitializeFilters();
  for (Pattern p : {Gradient, Checker, Disc})
    for (SizePair s : kSizes) {
      // Premultiplied pixels, all four bytes weighted.
      auto in = Make(p, s.w, s.h);
      // Multiplies colour by alpha. As the patterns' alpha is either 0 or 255, this clears the
      // pixels outside the disc and leaves the others unchanged.
      for (size_t i = 0; i < in.size(); i += 4)
        for (int c = 0; c < 3; ++c) in[i + c] = uint8_t(in[i + c] * in[i + 3] / 255);
      ui::TBitmap src, dst;
      src.SetSize(s.w, s.h);
      for (int y = 0; y < s.h; ++y) std::memcpy(src.ScanLine(y), &in[size_t(y) * s.w * 4], size_t(s.w) * 4);
      xFilters::ResampleBitmap(src, dst, s.nw, *LanczosKernel(), s.nh);
      auto want = Reference(in, s.w, s.h, s.nw, s.nh, 4);
      // In premultiplied pixels no colour may exceed its alpha, but filtering can overshoot and
      // break that. The expected result is therefore capped at alpha.
      for (size_t i = 0; i < want.size(); i += 4)
        for (int c = 0; c < 3; ++c) want[i + c] = std::min(want[i + c], want[i + 3]);
      std::vector<uint8_t> got;
      for (int y = 0; y < s.nh; ++y) got.insert(got.end(), dst.ScanLine(y), dst.ScanLine(y) + s.nw * 4);
      EXPECT_LE(WorstDifference(got, want), 1)
          << p << ": " << s.w << "x" << s.h << " to " << s.nw << "x" << s.nh;
    }
}

TEST(Lanczos, UniformStaysUniformAndOpaqueStaysVisible) {
  InitializeFilters();
  for (SizePair s : kSizes) {
    std::vector<uint8_t> in(size_t(s.w) * s.h * 4);
    // Alpha gets a value of its own between 0 and 255, so that a map whose weights do not add up
    // to 1 shows in it too.
    for (size_t i = 0; i < in.size(); i += 4) in[i] = 10, in[i + 1] = 120, in[i + 2] = 250, in[i + 3] = 77;
    auto src = PngOf(in, s.w, s.h);
    auto dst = rtl::MakeOwned<ui::TPngImage>();
    xFilters::ResamplePng(*src, *dst, s.nw, *LanczosKernel(), s.nh);
    const auto out = Channels(*dst);
    for (size_t i = 0; i < out.size(); i += 4) {
      ASSERT_EQ(out[i], 10);
      ASSERT_EQ(out[i + 1], 120);
      ASSERT_EQ(out[i + 2], 250);
      ASSERT_EQ(out[i + 3], 77);
    }
    // An opaque bitmap stays opaque: the fourth byte is set, not left as it was.
    ui::TBitmap b, r;
    b.SetSize(s.w, s.h);
    b.Canvas()->Brush()->SetColor(0x00336699);
    b.Canvas()->FillRect(ui::Rect(0, 0, s.w, s.h));
    xFilters::ResampleBitmap(b, r, s.nw, *LanczosKernel(), s.nh);
    for (int y = 0; y < s.nh; ++y)
      for (int x = 0; x < s.nw; ++x) {
        // The colour 0x00336699 has blue 0x33 and red 0x99, and a bitmap row stores blue first.
        const uint8_t* p = r.ScanLine(y) + x * 4;
        ASSERT_EQ(p[3], 255);
        ASSERT_EQ(p[0], 0x33);
        ASSERT_EQ(p[2], 0x99);
      }
  }
}

TEST(Lanczos, IconSizesKeepCornersClearAndCentresOpaque) {
  InitializeFilters();
  auto src = PngOf(Make(Disc, 64, 64), 64, 64);
  // Shrinks to three smaller square sizes. The disc's edge must not bleed into the corners, nor
  // its clear surroundings into the middle.
  for (int n : {48, 32, 16}) {
    auto dst = rtl::MakeOwned<ui::TPngImage>();
    xFilters::ResamplePng(*src, *dst, n, *LanczosKernel(), n);
    EXPECT_EQ(dst->AlphaScanline(0)[0], 0) << n;
    EXPECT_EQ(dst->AlphaScanline(n - 1)[n - 1], 0) << n;
    EXPECT_EQ(dst->AlphaScanline(n / 2)[n / 2], 255) << n;
  }
}

TEST(Lanczos, SmallSizesAreStretchedWithoutTheFilter) {
  InitializeFilters();
  // Emptied so that a count of 0 at the end proves no weight map was made along the way.
  WeightMapCache().Clear();
  // Here the source is only 3 wide; in the bitmap case below it is the target that is small.
  // Either one is enough to bypass the filter.
  auto src = PngOf(Make(Gradient, 3, 10), 3, 10);
  auto dst = rtl::MakeOwned<ui::TPngImage>();
  xFilters::ResamplePng(*src, *dst, 6, *LanczosKernel(), 20);
  EXPECT_EQ(dst->Width(), 6);
  EXPECT_TRUE(dst->HasAlpha());
  ui::TBitmap b, r;
  b.SetSize(10, 10);
  xFilters::ResampleBitmap(b, r, 3, *LanczosKernel(), 3);
  EXPECT_EQ(r.Width(), 3);
  EXPECT_EQ(WeightMapCache().Count(), 0);
}

// Both runs go from 30 to 10 in each direction, so one map per kernel serves both passes. If the
// cache looked only at the sizes, the second run would get the first kernel's weights and the
// count would be 1.
TEST(Lanczos, MapsOfTwoKernelsAreKeptApart) {
  InitializeFilters();
  WeightMapCache().Clear();
  auto narrow = rtl::MakeOwned<TXLanczosKernel>();
  narrow->SetRadius(1);
  auto src = PngOf(Make(Checker, 30, 30), 30, 30);
  auto a = rtl::MakeOwned<ui::TPngImage>(), b = rtl::MakeOwned<ui::TPngImage>();
  xFilters::ResamplePng(*src, *a, 10, *LanczosKernel(), 10);
  xFilters::ResamplePng(*src, *b, 10, *narrow, 10);
  EXPECT_EQ(WeightMapCache().Count(), 2);
  EXPECT_NE(Channels(*a), Channels(*b));
}

// ---- the cache
// ---------------------------------------------------------------------------------------------

struct FakeBuilds {
  // The time the cache reads. It moves only when a value is built, so the measured cost of a build
  // is exactly the one listed.
  int64_t now = 0;
  // A key that is not listed costs 0, because looking it up adds a zero.
  std::map<std::pair<int, int>, int64_t> costs;  // by key
  int builds = 0;
};

using IntCache = TXObjectCache<TXSize, std::shared_ptr<int>>;

// The cache keeps references to f in its builder and clock, so f must outlive it. The last
// function supplies the fixed access time of 42.
std::unique_ptr<IntCache> MakeCache(int capacity, FakeBuilds& f) {
  return std::make_unique<IntCache>(
      capacity, TXCacheLTEComparer(),
      [&f](const TXSize& key, std::shared_ptr<int>& value) {
        ++f.builds;
        f.now += f.costs[{key.Width, key.Height}];
        // The key can be read back from the value: 7 by 1 gives 7001.
        value = std::make_shared<int>(key.Width * 1000 + key.Height);
      },
      [&f] { return f.now; }, [] { return 42.0; });
}

// Lists the keys in the cache's own order, so a check also covers where an entry ends up.
std::vector<int> Widths(const IntCache& c) {
  std::vector<int> w;
  for (int i = 0; i < c.Count(); ++i) w.push_back(c.KeyAt(i).Width);
  return w;
}

TEST(WeightMapCache, HitsReuseTheValue) {
  FakeBuilds f;
  auto c = MakeCache(6, f);
  std::shared_ptr<int> a, b;
  c->GetOrCreate(TXSize::Create(48, 64), a);
  c->GetOrCreate(TXSize::Create(48, 64), b);
  EXPECT_EQ(f.builds, 1);
  EXPECT_EQ(a, b);
  // The request that builds the entry counts as a hit too, so two requests give 2.
  EXPECT_EQ(c->RecordAt(0).Hits, 2);
  EXPECT_EQ(c->RecordAt(0).LastAccess, 42.0);
}

TEST(WeightMapCache, FullCacheGivesUpItsCostliestEntry) {
  FakeBuilds f;
  auto c = MakeCache(6, f);
  std::shared_ptr<int> v;
  // Fills the cache exactly, with costs rising from 10 to 60.
  for (int i = 1; i <= 6; ++i) {
    f.costs[{i, 1}] = i * 10;
    c->GetOrCreate(TXSize::Create(i, 1), v);
  }
  // Costlier than every entry: handed out, not kept.
  f.costs[{7, 1}] = 100;
  // At 100 the newcomer is dearer than the 60 of key 6, so the six entries stay as they are.
  c->GetOrCreate(TXSize::Create(7, 1), v);
  EXPECT_EQ(*v, 7001);
  EXPECT_EQ(Widths(*c), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  // Cheaper than the costliest: replaces it.
  f.costs[{8, 1}] = 25;
  // At 25 it is cheaper than 60, so key 6 goes and key 8 takes the last place.
  c->GetOrCreate(TXSize::Create(8, 1), v);
  EXPECT_EQ(Widths(*c), (std::vector<int>{1, 2, 3, 4, 5, 8}));
  // A value given up stays alive while its user holds it.
  std::shared_ptr<int> held;
  c->GetOrCreate(TXSize::Create(8, 1), held);
  f.costs[{9, 1}] = 1;
  c->GetOrCreate(TXSize::Create(9, 1), v);
  EXPECT_EQ(*held, 8001);
}

TEST(WeightMapCache, CapacityChanges) {
  FakeBuilds f;
  auto c = MakeCache(6, f);
  std::shared_ptr<int> v;
  // Costs by key, deliberately out of order, so that keeping the first or the last entries would
  // give a different answer.
  const int costs[] = {50, 10, 40, 20, 60, 30};
  for (int i = 0; i < 6; ++i) {
    f.costs[{i, 1}] = costs[i];
    c->GetOrCreate(TXSize::Create(i, 1), v);
  }
  // Lowering the capacity evicts at once, without waiting for the next request. Keys 1 and 3, with
  // costs 10 and 20, remain in their order.
  c->SetCapacity(2);
  EXPECT_EQ(Widths(*c), (std::vector<int>{1, 3}));  // the two cheapest
  FakeBuilds g;
  // A capacity of 0 means no limit, not a cache that keeps nothing.
  auto unlimited = MakeCache(0, g);
  for (int i = 0; i < 20; ++i) unlimited->GetOrCreate(TXSize::Create(i, 1), v);
  EXPECT_EQ(unlimited->Count(), 20);
}

}  // namespace
}  // namespace vl
