// The request and reply protocol of the maker's servers: a form post to a script on one server after another
// until one answers with a usable status, and a fresh server list when none does. Everything here runs on the
// job's worker thread and records its codes in that thread's error record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/net/netdata.h"
#include "framework/core/classes.h"
#include "platform/net/http.h"

namespace vl {

// Reply status.
constexpr uint8_t kReplyNone = 0;
constexpr uint8_t kReplyOk = 1;
constexpr uint8_t kReplyQuietStop = 2;
constexpr uint8_t kReplyRefused = 3;

extern const char kNetReferer[];
extern const char kNetUserAgent[];
constexpr int kNetReadTimeoutMs = 30000;

// The two script paths, unpacked from their stored form just before use.
RawByteString CatalogueCgiPath();
RawByteString RefreshCgiPath();

// One reply of a server.
class TXNetDataFiler : public TXObject {
  RTL_CLASS(TXNetDataFiler, TXObject)
 public:
  TXNetDataFiler();

  uint8_t Status = kReplyNone;
  uint8_t Format = 0;
  rtl::TMemoryStream& Reply() { return *reply_; }
  RawByteString Data;

  // Reads Status, Format and Data from the reply and empties it. Ok and a quiet stop (code -1 stored) are
  // handled; a refusal (1003) and an unusable reply (44) are not.
  bool ParseReply();

 private:
  rtl::Owned<rtl::TMemoryStream> reply_;
};

// How a job's posts reach the servers: its HTTP client, its stop, and what the thread around it provides.
struct TXNetRequestContext {
  TXInternetDataFiler* job = nullptr;
  net::THTTPClient* client = nullptr;
  const TXProxySettings* proxy = nullptr;  // the job's copy; none: no proxy
  std::function<bool()> stopRequested;     // the job was told to stop
  std::function<void()> requestStop;       // tells the job to stop
  std::function<void()> handFilesToUI;     // the synchronised hand-over of the file list (option bit 8)
  std::function<bool()> sizeStep;          // the size step after a successful request (option bit 8)
  // Waits for the given time or until the job is told to stop.
  std::function<void(int ms)> wait;
  // Gives a client made for the refresh the same connection settings as the job's (a seam for tests).
  std::function<void(net::THTTPClient&)> prepareRefreshClient;
  // The built-in servers as the job saw them when it started (none: the list itself).
  const TXServerCollection* candidates = nullptr;
  bool finished = false;
};

// Posts the job's request to one server and loads the reply into the job's target.
bool PostCgiRequest(TXNetRequestContext& context, const TXServerItem& server);

// The servers of the job in order until one answers, then a refreshed list once more. On failure the code
// stays in the record (1000 unless another is stored; 1 after a stop; -1 for a quiet end) and is raised when
// asked.
bool RunServerRequest(TXNetRequestContext& context, bool raise = false);

// Asks the built-in servers (the candidates, when given, else the built-in list itself), then the servers of
// the list, for a fresh list. Success only with a non-empty list of valid host names, which then replaces the
// list's contents and marks it changed.
bool RefreshServerList(const TXProxySettings* proxy, TXServerCollection& servers, const rtl::TStrings& fields,
                       const std::function<bool()>& stopRequested = {},
                       const std::function<void(net::THTTPClient&)>& prepareClient = {},
                       const TXServerCollection* candidates = nullptr);

// A host name of letters, digits and hyphens in at least two dot-separated labels.
bool IsValidHostName(std::string_view name);

void RegisterNetProtocolClasses();

}  // namespace vl
