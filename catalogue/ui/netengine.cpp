#include "catalogue/ui/netengine.h"

#include <algorithm>

#include "catalogue/ui/netdialogs.h"
#include "framework/core/errors.h"
#include "framework/core/io.h"
#include "framework/core/language.h"
#include "platform/os/files.h"
#include "platform/rtl/format.h"
#include "platform/ui/widgets/forms.h"

namespace vl {

namespace {

constexpr uint32_t kTxtNetReplaceFile = 0x86001A7E;

TXNetSaveDialogProc saveDialogProc;

}  // namespace

void SetNetSaveDialogProc(TXNetSaveDialogProc proc) { saveDialogProc = std::move(proc); }

// ---- Wrapper

RTL_DEFINE_CLASS(TXNetWrapper) {}

TXNetWrapper::TXNetWrapper(rtl::TComponent* owner)
    : gears::TXGear(owner), dataFiler_(rtl::MakeOwned<TXInternetDataFiler>(nullptr)) {}

TXNetWrapper::~TXNetWrapper() = default;

void TXNetWrapper::BeforeDestruction() {
  // The thread goes first: it may wait in a call to this wrapper, which is withdrawn.
  thread_.reset();
  if (engine_) engine_->RemoveJob(this);
  engine_ = nullptr;
  gears::TXGear::BeforeDestruction();
}

void TXNetWrapper::SetDialog(TXCustomNetDialog* value) {
  if (dialog_ == value) return;
  if (dialog_) dialog_->RemoveFreeNotification(this);
  dialog_ = value;
  if (dialog_) dialog_->FreeNotification(this);
}

void TXNetWrapper::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  gears::TXGear::Notification(component, operation);
  if (operation == rtl::TOperation::opRemove && component == dialog_) dialog_ = nullptr;
}

void TXNetWrapper::CreateThread(const TXNetThreadFactory& factory) {
  thread_ = factory(this);
  thread_->OnTerminate = [this] { JobThreadDone(); };
}

void TXNetWrapper::Start() {
  TXInternetDataFiler& filer = *dataFiler_;
  if (filer.CallerServers) {
    filer.Servers().Assign(filer.CallerServers);
    filer.Servers().SetChanged(false);
  }
  thread_->SetDataFiler(&filer);
  thread_->Start();
}

void TXNetWrapper::Cancel() {
  if (thread_) thread_->Terminate();
}

void TXNetWrapper::PostEnded() {
  if (engine_ && engine_->Handle()) ui::PostMessage(engine_->Handle(), kNetJobEndedMessage);
}

void TXNetWrapper::DoIntCommand(rtl::TObject* sender, int32_t monitor, TXHitType hit, const String& hitName,
                                int32_t command, const String& args) {
  if (!engine_) return;
  switch (command) {
    case kNetCmdDialogClosed:
      if (done_) PostEnded();
      break;
    case kNetCmdCancel: Cancel(); break;
    case kNetCmdStart:
    case kNetCmdStop: engine_->IntCommand(nullptr, monitor, hit, hitName, command, args); break;
    default: break;
  }
}

void TXNetWrapper::JobStarted() { IntCommand(nullptr, 0, xhtClient, u"start", kNetCmdStart, String()); }

void TXNetWrapper::JobFilesHandedOver(TXInternetDataFiler&) {
  if (onFileList_) onFileList_(nullptr, this);
}

void TXNetWrapper::JobCurrentFileChanged(const String& fileName) {
  if (dialog_) dialog_->CurrentFileChanged(fileName);
}

void TXNetWrapper::JobFileDone(const String& fileName) {
  if (dialog_) dialog_->FileDone(fileName);
}

void TXNetWrapper::JobProgress(const TXNetProgressView& view) {
  if (!dialog_) return;
  dialog_->SetIndeterminate(view.indeterminate);
  dialog_->SetStatusText(view.status);
  dialog_->SetDetailText(view.detail);
  dialog_->SetProgressPosition(view.position);
}

void TXNetWrapper::JobFinished(int32_t code, const String& message, bool finished) {
  resultCode_ = code;
  IntCommand(nullptr, 0, xhtClient, u"stop", kNetCmdStop, String());
  rtl::Weak<TXNetWrapper> self(this);
  if (dialog_) dialog_->DownloadFinished(finished, message);
  if (self && onDone_) onDone_(nullptr, this);
}

void TXNetWrapper::JobThreadDone() {
  done_ = true;
  if (!engine_) return;
  if (!dialog_ || !dialog_->IsFormVisible()) PostEnded();
}

// ---- Engine

RTL_DEFINE_CLASS(TXNetEngine) {}

TXNetEngine::TXNetEngine(rtl::TComponent* owner) : gears::TXEngineBox(owner) {}

TXNetEngine::~TXNetEngine() = default;

void TXNetEngine::BeforeDestruction() {
  terminating_ = true;
  for (TXNetWrapper* job : jobs_) {
    job->SetEngine(nullptr);
    job->Cancel();
  }
  jobs_.clear();
  gears::TXEngineBox::BeforeDestruction();
}

String TXNetEngine::DownloadFolder() const {
  return downloadFolder_.empty() ? ExpandPathMacros(u"<data>skins/") : downloadFolder_;
}

