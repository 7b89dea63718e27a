/*
 * Runs one HTTP request at a time on a libcurl easy handle driven through a multi handle, and
 * turns each way it can fail into an EHTTPError of a fitting kind. Post, Get and Head all go
 * through Perform, which resets the per-request state in Impl, sets the options, and loops until
 * the transfer ends or ShouldAbort says so. The callbacks libcurl makes meanwhile write the reply,
 * raise the work events and record in flags why a transfer must stop. Perform reads those flags
 * afterwards, before libcurl's own result, because they tell the cause more exactly.
 */
#include "platform/net/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <mutex>

namespace net {

namespace {

enum Method { kGet, kHead, kPost };

// libcurl's global set-up must come before any handle is made, and once per process is enough; the
// constructor therefore calls this first, and call_once covers clients built on several threads.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string HexByte(unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  return {'%', kHex[c >> 4], kHex[c & 15]};
}

}  // namespace

EHTTPError::EHTTPError(THTTPErrorKind kind, long responseCode, const std::string& message)
    : rtl::Exception(rtl::Utf8ToString(message)), kind_(kind), responseCode_(responseCode) {}

std::string FormEncode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Unsigned, so that bytes above 127 index the hex table correctly. Each byte of a UTF-8
  // character is encoded alone: C3 A9 becomes "%C3%A9".
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '*')
      out += static_cast<char>(c);
    else if (c == ' ')
      out += '+';
    else
      out += HexByte(c);
  }
  return out;
}

std::string EncodeFormFields(const std::vector<std::string>& fieldLines) {
  std::string body;
  for (const std::string& line : fieldLines) {
    if (!body.empty()) body += '&';
    // Only the first "=" separates name from value: "a=b=c" becomes "a=b%3Dc". A line without one
    // is sent as a bare name.
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      body += FormEncode(line);
    } else {
      body += FormEncode(line.substr(0, eq));
      body += '=';
      body += FormEncode(line.substr(eq + 1));
    }
  }
  return body;
}

// Owns the libcurl handles and lists, and holds what the callbacks and Perform tell each other.
// Everything from reply down describes a single request and is set afresh by Perform; owner is set
// once by the constructor.
struct THTTPClient::Impl {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_slist* connectTo = nullptr;
  char errorText[CURL_ERROR_SIZE] = {};

  // State of the running transfer, seen by the callbacks.
  THTTPClient* owner = nullptr;
  rtl::TStream* reply = nullptr;
  int64_t received = 0;
  bool tooLarge = false;
  bool stopped = false;
  bool timedOut = false;
  bool pastDeadline = false;
  bool workBegun = false;
  long firstCode = 0;
  // An exception must not travel through libcurl's C code, so the callbacks park it here and
  // Perform throws it again once the transfer is taken down.
  std::exception_ptr handlerError;
  curl_off_t lastDown = 0, lastUp = 0;
  std::chrono::steady_clock::time_point lastActivity;
  std::chrono::steady_clock::time_point started;
  bool download = false;
  std::chrono::milliseconds allowed{0};  // 0: no deadline

  ~Impl() {
    // The easy handle goes before the multi handle whose connections it used, and the lists go
    // last because libcurl keeps pointers to them, not copies.
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
    curl_slist_free_all(connectTo);
  }

  // True when the transfer must end now: a stop, an idle time-out or a failing handler.
  bool ShouldAbort() {
    if (handlerError) return true;
    try {
      if (owner->StopCheck && owner->StopCheck()) stopped = true;
    } catch (...) {
      handlerError = std::current_exception();
    }
    // A stop already seen keeps both time limits from being marked, so it is reported as Aborted
    // and not as Timeout.
    if (!stopped && owner->ReadTimeoutMs > 0 &&
        std::chrono::steady_clock::now() - lastActivity > std::chrono::milliseconds(owner->ReadTimeoutMs))
      timedOut = true;
    if (!stopped && allowed.count() > 0 && std::chrono::steady_clock::now() - started > allowed)
      pastDeadline = true;
    return stopped || timedOut || pastDeadline || handlerError;
  }

  // Called for each piece of an accepted body but acts on the first only, so a reply without a
  // body raises no work events. The total is -1 when the server announces no length.
  void BeginRead() {
    if (workBegun) return;
    workBegun = true;
    curl_off_t total = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    // A large download at a slow but steady rate keeps going: it may take what its size needs at the minimum.
    if (download && allowed.count() > 0 && total > 0 && owner->LowSpeedBytesPerSec > 0) {
      // At 100 bytes per second, 1,000,000 bytes need 10,000,000 ms, which replaces the default
      // 1,800,000 ms. A smaller need leaves the deadline as it was.
      const auto needed = std::chrono::milliseconds(total * 1000 / owner->LowSpeedBytesPerSec);
      if (needed > allowed) allowed = needed;
    }
    if (owner->OnWorkBegin) owner->OnWorkBegin(TWorkMode::wmRead, total);
  }

