// Loading the built-in skin: the package read into a clock pack, checked, its sprites bound, and every
// picture decoded once (as it is when first drawn), against inflating the package's document with zlib and
// decoding the same pictures with libpng's simplified API. Target: at most 1.5x the reference.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "clock/app/defaultskin.h"
#include "clock/skin/filer.h"
#include "clock/skin/pack.h"
#include "clock/skin/register.h"
#include "clock/ui/register.h"
#include "framework/persistence/register.h"
#include "framework/persistence/xmldoc.h"
#include "framework/visual/register.h"
#include "platform/ui/graphics/pictures.h"
#include "platform/ui/startup.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/register.h"

namespace {

// The work sits in the initialiser of a function-local static, so it runs on the first call alone
// and both benchmarks can call this freely. The application is installed and started before the
// classes are registered, and StartWidgets comes last.
void StartOnce() {
  static const bool started = [] {
    // Qt keeps references to argc and argv for as long as the application object lives, so these
    // are static rather than locals of the lambda.
    static int argc = 1;
    static char name[] = "bench_skin";
    static char* argv[] = {name, nullptr};
    // The last argument 0 leaves a platform already set in the environment as it is; offscreen is
    // only the fallback.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::InstallWidgetsApplication();
    ui::StartApplication(argc, argv, ui::TApplicationKind::Widgets);
    vl::RegisterPersistenceClasses();
    ui::RegisterWidgetClasses();
    vl::RegisterVisualClasses();
    zentick::RegisterClockUiClasses();
    zentick::RegisterClockSkinClasses();
    ui::StartWidgets();
    return true;
  }();
  (void)started;
}

rtl::Owned<zentick::TXClockPack> LoadPack() {
  const std::string_view bytes = zentick::DefaultSkinPackage();
  rtl::TMemoryStream in;
  in.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  // Writing leaves the position at the end of the stream, so without this the filer would start
  // reading where the data stops.
  in.SetPosition(0);
  auto pack = rtl::MakeOwned<zentick::TXClockPack>(nullptr);
  auto filer = rtl::MakeOwned<zentick::TXClockPackFiler>();
  filer->Init(pack.get());
  // A failed load would leave nothing worth timing, so the run ends here. The filer goes away on
  // return, while the pack passes to the caller.
  if (!filer->LoadFromStream(in)) std::abort();
  return pack;
}

void BM_LoadBuiltInSkin(benchmark::State& state) {
  StartOnce();
  for (auto _ : state) {
    // Each round builds a new pack and frees it at the end of the body, so its destruction is
    // timed too.
    auto pack = LoadPack();
    if (!pack->Check()) std::abort();
    pack->BindSpriteImages();
    for (vl::TXImageObject* image : pack->AllImages()) {
      auto png = rtl::MakeOwned<ui::TPngImage>();
      // The picture's stream belongs to the pack and may have been read already, so it is rewound
      // before decoding.
      image->DataStream()->SetPosition(0);
      png->LoadFromStream(*image->DataStream());
      benchmark::DoNotOptimize(png->Scanline(0));
    }
    benchmark::DoNotOptimize(pack.get());
  }
}
BENCHMARK(BM_LoadBuiltInSkin)->Unit(benchmark::kMillisecond);

void BM_InflateAndDecodeReference(benchmark::State& state) {
  StartOnce();
  // The same document, compressed as the package holds it, and the same picture files.
  auto pack = LoadPack();
  rtl::TMemoryStream doc;
  vl::SaveObjectToXMLStream(pack.get(), doc);
  // compressBound gives the worst-case size for the buffer; compress2 then replaces packedSize
  // with the length really used, and the resize below trims the vector to it.
  uLongf packedSize = compressBound(uLong(doc.Size()));
  std::vector<uint8_t> packed(packedSize);
  compress2(packed.data(), &packedSize, doc.Memory(), uLong(doc.Size()), Z_DEFAULT_COMPRESSION);
  packed.resize(packedSize);
  std::vector<std::string> pictures;
  for (vl::TXImageObject* image : pack->AllImages())
    pictures.emplace_back(reinterpret_cast<const char*>(image->DataStream()->Memory()),
                          size_t(image->DataStream()->Size()));
  std::vector<uint8_t> plain(size_t(doc.Size()));
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    // uncompress takes this as the room available and overwrites it with the length written, so it
    // is set afresh each round.
    uLongf plainSize = uLongf(plain.size());
    uncompress(plain.data(), &plainSize, packed.data(), uLong(packed.size()));
    for (const std::string& file : pictures) {
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      png_image_begin_read_from_memory(&image, file.data(), file.size());
      image.format = PNG_FORMAT_BGRA;
      // The size macro needs the width and height filled in by the begin call and the format set
      // just above. BGRA takes 4 bytes a pixel, so a 10 x 5 picture needs 200. Shrinking keeps the
      // vector's capacity, so later rounds need no new allocation.
      pixels.resize(PNG_IMAGE_SIZE(image));
      png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    }
    benchmark::DoNotOptimize(plain.data());
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_InflateAndDecodeReference)->Unit(benchmark::kMillisecond);

}  // namespace
