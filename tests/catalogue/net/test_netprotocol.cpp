/*
 * Checks the request protocol from the parsing of a single reply up to a full run over several
 * servers. The failover fixture serves six host names from one local HTTPS server, whose handler
 * looks up the behaviour of the requested host and logs each request in short form, such as
 * "c:one" for a catalogue post and "r:main" for a refresh post. RunServerRequest blocks the test's
 * thread while the handler works elsewhere, so the log, the tables and the release flag are shared
 * under one mutex. Tests fill the tables, run the request and compare log, error code and server
 * list.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>

#include "catalogue/net/netprotocol.h"
#include "framework/core/errors.h"
#include "framework/core/strings_x.h"
#include "framework/persistence/tagfiler.h"
#include "framework/persistence/xmlfiler.h"
#include "tests/netsupport/https_server.h"

namespace vl {
namespace {

using testnet::THttpsServer;
using testnet::TRequest;
using testnet::TResponse;

RawByteString StatusReply(const RawByteString& code, const RawByteString& format = "0",
                          const RawByteString& data = {}) {
  // The blocks are separated by line breaks, and the data comes back with one on either side, as
  // the expected values of ParseReply show.
  return MakeTagBlock("cgi_status", MakeTagBlock("code", code) + "\r\n" + MakeTagBlock("format", format)) +
         "\r\n" + MakeTagBlock("cgi_data", data);
}

RawByteString Catalogue(std::initializer_list<const char*> names) {
  RawByteString items;
  for (const char* n : names) items += MakeNamedTagBlock("toc_item", n, "x") + "\r\n";
  return MakeTagBlock("toc", items);
}

RawByteString ServerListDocument(std::initializer_list<const char*> domains) {
  auto list = rtl::MakeOwned<TXServerCollection>(nullptr);
  for (const char* d : domains) list->AddDomain(d);
  auto filer = rtl::MakeOwned<TXMLFiler>();
  filer->Init(list.get());
  RawByteString doc;
  // A document that could not be written would look like a bad server list later, so the failure
  // is reported here.
  EXPECT_TRUE(filer->SaveToRawString(doc));
  return doc;
}

TEST(ParseReply, StatusFormatAndData) {
  // clang-format off
  struct Case { RawByteString reply; bool handled; int32_t code; uint8_t status, format; RawByteString data; };
  // Code 1 is a success, 2 counts as handled but sets -1, and 3 sets 1003. Other codes, unreadable
  // ones and a missing status give 44 with status 0. A missing format is read as 0 and the unknown
  // format 9 as 2. The second case shows that the data runs to the last closing tag, not the
  // first.
  const Case cases[] = {
      {"<cgi_status><code>1</code><format>0</format></cgi_status><cgi_data>x</cgi_data>", true, 0, 1, 0, "x"},
      {StatusReply("1", "0", "a</cgi_data>b"), true, 0, 1, 0, "\r\na</cgi_data>b\r\n"},
      {"<cgi_status><code>1</code><format>3</format><cgi_data>in</cgi_data></cgi_status>", true, 0, 1, 3, "in"},
      {StatusReply("1", "9", "plain"), true, 0, 1, 2, "\r\nplain\r\n"},
      {"<cgi_status><code>1</code><format>1</format></cgi_status><cgi_data>" +
           rtl::StringToUtf8(BytesToDigitGroups("hello", 25)) + "</cgi_data>", true, 0, 1, 1, "hello"},
      {"<cgi_status><code>1</code></cgi_status>", true, 0, 1, 0, ""},
      {StatusReply("2"), true, -1, 2, 0, ""},
      {StatusReply("3"), false, 1003, 3, 0, ""},
      {StatusReply("7"), false, 44, 0, 0, ""},
      {StatusReply("abc"), false, 44, 0, 0, ""},
      {StatusReply("-1"), false, 44, 0, 0, ""},
      {"<cgi_data>x</cgi_data>", false, 44, 0, 0, ""},
      {"", false, 44, 0, 0, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    ClearError();
    auto filer = rtl::MakeOwned<TXNetDataFiler>();
    filer->Reply().Write(c.reply.data(), static_cast<int64_t>(c.reply.size()));
    EXPECT_EQ(filer->ParseReply(), c.handled);
    EXPECT_EQ(GetErrorCode(), c.code);
    EXPECT_EQ(filer->Status, c.status);
    EXPECT_EQ(filer->Format, c.format);
    EXPECT_EQ(filer->Data, c.data);
    // The reply buffer is emptied whatever the outcome, so the next server's reply starts from
    // nothing.
    EXPECT_EQ(filer->Reply().Size(), 0);
  }
  // The last case leaves 44 behind, which the next test must not inherit.
  ClearError();
}

// A name needs at least two labels separated by single dots, with no hyphen at either end of a
// label, no dot at the end, and no port, user or path.
TEST(ServerNames, OnlyPlainHostNamesAreValid) {
  for (const char* ok : {"zentick.example", "a-b.c1.example", "x.y"}) EXPECT_TRUE(IsValidHostName(ok)) << ok;
  for (const char* bad : {"", "example", "a..b", "-a.example", "a-.example", "a b.example", "a.example/x",
                          "user@a.example", "a.example:80", "a.example."})
    EXPECT_FALSE(IsValidHostName(bad)) << bad;
}

// What a host answers to the catalogue script and to the refresh script.
struct THostBehaviour {
  enum Kind { Reply, Refuse, Stall, Redirect, Error, Trickle };
  // A host that a test leaves out of its tables refuses, so the tables list only the exceptions.
  Kind kind = Refuse;
  RawByteString text;
};

// clang-format off
struct TFailoverCase {
  const char* what;
  std::map<std::string, THostBehaviour> catalogue, refreshes;
  bool success; int32_t code; std::vector<std::string> log; std::vector<String> target;
};
// clang-format on

class FailoverTest : public ::testing::Test {
 protected:
  static std::string Short(const std::string& host) {
    // www.zentick-two.example -> two; www.zentick.example -> main
    std::string name = host.substr(4, host.find(".example") - 4);
    return name == "zentick" ? "main" : name.substr(8);
  }

  void SetUp() override {
    // The first five are the built-in servers in their order; the fresh one is reachable but
    // becomes known only through a refresh.
    hosts = {"www.zentick.example",       "www.zentick-one.example",  "www.zentick-two.example",
             "www.zentick-three.example", "www.zentick-four.example", "www.zentick-fresh.example"};
    server = std::make_unique<THttpsServer>(hosts, [this](const TRequest& r) { return Answer(r); });
    Reset();
  }

  // A fresh job and record on the same server.
  void Reset() {
    ClearError();
    stop = false;
    log.clear();
    clientDone = false;
    context = TXNetRequestContext();
    job = rtl::MakeOwned<TXInternetDataFiler>(nullptr);
    // Each run needs the built-in list again, since a successful refresh replaces the job's
    // servers.
    job->Servers().Assign(&DefaultServerList());
    job->CgiPath = CatalogueCgiPath();
    job->Options = kNetRequestFirst;
    NewParamsWriter(job->RequestFields())->AddAppInfo(u"zentick", u"vl", u"toc");
    NewParamsWriter(job->RefreshFields())->AddAppInfo(u"zentick", u"vl", u"toc");
    auto target = rtl::MakeOwned<TXServerCollection>(nullptr);
    auto filer = rtl::MakeOwned<TXTagFiler>();
    filer->Init(nullptr);
    filer->SetRootTag("toc");
    // The group takes the plain pointer to the target, so it must be set up before the target is
    // moved into the job.
    filer->AddNamedGroup<TXTagFilerGroup>(nullptr, target.get(), u"toc")->SetItemTag("toc_item");
    job->SetTarget(std::move(target));
    job->SetReplyFiler(std::move(filer));

    context.job = job.get();
    context.client = &client;
    context.stopRequested = [this] { return stop.load(); };
    // The protocol asks for a stop through the same flag that stopRequested reads, which lets
    // RunCases see whether it did.
    context.requestStop = [this] { stop = true; };
    // Pauses the request asks for take no time here.
    context.wait = [](int) {};
    // The refresh uses a client of its own, which needs the same certificate and routes as the
    // main one.
    context.prepareRefreshClient = [this](net::THTTPClient& c) { Connect(c); };
    Connect(client);
  }

  void Connect(net::THTTPClient& c) {
    c.TrustedCertificatesPem = server->CertificatePem();
    // Connect is called again whenever refused or the server changes, so the old routes must not
    // stay in front of the new ones.
    c.ConnectTo.clear();
    for (const std::string& h : hosts)
      c.ConnectTo.push_back(refused.count(h) ? h + ":443:127.0.0.1:" + std::to_string(closedPort)
                                             : server->ConnectTo(h));
    // Tests that want a shorter timeout have to set it after Connect, which puts it back to 2000.
    c.ReadTimeoutMs = 2000;
  }

  TResponse Answer(const TRequest& r) {
    const bool refresh = r.path == RefreshCgiPath();
    THostBehaviour b;
    {
      // Held just long enough to log the request and copy the behaviour. The reply is then built
      // from the copy, without the lock.
      std::lock_guard<std::mutex> lock(mutex);
      log.push_back((refresh ? "r:" : "c:") + Short(r.host));
      auto& table = refresh ? refreshes : catalogue;
      // Looked up with count first, so that unknown hosts add no entries and keep the default
      // refusal.
      if (table.count(r.host)) b = table[r.host];
    }
    TResponse res;
    switch (b.kind) {
      case THostBehaviour::Reply: res.body = b.text; break;
      case THostBehaviour::Refuse: res.body = StatusReply("3"); break;
      case THostBehaviour::Stall: res.kind = TResponse::Stall; break;
      case THostBehaviour::Redirect:
        res.status = 302;
        res.headers = {"Location: https://www.zentick-four.example/"};
        break;
      case THostBehaviour::Error: res.status = 500; break;
      case THostBehaviour::Trickle:
        // 200000 bytes in pieces of 1000 make a reply that is still under way when the test stops
        // the client.
        res.body = StatusReply("1", "0", std::string(200000, 'z'));
        res.pieceSize = 1000;
        res.beforePiece = [this](size_t) {
          std::unique_lock<std::mutex> lock(mutex);
          // Waiting gives up the mutex, so the test can still read the log and set clientDone
          // while the handler is held here.
          released.wait(lock, [this] { return clientDone; });
        };
        break;
    }
    return res;
  }

  void RunCases(const std::vector<TFailoverCase>& cases);

  std::vector<std::string> Log() {
    // Returns a copy made under the lock, since the handler may be appending at the same time.
    std::lock_guard<std::mutex> lock(mutex);
    return log;
  }
  std::vector<String> TargetNames() {
    std::vector<String> names;
    // The cast holds because Reset gives every job a server collection as its target.
    auto* target = static_cast<TXServerCollection*>(job->Target());
    for (int i = 0; i < target->Count(); ++i) names.push_back(target->GetItem(i)->DisplayName());
    return names;
  }
  void ReleaseServer() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Set under the mutex that the handler waits with, so the change cannot slip between its
      // check and its wait.
      clientDone = true;
    }
    released.notify_all();
  }

  std::vector<std::string> hosts;
  // Read by Connect only: after changing it, call Connect again. These hosts lead to a closed
  // port, so they never appear in the log.
  std::set<std::string> refused;
  int closedPort = THttpsServer::ClosedPort();
  std::unique_ptr<THttpsServer> server;
  std::mutex mutex;
  std::condition_variable released;
  bool clientDone = false;
  std::map<std::string, THostBehaviour> catalogue, refreshes;
  std::vector<std::string> log;
  rtl::Owned<TXInternetDataFiler> job;
  net::THTTPClient client;
  std::atomic<bool> stop{false};
  TXNetRequestContext context;
};

const char* kMain = "www.zentick.example";
const char* kOne = "www.zentick-one.example";
const char* kTwo = "www.zentick-two.example";
const char* kFresh = "www.zentick-fresh.example";

THostBehaviour Reply(const RawByteString& text) { return {THostBehaviour::Reply, text}; }

void FailoverTest::RunCases(const std::vector<TFailoverCase>& cases) {
  for (const TFailoverCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Comes before the tables are filled and gives each case a new job, an empty log and a cleared
    // error code.
    Reset();
    {
      std::lock_guard<std::mutex> lock(mutex);
      catalogue = c.catalogue;
      refreshes = c.refreshes;
    }
    EXPECT_EQ(RunServerRequest(context), c.success);
    EXPECT_EQ(GetErrorCode(), c.code);
    EXPECT_EQ(Log(), c.log);
    if (c.success) {
      EXPECT_EQ(TargetNames(), c.target);
    }
    EXPECT_EQ(context.finished, c.success);
    // Only the quiet stop, code -1, makes the protocol ask the surrounding job to stop.
    EXPECT_EQ(stop.load(), c.code == -1);
    // The fresh host can be asked only after a refresh was accepted. In that case the list is
    // marked as changed and holds one server, otherwise it still has the five.
    const bool refreshed = std::find(c.log.begin(), c.log.end(), "c:fresh") != c.log.end();
    EXPECT_EQ(job->Servers().Changed(), refreshed);
    EXPECT_EQ(job->Servers().Count(), refreshed ? 1 : 5);
  }
}

const THostBehaviour kOk = Reply(StatusReply("1", "0", Catalogue({"a", "b"})));

// A refusal, an unusable reply or a catalogue the filer cannot read moves on to the next server,
// while code 2 ends the run at once. In the third case the 44 left by the first server gives way
// to -1, and no third server is asked.
TEST_F(FailoverTest, TheFailureTableFirstPass) {
  // clang-format off
  RunCases({
      {"the first server answers", {{kMain, kOk}}, {}, true, 0, {"c:main"}, {u"a", u"b"}},
      {"a refusal, then an answer", {{kOne, kOk}}, {}, true, 0, {"c:main", "c:one"}, {u"a", u"b"}},
      {"an unusable reply, then a quiet stop", {{kMain, Reply(StatusReply("7"))}, {kOne, Reply(StatusReply("2"))}},
       {}, false, -1, {"c:main", "c:one"}, {}},
      {"a quiet stop from the first server", {{kMain, Reply(StatusReply("2"))}}, {}, false, -1, {"c:main"}, {}},
      {"a catalogue the filer cannot read", {{kMain, Reply(StatusReply("1", "0", "no catalogue"))}, {kOne, kOk}},
       {}, true, 0, {"c:main", "c:one"}, {u"a", u"b"}},
  });
  // clang-format on
}

TEST_F(FailoverTest, TheFailureTableWithRefresh) {
  // Five catalogue posts, then two rounds of refresh posts over the same five servers, 15 in all.
  // This is the longest way a request can take here.
  const std::vector<std::string> kAllPosts = {"c:main", "c:one", "c:two", "c:three", "c:four",
                                              "r:main", "r:one", "r:two", "r:three", "r:four",
                                              "r:main", "r:one", "r:two", "r:three", "r:four"};
  // A reply without any status block sets 44, so the last error differs from the 1003 of a
  // refusal.
  const std::map<std::string, THostBehaviour> kUnusable = {{kMain, Reply("?")},
                                                           {kOne, Reply("?")},
                                                           {kTwo, Reply("?")},
                                                           {"www.zentick-three.example", Reply("?")},
                                                           {"www.zentick-four.example", Reply("?")}};
  // clang-format off
  RunCases({
      {"every server and the refresh refuse", {}, {}, false, 1003, kAllPosts, {}},
      {"nothing usable anywhere", kUnusable, kUnusable, false, 44, kAllPosts, {}},
      {"the refresh names a fresh server", {{kFresh, kOk}},
       {{kMain, Reply(StatusReply("1", "0", ServerListDocument({"zentick-fresh.example"})))}},
       true, 0, {"c:main", "c:one", "c:two", "c:three", "c:four", "r:main", "c:fresh"}, {u"a", u"b"}},
      {"empty and bogus lists do not count", {{kFresh, kOk}},
       {{kMain, Reply(StatusReply("1", "0", ServerListDocument({})))},
        {kOne, Reply(StatusReply("1", "0", ServerListDocument({"zentick-fresh.example", "bad host"})))},
        {kTwo, Reply(StatusReply("1", "0", "<not a document"))}},
       false, 1003, kAllPosts, {}},
  });
  // clang-format on
}

TEST_F(FailoverTest, RequestsCarryTheFieldsAndHeaders) {
  catalogue[kMain] = Reply(StatusReply("1", "0", Catalogue({"a"})));
  // Added after the application fields, so it comes last in the body, with the space encoded as a
  // plus sign.
  job->RequestFields().Add(u"lociso=en US");
  ASSERT_TRUE(RunServerRequest(context));
  auto requests = server->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/cgi-bin/catalogue.cgi");
  EXPECT_EQ(requests[0].body, "app=zentick&release=vl&cgi=toc&lociso=en+US");
  EXPECT_EQ(requests[0].headers["referer"], "XNet Client 1.0");
  EXPECT_EQ(requests[0].headers["user-agent"], "Mozilla/3.0 (compatible; Indy Library; XNet)");
  // The job remembers the server that answered.
  EXPECT_EQ(job->BaseURL, "https://www.zentick.example");
}

TEST_F(FailoverTest, NetworkFailuresMoveOnToTheNextServer) {
  // Has to be set before Connect, which turns it into routes.
  refused = {kMain};
  Connect(client);
  // Shortens the wait on the stalling server and must follow Connect, which would reset it.
  client.ReadTimeoutMs = 300;
  catalogue[kOne] = {THostBehaviour::Stall, {}};
  catalogue[kTwo] = {THostBehaviour::Redirect, {}};
  catalogue["www.zentick-three.example"] = {THostBehaviour::Error, {}};
  catalogue["www.zentick-four.example"] = Reply(StatusReply("1", "0", Catalogue({"four"})));
  ASSERT_TRUE(RunServerRequest(context));
  // The failures of the four servers before must not remain as the error code once the fifth has
  // answered.
  EXPECT_EQ(GetErrorCode(), 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"c:one", "c:two", "c:three", "c:four"}));
  EXPECT_EQ(TargetNames(), std::vector<String>{u"four"});
}

TEST_F(FailoverTest, RedirectsAreNeverFollowedAndEndWith3) {
  for (const std::string& h : hosts) catalogue[h] = refreshes[h] = {THostBehaviour::Redirect, {}};
  Connect(client);
  EXPECT_FALSE(RunServerRequest(context));
  EXPECT_EQ(GetErrorCode(), errUnspecified);
  // The redirect points to the root path of a host this server also serves, so following it would
  // show up as a request for "/".
  for (const TRequest& r : server->Requests()) EXPECT_NE(r.path, "/") << "a redirect was followed";
}

TEST_F(FailoverTest, NoServerReachableEndsWith1000) {
  refused.insert(hosts.begin(), hosts.end());
  Connect(client);
  EXPECT_FALSE(RunServerRequest(context));
  EXPECT_EQ(GetErrorCode(), 1000);
  // With the second argument true the same failure is thrown instead of returned.
  EXPECT_THROW(RunServerRequest(context, true), EXError);
  EXPECT_TRUE(Log().empty());
}

TEST_F(FailoverTest, AStopMidTransferEndsQuicklyWithCode1) {
  catalogue[kMain] = Reply(StatusReply("3"));  // leaves 1003 behind
  catalogue[kOne] = {THostBehaviour::Trickle, {}};
  std::chrono::steady_clock::time_point stopAt;
  client.OnWork = [&](net::TWorkMode, int64_t count) {
    // Fires once, after the first 1000 bytes; testing stop keeps later calls from moving the start
    // of the measurement.
    if (count >= 1000 && !stop) {
      stopAt = std::chrono::steady_clock::now();
      stop = true;
    }
  };
  EXPECT_FALSE(RunServerRequest(context));
  // Far below the read timeout of 2000 ms, so the request must have ended by the stop and not by
  // running out of time. The server still holds the reply at this point.
  EXPECT_LT(std::chrono::steady_clock::now() - stopAt, std::chrono::milliseconds(100));
  // Lets the held handler finish; it comes after the measurement so that it cannot help the client
  // to end.
  ReleaseServer();
  EXPECT_EQ(GetErrorCode(), 1);
  EXPECT_EQ(Log(), (std::vector<std::string>{"c:main", "c:one"}));
}

TEST_F(FailoverTest, AStopDuringTheRefreshEndsItWithCode1) {
  refreshes[kMain] = {THostBehaviour::Trickle, {}};
  std::chrono::steady_clock::time_point stopAt;
  // The hook goes in through the context because the refresh client is created inside the request.
  // Connect still has to be called, as this replaces the function set by Reset.
  context.prepareRefreshClient = [&](net::THTTPClient& c) {
    Connect(c);
    c.OnWork = [&](net::TWorkMode, int64_t count) {
      if (count >= 1000 && !stop) {
        stopAt = std::chrono::steady_clock::now();
        stop = true;
      }
    };
  };
  EXPECT_FALSE(RunServerRequest(context));
  EXPECT_LT(std::chrono::steady_clock::now() - stopAt, std::chrono::milliseconds(100));
  ReleaseServer();
  EXPECT_EQ(GetErrorCode(), 1);  // not the 1003 the servers left
  // No refresh post follows the one to the first server: the stop ends the whole round, not just
  // this transfer.
  EXPECT_EQ(Log(), (std::vector<std::string>{"c:main", "c:one", "c:two", "c:three", "c:four", "r:main"}));
  EXPECT_FALSE(job->Servers().Changed());
}

TEST_F(FailoverTest, DateCheckRunsFirstOnTheSameServer) {
  job->Options |= kNetDateCheck;
  // The date the server's entries are compared with.
  job->LastCheckDate = rtl::EncodeDate(2026, 12, 17) + rtl::EncodeTime(10, 30, 0, 0);
  job->DateCheckFields().Add(u"check=1");
  const THostBehaviour ok = Reply(StatusReply("1", "0", Catalogue({"a"})));
  // clang-format off
  struct Case { RawByteString dates; bool success; int32_t code; size_t posts; };
  // In the first case one entry equals LastCheckDate, so the catalogue post follows the date
  // check: two posts. In the second the newest entry is one minute older, so the request stops
  // quietly with -1 after one post. Empty lines among the dates do no harm.
  const Case cases[] = {
      {"2026.12.01 10:00\r\n2026.12.17 10:30", true, 0, 2},   // equal counts as newer
      {"\r\n2026.12.17 10:29\r\n2025.01.01 00:00\r\n", false, -1, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dates);
    ClearError();
    stop = false;
    server->ClearRequests();
    catalogue[kMain] = {THostBehaviour::Reply, {}};
    server.reset();
    // The case is captured by copy, so the handler has its own dates. It tells the two posts apart
    // by their body, as both go to the same script.
    server = std::make_unique<THttpsServer>(hosts, [&, c](const TRequest& r) {
      TResponse res;
      res.body = r.body == "check=1" ? StatusReply("1", "0", c.dates) : ok.text;
      return res;
    });
    // The new server has its own certificate and address, so the client must be pointed at it
    // before the request.
    Connect(client);
    EXPECT_EQ(RunServerRequest(context), c.success);
    EXPECT_EQ(GetErrorCode(), c.code);
    EXPECT_EQ(server->Requests().size(), c.posts);
  }
}

}  // namespace
}  // namespace vl
