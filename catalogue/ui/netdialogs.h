// The progress dialog of a network job: what is fetched, how far, how fast; cancel while it runs, and at the
// end of a download an offer to open the file or its folder. Nothing downloaded is ever run.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/dialogs/dialogs.h"
#include "framework/dialogs/forms.h"

namespace ui {
class TLabel;
class TButton;
class TCheckBox;
}  // namespace ui

namespace vl {

class TXProgressBar;

// Engine flags of a job.
constexpr uint8_t kNetFlagDialog = 1;
constexpr uint8_t kNetFlagModal = 2;
constexpr uint8_t kNetFlagCloseWhenDone = 4;
constexpr uint8_t kNetFlagShowFileName = 8;
constexpr uint8_t kNetFlagAskTarget = 16;
constexpr uint8_t kNetFlagOfferOpen = 32;

// Int commands of jobs.
constexpr int32_t kNetCmdDialogClosed = -3;
constexpr int32_t kNetCmdCancel = 102;
constexpr int32_t kNetCmdStart = 107;
constexpr int32_t kNetCmdStop = 108;

constexpr uint32_t kTxtNetCloseWhenDone = 0x82007C89;
constexpr uint32_t kTxtNetOpenFolder = 0x81000F42;
constexpr uint32_t kTxtNetCancel = 0x8100BEF5;
constexpr uint32_t kTxtNetClose = 0x8100CAD2;
constexpr uint32_t kTxtNetOpen = 0x810016B8;
constexpr uint32_t kTxtNetConnecting = 0x810091B5;
constexpr uint32_t kTxtNetDoneCaption = 0x810010C2;
constexpr uint32_t kTxtNetCaption = 0x8100C192;
constexpr uint32_t kTxtNetOfferOpen = 0x86001635;

// Message-box icons and results as the dialog uses them.
constexpr int32_t kNetIconQuestion = 32514;
constexpr int32_t kNetIconWarning = 32515;
constexpr int32_t kNetResultFirst = 1;
constexpr int32_t kNetResultOpenFolder = 6;
constexpr int32_t kNetResultCancel = 2;
constexpr int32_t kNetResultYes = 6;

enum class TXNetButtons : uint8_t { Ok, YesNo, OpenOpenFolderCancel };

// The message box of the dialog, until the framework's own is there; returns the chosen button's result.
using TXNetMessageBoxProc = std::function<int32_t(const String& text, int32_t icon, TXNetButtons buttons)>;
void SetNetMessageBoxProc(TXNetMessageBoxProc proc);
int32_t NetMessageBox(const String& text, int32_t icon, TXNetButtons buttons);
// Opens a file (working folder: its own) or a folder with the desktop's opener; replaceable for tests.
using TXNetShellOpenProc = std::function<bool(const String& target, const String& folder)>;
void SetNetShellOpenProc(TXNetShellOpenProc proc);

class TXCustomNetDialog : public dialogs::TXCustomCancelDialog {
  RTL_CLASS(TXCustomNetDialog, dialogs::TXCustomCancelDialog)
 public:
  explicit TXCustomNetDialog(rtl::TComponent* owner);

  // The job's wrapper, which takes the dialog's int commands.
  gears::TXGear* Wrapper() const { return wrapper_; }
  void SetWrapper(gears::TXGear* value);

  virtual void DownloadStarted(uint8_t flags) = 0;
  virtual void DownloadFinished(bool success, const String& message) = 0;
  virtual void FileDone(const String& fileName) {}
  virtual void CurrentFileChanged(const String& fileName) {}
  virtual void SetStatusText(const String& text) {}
  virtual void SetDetailText(const String& text) {}
  virtual void SetProgressPosition(uint32_t position) {}
  virtual void SetIndeterminate(bool value) {}

  // Stops the job, then cancels.
  void Cancel() override;
  // Closes, then lets the wrapper know (later), so that a finished job is freed.
  bool Close(ui::TModalResult result) override;

 protected:
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

 private:
  gears::TXGear* wrapper_ = nullptr;
};

class TXNetDownloadDlg;

class TXNetDownloadDialog : public TXCustomNetDialog {
  RTL_CLASS(TXNetDownloadDialog, TXCustomNetDialog)
 public:
  explicit TXNetDownloadDialog(rtl::TComponent* owner);
  void BeforeDestruction() override;

  uint8_t Flags() const { return flags_; }
  void SetFlags(uint8_t value) { flags_ = value; }
  bool Finished() const { return finished_; }
  const String& CurrentFile() const { return currentFile_; }
  const std::vector<String>& DoneFiles() const { return doneFiles_; }
  TXNetDownloadDlg* DownloadForm() const;

  void DownloadStarted(uint8_t flags) override;
  void DownloadFinished(bool success, const String& message) override;
  void FileDone(const String& fileName) override;
  void CurrentFileChanged(const String& fileName) override;
  void SetStatusText(const String& text) override;
  void SetDetailText(const String& text) override;
  void SetProgressPosition(uint32_t position) override;
  void SetIndeterminate(bool value) override;
  void SetCanCancel(bool value) override;
  void LanguageChanged() override;

  // The form's controls.
  void CommandClicked();
  void OpenClicked();
  void FolderClicked();
  void CheckClicked();
  // The title bar's close box: ignored while the job runs and cannot be cancelled.
  bool CloseRequested();

 private:
  uint8_t flags_ = 0;
  bool finished_ = false;
  String currentFile_;
  std::vector<String> doneFiles_;
};

// The form, built in code.
class TXNetDownloadDlg : public TXWinForm {
  RTL_CLASS(TXNetDownloadDlg, TXWinForm)
 public:
  explicit TXNetDownloadDlg(rtl::TComponent* owner);

  ui::TLabel* FileLabel = nullptr;
  TXProgressBar* ProgressBar = nullptr;
  ui::TLabel* StatusLabel = nullptr;
  ui::TLabel* DetailLabel = nullptr;
  ui::TCheckBox* CloseCheck = nullptr;
  ui::TButton* OpenButton = nullptr;
  ui::TButton* FolderButton = nullptr;
  ui::TButton* CommandButton = nullptr;
  TXNetDownloadDialog* Owner = nullptr;
};

void RegisterNetDialogClasses();

}  // namespace vl
