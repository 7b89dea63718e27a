// Reading a catalogue from its tag text.
//
// BM_CatalogueRead / BM_PlainTagRead: 500 entries, each with a 24 KB preview (pictures do not compress) and a
// few captions and actions, read into the catalogue with its own filer, against the plain tag filer reading
// the same text into plain items (goal: at most 1.5x).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/offscreen_app.h"
#include "catalogue/model/tocfilers.h"
#include "framework/persistence/register.h"
#include "framework/visual/register.h"

namespace {

// Saves a generated catalogue to tag text once, then times two readers on that same text.
// CatalogueText registers the classes and builds the text on its first call, and both benchmarks
// call it ahead of their loops, so neither timing includes the set-up. Each pass makes its own
// collection and filer, and so never reads into items left by the pass before.
constexpr int kEntries = 500;
constexpr size_t kPreviewSize = 24 * 1024;

void RegisterOnce() {
  static const bool done = [] {
    bench::StartOffscreenWidgets();
    vl::RegisterPersistenceClasses();
    vl::RegisterVisualClasses();
    vl::RegisterTocItemClasses();
    vl::RegisterTocFilerClasses();
    return true;
  }();
  (void)done;
}

// Wrapping 32-bit arithmetic makes the same bytes for the same seed in each run. The top byte is
// taken because the low bits of such a generator repeat after short periods. Seed 0 starts x at 1,
// the first step gives 1015568748, and its top byte is 60.
rtl::RawByteString Noise(size_t size, uint32_t seed) {
  rtl::RawByteString out(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : out) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
  return out;
}

const rtl::RawByteString& CatalogueText() {
  static const rtl::RawByteString text = [] {
    RegisterOnce();
    auto toc = rtl::MakeOwned<vl::TXTocCollection>();
    for (int i = 0; i < kEntries; ++i) {
      vl::TXTocItem* e = toc->Add();
      const rtl::String n = rtl::Utf8ToString(std::to_string(i));
      e->SetDisplayName(u"skin " + n);
      e->SetTocDate(41000 + i);
      // Multiples of 3, with 0 among them, go to Themes: 167 of the 500 entries, against 333 in
      // Skins.
      e->SetGroupName(i % 3 ? u"Skins" : u"Themes");
      e->SetAction(u"get");
      e->Caption()->SetValue(9, u"Skin number " + n);
      e->Rtf()->SetValue(9, u"{\\rtf1\\ansi A skin with a dial and hands, number " + n + u".\\par}");
      e->Data()->SetDataClass(u"TPngImage");
      const rtl::RawByteString preview = Noise(kPreviewSize, static_cast<uint32_t>(i));
      e->Data()->DataStream()->WriteBuffer(preview.data(), static_cast<int64_t>(preview.size()));
      for (const char16_t* name : {u"get", u"web"}) {
        vl::TXTocActionItem* a = e->Actions()->Add();
        a->SetDisplayName(name);
        a->SetHit(vl::xhtDownload);
        a->Caption()->SetValue(9, u"Download");
        a->Argument()->SetValue(0, u"<file>skin" + n + u".skn</file><open>T</open>");
      }
    }
    auto filer = rtl::MakeOwned<vl::TXTocItemTagFiler>();
    filer->Init(toc.get());
    rtl::RawByteString bytes;
    // There is no benchmark state here to report to, and without the text neither reader has
    // input, so a failed save ends the process.
    if (!filer->SaveToRawString(bytes)) std::abort();
    return bytes;
  }();
  return text;
}

void BM_CatalogueRead(benchmark::State& state) {
  const rtl::RawByteString& text = CatalogueText();
  for (auto _ : state) {
    auto toc = rtl::MakeOwned<vl::TXTocCollection>();
    auto filer = rtl::MakeOwned<vl::TXTocItemTagFiler>();
    filer->Init(toc.get());
    // The order matters: GetItem(499) is reached only once the count is known to be 500. The last
    // entry's preview must come back at its full 24,576 bytes.
    if (!filer->LoadRawStringByMode(text) || toc->Count() != kEntries ||
        toc->GetItem(kEntries - 1)->Data()->DataStream()->Size() != static_cast<int64_t>(kPreviewSize))
      state.SkipWithError("the catalogue did not read");
    benchmark::DoNotOptimize(toc.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CatalogueRead)->Unit(benchmark::kMillisecond);

void BM_PlainTagRead(benchmark::State& state) {
  const rtl::RawByteString& text = CatalogueText();
  for (auto _ : state) {
    auto items = rtl::MakeOwned<vl::TXCollection<vl::TXCollectionItem>>(nullptr);
    auto filer = rtl::MakeOwned<vl::TXTagFiler>();
    filer->Init(nullptr);
    // Init gets no collection here, so this group is what ties the items to the name toc and the
    // tag toc_item.
    filer->AddNamedGroup<vl::TXTagFilerGroup>(nullptr, items.get(), u"toc")->SetItemTag("toc_item");
    if (!filer->LoadRawStringByMode(text) || items->Count() != kEntries)
      state.SkipWithError("the plain text did not read");
    benchmark::DoNotOptimize(items.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainTagRead)->Unit(benchmark::kMillisecond);

}  // namespace
