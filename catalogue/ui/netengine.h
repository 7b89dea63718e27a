// The network engine and the wrappers of its jobs: each job is a worker thread (catalogue/net/netjobs.h)
// owned by a wrapper gear on the user-interface thread, with an optional progress dialog. The engine counts
// running jobs and frees finished ones when its job-ended message arrives.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "catalogue/net/netjobs.h"
#include "catalogue/ui/netdialogs.h"
#include "framework/visual/gears.h"

namespace vl {

class TXNetEngine;
class TXNetWrapper;

// The engine window's message: finished jobs may be freed.
constexpr ui::UINT kNetJobEndedMessage = 45089;

using TXNetWrapperEvent = std::function<void(rtl::TObject* sender, TXNetWrapper* wrapper)>;
using TXNetThreadFactory = std::function<std::unique_ptr<TXCustomNetThread>(IXNetJobHost* host)>;
using TXNetDialogFactory = std::function<TXCustomNetDialog*(TXNetWrapper* owner)>;

// The save dialog of a download whose target the user picks: the name comes in as the suggestion and goes out
// as the choice; false when cancelled. Replaceable for tests.
using TXNetSaveDialogProc = std::function<bool(String& fileName)>;
void SetNetSaveDialogProc(TXNetSaveDialogProc proc);

class TXNetWrapper : public gears::TXGear, public IXNetJobHost {
  RTL_CLASS(TXNetWrapper, gears::TXGear)
 public:
  explicit TXNetWrapper(rtl::TComponent* owner);
  ~TXNetWrapper() override;
  void BeforeDestruction() override;

  bool Done() const { return done_; }
  TXCustomNetDialog* Dialog() const { return dialog_; }
  void SetDialog(TXCustomNetDialog* value);
  TXCustomNetThread* Thread() const { return thread_.get(); }
  int32_t ResultCode() const { return resultCode_; }
  TXNetEngine* Engine() const { return engine_; }
  void SetEngine(TXNetEngine* value) { engine_ = value; }
  TXInternetDataFiler& DataFiler() const { return *dataFiler_; }
  const String& Name() const { return name_; }
  void SetName(const String& value) { name_ = value; }
  const TXNetWrapperEvent& OnFileList() const { return onFileList_; }
  void SetOnFileList(TXNetWrapperEvent value) { onFileList_ = std::move(value); }
  const TXNetWrapperEvent& OnDone() const { return onDone_; }
  void SetOnDone(TXNetWrapperEvent value) { onDone_ = std::move(value); }

  void CreateThread(const TXNetThreadFactory& factory);
  // Copies the caller's servers in and hands the description to the thread, which starts.
  void Start();
  void Cancel();

  // The job's side of the thread (user-interface thread).
  void JobStarted() override;
  void JobFilesHandedOver(TXInternetDataFiler& filer) override;
  void JobCurrentFileChanged(const String& fileName) override;
  void JobFileDone(const String& fileName) override;
  void JobProgress(const TXNetProgressView& view) override;
  void JobFinished(int32_t code, const String& message, bool finished) override;
  void JobThreadDone() override;

 protected:
  void DoIntCommand(rtl::TObject* sender, int32_t monitor, TXHitType hit, const String& hitName,
                    int32_t command, const String& args) override;
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

 private:
  void PostEnded();

  bool done_ = false;
  TXCustomNetDialog* dialog_ = nullptr;  // owned as a component; watched
  std::unique_ptr<TXCustomNetThread> thread_;
  int32_t resultCode_ = 0;
  TXNetEngine* engine_ = nullptr;
  rtl::Owned<TXInternetDataFiler> dataFiler_;
  String name_;
  TXNetWrapperEvent onFileList_;
  TXNetWrapperEvent onDone_;
};

class TXNetEngine : public gears::TXEngineBox {
  RTL_CLASS(TXNetEngine, gears::TXEngineBox)
 public:
  explicit TXNetEngine(rtl::TComponent* owner);
  ~TXNetEngine() override;
  // Detaches every job and tells its thread to stop.
  void BeforeDestruction() override;

  const std::vector<TXNetWrapper*>& Jobs() const { return jobs_; }
  int32_t Active() const { return active_; }
  const ui::TNotifyEvent& OnActivate() const { return onActivate_; }
  void SetOnActivate(ui::TNotifyEvent value) { onActivate_ = std::move(value); }
  const ui::TNotifyEvent& OnDeactivate() const { return onDeactivate_; }
  void SetOnDeactivate(ui::TNotifyEvent value) { onDeactivate_ = std::move(value); }
  const TXNetWrapperEvent& OnCheckFileUpdates() const { return onCheckFileUpdates_; }
  void SetOnCheckFileUpdates(TXNetWrapperEvent value) { onCheckFileUpdates_ = std::move(value); }
  const TXNetWrapperEvent& OnDownloadComplete() const { return onDownloadComplete_; }
  void SetOnDownloadComplete(TXNetWrapperEvent value) { onDownloadComplete_ = std::move(value); }

  // Where downloads land ("<data>skins/" expanded unless set).
  String DownloadFolder() const;
  void SetDownloadFolder(const String& value) { downloadFolder_ = value; }

  TXNetWrapper* CreateWrapper(const TXNetThreadFactory& thread, const TXNetDialogFactory& dialog,
                              uint8_t options, const String& name, TXNetWrapperEvent onDone);
  // A file download. The file keeps only its base name and goes into the download folder; a target the user
  // picks (flag 16) is taken as picked. A file that exists is replaced only when the user agrees. False
  // when nothing was started (fileName empty when the user cancelled the choice). Failures while starting
  // are swallowed.
  bool DownloadFile(const String& name, const String& url, uint8_t flags, uint8_t options,
                    const String& fieldsText, bool notify, String& fileName, TXNetWrapperEvent onDone);
  // The same; a failure while starting passes to the caller.
  bool DownloadCgiFile(const String& name, const String& url, uint8_t flags, uint8_t options,
                       const String& fieldsText, bool notify, String& fileName, TXNetWrapperEvent onDone);

  // A wrapper leaves the engine (when it is freed).
  void RemoveJob(TXNetWrapper* wrapper);

 protected:
  void WndProc(ui::TMessage& message) override;
  void DoIntCommand(rtl::TObject* sender, int32_t monitor, TXHitType hit, const String& hitName,
                    int32_t command, const String& args) override;

 private:
  bool StartDownload(const String& name, const String& url, uint8_t flags, uint8_t options,
                     const String& fieldsText, bool notify, String& fileName, TXNetWrapperEvent onDone);
  void FreeFinishedJobs();

  std::vector<TXNetWrapper*> jobs_;  // not owned: components of the engine
  int32_t active_ = 0;
  bool terminating_ = false;
  String downloadFolder_;
  ui::TNotifyEvent onActivate_, onDeactivate_;
  TXNetWrapperEvent onCheckFileUpdates_, onDownloadComplete_;
};

// Lets the environment fields of requests carry the primary screen's size (read on the user-interface
// thread, where the fields are written); UseScreenInClientEnvironment(false) goes back to no screen.
void UseScreenInClientEnvironment(bool use = true);

void RegisterNetEngineClasses();

}  // namespace vl
