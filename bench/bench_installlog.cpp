// Reading an install log of 10,000 items (folders, files with small payloads, registry keys, in turn) into
// the uninstaller's model, against reading the same container with the plain stream filer into the same
// kind of list (no payload look-ups, no strict reading, no error translation). Goal: at most 1.3x.
#include <benchmark/benchmark.h>

#include <string>

#include "framework/persistence/register.h"
#include "framework/persistence/streamfiler.h"
#include "tools/xuimaker/maker.h"
#include "uninstaller/base/errors.h"
#include "uninstaller/base/register.h"
#include "uninstaller/model/installfiler.h"
#include "uninstaller/model/register.h"

namespace {

constexpr int kItems = 10000;

const rtl::TMemoryStream& Log() {
  static rtl::TMemoryStream* log = [] {
    vl::RegisterPersistenceClasses();
    xu::RegisterUninstallerBaseClasses();
    xu::RegisterInstallModelClasses();
    std::string d = "[root TXUndo]\n@payload = repeat:4000:1\n[app]\nTitle = Bench\nFolder = /opt/bench\n";
    for (int i = 0; i < kItems; ++i) {
      const std::string n = std::to_string(i);
      switch (i % 3) {
        case 0: d += "[item TXUIDelFolderItem]\nFolderName = /opt/bench/folder" + n + "\n"; break;
        case 1:
          d += "[item TXUIFileItem]\nFileName = /opt/bench/file" + n +
               ".dat\n@payload = repeat:64:" + std::to_string(i % 251) + "\n";
          break;
        default: d += "[item TXUIDelRegKeyItem]\nKeyName = Software\\\\Bench\\\\Key" + n + "\n"; break;
      }
    }
    auto* s = new rtl::TMemoryStream();  // lives for the whole run
    xuimaker::MakeInstallLog(d, *s);
    return s;
  }();
  return *log;
}

void BM_InstallLogRead(benchmark::State& state) {
  rtl::TMemoryStream log;
  log.LoadFromStream(const_cast<rtl::TMemoryStream&>(Log()));
  for (auto _ : state) {
    log.SetPosition(0);
    auto root = rtl::MakeOwned<xu::TXUndo>();
    if (!xu::LoadInstallLogFromStream(log, root.get()) || root->Items()->Count() != kItems)
      state.SkipWithError("the log did not load");
    benchmark::DoNotOptimize(root.get());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_InstallLogRead)->Unit(benchmark::kMillisecond);

// The shared stream filer alone, with one plain group over the same root and list.
class PlainFiler : public vl::TXRStreamFiler {
 public:
  void Init(rtl::TObject* obj, uint32_t mode, const vl::TXFilerParams& params) override {
    vl::TXRStreamFiler::Init(obj, mode, params);
    AddNamedGroup<vl::TXRStreamFilerGroup>(obj, static_cast<xu::TXCustomUI*>(obj)->Items(), u"Data");
  }
};

void BM_PlainStreamFilerRead(benchmark::State& state) {
  rtl::TMemoryStream log;
  log.LoadFromStream(const_cast<rtl::TMemoryStream&>(Log()));
  for (auto _ : state) {
    log.SetPosition(0);
    auto root = rtl::MakeOwned<xu::TXUndo>();
    auto filer = rtl::MakeOwned<PlainFiler>();
    filer->Init(root.get(), 0, {});
    if (!filer->LoadStreamByMode(log) || root->Items()->Count() != kItems)
      state.SkipWithError("the log did not load");
    benchmark::DoNotOptimize(root.get());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_PlainStreamFilerRead)->Unit(benchmark::kMillisecond);

}  // namespace
