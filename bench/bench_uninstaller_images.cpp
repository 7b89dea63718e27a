// The uninstaller's Lanczos resampling, which builds its contributor maps on every call, beside the clock
// program's resampler with its weight-map cache, on the same pictures: the message icons (64 pixels down to
// 48, 32 and 16, four sets at start-up) and the wizard's 472 x 60 top image at 125 % and 150 %.
// Target: at most 1.5x the cached resampler; the difference is the maps built each time.
#include <benchmark/benchmark.h>

#include "bench/offscreen_app.h"
#include "framework/visual/resample.h"
#include "uninstaller/base/datamaps.h"

namespace {

rtl::Owned<ui::TPngImage> Picture(int w, int h) {
  auto png = rtl::MakeOwned<ui::TPngImage>();
  png->Resize(w, h);
  png->CreateAlpha();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      png->Scanline(y)[x * 3] = uint8_t(x * 255 / w);
      png->Scanline(y)[x * 3 + 1] = uint8_t(y * 255 / h);
      png->Scanline(y)[x * 3 + 2] = uint8_t((x ^ y) & 0xFF);
      png->AlphaScanline(y)[x] = uint8_t((x * 7 + y * 3) & 0xFF);
    }
  return png;
}

// Sizes: (source width, source height, destination width, destination height).
void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({64, 64, 48, 48})
      ->Args({64, 64, 32, 32})
      ->Args({64, 64, 16, 16})
      ->Args({472, 60, 590, 75})
      ->Args({472, 60, 708, 90});
}

void BM_UninstallerResamplePng(benchmark::State& state) {
  bench::StartOffscreenWidgets();
  auto src = Picture(int(state.range(0)), int(state.range(1)));
  auto dst = rtl::MakeOwned<ui::TPngImage>();
  auto kernel = rtl::MakeOwned<xu::TXuLanczosKernel>();
  for (auto _ : state) {
    xu::ResamplePng(*src, *dst, int(state.range(2)), *kernel, int(state.range(3)));
    benchmark::DoNotOptimize(dst->Scanline(0));
  }
}
BENCHMARK(BM_UninstallerResamplePng)->Apply(Sizes);

void BM_ClockResamplePngCached(benchmark::State& state) {
  bench::StartOffscreenWidgets();
  vl::InitializeFilters();
  auto src = Picture(int(state.range(0)), int(state.range(1)));
  auto dst = rtl::MakeOwned<ui::TPngImage>();
  for (auto _ : state) {
    vl::xFilters::ResamplePng(*src, *dst, int(state.range(2)), *vl::LanczosKernel(), int(state.range(3)));
    benchmark::DoNotOptimize(dst->Scanline(0));
  }
}
BENCHMARK(BM_ClockResamplePngCached)->Apply(Sizes);

}  // namespace