void TXNetEngine::RemoveJob(TXNetWrapper* wrapper) { std::erase(jobs_, wrapper); }

TXNetWrapper* TXNetEngine::CreateWrapper(const TXNetThreadFactory& thread, const TXNetDialogFactory& dialog,
                                         uint8_t options, const String& name, TXNetWrapperEvent onDone) {
  auto* wrapper = rtl::New<TXNetWrapper>(this);
  wrapper->CreateThread(thread);
  wrapper->SetEngine(this);
  wrapper->SetName(name);
  wrapper->SetOnDone(std::move(onDone));
  wrapper->DataFiler().Options = options;
  if (dialog) {
    TXCustomNetDialog* d = dialog(wrapper);
    d->SetWrapper(wrapper);
    wrapper->SetDialog(d);
  }
  jobs_.push_back(wrapper);
  return wrapper;
}

bool TXNetEngine::StartDownload(const String& name, const String& url, uint8_t flags, uint8_t options,
                                const String& fieldsText, bool notify, String& fileName,
                                TXNetWrapperEvent onDone) {
  // A name from elsewhere (a catalogue) keeps only its base name inside the download folder.
  if (!fileName.empty()) {
    // Path macros are not expanded: a name that carries one is refused.
    const String confined = ConfinedDownloadPath(DownloadFolder(), fileName);
    if (confined.empty()) {
      fileName.clear();
      return false;
    }
    fileName = confined;
  }
  if (flags & kNetFlagAskTarget) {
    String chosen = fileName;
    if (!saveDialogProc || !saveDialogProc(chosen)) {
      fileName.clear();
      return false;
    }
    fileName = chosen;
  } else if (!fileName.empty() && os::FileExists(fileName)) {
    const String text = rtl::Format(CurrentLg().GetText(kTxtNetReplaceFile), {fileName});
    if (NetMessageBox(text, kNetIconQuestion, TXNetButtons::YesNo) != kNetResultYes) return false;
  }
  // Decided after the choice, so that a picked file is written.
  if (fileName.empty()) options |= kNetToMemory;
  TXNetDialogFactory dialog;
  if (flags & kNetFlagDialog)
    dialog = [](TXNetWrapper* owner) -> TXCustomNetDialog* { return rtl::New<TXNetDownloadDialog>(owner); };
  TXNetWrapper* wrapper =
      CreateWrapper([](IXNetJobHost* host) { return std::make_unique<TXSimpleNetFilerThread>(host); }, dialog,
                    options, name, std::move(onDone));
  wrapper->DataFiler().Files().AddFile(url, fileName, fieldsText, notify);
  wrapper->Start();
  if (wrapper->Dialog() && !wrapper->Done()) wrapper->Dialog()->DownloadStarted(flags);
  return true;
}

bool TXNetEngine::DownloadFile(const String& name, const String& url, uint8_t flags, uint8_t options,
                               const String& fieldsText, bool notify, String& fileName,
                               TXNetWrapperEvent onDone) {
  try {
    return StartDownload(name, url, flags, options, fieldsText, notify, fileName, std::move(onDone));
  } catch (const std::exception&) {
    return false;
  }
}

bool TXNetEngine::DownloadCgiFile(const String& name, const String& url, uint8_t flags, uint8_t options,
                                  const String& fieldsText, bool notify, String& fileName,
                                  TXNetWrapperEvent onDone) {
  return StartDownload(name, url, flags, options, fieldsText, notify, fileName, std::move(onDone));
}

void TXNetEngine::FreeFinishedJobs() {
  for (size_t i = jobs_.size(); i-- > 0;) {
    if (i >= jobs_.size()) continue;
    TXNetWrapper* job = jobs_[i];
    if (!job->Done()) continue;
    if (!terminating_ && job->Dialog() && job->Dialog()->IsFormVisible()) continue;
    rtl::Free(job);
  }
}

void TXNetEngine::WndProc(ui::TMessage& message) {
  if (message.Msg == kNetJobEndedMessage) {
    FreeFinishedJobs();
    return;
  }
  gears::TXEngineBox::WndProc(message);
}

void TXNetEngine::DoIntCommand(rtl::TObject* sender, int32_t monitor, TXHitType hit, const String& hitName,
                               int32_t command, const String& args) {
  if (command == kNetCmdStart) {
    if (++active_ == 1 && onActivate_) onActivate_(this);
  } else if (command == kNetCmdStop) {
    if (--active_ == 0 && onDeactivate_) onDeactivate_(this);
  }
  gears::TXEngineBox::DoIntCommand(sender, monitor, hit, hitName, command, args);
}

void UseScreenInClientEnvironment(bool use) {
  if (!use) {
    SetClientEnvironmentSource(nullptr);
    return;
  }
  SetClientEnvironmentSource([] {
    TXClientEnvironment env = DefaultClientEnvironment();
    if (ui::TScreen* screen = ui::Screen()) {
      env.screenWidth = screen->Width();
      env.screenHeight = screen->Height();
    }
    return env;
  });
}

void RegisterNetEngineClasses() {
  rtl::RegisterClasses({&TXNetWrapper::StaticClass(), &TXNetEngine::StaticClass()});
}

}  // namespace vl
