// Network jobs on worker threads: one thread per job with its own HTTP client, the size step, the transfers
// to files (through a temporary name renamed into place) or into memory, the progress texts, and the end
// reported on the user-interface thread. The user-interface side of a job (its wrapper) is reached only
// through IXNetJobHost, whose calls always run on the user-interface thread while the worker waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "catalogue/net/netdata.h"
#include "catalogue/net/netprotocol.h"
#include "framework/core/workers.h"
#include "platform/ui/loop.h"

namespace vl {

// Texts of the progress and the end messages.
constexpr uint32_t kTxtNetSpeed = 0x82000712;
constexpr uint32_t kTxtNetProgress = 0x8200D415;
constexpr uint32_t kTxtNetProgressNoTotal = 0x8200C8FC;
constexpr uint32_t kTxtNetSummary = 0x8200F2A9;
constexpr uint32_t kTxtHours = 0x83008E4C;
constexpr uint32_t kTxtMinutes = 0x8300CBAA;
constexpr uint32_t kTxtSeconds = 0x830078F3;
constexpr uint32_t kTxtNetTransferFailed = 0x86003175;
constexpr uint32_t kTxtNetError1010 = 0x8600849D;
constexpr uint32_t kTxtNetError1011 = 0x8600D98C;
constexpr uint32_t kTxtNetError = 0x86006DC8;

// The temporary name of a file while it is transferred.
constexpr rtl::StringView kNetTempSuffix = u".~tmp";

// ---- Progress
// ----------------------------------------------------------------------------------------------

struct TXNetProgressTexts {
  String speed, progress, progressNoTotal, summary, hours, minutes, seconds;
  // From the current language table (user-interface thread).
  static TXNetProgressTexts FromLanguage();
};

// What the dialog shows of a running job.
struct TXNetProgressView {
  bool indeterminate = true;
  String status;
  String detail;
  uint32_t position = 0;  // 0..1000
};

// The counters of a job's transfers and the texts they make; pure arithmetic over the work events.
class TXTransferMeter {
 public:
  int64_t total = 0;        // all files
  int64_t doneBefore = 0;   // files finished before the current one
  int64_t fileCount = 0;    // of the current file so far
  int64_t lastCount = 0;    // at the last work event
  int64_t fileSize = 0;     // of the current file
  int64_t transferred = 0;  // in all
  bool useTotal = true;
  bool indeterminate = true;
  uint64_t startMs = 0;
  uint64_t lastMs = 0;

  void Start(uint64_t nowMs) { startMs = lastMs = nowMs; }
  // A transfer begins; sizeKnown: the file's size was counted in the total before.
  void WorkBegin(int64_t count, bool sizeKnown);
  // False when no time has passed since the last event (nothing changes).
  bool Work(int64_t count, uint64_t nowMs, const TXNetProgressTexts& texts, TXNetProgressView& view);
  void WorkEnd();
  // The end of the work: duration and average speed.
  TXNetProgressView Summary(uint64_t nowMs, const TXNetProgressTexts& texts) const;
};

// ---- Threads
// -----------------------------------------------------------------------------------------------

// A worker thread with a terminate flag and a way to run code on the user-interface thread that made it.
// Freeing it tells it to stop, withdraws what it waits to run there and joins it.
class TXThread {
 public:
  TXThread();
  virtual ~TXThread();
  TXThread(const TXThread&) = delete;
  TXThread& operator=(const TXThread&) = delete;

  void Start();
  void Terminate() { terminated_.store(true, std::memory_order_release); }
  bool Terminated() const { return terminated_.load(std::memory_order_acquire); }
  bool Running() const { return running_.load(std::memory_order_acquire); }
  bool Started() const { return thread_.joinable(); }
  // Blocks until the thread has ended.
  void WaitFor();
  // Tells the thread to stop, withdraws what it waits to run on the user-interface thread and joins it. Every
  // class whose operations the thread calls does this first in its destructor, while those are still whole.
  void Shutdown();
  // The thread's end, run on the user-interface thread once the body has returned.
  std::function<void()> OnTerminate;

 protected:
  virtual void Execute() = 0;
  // Runs fn on the user-interface thread while this thread waits. False (fn not run) once the thread is being
  // freed.
  bool Synchronize(const std::function<void()>& fn);
  // Stops waiting for the user-interface thread: what waits is withdrawn and nothing more is run there.
  void Abandon() { abandoned_.store(true, std::memory_order_release); }

 private:
  void Run();
  void WndProc(ui::TMessage& message);

