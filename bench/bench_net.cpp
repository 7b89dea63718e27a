// The catalogue request against the loopback test server (TLS, connections kept).
//   BM_CataloguePosts: one catalogue post per iteration through the job's client, reply parsed and loaded
//   into the target; BM_Reference_CurlPosts: a plain libcurl easy handle posting the same form with
//   connection reuse. Target: at most 1.3 times the reference. BM_FailoverPastFourRefused: the failover past
//   four servers whose connections are refused to a fifth that answers; BM_Reference_OnePost: the same job
//   with the fifth server alone. Target: at most 1.5 times.
// Compare medians over interleaved repetitions, e.g.
//   bench_net --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include "catalogue/net/netprotocol.h"
#include "framework/core/strings_x.h"
#include "framework/persistence/register.h"
#include "framework/persistence/tagfiler.h"
#include "tests/netsupport/https_server.h"

namespace {

using namespace vl;

// The reply has a status block with code 1 and format 0, then a data block whose toc holds twenty
// items, skin0 to skin19. The tags toc and toc_item must match the group that NewJob sets up, or
// the reply would parse without filling the target.
RawByteString CatalogueReply() {
  RawByteString items;
  for (int i = 0; i < 20; ++i)
    items += MakeNamedTagBlock("toc_item", "skin" + std::to_string(i), "x") + "\r\n";
  return MakeTagBlock("cgi_status", MakeTagBlock("code", "1") + MakeTagBlock("format", "0")) +
         MakeTagBlock("cgi_data", MakeTagBlock("toc", items));
}

// Member order matters here: hosts and reply are initialised before the server that uses them, and
// the server is destroyed before them. The handler captures this, so the object must stay at one
// address, which the static in World gives it.
struct TBenchWorld {
  std::vector<std::string> hosts{"www.zentick.example", "www.zentick-one.example", "www.zentick-two.example",
                                 "www.zentick-three.example", "www.zentick-four.example"};
  RawByteString reply = CatalogueReply();
  testnet::THttpsServer server{hosts, [this](const testnet::TRequest&) {
                                 testnet::TResponse res;
                                 res.body = reply;
                                 return res;
                               }};
  int closedPort = testnet::THttpsServer::ClosedPort();

  // The static flag keeps the registration to one run per process, however many worlds are built.
  TBenchWorld() {
    static bool registered = false;
    if (!registered) {
      RegisterPersistenceClasses();
      registered = true;
    }
  }

  // Hosts before the given index are refused.
  void Connect(net::THTTPClient& client, size_t firstAnswering) {
    client.TrustedCertificatesPem = server.CertificatePem();
    client.ConnectTo.clear();
    // Each entry has libcurl's form host:port:connect-host:connect-port, so the name in the URL
    // stays the same and only the address dialled changes. With firstAnswering 4, hosts 0 to 3 go
    // to the closed port and host 4 to the server; with 0, every host reaches the server.
    for (size_t i = 0; i < hosts.size(); ++i)
      client.ConnectTo.push_back(i < firstAnswering
                                     ? hosts[i] + ":443:127.0.0.1:" + std::to_string(closedPort)
                                     : server.ConnectTo(hosts[i]));
  }

  rtl::Owned<TXInternetDataFiler> NewJob() {
    auto job = rtl::MakeOwned<TXInternetDataFiler>(nullptr);
    job->Servers().Assign(&DefaultServerList());
    job->CgiPath = CatalogueCgiPath();
    job->Options = kNetRequestFirst;
    // BM_Reference_CurlPosts spells out the same form by hand, so a field changed here has to
    // change there too.
    NewParamsWriter(job->RequestFields())->AddAppInfo(u"zentick", u"vl", u"toc")->Add(u"ids", u"vl");
    auto target = rtl::MakeOwned<TXServerCollection>(nullptr);
    auto filer = rtl::MakeOwned<TXTagFiler>();
    filer->Init(nullptr);
    // The group takes the raw target pointer, so it has to be added before the target is moved
    // into the job.
    filer->AddNamedGroup<TXTagFilerGroup>(nullptr, target.get(), u"toc")->SetItemTag("toc_item");
    job->SetTarget(std::move(target));
    job->SetReplyFiler(std::move(filer));
    return job;
  }
};

// Built on the first call, which each benchmark makes before its timed loop, so starting the
// server is not measured.
TBenchWorld& World() {
  static TBenchWorld world;
  return world;
}

// The client lives outside the loop so that its connections can be reused. The post goes straight
// to the first server, with no failover involved.
void BM_CataloguePosts(benchmark::State& state) {
  TBenchWorld& w = World();
  auto job = w.NewJob();
  net::THTTPClient client;
  w.Connect(client, 0);
  TXNetRequestContext context;
  context.job = job.get();
  context.client = &client;
  for (auto _ : state)
    if (!PostCgiRequest(context, *job->Servers()[0])) state.SkipWithError("post failed");
}
// A fixed count, equal to the reference's, spreads the cost of the first connection over the same
// 1000 posts on both sides.
BENCHMARK(BM_CataloguePosts)->Iterations(1000);

// libcurl takes any return value other than the full byte count as a write error, so the whole
// size is reported as consumed.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

void BM_Reference_CurlPosts(benchmark::State& state) {
  TBenchWorld& w = World();
  const std::string body = net::EncodeFormFields({"app=zentick", "release=vl", "cgi=toc", "ids=vl"});
  const std::string url = "https://www.zentick.example" + CatalogueCgiPath();
  CURL* curl = curl_easy_init();
  // Only the first host is mapped, and it must be the one named in the URL. libcurl does not copy
  // this list, so it is freed after the last transfer.
  curl_slist* connectTo = curl_slist_append(nullptr, w.server.ConnectTo(w.hosts[0]).c_str());
  curl_blob blob{const_cast<char*>(w.server.CertificatePem().data()), w.server.CertificatePem().size(),
                 CURL_BLOB_COPY};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo);
  curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
  // libcurl keeps only the pointer, so body must outlive the loop.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  for (auto _ : state)
    if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("post failed");
  curl_slist_free_all(connectTo);
  curl_easy_cleanup(curl);
}
BENCHMARK(BM_Reference_CurlPosts)->Iterations(1000);

// Both callers pass 4 and so get the same connection mapping; they differ only in the server list,
// which is cut down to the fifth domain when aloneFifth is set.
void RunFailover(benchmark::State& state, size_t firstAnswering, bool aloneFifth) {
  TBenchWorld& w = World();
  auto job = w.NewJob();
  if (aloneFifth) {
    job->Servers().Clear();
    job->Servers().AddDomain("zentick-four.example");
  }
  net::THTTPClient client;
  w.Connect(client, firstAnswering);
  TXNetRequestContext context;
  context.job = job.get();
  context.client = &client;
  for (auto _ : state)
    if (!RunServerRequest(context)) state.SkipWithError("no server answered");
}

void BM_FailoverPastFourRefused(benchmark::State& state) { RunFailover(state, 4, false); }
BENCHMARK(BM_FailoverPastFourRefused);

void BM_Reference_OnePost(benchmark::State& state) { RunFailover(state, 4, true); }
BENCHMARK(BM_Reference_OnePost);

}  // namespace
