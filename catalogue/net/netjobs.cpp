/*
 * Runs a download job on a worker thread and reports its progress and result to a host through the
 * thread's own window. A job first asks for the file sizes, or sends a server request that may do
 * so, then transfers the files, shows a summary and finally hands over its result. Failures and
 * stops are kept as an error code that becomes the result once the steps have unwound. Each
 * network thread works with its own client and with copies of the proxy settings and server list.
 * The last functions turn a name supplied by a server into a local path.
 */
#include "catalogue/net/netjobs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "framework/core/errors.h"
#include "framework/core/filerable.h"
#include "framework/core/io.h"
#include "framework/core/language.h"
#include "platform/os/files.h"
#include "platform/rtl/filestreams.h"
#include "platform/rtl/format.h"

namespace vl {

namespace {

// Messages of a thread's own window.
constexpr ui::UINT kSyncMessage = ui::WM_APP + 301;
// Posted rather than sent, so the ending worker does not wait for the receiver.
constexpr ui::UINT kDoneMessage = ui::WM_APP + 302;
// How long a synchronised call waits before it looks again whether the thread is being freed.
constexpr uint32_t kSyncSliceMs = 50;
// Progress reaches the dialog at most this often; the rest only moves the counters.
constexpr uint64_t kReportIntervalMs = 50;
// Files may be large; replies into memory keep the client's cap.
constexpr int64_t kMaxFileSize = std::numeric_limits<int64_t>::max() / 2;

// Held while the preparer runs as well as while it is replaced, so a preparer must not call
// SetNetClientPreparer itself.
std::mutex preparerMutex;
std::function<void(net::THTTPClient&)> clientPreparer;

// The worker's own clock: the loop's clock belongs to the user-interface thread.
uint64_t NowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// Opens a section of the range for a callee, which ends it.
IXProgress* Section(IXProgress* progress, uint32_t percent) {
  // Accepts null and passes it on, so a job without progress needs no separate path.
  if (progress) progress->BeginSection(percent);
  return progress;
}

int64_t RoundDiv(double value) { return static_cast<int64_t>(std::llround(value)); }

String SizeText(int64_t size) { return FormatByteSize(900, size); }

String SpeedText(const TXNetProgressTexts& t, double speed) {
  return rtl::Format(t.speed, {rtl::Format(u"%0.2f", {speed})});
}

// A stop ends the job with 1 whatever came before, except a quiet end asked by a server.
void RecordStop() {
  if (GetErrorCode() != errSilent) SetError(errFinished);
}

}  // namespace

// ---- Progress

TXNetProgressTexts TXNetProgressTexts::FromLanguage() {
  TXLg& lg = CurrentLg();
  return {lg.GetText(kTxtNetSpeed),   lg.GetText(kTxtNetProgress), lg.GetText(kTxtNetProgressNoTotal),
          lg.GetText(kTxtNetSummary), lg.GetText(kTxtHours),       lg.GetText(kTxtMinutes),
          lg.GetText(kTxtSeconds)};
}

// Adds the announced size only if the size step did not count it already. With 500 bytes counted
// before and a new file announcing 300, the total becomes 800. If the total is still 0 afterwards,
// there is nothing to measure against and the display turns indeterminate.
void TXTransferMeter::WorkBegin(int64_t count, bool sizeKnown) {
  if (!sizeKnown && count > 0) total += count;
  fileSize = count;
  fileCount = 0;
  lastCount = 0;
  if (total == 0) {
    indeterminate = true;
    useTotal = false;
  }
}

bool TXTransferMeter::Work(int64_t count, uint64_t nowMs, const TXNetProgressTexts& texts,
                           TXNetProgressView& view) {
  const uint64_t ms = nowMs - lastMs;
  // Leaves every counter as it was, so these bytes are included in the difference at the next
  // call. It also keeps the division below away from zero.
  if (ms == 0) return false;
  double speed = static_cast<double>(count - lastCount) / static_cast<double>(ms);
  // The speed divides the remaining size below, so it must not stay 0 when no new bytes have
  // arrived.
  if (speed == 0) speed = 7;
  transferred += count - lastCount;
  lastCount = count;
  fileCount = count;
  lastMs = nowMs;
  int64_t percent = 0;
  if (useTotal) {
    // Bytes per millisecond are close to kilobytes per second, so kilobytes divided by this speed
    // give seconds: 1048576 bytes left at a speed of 512 give 1024 / 512 = 2.
    const int64_t remaining = RoundDiv(static_cast<double>(total - doneBefore - count) / 1024.0 / speed);
    if (total > 0) percent = RoundDiv(100.0 * static_cast<double>(doneBefore + count) / total);
    view.status =
        rtl::Format(texts.progress, {FormatDuration(texts.hours, texts.minutes, texts.seconds, remaining),
                                     SizeText(doneBefore + count), SizeText(total)});
  } else if (fileSize <= 0) {
    view.status = rtl::Format(texts.progressNoTotal, {SizeText(count)});
  } else {
    percent = RoundDiv(100.0 * static_cast<double>(count) / static_cast<double>(fileSize));
  }
  // More bytes can arrive than were announced, so the percentage is held within bounds. The bar
  // runs to 1000, and 50 percent becomes position 500.
  percent = std::clamp<int64_t>(percent, 0, 100);
  view.indeterminate = indeterminate;
  view.position = static_cast<uint32_t>(percent * 10);
  view.detail = SpeedText(texts, speed);
  return true;
}

void TXTransferMeter::WorkEnd() {
  // Prefers the announced size to the counted bytes, because that is what the total contains. The
  // counted bytes stand in when no size was announced.
  doneBefore += fileSize > 0 ? fileSize : fileCount;
  fileCount = lastCount = fileSize = 0;
}

// Averages over the whole job instead of the last interval: 2048000 bytes in 4000 ms give a speed
// of 512 and a time of 4 seconds. Both the seconds and the divisor are at least 1, so a very short
// job neither shows zero time nor divides by zero.
TXNetProgressView TXTransferMeter::Summary(uint64_t nowMs, const TXNetProgressTexts& texts) const {
  const int64_t seconds = std::max<int64_t>(1, static_cast<int64_t>((nowMs - startMs) / 1000));
  // The bytes fetched, once: a counted size and its transfer are the same bytes.
  const int64_t bytes = std::max(total, transferred);
  const double speed =
      static_cast<double>(bytes) / std::max<double>(1.0, static_cast<double>(nowMs - startMs));
  TXNetProgressView view;
  view.indeterminate = false;
  view.position = 1000;
  view.status = rtl::Format(
      texts.summary, {FormatDuration(texts.hours, texts.minutes, texts.seconds, seconds), SizeText(bytes)});
  view.detail = SpeedText(texts, speed);
  return view;
}

// ---- Threads

TXThread::TXThread() {
  window_ = ui::AllocateHWnd([this](ui::TMessage& m) { WndProc(m); });
}

// The window goes last because the worker sends its calls there. A subclass with members that
// Execute uses must call Shutdown in its own destructor, since those members are gone by the time
// this one runs.
TXThread::~TXThread() {
  Shutdown();
  ui::DeallocateHWnd(window_);
}

// The order matters: the stop request and the abandoning come before the join. A worker inside
// Synchronize waits for the window's thread, and if that thread is the one joining here, both
// would wait for each other. A repeated call finds nothing left to join.
void TXThread::Shutdown() {
  Terminate();
  Abandon();
  WaitFor();
}

void TXThread::Start() {
  // Set before the thread exists, so a very short Execute cannot have its final false overwritten
  // by a late true.
  running_.store(true, std::memory_order_release);
  thread_ = std::thread([this] { Run(); });
}

void TXThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void TXThread::Run() {
  try {
    Execute();
  } catch (...) {
    // The body records its own failures; nothing may leave the thread.
  }
  // Cleared before the message is posted, so OnTerminate already finds the thread marked as not
  // running.
  running_.store(false, std::memory_order_release);
  if (!abandoned_.load(std::memory_order_acquire)) ui::PostMessage(window_, kDoneMessage);
}

// Blocks the worker until fn has run in the window procedure, which lets callers capture locals by
// reference. False means that the thread was abandoned, the window is gone or fn was refused, so a
// caller that depends on the effect must look at the result.
bool TXThread::Synchronize(const std::function<void()>& fn) {
  while (!abandoned_.load(std::memory_order_acquire)) {
    if (!ui::IsWindow(window_)) return false;
    ui::LRESULT result = 0;
    if (ui::SendMessageTimeout(window_, kSyncMessage, 0, reinterpret_cast<ui::LPARAM>(&fn), kSyncSliceMs,
                               &result))
      return result == 1;
  }
  return false;
}

void TXThread::WndProc(ui::TMessage& message) {
  if (message.Msg == kSyncMessage) {
    // Returning without setting Result to 1 tells Synchronize that the function did not run.
    if (abandoned_.load(std::memory_order_acquire)) return;
    (*reinterpret_cast<const std::function<void()>*>(message.LParam))();
    message.Result = 1;
  } else if (message.Msg == kDoneMessage) {
    // Checked again here because the message may still be queued when the thread is abandoned
    // after posting it.
    if (!abandoned_.load(std::memory_order_acquire) && OnTerminate) OnTerminate();
  } else {
    message.Result = ui::DefWindowProc(window_, message.Msg, message.WParam, message.LParam);
  }
}

void SetNetClientPreparer(std::function<void(net::THTTPClient&)> preparer) {
  std::lock_guard<std::mutex> lock(preparerMutex);
  clientPreparer = std::move(preparer);
}

TXCustomNetThread::TXCustomNetThread(IXNetJobHost* host)
    : host_(host),
      client_(std::make_unique<net::THTTPClient>()),
      proxy_(rtl::MakeOwned<TXProxySettings>()),
      candidates_(rtl::MakeOwned<TXServerCollection>(nullptr)),
      gear_(rtl::MakeOwned<TXProgressGear>(nullptr)),
      texts_(TXNetProgressTexts::FromLanguage()) {
  client_->ReadTimeoutMs = kNetReadTimeoutMs;
  {
    std::lock_guard<std::mutex> lock(preparerMutex);
    if (clientPreparer) clientPreparer(*client_);
  }
  // A private copy, so later changes to the process-wide settings do not reach a running job. It
  // is applied after the preparer and therefore overrides any proxy fields the preparer set.
  proxy_->Assign(&ProxySettings());
  proxy_->ApplyTo(*client_);
  // The worker never reads the process-wide list, which the user-interface thread may replace meanwhile.
  candidates_->Assign(&DefaultServerList());
  gear_->Manager()->Start(String());
  RouteWorkEvents(false);
}

// The thread must be gone before the client and the progress it uses.
TXCustomNetThread::~TXCustomNetThread() { Shutdown(); }

// An empty text means there is nothing to tell the user, which covers success, a stop and a quiet
// end. Only the transfer error includes the stored message, which DownloadToFile fills with the
// file name and the transfer into memory with the address.
String TXCustomNetThread::MessageOfCode(int32_t code, const String& errorMessage) {
  switch (code) {
    case errNone:
    case errFinished:
    case errSilent: return String();
    case errTransfer: return rtl::Format(CurrentLg().GetText(kTxtNetTransferFailed), {errorMessage});
    case 1010: return CurrentLg().GetText(kTxtNetError1010);
    case 1011: return CurrentLg().GetText(kTxtNetError1011);
    default: return CurrentLg().GetText(kTxtNetError);
  }
}

// Returns at once while no stop is requested. Otherwise it stores the stop code before raising it,
// so the catch in Execute finds the right result even though it looks at no exception.
void TXCustomNetThread::StopCheck() {
  if (!Terminated()) return;
  RecordStop();
  RaiseError();
}

// The stop test stays installed either way, so requests without progress can be interrupted too.
// With progress on, only the read direction is counted; sending the fields of a post does not move
// the meter.
void TXCustomNetThread::RouteWorkEvents(bool progress) {
  net::THTTPClient& c = *client_;
  c.StopCheck = [this] { return Terminated(); };
  if (!progress) {
    c.OnWorkBegin = nullptr;
    c.OnWork = nullptr;
    c.OnWorkEnd = nullptr;
    return;
  }
  c.OnWorkBegin = [this](net::TWorkMode mode, int64_t count) {
    if (mode == net::TWorkMode::wmRead) WorkBegin(count);
  };
  c.OnWork = [this](net::TWorkMode mode, int64_t count) {
    if (mode == net::TWorkMode::wmRead) Work(count);
  };
  c.OnWorkEnd = [this](net::TWorkMode mode) {
    if (mode == net::TWorkMode::wmRead) WorkEnd();
  };
}

void TXCustomNetThread::WorkBegin(int64_t count) {
  StopCheck();
  meter_.WorkBegin(count, sizeKnown_);
}

void TXCustomNetThread::Work(int64_t count) {
  StopCheck();
  TXNetProgressView view;
  if (meter_.Work(count, NowMs(), texts_, view)) ReportProgress(view, false);
}

void TXCustomNetThread::WorkEnd() { meter_.WorkEnd(); }

void TXCustomNetThread::ReportProgress(const TXNetProgressView& view, bool force) {
  const uint64_t now = NowMs();
  // A skipped report loses nothing, as the meter has already counted the bytes and the next view
  // includes them.
  if (!force && now - lastReportMs_ < kReportIntervalMs) return;
  lastReportMs_ = now;
  Synchronize([this, &view] { host_->JobProgress(view); });
}

void TXCustomNetThread::GetSummaryText(IXProgress* progress) {
  TXProgressRange range(progress);
  // Set only when the steps before it came through; without it Finish reports no success, even if
  // the code is errNone.
  finished_ = true;
  // Forced, because the last transfer report may be less than the minimum interval ago and the
  // summary would be dropped.
  ReportProgress(meter_.Summary(NowMs(), texts_), true);
}

void TXCustomNetThread::Finish() {
  TXInternetDataFiler* filer = dataFiler_;
  // Detached before the host is told, so the thread no longer refers to the job while JobFinished
  // runs.
  dataFiler_ = nullptr;
  if (filer && filer->CallerServers && filer->Servers().Changed()) {
    filer->CallerServers->Assign(&filer->Servers());
    // Set after the copy so that the caller can tell its list was replaced.
    filer->CallerServers->SetChanged(true);
  }
  host_->JobFinished(resultCode_, message_, resultCode_ == errNone && finished_);
}

// ---- Size step and transfers

void TXCustomNetFilerThread::PrepareDownload() {
  TXInternetDataFiler& job = *DataFiler();
  TXNetFileCollection& files = job.Files();
  RouteWorkEvents(false);
  int64_t total = 0;
  for (int i = 0; i < files.Count() && !Terminated(); ++i) {
    TXNetFileItem& file = *files[i];
    // These addresses get no size request, so their size stays as it was, normally -1, which makes
    // AllSizesKnown return false.
    if (file.URL.empty() || file.URL.find(u".cgi") != String::npos) continue;
    try {
      file.Size = Client().Head(rtl::StringToUtf8(file.URL));
      if (file.Size > 0) total += file.Size;
    } catch (const net::EHTTPError& e) {
      switch (e.Kind()) {
        case net::THTTPErrorKind::Aborted: StopCheck(); break;
        case net::THTTPErrorKind::Connect:
        case net::THTTPErrorKind::Timeout: SetErrorIfClear(errNoServer, 0, {}, true); break;
        // A file that moved may still be fetched: its size is only unknown.
        case net::THTTPErrorKind::Redirect: file.Size = -1; break;
        // Emptying the address drops this file alone; the loops below and in DownloadFiles pass
        // over it and the other files go on.
        default: file.URL.clear(); break;
      }
    }
  }
  StopCheck();
  bool anyURL = false;
  for (int i = 0; i < files.Count(); ++i) anyURL = anyURL || !files[i]->URL.empty();
  if (!anyURL) SetErrorIfClear(errNoServer, 0, {}, true);
  // Style 1 means that all sizes are known, 2 a single file of unknown size, and 3 several files
  // with some size missing. Two files of 300 and 700 bytes give 1; if the second has no size, they
  // give 3.
  job.ProgressStyle = files.AllSizesKnown() ? 1 : files.Count() == 1 ? 2 : 3;
  meterTotal_ = total;
}

void TXCustomNetFilerThread::TransferInto(TXNetFileItem& file, rtl::TStream& target) {
  net::THTTPClient& c = Client();
  // Must be set before the request starts, as the meter reads it from the work events and would
  // otherwise add a size twice.
  sizeKnown_ = file.Size >= 0;
  if (file.Post) {
    c.Referer = kNetReferer;
    c.UserAgent = kNetUserAgent;
    c.Post(rtl::StringToUtf8(file.URL), FormLines(file.Params()), target);
  } else {
    c.Get(rtl::StringToUtf8(file.URL), target);
  }
  file.Done = true;
}

void TXCustomNetFilerThread::DownloadToFile(TXNetFileItem& file) {
  const String temp = file.FileName + String(kNetTempSuffix);
  ForceFolder(os::ExtractFilePath(file.FileName));
  currentFile_ = file.FileName;
  Synchronize([this] { Host()->JobCurrentFileChanged(currentFile_); });
  try {
    {
      // The inner block closes the stream before the rename, so the complete file is what takes
      // the final name.
      rtl::TFileStream stream(temp, rtl::fmCreate);
      TransferInto(file, stream);
    }
    // rename(2) replaces the old file in one step, whatever its permissions; a failure keeps it and is
    // reported, so the old file is never offered as the new one.
    if (!os::RenameFile(temp, file.FileName)) throw rtl::EWriteError(u"The file could not be renamed");
  } catch (...) {
    // TransferInto may already have set this when it is the rename that failed.
    file.Done = false;
    os::DeleteFile(temp);
    // Tested before the transfer error is recorded, so a stop by the user is not reported as a
    // failed file.
    if (Terminated()) StopCheck();
    SetErrorIfClear(errTransfer, 0, file.FileName, true);
  }
}

// Does nothing when the server request already completed the job. Files without an address, or
// without a name when writing to disk, are skipped.
void TXCustomNetFilerThread::DownloadFiles(IXProgress* progress) {
  TXProgressRange range(progress);
  TXInternetDataFiler& job = *DataFiler();
  TXNetFileCollection& files = job.Files();
  if (Terminated() || finished_) return;
  const uint8_t style = job.ProgressStyle;
  TXTransferMeter& meter = MutableMeter();
  meter.total = meterTotal_;
  // Styles 1 and 2 measure bytes against a total; for a single file of unknown size, WorkBegin
  // supplies it once the reply announces one. Style 3 advances the range file by file instead.
  meter.useTotal = style == 1 || style == 2;
  meter.indeterminate = false;
  if (style == 3) range.SetMax(static_cast<uint32_t>(std::max(1, files.Count())));
  meter.Start(NowMs());
  RouteWorkEvents(true);
  const bool toMemory = job.Options & kNetToMemory;
  Client().MaxReplySize = toMemory ? net::THTTPClient::kDefaultMaxReplySize : kMaxFileSize;
  for (int i = 0; i < files.Count(); ++i) {
    StopCheck();
    TXNetFileItem& file = *files[i];
    if (file.URL.empty() || (!toMemory && file.FileName.empty())) continue;
    TXProgressRange step(style == 3 ? range.Step() : nullptr);
    if (toMemory) {
      // Starts from an empty stream so that earlier contents do not end up in front of the new
      // reply.
      file.Data().Clear();
      try {
        TransferInto(file, file.Data());
      } catch (...) {
        StopCheck();
        // A failed transfer into memory must not end as a success.
        SetErrorIfClear(errTransfer, 0, file.URL, true);
      }
      continue;
    }
    DownloadToFile(file);
    if (file.Notify && style == 3) Synchronize([this, &file] { Host()->JobFileDone(file.FileName); });
  }
}

// Runs the steps in order with a stop test before each, then fixes the result once, whether they
// ended normally or by an exception. The error state belongs to this thread's id, so it is cleared
// before the work and read before the id is removed.
void TXSimpleNetFilerThread::Execute() {
  const rtl::TThreadID id = rtl::CurrentThreadId();
  AddErrorThread(id);
  Synchronize([this] { Host()->JobStarted(); });
  ClearError();
  try {
    IXProgress* progress = ProgressGear().Manager()->GetProgress();
    if (!Terminated()) PrepareDownload();
    if (!Terminated()) DownloadFiles(Section(progress, 98));
    if (!Terminated()) GetSummaryText(Section(progress, 2));
  } catch (...) {
    // The code stored by then is the result.
  }
  // Covers a stop that arrived between steps, where no StopCheck raised it.
  if (Terminated()) RecordStop();
  resultCode_ = GetErrorCode();
  message_ = MessageOfCode(resultCode_, GetErrorMessage());
  // Finish runs in the window procedure, so the host gets its result there while the worker waits;
  // the code and message are stored beforehand for it to read.
  Synchronize([this] { Finish(); });
  RemoveErrorThread(id);
}

void TXSimpleTagCgiNetFilerThread::PrepareDownload() {
  if (!(DataFiler()->Options & kNetRequestFirst)) {
    TXSimpleNetFilerThread::PrepareDownload();
    return;
  }
  TXNetRequestContext c;
  c.job = DataFiler();
  c.client = &Client();
  c.proxy = &Proxy();
  c.candidates = &Candidates();
  // These callbacks capture this thread and the context lives on the stack, so neither may be kept
  // after RunServerRequest returns.
  c.stopRequested = [this] { return Terminated(); };
  c.requestStop = [this] { Terminate(); };
  c.handFilesToUI = [this] { Synchronize([this] { Host()->JobFilesHandedOver(*DataFiler()); }); };
  c.sizeStep = [this] {
    // Names the base class explicitly; a virtual call would come back here and send the request
    // again.
    TXSimpleNetFilerThread::PrepareDownload();
    return true;
  };
  c.prepareRefreshClient = [](net::THTTPClient& client) {
    // The refresh gets its client through this callback, so it receives the same preparation as
    // the thread's own client.
    std::lock_guard<std::mutex> lock(preparerMutex);
    if (clientPreparer) clientPreparer(client);
  };
  Client().Referer = kNetReferer;
  Client().UserAgent = kNetUserAgent;
  RouteWorkEvents(false);
  const bool ok = RunServerRequest(c, true);
  // A request that completed the job leaves nothing to fetch: DownloadFiles then returns at once
  // and Execute goes on to the summary.
  if (ok && c.finished) finished_ = true;
}

// ---- Download names

String SanitizedDownloadName(StringView serverName) {
  // Only the last part of a path counts, whichever separator the server used.
  const size_t slash = serverName.find_last_of(u"/\\");
  // For "a/b\setup.exe" the last separator is the backslash, leaving "setup.exe". A name that ends
  // in a separator leaves nothing and is refused below.
  String name(slash == StringView::npos ? serverName : serverName.substr(slash + 1));
  // One unsuitable character refuses the whole name; replacing it could make two different names
  // equal.
  for (char16_t ch : name)
    if (ch < 0x20 || ch == 0x7F || ch == u'<' || ch == u'>' || ch == u':' || ch == u'|' || ch == u'"' ||
        ch == u'*' || ch == u'?')
      return String();
  // Leading dots would make a hidden file or a parent reference; trailing blanks and dots are ambiguous.
  while (!name.empty() && (name.front() == u'.' || name.front() == u' ')) name.erase(0, 1);
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
  // Tested after the trimming, so a name such as ".." has become empty by now and is refused.
  if (name.empty() || name.size() > 200) return String();
  // Such a name could coincide with the temporary file that DownloadToFile writes beside another
  // download.
  if (name.size() > kNetTempSuffix.size() &&
      name.compare(name.size() - kNetTempSuffix.size(), kNetTempSuffix.size(), kNetTempSuffix) == 0)
    return String();
  return name;
}

// An empty result means refusal, and callers must test for it. With the folder "/data/in", the
// name "../x.zip" is first cut to "x.zip" and gives "/data/in/x.zip"; a separator is added only if
// the folder lacks one.
String ConfinedDownloadPath(StringView folder, StringView serverName) {
  const String name = SanitizedDownloadName(serverName);
  if (name.empty() || folder.empty()) return String();
  String path(folder);
  if (path.back() != u'/') path += u'/';
  return path + name;
}

}  // namespace vl
