// A 50 MB download from the loopback test server (TLS) to a file.
//   BM_DownloadJob: the engine's file download with its progress dialog (offscreen), size request, temporary
//   file and rename included, the user-interface thread running its loop meanwhile; the counter
//   ui_gap_max_ms is the longest time the loop went without serving its 5 ms timer while the job ran.
//   BM_Reference_CurlToFile: a plain libcurl easy handle writing the same file with fwrite, on a thread
//   while the loop idles (its ui_gap_max_ms is the machine's own noise).
// Target: at most 1.2 times the reference, with ui_gap_max_ms under 20. Compare medians, e.g.
//   bench_download --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/offscreen_app.h"
#include "catalogue/net/netdata.h"
#include "catalogue/net/netprotocol.h"
#include "catalogue/ui/netdialogs.h"
#include "catalogue/ui/netengine.h"
#include "framework/dialogs/register.h"
#include "framework/visual/scope.h"
#include "tests/netsupport/https_server.h"

namespace {

using namespace vl;

constexpr char kHost[] = "www.dl.example";
constexpr size_t kSize = 50u * 1024 * 1024;

struct TWorld {
  std::string body = std::string(kSize, 'q');
  testnet::THttpsServer server{{kHost}, [this](const testnet::TRequest& r) {
                                 testnet::TResponse res;
                                 if (r.method == "HEAD")
                                   res.headers.push_back("Content-Length: " + std::to_string(body.size()));
                                 else
                                   res.body = body;
                                 return res;
                               }};
  std::string folder = (std::filesystem::temp_directory_path() / "zt-bench-download").string();

  TWorld() {
    bench::StartOffscreenWidgets();
    static TVisualScope scope;
    RegisterDialogClasses();
    RegisterNetDataClasses();
    RegisterNetProtocolClasses();
    RegisterNetEngineClasses();
    RegisterNetDialogClasses();
    std::filesystem::create_directories(folder);
    SetNetClientPreparer([this](net::THTTPClient& c) {
      c.TrustedCertificatesPem = server.CertificatePem();
      c.ConnectTo = {server.ConnectTo(kHost)};
    });
  }
};

TWorld& World() {
  static TWorld world;
  return world;
}

// The longest time the loop went without serving its 5 ms timer while measuring.
struct TGapMeter {
  uint64_t last = 0, maxGap = 0;
  bool measuring = false;
  ui::HWND window = ui::AllocateHWnd([this](ui::TMessage& m) {
    if (m.Msg != ui::WM_TIMER) return;
    const uint64_t now = ui::LoopClockNow();
    if (measuring && last) maxGap = std::max(maxGap, now - last);
    last = now;
  });
  TGapMeter() { ui::SetTimer(window, 1, 5); }
  ~TGapMeter() {
    ui::KillTimer(window, 1);
    ui::DeallocateHWnd(window);
  }
  void Begin() {
    last = 0;
    measuring = true;
  }
  void End() { measuring = false; }
};

void BM_DownloadJob(benchmark::State& state) {
  TWorld& w = World();
  TXNetEngine* engine = rtl::New<TXNetEngine>(nullptr);
  engine->SetDownloadFolder(rtl::Utf8ToString(w.folder));
  SetNetMessageBoxProc([](const String&, int32_t, TXNetButtons) { return kNetResultYes; });
  TGapMeter gaps;
  for (auto _ : state) {
    bool ended = false;
    int32_t code = -1;
    String name = u"big.skn";
    engine->DownloadFile(u"bench", rtl::Utf8ToString("https://" + std::string(kHost) + "/big.skn"),
                         kNetFlagDialog | kNetFlagCloseWhenDone, 0, {}, false, name,
                         [&](rtl::TObject*, TXNetWrapper* wrapper) {
                           ended = true;
                           code = wrapper->ResultCode();
                         });
    // From the moment the job runs: making and showing the dialog is the caller's own step.
    gaps.Begin();
    ui::RunUntil([&] { return ended; }, 600000);
    gaps.End();
    if (code != 0) state.SkipWithError("download failed");
  }
  rtl::Free(engine);
  ui::RunUntilIdle();
  SetNetMessageBoxProc(nullptr);
  state.counters["ui_gap_max_ms"] = static_cast<double>(gaps.maxGap);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_DownloadJob)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Reference_CurlToFile(benchmark::State& state) {
  TWorld& w = World();
  const std::string url = "https://" + std::string(kHost) + "/big.skn";
  const std::string target = w.folder + "/reference.skn";
  CURL* curl = curl_easy_init();
  curl_slist* connectTo = curl_slist_append(nullptr, w.server.ConnectTo(kHost).c_str());
  curl_blob blob{const_cast<char*>(w.server.CertificatePem().data()), w.server.CertificatePem().size(),
                 CURL_BLOB_COPY};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo);
  curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &fwrite);
  // The transfer runs on a thread of its own while the loop idles, so that ui_gap_max_ms shows what the
  // machine alone costs the loop.
  TGapMeter gaps;
  for (auto _ : state) {
    std::atomic<bool> done{false};
    CURLcode rc = CURLE_OK;
    gaps.Begin();
    std::thread transfer([&] {
      FILE* f = std::fopen(target.c_str(), "wb");
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, f);
      rc = curl_easy_perform(curl);
      std::fclose(f);
      done = true;
    });
    ui::RunUntil([&] { return done.load(); }, 600000);
    transfer.join();
    gaps.End();
    if (rc != CURLE_OK) state.SkipWithError("transfer failed");
  }
  state.counters["ui_gap_max_ms"] = static_cast<double>(gaps.maxGap);
  curl_slist_free_all(connectTo);
  curl_easy_cleanup(curl);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_Reference_CurlToFile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