  // Any result other than the byte count makes libcurl fail the transfer, so returning 0 is how
  // this refuses data.
  static size_t WriteCallback(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    size_t bytes = size * count;
    if (self->firstCode == 0) curl_easy_getinfo(self->easy, CURLINFO_RESPONSE_CODE, &self->firstCode);
    // The body of a redirect or an error answer is no reply.
    if (self->firstCode >= 300) return bytes;
    // Subtracting from the cap avoids overflow in a sum. With a cap of 100 and 60 received, 40
    // more bytes pass and 41 do not.
    if (static_cast<int64_t>(bytes) > self->owner->MaxReplySize - self->received) {
      self->tooLarge = true;
      return 0;
    }
    try {
      self->BeginRead();
      if (self->reply && self->reply->Write(data, static_cast<int64_t>(bytes)) != static_cast<int64_t>(bytes))
        return 0;
      self->received += static_cast<int64_t>(bytes);
      if (self->owner->OnWork) self->owner->OnWork(TWorkMode::wmRead, self->received);
    } catch (...) {
      self->handlerError = std::current_exception();
      return 0;
    }
    return bytes;
  }

  // libcurl also calls this when nothing has moved, so the idle clock restarts only when a counter
  // changed. A result of 1 makes libcurl abort.
  static int ProgressCallback(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* self = static_cast<Impl*>(user);
    if (dlnow != self->lastDown || ulnow != self->lastUp) {
      self->lastDown = dlnow;
      self->lastUp = ulnow;
      self->lastActivity = std::chrono::steady_clock::now();
    }
    return self->ShouldAbort() ? 1 : 0;
  }
};

THTTPClient::THTTPClient() : impl_(std::make_unique<Impl>()) {
  GlobalInit();
  impl_->owner = this;
  impl_->multi = curl_multi_init();
  impl_->easy = curl_easy_init();
  if (!impl_->multi || !impl_->easy) throw rtl::EOutOfResources(u"HTTP client: libcurl could not start");
}

THTTPClient::~THTTPClient() = default;

void THTTPClient::Post(const std::string& url, const std::vector<std::string>& fieldLines,
                       rtl::TStream& reply) {
  std::string body = EncodeFormFields(fieldLines);
  Perform(url, &reply, kPost, &body);
}

void THTTPClient::Get(const std::string& url, rtl::TStream& reply) { Perform(url, &reply, kGet, nullptr); }

