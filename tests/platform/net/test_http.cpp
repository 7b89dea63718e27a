/*
 * Sends real HTTPS requests through THTTPClient to a server inside the test process, and checks
 * form encoding without a server. A test first calls Serve with a handler that picks the answer
 * for each path, which also points the client at the new server. Requests then run on the test's
 * thread while the handler runs on server threads, so tests that share state with it use atomics
 * or a lock. Expected failures go through FailureOf, which turns the exception into an error kind
 * to compare.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/net/http.h"
#include "tests/netsupport/https_server.h"

namespace {

using net::EHTTPError;
using net::THTTPClient;
using net::THTTPErrorKind;
using net::TWorkMode;
using testnet::THttpsServer;
using testnet::TRequest;
using testnet::TResponse;

const char kHost[] = "www.alpha.example";

// Takes the whole stream from its start by size, so the current position does not matter and NUL
// bytes are kept.
std::string ReplyText(rtl::TMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

class HttpClientTest : public ::testing::Test {
 protected:
  // Must run before the first request. The certificate is made when the server starts and the port
  // is known only then, so both are handed to the client here. The connect-to mapping lets tests
  // use plain https URLs without a port.
  void Serve(THttpsServer::Handler handler) {
    server = std::make_unique<THttpsServer>(std::vector<std::string>{kHost}, std::move(handler));
    client.TrustedCertificatesPem = server->CertificatePem();
    client.ConnectTo = {server->ConnectTo(kHost)};
  }

  // Only EHTTPError is caught; another exception ends the test. When the request succeeds, the
  // recorded failure matters: the returned Other alone could match a case that expects Other.
  THTTPErrorKind FailureOf(const std::function<void()>& request) {
    try {
      request();
    } catch (const EHTTPError& e) {
      EXPECT_STRNE(e.what(), "");
      return e.Kind();
    }
    ADD_FAILURE() << "the request did not fail";
    return THTTPErrorKind::Other;
  }

  // Members are destroyed in reverse order, so the client goes before the server it talks to.
  std::unique_ptr<THttpsServer> server;
  THTTPClient client;
};

TEST(FormEncoding, EncodesNamesAndValuesOfEachLine) {
  EXPECT_EQ(net::FormEncode("a-b._*Z9"), "a-b._*Z9");
  // A space becomes a plus sign, while each byte of a UTF-8 character is escaped on its own: C3 A9
  // gives %C3%A9.
  EXPECT_EQ(net::FormEncode("a b&c=d/\xC3\xA9"), "a+b%26c%3Dd%2F%C3%A9");
  // Only the first equals sign splits a line: "q=a=b" is the name q with the value "a=b", whose
  // own sign becomes %3D. An empty value keeps its sign, and a line without one gets none.
  EXPECT_EQ(net::EncodeFormFields({"app=zentick", "scr=1920x1080", "q=a=b", "idw=", "flag"}),
            "app=zentick&scr=1920x1080&q=a%3Db&idw=&flag");
  EXPECT_EQ(net::EncodeFormFields({}), "");
}

TEST_F(HttpClientTest, PostSendsTheFormAndHeadersAndKeepsTheConnection) {
  Serve([](const TRequest& r) {
    TResponse res;
    res.body = "reply to " + r.body;
    return res;
  });
  client.Referer = "XNet Client 1.0";
  client.UserAgent = "Mozilla/3.0 (compatible; Indy Library; XNet)";
  // Three posts through the same client, so that the connection count below can show reuse.
  for (int i = 0; i < 3; ++i) {
    rtl::TMemoryStream reply;
    client.Post(std::string("https://") + kHost + "/cgi/toc.cgi", {"app=zentick", "lociso=en US"}, reply);
    EXPECT_EQ(ReplyText(reply), "reply to app=zentick&lociso=en+US");
  }
  auto requests = server->Requests();
  ASSERT_EQ(requests.size(), 3u);
  const TRequest& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/cgi/toc.cgi");
  EXPECT_EQ(r.host, kHost);
  EXPECT_EQ(r.headers.at("referer"), "XNet Client 1.0");
  EXPECT_EQ(r.headers.at("user-agent"), "Mozilla/3.0 (compatible; Indy Library; XNet)");
  EXPECT_EQ(r.headers.at("content-type"), "application/x-www-form-urlencoded");
  // With an Expect header the client would wait for an interim answer before it sends the body.
  EXPECT_EQ(r.headers.count("expect"), 0u);
  EXPECT_EQ(server->Connections(), 1);
  EXPECT_EQ(client.ResponseCode(), 200);
}

TEST_F(HttpClientTest, GetAndHeadReportWorkAndSizes) {
  Serve([](const TRequest& r) {
    TResponse res;
    res.body = std::string(5000, 'z');
    // The 5000 bytes leave in five pieces, so progress may be reported several times on the way.
    res.pieceSize = 1000;
    return res;
  });
  std::vector<std::string> events;
  client.OnWorkBegin = [&](TWorkMode m, int64_t total) {
    events.push_back("begin " + std::to_string(total));
  };
  client.OnWork = [&](TWorkMode m, int64_t count) {
    // How many reports come before the last depends on how the data arrives, so only the full
    // count is recorded.
    if (count == 5000) events.push_back("work 5000");
  };
  client.OnWorkEnd = [&](TWorkMode m) { events.push_back("end"); };
  rtl::TMemoryStream reply;
  client.Get(std::string("https://") + kHost + "/file.bin", reply);
  EXPECT_EQ(reply.Size(), 5000);
  EXPECT_EQ(events, (std::vector<std::string>{"begin 5000", "work 5000", "end"}));
  // HEAD brings no body: the 5000 comes from the announced length.
  EXPECT_EQ(client.Head(std::string("https://") + kHost + "/file.bin"), 5000);
  EXPECT_EQ(server->Requests().back().method, "HEAD");
}

TEST_F(HttpClientTest, FailuresComeBackAsErrorsOfTheirKind) {
  Serve([](const TRequest& r) {
    TResponse res;
    if (r.path == "/redirect") {
      res.status = 302;
      res.reason = "Found";
      // The client must report the redirect and not follow it to this other host.
      res.headers = {"Location: https://www.other.example/"};
    } else if (r.path == "/error") {
      res.status = 500;
      res.reason = "Internal Server Error";
      res.body = "<cgi_status><code>1</code></cgi_status>";
    } else if (r.path == "/stall") {
      res.kind = TResponse::Stall;
    } else if (r.path == "/big") {
      res.body = std::string(5000, 'b');
    } else if (r.path == "/close") {
      res.kind = TResponse::Close;
    }
    return res;
  });
  const std::string base = std::string("https://") + kHost;
  // Short enough to end /stall quickly. The size limit of 4000 is below the 5000 bytes that /big
  // sends.
  client.ReadTimeoutMs = 300;
  client.MaxReplySize = 4000;
  rtl::TMemoryStream reply;
  // clang-format off
  struct Case { std::string path; THTTPErrorKind kind; long code; };
  // The code is 0 where no status line arrived. /big keeps 200, because its status came before the
  // body grew too large. As /stall follows /error, its 0 also shows that an earlier code is not
  // carried over.
  const Case cases[] = {
      {"/redirect", THTTPErrorKind::Redirect, 302},
      {"/error", THTTPErrorKind::Protocol, 500},
      {"/stall", THTTPErrorKind::Timeout, 0},
      {"/big", THTTPErrorKind::TooLarge, 200},
      {"/close", THTTPErrorKind::Other, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FailureOf([&] { client.Post(base + c.path, {"a=1"}, reply); }), c.kind);
    EXPECT_EQ(client.ResponseCode(), c.code);
  }
  // No body of a failed answer reaches the reply.
  EXPECT_EQ(reply.Size(), 0);
  // The client is still usable after each failure.
  client.Post(base + "/ok", {}, reply);
  EXPECT_EQ(client.ResponseCode(), 200);
}

TEST_F(HttpClientTest, UnverifiedServersAndRefusedConnectionsFailToConnect) {
  Serve([](const TRequest&) { return TResponse(); });
  rtl::TMemoryStream reply;
  // A name the certificate does not hold.
  client.ConnectTo = {server->ConnectTo("www.beta.example")};
  // The mapping does reach the server, but its certificate holds only kHost, so the name check has
  // to fail.
  EXPECT_EQ(FailureOf([&] { client.Post("https://www.beta.example/x", {}, reply); }),
            THTTPErrorKind::Connect);
  // A certificate nobody trusts.
  THTTPClient stranger;
  // This client gets the mapping but not the certificate, so trust is the only thing it lacks.
  stranger.ConnectTo = {server->ConnectTo(kHost)};
  EXPECT_EQ(FailureOf([&] { stranger.Post(std::string("https://") + kHost + "/x", {}, reply); }),
            THTTPErrorKind::Connect);
  // Nothing listening, directly and through a proxy.
  int closed = THttpsServer::ClosedPort();
  // The mapping reads host, port, target address, target port.
  client.ConnectTo = {std::string(kHost) + ":443:127.0.0.1:" + std::to_string(closed)};
  EXPECT_EQ(FailureOf([&] { client.Post(std::string("https://") + kHost + "/x", {}, reply); }),
            THTTPErrorKind::Connect);
  client.ConnectTo = {server->ConnectTo(kHost)};
  client.ProxyServer = "127.0.0.1";
  client.ProxyPort = closed;
  // The mapping is good again, so only the closed proxy port stands in the way. The exact kind is
  // left open; it just must not look like a stop by the caller.
  EXPECT_NE(FailureOf([&] { client.Post(std::string("https://") + kHost + "/x", {}, reply); }),
            THTTPErrorKind::Aborted);
  // Each attempt failed before a request reached the handler, so nothing was sent to a server that
  // was not verified.
  EXPECT_TRUE(server->Requests().empty());
}

// A server that sends a byte now and then never lets the idle time-out fire: the minimum rate and the
// overall deadline end the transfer, and a download that moves at its minimum rate is given the time its
// size needs.
TEST_F(HttpClientTest, ADrippingServerRunsIntoTheRateAndTheDeadline) {
  std::atomic<bool> done{false};
  Serve([&](const TRequest& r) {
    TResponse res;
    // /steady sends ten pieces of 300 bytes with nine pauses of 100 ms, about 0.9 seconds in all.
    // The other path sends one byte per pause, about 10 bytes a second.
    res.body = std::string(r.path == "/steady" ? 3000 : 100000, 'd');
    res.pieceSize = r.path == "/steady" ? 300 : 1;
    res.beforePiece = [&](size_t) {
      if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    return res;
  });
  const std::string base = std::string("https://") + kHost;
  // Fifty times the pause between pieces, so the idle time-out cannot be what ends these
  // transfers.
  client.ReadTimeoutMs = 5000;
  rtl::TMemoryStream reply;
  struct Case {
    const char* what;
    int lowSpeedBytesPerSec, exchangeTimeoutMs;
  };
  // Each case sets the other limit to 0, so that one limit alone has to end the transfer: first 10
  // bytes a second against a minimum of 100, then a deadline of 800 ms.
  for (const Case& c : {Case{"too slow", 100, 0}, Case{"past the deadline", 0, 800}}) {
    SCOPED_TRACE(c.what);
    client.LowSpeedBytesPerSec = c.lowSpeedBytesPerSec;
    client.LowSpeedTimeMs = 1000;
    client.ExchangeTimeoutMs = c.exchangeTimeoutMs;
    const auto start = std::chrono::steady_clock::now();
    // Without the limits the drip would last hours: stopped here, it fails as Aborted rather than hanging.
    client.StopCheck = [start] {
      return std::chrono::steady_clock::now() - start > std::chrono::seconds(20);
    };
    EXPECT_EQ(FailureOf([&] { client.Post(base + "/drip", {}, reply); }), THTTPErrorKind::Timeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  }
  client.StopCheck = nullptr;
  // About a second at 3000 bytes a second: far past a 300 ms deadline, within what the size needs at 500.
  client.LowSpeedBytesPerSec = 500;
  client.LowSpeedTimeMs = 3000;
  // At the minimum rate of 500, 3000 bytes may take 6 seconds, and that allowance must win over
  // these 300 ms.
  client.DownloadTimeoutMs = 300;
  rtl::TMemoryStream download;
  client.Get(base + "/steady", download);
  EXPECT_EQ(download.Size(), 3000);
  done = true;
}

TEST_F(HttpClientTest, StopEndsATransferQuickly) {
  std::mutex m;
  std::condition_variable cv;
  bool clientDone = false;
  std::atomic<bool> stop{false};
  // Written before stop is set and read after the request has seen stop, so the atomic flag orders
  // access between the threads.
  std::chrono::steady_clock::time_point stopAt;
  Serve([&](const TRequest& r) {
    TResponse res;
    if (r.path == "/stall") {
      // Stop requested while the client waits for an answer that never comes.
      stopAt = std::chrono::steady_clock::now();
      stop = true;
      res.kind = TResponse::Stall;
      return res;
    }
    res.body = std::string(100000, 'd');
    res.pieceSize = 1000;
    // Holds back everything after the first 1000 bytes, so the client has to notice the stop while
    // no more data arrives.
    res.beforePiece = [&](size_t) {
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, [&] { return clientDone; });
    };
    return res;
  });
  client.StopCheck = [&] { return stop.load(); };
  client.OnWork = [&](TWorkMode, int64_t count) {
    // Only the first report counts; later ones would move stopAt and make the stop look faster
    // than it was.
    if (!stop) {
      stopAt = std::chrono::steady_clock::now();
      stop = true;
    }
  };
  rtl::TMemoryStream reply;
  // /data is stopped from the client's own progress callback, /stall from the server's handler.
  for (const char* path : {"/data", "/stall"}) {
    SCOPED_TRACE(path);
    stop = false;
    EXPECT_EQ(FailureOf([&] { client.Post(std::string("https://") + kHost + path, {}, reply); }),
              THTTPErrorKind::Aborted);
    // Far sooner than the 30-second read time-out, with room for a loaded machine.
    auto elapsed = std::chrono::steady_clock::now() - stopAt;
    EXPECT_LT(elapsed, std::chrono::seconds(2));
    {
      std::lock_guard<std::mutex> lock(m);
      // Set under the lock so that the waiting server thread cannot miss the wake-up; without it
      // that thread would stay blocked.
      clientDone = true;
    }
    cv.notify_all();
  }
}

}  // namespace