  ui::HWND window_ = 0;
  std::thread thread_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> abandoned_{false};
  std::atomic<bool> running_{false};
};

class TXCustomNetThread;

// The user-interface side of a job. Every call runs on the user-interface thread.
struct IXNetJobHost {
  virtual ~IXNetJobHost() = default;
  virtual void JobStarted() = 0;
  virtual void JobFilesHandedOver(TXInternetDataFiler& filer) = 0;
  virtual void JobCurrentFileChanged(const String& fileName) = 0;
  virtual void JobFileDone(const String& fileName) = 0;
  virtual void JobProgress(const TXNetProgressView& view) = 0;
  // The job's end: the code, the message for the user (empty for none), whether it finished its work.
  virtual void JobFinished(int32_t code, const String& message, bool finished) = 0;
  virtual void JobThreadDone() = 0;
};

// Gives every job's HTTP client its connection settings (a seam for tests and benchmarks: loopback routes
// and trusted certificates).
void SetNetClientPreparer(std::function<void(net::THTTPClient&)> preparer);

class TXCustomNetThread : public TXThread {
 public:
  // Made on the user-interface thread: the texts, the proxy copy and a snapshot of the built-in servers.
  explicit TXCustomNetThread(IXNetJobHost* host);
  ~TXCustomNetThread() override;

  // The job's description; the thread uses it from Start until its end is reported.
  void SetDataFiler(TXInternetDataFiler* filer) { dataFiler_ = filer; }
  TXInternetDataFiler* DataFiler() const { return dataFiler_; }
  net::THTTPClient& Client() { return *client_; }
  TXProxySettings& Proxy() { return *proxy_; }
  TXProgressGear& ProgressGear() { return *gear_; }
  const TXTransferMeter& Meter() const { return meter_; }

  bool Finished() const { return finished_; }
  int32_t ResultCode() const { return resultCode_; }
  const String& Message() const { return message_; }
  const String& CurrentFile() const { return currentFile_; }

  // The end message of a code (empty for success, a stop and a quiet end).
  static String MessageOfCode(int32_t code, const String& errorMessage);

 protected:
  // Raises the stop (code 1) when the thread was told to stop.
  virtual void StopCheck();
  virtual void WorkBegin(int64_t count);
  virtual void Work(int64_t count);
  virtual void WorkEnd();
  virtual void GetSummaryText(IXProgress* progress);
  // On the user-interface thread.
  virtual void Finish();

  // The client's work events go to the progress handlers (true) or only to the stop check (false).
  void RouteWorkEvents(bool progress);
  void ReportProgress(const TXNetProgressView& view, bool force);
  IXNetJobHost* Host() const { return host_; }
  const TXServerCollection& Candidates() const { return *candidates_; }
  TXTransferMeter& MutableMeter() { return meter_; }

  bool finished_ = false;
  bool sizeKnown_ = false;  // of the current file
  String currentFile_;
  int32_t resultCode_ = 0;
  String message_;

 private:
  IXNetJobHost* host_;
  TXInternetDataFiler* dataFiler_ = nullptr;
  std::unique_ptr<net::THTTPClient> client_;
  rtl::Owned<TXProxySettings> proxy_;
  rtl::Owned<TXServerCollection> candidates_;
  rtl::Owned<TXProgressGear> gear_;
  TXNetProgressTexts texts_;
  TXTransferMeter meter_;
  uint64_t lastReportMs_ = 0;
};

class TXCustomNetFilerThread : public TXCustomNetThread {
 public:
  using TXCustomNetThread::TXCustomNetThread;
  ~TXCustomNetFilerThread() override { Shutdown(); }

 protected:
  // The size step.
  virtual void PrepareDownload();
  virtual void DownloadFiles(IXProgress* progress);

 private:
  void TransferInto(TXNetFileItem& file, rtl::TStream& target);
  void DownloadToFile(TXNetFileItem& file);

  int64_t meterTotal_ = 0;  // the sizes counted by the size step
};

// The job's body: size step, transfers, summary; then the end on the user-interface thread.
class TXSimpleNetFilerThread : public TXCustomNetFilerThread {
 public:
  using TXCustomNetFilerThread::TXCustomNetFilerThread;
  ~TXSimpleNetFilerThread() override { Shutdown(); }

 protected:
  void Execute() override;
};

// A catalogue job: the request with server failover takes the place of the size step.
class TXSimpleTagCgiNetFilerThread : public TXSimpleNetFilerThread {
 public:
  using TXSimpleNetFilerThread::TXSimpleNetFilerThread;
  ~TXSimpleTagCgiNetFilerThread() override { Shutdown(); }

 protected:
  void PrepareDownload() override;
};

// ---- Download names
// ----------------------------------------------------------------------------------------

// The base name a server's file name may be saved under: no folders, no "..", no path macros, no control
// characters; empty when nothing usable is left.
String SanitizedDownloadName(StringView serverName);
// The target in the folder for a server's file name; empty when the name is not usable.
String ConfinedDownloadPath(StringView folder, StringView serverName);

}  // namespace vl