int64_t THTTPClient::Head(const std::string& url) {
  Perform(url, nullptr, kHead, nullptr);
  // The easy handle keeps the facts of the finished transfer until the next Perform resets it, so
  // the length can still be read here.
  curl_off_t length = -1;
  curl_easy_getinfo(impl_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  return length;
}

// Returns normally only for a completed transfer with a code below 300. When it throws, reply may
// already hold part of the body.
void THTTPClient::Perform(const std::string& url, rtl::TStream* reply, int method, const std::string* body) {
  Impl& d = *impl_;
  CURL* e = d.easy;
  // The connection cache lives in the multi handle, so a reset keeps the connections.
  curl_easy_reset(e);
  curl_slist_free_all(d.headers);
  // A header name with nothing after the colon removes that header: libcurl then does not wait for
  // a "100 Continue" before sending a larger form.
  d.headers = curl_slist_append(nullptr, "Expect:");
  curl_slist_free_all(d.connectTo);
  d.connectTo = nullptr;
  for (const std::string& m : ConnectTo) d.connectTo = curl_slist_append(d.connectTo, m.c_str());

  d.errorText[0] = 0;
  d.reply = reply;
  d.received = 0;
  d.tooLarge = d.stopped = d.timedOut = d.pastDeadline = d.workBegun = false;
  d.firstCode = 0;
  d.handlerError = nullptr;
  d.lastDown = d.lastUp = 0;
  d.lastActivity = d.started = std::chrono::steady_clock::now();
  d.download = method == kGet;
  // A negative setting counts as 0, no deadline.
  d.allowed = std::chrono::milliseconds(std::max(0, d.download ? DownloadTimeoutMs : ExchangeTimeoutMs));
  responseCode_ = 0;

  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, d.errorText);
  // A 3xx answer thus comes back as the result and becomes a Redirect error below.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, d.headers);
  curl_easy_setopt(e, CURLOPT_REFERER, Referer.c_str());
  curl_easy_setopt(e, CURLOPT_USERAGENT, UserAgent.c_str());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::WriteCallback);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &d);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Impl::ProgressCallback);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &d);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  // Refuses a reply whose announced length is over the cap; WriteCallback catches those that
  // announce none.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxReplySize));
  if (ReadTimeoutMs > 0) curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ReadTimeoutMs));
  // Rounding up keeps a short window alive: 500 ms becomes 1 second, where plain division would
  // give 0 and turn the check off.
  if (LowSpeedBytesPerSec > 0 && LowSpeedTimeMs > 0) {
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(LowSpeedBytesPerSec));
    // libcurl counts this window in whole seconds.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>((LowSpeedTimeMs + 999) / 1000));
  }
  if (d.connectTo) curl_easy_setopt(e, CURLOPT_CONNECT_TO, d.connectTo);
  curl_blob blob{};
  if (!TrustedCertificatesPem.empty()) {
    blob.data = TrustedCertificatesPem.data();
    blob.len = TrustedCertificatesPem.size();
    blob.flags = CURL_BLOB_COPY;
    curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
    // Only these certificates: the system's store is not loaded beside them.
    curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
  }
  // An empty proxy also keeps libcurl from taking one from the environment.
  curl_easy_setopt(e, CURLOPT_PROXY, ProxyServer.c_str());
  if (!ProxyServer.empty()) {
    curl_easy_setopt(e, CURLOPT_PROXYPORT, static_cast<long>(ProxyPort));
    if (!ProxyUsername.empty() || !ProxyPassword.empty()) {
      curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, ProxyUsername.c_str());
      curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, ProxyPassword.c_str());
    }
  }
  if (method == kHead) {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (method == kPost) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    // libcurl does not copy these bytes. The body is a local of Post, which outlives the transfer
    // because Perform returns only after it.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body->c_str());
  } else {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  }

  curl_multi_add_handle(d.multi, e);
  int running = 1;
  CURLcode result = CURLE_OK;
  bool finished = false;
  while (true) {
    CURLMcode mc = curl_multi_perform(d.multi, &running);
    if (mc != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      std::snprintf(d.errorText, sizeof d.errorText, "%s", curl_multi_strerror(mc));
      finished = true;
      break;
    }
    if (running == 0) break;
    // The loop's own check ends a stalled transfer even when libcurl calls back seldom.
    if (d.ShouldAbort()) break;
    // Wakes early on network activity and otherwise after 50 ms, which bounds the wait between two
    // stop checks.
    curl_multi_poll(d.multi, nullptr, 0, 50, nullptr);
  }
  if (!finished) {
    int left = 0;
    bool got = false;
    // The result must be read before the handle is removed, since removal discards its message. A
    // transfer that the loop broke off has none and counts as aborted.
    while (CURLMsg* msg = curl_multi_info_read(d.multi, &left)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) {
        result = msg->data.result;
        got = true;
      }
    }
    if (!got) result = CURLE_ABORTED_BY_CALLBACK;
  }
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &responseCode_);
  curl_multi_remove_handle(d.multi, e);

  // Pairs with OnWorkBegin even when the transfer failed, but is left out after a handler threw.
  // The easy handle is already detached, so a throw from here on leaves the client usable.
  if (d.workBegun && OnWorkEnd && !d.handlerError) {
    try {
      OnWorkEnd(TWorkMode::wmRead);
    } catch (...) {
      d.handlerError = std::current_exception();
    }
  }
  if (d.handlerError) std::rethrow_exception(d.handlerError);

  std::string text = d.errorText[0] ? d.errorText : curl_easy_strerror(result);
  // For these causes libcurl would report just an abort or a write error, so the flags come before
  // its result.
  if (d.stopped) throw EHTTPError(THTTPErrorKind::Aborted, responseCode_, "The transfer was stopped");
  if (d.timedOut) throw EHTTPError(THTTPErrorKind::Timeout, responseCode_, "Read timed out");
  if (d.pastDeadline)
    throw EHTTPError(THTTPErrorKind::Timeout, responseCode_, "The transfer took longer than allowed");
  if (d.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
    throw EHTTPError(THTTPErrorKind::TooLarge, responseCode_, "The reply is larger than allowed");
  switch (result) {
    case CURLE_OK: break;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE: throw EHTTPError(THTTPErrorKind::Connect, responseCode_, text);
    // Covers both the connection time-out and the minimum rate set above.
    case CURLE_OPERATION_TIMEDOUT: throw EHTTPError(THTTPErrorKind::Timeout, responseCode_, text);
    default: throw EHTTPError(THTTPErrorKind::Other, responseCode_, text);
  }
  // To libcurl an answer with an error status is still a successful transfer, so the code is
  // judged separately.
  if (responseCode_ >= 300 && responseCode_ < 400)
    throw EHTTPError(THTTPErrorKind::Redirect, responseCode_,
                     "HTTP " + std::to_string(responseCode_) + " redirect");
  if (responseCode_ >= 400)
    throw EHTTPError(THTTPErrorKind::Protocol, responseCode_, "HTTP " + std::to_string(responseCode_));
}

}  // namespace net
