// Pictures: Lanczos resampling of a 1024x1024 RGBA picture (compared with Pillow by bench/pillow_lanczos.py),
// decoding and premultiplying a 128x128 RGBA sprite frame against libpng's simplified API decoding the same
// file, and building the region of a 1024x1024 mask against one plain pass that counts its runs.
// Targets: resampling at most 1.5x Pillow's Image.resize(LANCZOS); decode + premultiply at most 1.3x libpng;
// the region at most 3x the counting pass.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/offscreen_app.h"
#include "framework/visual/bitmaputils.h"
#include "framework/visual/resample.h"
#include "platform/ui/startup.h"
#include "platform/ui/widgets/forms.h"

namespace {

// The cache stamps its entries with the application's time: the application object must exist.
void StartOnce() { bench::StartOffscreenWidgets(); }

rtl::Owned<ui::TPngImage> Picture(int w, int h) {
  auto png = rtl::MakeOwned<ui::TPngImage>();
  png->Resize(w, h);
  png->CreateAlpha();
  for (int y = 0; y < h; ++y) {
    uint8_t* c = png->Scanline(y);
    uint8_t* a = png->AlphaScanline(y);
    for (int x = 0; x < w; ++x) {
      c[x * 3] = uint8_t(x * 255 / w), c[x * 3 + 1] = uint8_t(y * 255 / h),
            c[x * 3 + 2] = uint8_t((x ^ y) & 0xFF);
      const double dx = x - w / 2.0, dy = y - h / 2.0;
      a[x] = dx * dx + dy * dy < (w / 2.0) * (w / 2.0) ? 255 : uint8_t((x * 7 + y * 3) & 0xFF);
    }
  }
  return png;
}

void BM_LanczosOurs(benchmark::State& state) {
  StartOnce();
  vl::InitializeFilters();
  auto src = Picture(1024, 1024);
  auto dst = rtl::MakeOwned<ui::TPngImage>();
  const int n = int(state.range(0));
  for (auto _ : state) {
    vl::xFilters::ResamplePng(*src, *dst, n, *vl::LanczosKernel(), n);
    benchmark::DoNotOptimize(dst->AlphaScanline(0));
  }
}
BENCHMARK(BM_LanczosOurs)->Arg(333)->Arg(1600)->Unit(benchmark::kMillisecond);

std::string SpriteFile() {
  auto png = Picture(128, 128);
  rtl::TMemoryStream s;
  png->SaveToStream(s);
  return std::string(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size()));
}

// The sprite path: the stored picture decoded and turned into a premultiplied 32-bit bitmap.
void BM_SpriteDecodePremultiplyOurs(benchmark::State& state) {
  const std::string file = SpriteFile();
  rtl::TMemoryStream stored;
  stored.WriteBuffer(file.data(), int64_t(file.size()));
  ui::TBitmap bitmap;
  for (auto _ : state) {
    auto png = rtl::MakeOwned<ui::TPngImage>();
    stored.SetPosition(0);
    png->LoadFromStream(stored);
    vl::PngToBitmap32(bitmap, *png);
    vl::PremultiplyAlpha(bitmap);
    benchmark::DoNotOptimize(bitmap.ScanLine(0));
  }
}
BENCHMARK(BM_SpriteDecodePremultiplyOurs)->Unit(benchmark::kMicrosecond);

void BM_SpriteDecodeLibpngSimplified(benchmark::State& state) {
  const std::string file = SpriteFile();
  std::vector<uint8_t> pixels(128 * 128 * 4);
  for (auto _ : state) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, file.data(), file.size());
    image.format = PNG_FORMAT_BGRA;
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_SpriteDecodeLibpngSimplified)->Unit(benchmark::kMicrosecond);

rtl::Owned<ui::TPngImage> Mask() {
  auto png = rtl::MakeOwned<ui::TPngImage>();
  png->Resize(1024, 1024);
  png->CreateAlpha();
  // A skin-like outline: a disc with a ragged edge and holes.
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 1024; ++x) {
      const double dx = x - 512, dy = y - 512, r = 480 + 20 * std::sin(std::atan2(dy, dx) * 24);
      png->AlphaScanline(y)[x] = dx * dx + dy * dy < r * r && ((x / 16 + y / 16) % 7) ? 255 : 0;
    }
  return png;
}

void BM_AlphaRegionOurs(benchmark::State& state) {
  auto mask = Mask();
  for (auto _ : state) benchmark::DoNotOptimize(vl::CreateAlphaRegion(*mask, 0, 0).IsEmpty());
}
BENCHMARK(BM_AlphaRegionOurs)->Unit(benchmark::kMillisecond);

void BM_AlphaRunsCountingPass(benchmark::State& state) {
  auto mask = Mask();
  for (auto _ : state) {
    int runs = 0;
    for (int y = 0; y < 1024; ++y) {
      const uint8_t* a = mask->AlphaScanline(y);
      bool in = false;
      for (int x = 0; x < 1024; ++x) {
        const bool opaque = a[x] == 255;
        runs += opaque && !in;
        in = opaque;
      }
    }
    benchmark::DoNotOptimize(runs);
  }
}
BENCHMARK(BM_AlphaRunsCountingPass)->Unit(benchmark::kMillisecond);

}  // namespace
