/*
 * Posts a job's form fields to one server after another until a reply can be used, and fetches a
 * new server list when a whole pass fails. RunServerRequest drives the passes; PostCgiRequest
 * handles one server: optional date check, post, parsing of the tagged reply, loading of its data.
 * Outcomes travel both as return values and as codes in the error record, so a false result alone
 * does not tell a stop from a server that failed. RefreshServerList works with its own HTTP client
 * and touches the caller's list only once the new one has passed its checks.
 */
#include "catalogue/net/netprotocol.h"

#include <chrono>
#include <thread>

#include "framework/core/errors.h"
#include "framework/core/strings_x.h"
#include "framework/persistence/xmlfiler.h"
#include "platform/rtl/datetime.h"

namespace vl {

const char kNetReferer[] = "XNet Client 1.0";
const char kNetUserAgent[] = "Mozilla/3.0 (compatible; Indy Library; XNet)";

namespace {

// "/cgi-bin/catalogue.cgi" and "/cgi-bin/servers.cgi" in radix-8 digit groups.
constexpr char16_t kPackedCatalogueCgiPath[] =
    u"0057014301470151005501420151015600570143014101640141015401570147016501450056014301470151";
constexpr char16_t kPackedRefreshCgiPath[] =
    u"00570143014701510055014201510156005701630145016201660145016201630056014301470151";

// A decimal number; 0 when the text is not one. The servers put line breaks around the digits.
int64_t ReplyNumber(const RawByteString& text) {
  int64_t value = 0;
  // A text of "3" between line breaks gives 3. An empty text gives 0, which as a status means no
  // usable reply.
  return rtl::TryStrToInt64(rtl::Trim(rtl::Utf8ToString(text)), value) ? value : 0;
}

void PrepareClient(net::THTTPClient& client) {
  client.Referer = kNetReferer;
  client.UserAgent = kNetUserAgent;
}

// Posts the fields into the reply; False when the server could not be reached or did not answer with a reply.
// A stop during the transfer stores 1 and raises.
bool PostInto(net::THTTPClient& client, const RawByteString& url, const rtl::TStrings& fields,
              TXNetDataFiler& reply) {
  // Set before each post, so the job's client and the refresh client send the same two headers.
  PrepareClient(client);
  try {
    client.Post(url, FormLines(fields), reply.Reply());
    return true;
  } catch (const net::EHTTPError& e) {
    // Raised inside the handler, this leaves the function as an exception, while the other HTTP
    // errors end in the false below.
    if (e.Kind() == net::THTTPErrorKind::Aborted) SetError(errFinished, 0, {}, true);
    // A redirect is never followed: the post fails with the unspecified error, which a later answer
    // replaces and the final "no server" keeps.
    if (e.Kind() == net::THTTPErrorKind::Redirect) SetError(errUnspecified);
    return false;
  }
}

bool IsStopCode(int32_t code) { return code == errSilent || code == errFinished; }

// Needed after steps that can succeed with a stop code stored: ParseReply returns true for a quiet
// stop, and its data must not be loaded.
void RaiseIfStopCode() {
  if (IsStopCode(GetErrorCode())) RaiseError();
}

bool StopRequested(const TXNetRequestContext& c) { return c.stopRequested && c.stopRequested(); }

// A stop ends the job with 1 whatever a server left before it; a quiet end asked by a server stays -1.
void RecordStop() {
  if (GetErrorCode() != errSilent) SetError(errFinished);
}

// Returns normally only when some line of the reply is not older than the job's last check;
// otherwise it raises, and PostCgiRequest turns that into false.
void DateCheck(TXNetRequestContext& c) {
  TXInternetDataFiler& job = *c.job;
  auto reply = rtl::MakeOwned<TXNetDataFiler>();
  if (!PostInto(*c.client, job.BaseURL + job.CgiPath, job.DateCheckFields(), *reply))
    throw rtl::EReadError(u"The date check got no reply");
  reply->ParseReply();
  if (reply->Status != kReplyOk) SetError(errNoServer, 0, {}, true);
  auto lines = rtl::MakeOwned<rtl::TStringList>();
  lines->SetText(rtl::Trim(rtl::Utf8ToString(reply->Data)));
  // Year first and zero-padded, so comparing texts compares times: "2020.03.05 09:11" is greater
  // than "2020.03.05 09:10". An equal minute counts as newer, and a reply without lines ends the
  // job quietly.
  const String lastCheck = rtl::FormatDateTime(u"yyyy.mm.dd hh:nn", job.LastCheckDate);
  for (int i = 0; i < lines->Count(); ++i)
    if ((*lines)[i] >= lastCheck) return;
  // Nothing newer: the job ends quietly.
  SetError(errSilent, 0, {}, true);
}

// Every server of the list in order until one succeeds.
bool PassOver(TXNetRequestContext& c, TXServerCollection& servers) {
  for (int i = 0; i < servers.Count(); ++i) {
    // Checked before each server, because PostCgiRequest also reports a stop as a plain false.
    if (StopRequested(c)) return false;
    if (PostCgiRequest(c, *servers[i])) return true;
  }
  return false;
}

bool LabelOk(std::string_view label) {
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
  for (char ch : label)
    if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-'))
      return false;
  return true;
}

}  // namespace

RawByteString CatalogueCgiPath() { return DigitGroupsToBytes(StringView(kPackedCatalogueCgiPath), 8); }
RawByteString RefreshCgiPath() { return DigitGroupsToBytes(StringView(kPackedRefreshCgiPath), 8); }

bool IsValidHostName(std::string_view name) {
  if (name.empty() || name.size() > 253) return false;
  int labels = 0;
  size_t start = 0;
  // Each round checks the text up to the next dot. "a..b" and "a.b." fail on an empty label, and
  // "localhost" passes the loop but fails the count of two.
  while (true) {
    const size_t dot = name.find('.', start);
    if (!LabelOk(name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start)))
      return false;
    ++labels;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return labels >= 2;
}

// ---- One reply

RTL_DEFINE_CLASS(TXNetDataFiler) {}

TXNetDataFiler::TXNetDataFiler() : reply_(rtl::New<rtl::TMemoryStream>()) {}

bool TXNetDataFiler::ParseReply() {
  Status = kReplyNone;
  Format = 0;
  Data.clear();
  try {
    const RawByteString reply(reinterpret_cast<const char*>(reply_->Memory()),
                              static_cast<size_t>(reply_->Size()));
    const RawByteString block = GetTagText("cgi_status", reply);
    const int64_t code = ReplyNumber(GetTagText("code", block));
    // Codes outside 1 to 3 become kReplyNone and end as errRead below.
    Status = code >= kReplyOk && code <= kReplyRefused ? static_cast<uint8_t>(code) : kReplyNone;
    if (Status == kReplyOk) {
      const int64_t format = ReplyNumber(GetTagText("format", block));
      // An unknown format such as 7 is taken as 2; only format 1 has its data unpacked, from
      // radix-25 digit groups.
      Format = format >= 0 && format <= 3 ? static_cast<uint8_t>(format) : 2;
      Data = GetTagTextLast("cgi_data", reply);
      if (Format == 1) Data = DigitGroupsToText(std::string_view(Data), 25);
    }
  } catch (const std::exception&) {
    Status = kReplyNone;
    Data.clear();
  }
  // The status and data have been copied out by now, so the stream is emptied on failure as well.
  reply_->Clear();
  switch (Status) {
    case kReplyOk: return true;
    case kReplyQuietStop: SetError(errSilent); return true;
    case kReplyRefused: SetError(errServerStatus3); return false;
    default: SetError(errRead); return false;
  }
}

// ---- One post

bool PostCgiRequest(TXNetRequestContext& c, const TXServerItem& server) {
  TXInternetDataFiler& job = *c.job;
  try {
    // Set first, since the date check and the post both build their address from it.
    job.BaseURL = server.BaseURL();
    if (job.Options & kNetDateCheck) DateCheck(c);
    if (StopRequested(c)) return false;
    auto reply = rtl::MakeOwned<TXNetDataFiler>();
    if (!PostInto(*c.client, job.BaseURL + job.CgiPath, job.RequestFields(), *reply)) return false;
    RaiseIfStopCode();
    if (!reply->ParseReply()) return false;
    RaiseIfStopCode();
    if (TXFiler* filer = job.ReplyFiler()) {
      filer->SetLoadMode(lmClear);
      filer->LoadRawStringByMode(reply->Data, nullptr, true);
    }
    job.Files().Clear();
    RaiseIfStopCode();
    if (job.Options & kNetHandFilesToUI) {
      if (c.handFilesToUI) c.handFilesToUI();
      // The list was cleared above, so an empty one here means the hand-over added no files, and
      // the job ends quietly.
      if (job.Files().Count() == 0) SetError(errSilent, 0, {}, true);
    }
    return true;
  } catch (const std::exception&) {
    // A quiet end applies to the whole job, not just to this server. Asking for the stop keeps
    // PassOver from trying the next server and RunServerRequest from refreshing the list.
    if (GetErrorCode() == errSilent && c.requestStop) c.requestStop();
    return false;
  }
}

// ---- Failover

bool RunServerRequest(TXNetRequestContext& c, bool raise) {
  TXInternetDataFiler& job = *c.job;
  job.ProgressStyle = 2;
  // Lets a stop break off a running transfer, which PostInto then sees as Aborted.
  c.client->StopCheck = c.stopRequested;
  bool ok = PassOver(c, job.Servers());
  if (!ok && !StopRequested(c)) {
    if (c.wait) {
      c.wait(200);
    } else {
      // Without a wait callback the pause is slept in 10 ms slices, so a stop need not wait out
      // the full 200 ms.
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
      while (std::chrono::steady_clock::now() < until && !StopRequested(c))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!StopRequested(c) && RefreshServerList(c.proxy, job.Servers(), job.RefreshFields(), c.stopRequested,
                                               c.prepareRefreshClient, c.candidates))
      ok = PassOver(c, job.Servers());
  }
  if (!ok) {
    // A stop is tested first, because it outranks any code a server left. Without a stop, a stored
    // code such as 1003 is kept and errNoServer fills in only when there is none.
    if (StopRequested(c))
      RecordStop();
    else
      SetErrorIfClear(errNoServer);
    if (raise) RaiseError();
    return false;
  }
  if (job.Options & kNetHandFilesToUI) {
    // With this option the size step decides the result, and finished is not set here.
    if (c.sizeStep) return c.sizeStep();
  } else {
    c.finished = true;
  }
  return true;
}

// ---- Server-list refresh

bool RefreshServerList(const TXProxySettings* proxy, TXServerCollection& servers, const rtl::TStrings& fields,
                       const std::function<bool()>& stopRequested,
                       const std::function<void(net::THTTPClient&)>& prepareClient,
                       const TXServerCollection* builtIn) {
  const RawByteString path = RefreshCgiPath();
  auto candidates = rtl::MakeOwned<TXServerCollection>(nullptr);
  // Assign only reads its source.
  candidates->Assign(builtIn ? const_cast<TXServerCollection*>(builtIn) : &DefaultServerList());
  net::THTTPClient client;
  client.ReadTimeoutMs = kNetReadTimeoutMs;
  // Runs before the stop check and the proxy are set, so those two override whatever the callback
  // put there.
  if (prepareClient) prepareClient(client);
  client.StopCheck = stopRequested;
  if (proxy)
    proxy->ApplyTo(client);
  else
    client.ProxyServer.clear();

  auto stopped = [&] { return stopRequested && stopRequested(); };
  // Any exception counts as a failed server, including the one raised for a stop; the loops below
  // notice the stop themselves before the next server.
  auto ask = [&](const RawByteString& baseURL) {
    try {
      auto reply = rtl::MakeOwned<TXNetDataFiler>();
      if (!PostInto(client, baseURL + path, fields, *reply)) return false;
      if (!reply->ParseReply()) return false;
      auto fresh = rtl::MakeOwned<TXServerCollection>(nullptr);
      auto filer = rtl::MakeOwned<TXMLFiler>();
      filer->Init(fresh.get());
      filer->SetLoadMode(lmClear);
      if (!filer->LoadRawStringByMode(reply->Data, nullptr, false)) return false;
      // An empty or bogus list would leave the program without servers for the rest of the run.
      if (fresh->Count() == 0) return false;
      for (int i = 0; i < fresh->Count(); ++i)
        if (!IsValidHostName(fresh->GetItem(i)->Domain())) return false;
      // Reached only after every domain has passed, so one bad name rejects the whole list and
      // leaves the old one as it was.
      servers.Assign(fresh.get());
      servers.SetChanged(true);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  };
  for (int i = 0; i < candidates->Count(); ++i) {
    if (stopped()) return false;
    if (ask(candidates->GetItem(i)->BaseURL())) return true;
  }
  for (int i = 0; i < servers.Count(); ++i) {
    if (stopped()) return false;
    const RawByteString baseURL = servers.GetItem(i)->BaseURL();
    // Success has just replaced the list being walked, so the loop must end here.
    if (ask(baseURL)) return true;
  }
  return false;
}

void RegisterNetProtocolClasses() { rtl::RegisterClasses({&TXNetDataFiler::StaticClass()}); }

}  // namespace vl
