// HTTP client on libcurl: form posts, GET and HEAD into a stream, with work events, a stop check, a read
// time-out, an overall deadline and a minimum rate, no redirects, a proxy and a cap on the reply size. One
// easy handle per client, reused across requests, so connections to a server are kept.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace net {

enum class TWorkMode : uint8_t { wmRead, wmWrite };

enum class THTTPErrorKind : uint8_t {
  Connect,   // no connection (refused, unresolved, TLS handshake or certificate)
  Timeout,   // nothing moved for the read time-out, the transfer crawled or it outlived its deadline
  Redirect,  // the server answered 3xx; redirects are never followed
  Protocol,  // the server answered 4xx or 5xx
  TooLarge,  // the reply is larger than the cap
  Aborted,   // the stop check asked to stop
  Other,
};

// A failed request; the message carries libcurl's own text where there is one.
class EHTTPError : public rtl::Exception {
 public:
  EHTTPError(THTTPErrorKind kind, long responseCode, const std::string& message);
  THTTPErrorKind Kind() const { return kind_; }
  long ResponseCode() const { return responseCode_; }

 private:
  THTTPErrorKind kind_;
  long responseCode_;
};

class THTTPClient {
 public:
  static constexpr int64_t kDefaultMaxReplySize = 16 * 1024 * 1024;

  THTTPClient();
  ~THTTPClient();
  THTTPClient(const THTTPClient&) = delete;
  THTTPClient& operator=(const THTTPClient&) = delete;

  // Posts the lines (name "=" value each) as an HTML form; the reply body goes to reply.
  void Post(const std::string& url, const std::vector<std::string>& fieldLines, rtl::TStream& reply);
  void Get(const std::string& url, rtl::TStream& reply);
  // Answers the Content-Length of the reply, -1 when the server does not give it.
  int64_t Head(const std::string& url);

  std::string Referer;
  std::string UserAgent;
  int ReadTimeoutMs = 30000;
  // A server that drips keeps the idle time-out from firing, so every transfer also has an overall deadline
  // and a minimum rate: slower than LowSpeedBytesPerSec over a whole LowSpeedTimeMs fails with Timeout.
  // Post and Head are short exchanges. A Get is a download: its deadline also grows to what the announced
  // size needs at the minimum rate. 0 turns a limit off.
  int ExchangeTimeoutMs = 60000;
  int DownloadTimeoutMs = 30 * 60 * 1000;
  int LowSpeedBytesPerSec = 100;
  int LowSpeedTimeMs = 30000;
  int64_t MaxReplySize = kDefaultMaxReplySize;

  std::string ProxyServer;
  int32_t ProxyPort = 0;
  std::string ProxyUsername;
  std::string ProxyPassword;

  std::function<void(TWorkMode, int64_t total)> OnWorkBegin;
  std::function<void(TWorkMode, int64_t count)> OnWork;
  std::function<void(TWorkMode)> OnWorkEnd;
  // Asked while a transfer runs (at least every 50 ms); True aborts it with THTTPErrorKind::Aborted.
  std::function<bool()> StopCheck;

  // Test seams: "HOST:PORT:CONNECT-HOST:CONNECT-PORT" mappings and PEM certificates to trust in place of the
  // system's.
  std::vector<std::string> ConnectTo;
  std::string TrustedCertificatesPem;

  // The response code of the last request (0 when none came).
  long ResponseCode() const { return responseCode_; }

 private:
  struct Impl;
  void Perform(const std::string& url, rtl::TStream* reply, int method, const std::string* body);

  std::unique_ptr<Impl> impl_;
  long responseCode_ = 0;
};

// The HTML form encoding of one text: letters, digits and "-._*" stay, a blank becomes "+", all else %XX.
std::string FormEncode(const std::string& text);
// The lines as one application/x-www-form-urlencoded body.
std::string EncodeFormFields(const std::vector<std::string>& fieldLines);

}  // namespace net
