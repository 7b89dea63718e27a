/*
 * Shows the progress of a network job in a dialog and, when it ends, offers to open what was
 * fetched. The dialog component holds the job's state, while the form holds the controls and
 * passes clicks back through its Owner pointer. A job calls DownloadStarted first, then the text,
 * progress and file methods, and DownloadFinished last. Questions and opening go through two
 * replaceable procs shared by all dialogs. A wrapper gear, when set, is told of cancelling and
 * closing.
 */
#include "catalogue/ui/netdialogs.h"

#include "framework/core/language.h"
#include "framework/core/system.h"
#include "framework/visual/progress.h"
#include "framework/visual/windowutils.h"
#include "platform/os/files.h"
#include "platform/rtl/format.h"
#include "platform/ui/stdctrls/buttons.h"
#include "platform/ui/stdctrls/labels.h"

namespace vl {

namespace {

TXNetMessageBoxProc messageBoxProc;
TXNetShellOpenProc shellOpenProc;

String LgText(uint32_t id) { return CurrentLg().GetText(id); }

// An installed proc replaces the shell call entirely, and its result is passed on.
bool ShellOpenTarget(const String& target, const String& folder) {
  if (shellOpenProc) return shellOpenProc(target, folder);
  return ShellExecuteFile(u"open", target, String(), folder);
}

String FolderOf(const String& file) { return os::ExtractFilePath(file); }

}  // namespace

void SetNetMessageBoxProc(TXNetMessageBoxProc proc) { messageBoxProc = std::move(proc); }

int32_t NetMessageBox(const String& text, int32_t icon, TXNetButtons buttons) {
  // Without a message box nothing is agreed to.
  return messageBoxProc ? messageBoxProc(text, icon, buttons) : kNetResultCancel;
}

void SetNetShellOpenProc(TXNetShellOpenProc proc) { shellOpenProc = std::move(proc); }

// ---- TXCustomNetDialog

RTL_DEFINE_CLASS(TXCustomNetDialog) {}

TXCustomNetDialog::TXCustomNetDialog(rtl::TComponent* owner) : dialogs::TXCustomCancelDialog(owner) {}

// The wrapper is not owned. The free notification lets Notification clear the pointer when the
// wrapper goes; the former one is released first, so that its end is no longer reported on this
// account.
void TXCustomNetDialog::SetWrapper(gears::TXGear* value) {
  if (wrapper_ == value) return;
  if (wrapper_) wrapper_->RemoveFreeNotification(this);
  wrapper_ = value;
  if (wrapper_) wrapper_->FreeNotification(this);
}

void TXCustomNetDialog::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  dialogs::TXCustomCancelDialog::Notification(component, operation);
  if (operation == rtl::TOperation::opRemove && component == wrapper_) wrapper_ = nullptr;
}

// Sent directly, so the wrapper has handled the cancel before the base dialog acts on it.
void TXCustomNetDialog::Cancel() {
  if (wrapper_) wrapper_->IntCommand(nullptr, 0, xhtCustom, String(), kNetCmdCancel, String());
  dialogs::TXCustomCancelDialog::Cancel();
}

bool TXCustomNetDialog::Close(ui::TModalResult result) {
  const bool closed = dialogs::TXCustomCancelDialog::Close(result);
  // Posted, not sent: the wrapper handles it after this call has returned. Nothing is posted once
  // the dialog is being destroyed.
  if (!IsDestroying() && wrapper_)
    wrapper_->PostIntCommand(nullptr, 0, xhtCustom, String(), kNetCmdDialogClosed, String());
  return closed;
}

// ---- TXNetDownloadDialog

RTL_DEFINE_CLASS(TXNetDownloadDialog) {}

TXNetDownloadDialog::TXNetDownloadDialog(rtl::TComponent* owner) : TXCustomNetDialog(owner) {
  SetFormClass(&TXNetDownloadDlg::StaticClass());
  SetDynamicDlg(false);
}

void TXNetDownloadDialog::BeforeDestruction() {
  // Closed here, while the object is still whole and its overrides can still be reached.
  Close(ui::mrCancel);
  TXCustomNetDialog::BeforeDestruction();
}

// Null when there is no form or it is of another class, so callers test the result and their
// update is then skipped.
TXNetDownloadDlg* TXNetDownloadDialog::DownloadForm() const {
  return dynamic_cast<TXNetDownloadDlg*>(Form());
}

// The form may be left from an earlier job, so the controls that DownloadFinished changed are put
// back before it is shown.
void TXNetDownloadDialog::DownloadStarted(uint8_t flags) {
  flags_ = flags;
  finished_ = false;
  doneFiles_.clear();
  if (!HasForm()) CreateForm();
  TXNetDownloadDlg* f = DownloadForm();
  if (!f) return;
  // The form's click handlers do nothing until this is set.
  f->Owner = this;
  f->CloseCheck->SetVisible(true);
  f->CloseCheck->SetChecked(flags & kNetFlagCloseWhenDone);
  f->OpenButton->SetVisible(false);
  f->FolderButton->SetVisible(false);
  f->ProgressBar->SetPosition(0);
  f->StatusLabel->SetCaption(LgText(kTxtNetConnecting) + u"...");
  f->FileLabel->SetCaption(String());
  f->DetailLabel->SetCaption(String());
  f->CommandButton->SetCaption(LgText(kTxtNetCancel));
  // Runs without a position until SetIndeterminate(false) switches to measured progress.
  f->ProgressBar->SetStyle(ui::pbstMarquee);
  // Showing applies the dialog's caption: the running one, also after a finished job changed it.
  SetDefaultCaption(LgText(kTxtNetCaption));
  // A job can be cancelled from its first moment, the close box included.
  SetCanCancel(true);
  // ShowModal returns only when the dialog closes, so all the set-up has to come before it.
  if (flags & kNetFlagModal)
    ShowModal();
  else
    Show();
}

void TXNetDownloadDialog::DownloadFinished(bool success, const String& message) {
  // The message box can let other messages run, and one of them may free the dialog. The weak
  // reference shows this before a member is touched again.
  rtl::Weak<TXNetDownloadDialog> self(this);
  if (!message.empty()) NetMessageBox(message, kNetIconWarning, TXNetButtons::Ok);
  if (!self) return;
  finished_ = success;
  if (Canceled()) return;
  if (!success) {
    Close(ui::mrCancel);
    return;
  }
  // Read from flags_ and not from the value given at the start, because CheckClicked updates it
  // while the job runs.
  if (flags_ & kNetFlagCloseWhenDone) {
    Close(ui::mrOk);
    return;
  }
  // The dialog stays open as a finished one: the bar is filled and the command button, which now
  // closes, gets the matching text.
  if (TXNetDownloadDlg* f = DownloadForm()) {
    f->CloseCheck->SetVisible(false);
    f->ProgressBar->SetStyle(ui::pbstNormal);
    f->ProgressBar->SetPosition(f->ProgressBar->Max());
    f->SetCaption(LgText(kTxtNetDoneCaption));
    f->CommandButton->SetCaption(LgText(kTxtNetClose));
  }
  if (!(flags_ & kNetFlagOfferOpen)) return;
  if (!doneFiles_.empty()) {
    // Nothing downloaded is run: every file is offered to open, never to run.
    const std::vector<String> files = doneFiles_;
    // Walks a local copy, since a new job started while a question is open would clear doneFiles_.
    for (const String& file : files) {
      const int32_t choice = NetMessageBox(rtl::Format(LgText(kTxtNetOfferOpen), {file}), kNetIconQuestion,
                                           TXNetButtons::OpenOpenFolderCancel);
      if (!self) return;
      // Any other answer skips just this file: with three files, cancelling the first question
      // still brings the other two.
      if (choice == kNetResultFirst)
        ShellOpenTarget(file, FolderOf(file));
      else if (choice == kNetResultOpenFolder)
        ShellOpenTarget(FolderOf(file), FolderOf(file));
    }
  } else if (!currentFile_.empty()) {
    // With no file reported as done, the current file is offered through the form's own buttons
    // instead of a question.
    if (TXNetDownloadDlg* f = DownloadForm()) {
      f->OpenButton->SetCaption(LgText(kTxtNetOpen));
      f->OpenButton->SetVisible(true);
      f->FolderButton->SetVisible(true);
    }
  }
}

void TXNetDownloadDialog::FileDone(const String& fileName) { doneFiles_.push_back(fileName); }

void TXNetDownloadDialog::CurrentFileChanged(const String& fileName) {
  // Kept even when the name is not shown, because OpenClicked and FolderClicked work from it.
  currentFile_ = fileName;
  if (flags_ & kNetFlagShowFileName)
    if (TXNetDownloadDlg* f = DownloadForm()) f->FileLabel->SetCaption(fileName);
}

void TXNetDownloadDialog::SetStatusText(const String& text) {
  if (TXNetDownloadDlg* f = DownloadForm()) f->StatusLabel->SetCaption(text);
}

void TXNetDownloadDialog::SetDetailText(const String& text) {
  if (TXNetDownloadDlg* f = DownloadForm()) f->DetailLabel->SetCaption(text);
}

// The form sets the bar's maximum to 1000, so 250 is a quarter and 1000 is full.
void TXNetDownloadDialog::SetProgressPosition(uint32_t position) {
  if (TXNetDownloadDlg* f = DownloadForm()) f->ProgressBar->SetPosition(static_cast<int>(position));
}

void TXNetDownloadDialog::SetIndeterminate(bool value) {
  if (TXNetDownloadDlg* f = DownloadForm())
    f->ProgressBar->SetStyle(value ? ui::pbstMarquee : ui::pbstNormal);
}

void TXNetDownloadDialog::SetCanCancel(bool value) {
  TXCustomNetDialog::SetCanCancel(value);
  // After a finished job the button closes the dialog, so it stays enabled even when cancelling is
  // not allowed.
  if (TXNetDownloadDlg* f = DownloadForm()) f->CommandButton->SetEnabled(value || finished_);
}

void TXNetDownloadDialog::LanguageChanged() {
  SetDefaultCaption(LgText(kTxtNetCaption));
  TXCustomNetDialog::LanguageChanged();
  if (TXNetDownloadDlg* f = DownloadForm()) {
    // The button's text follows the same finished_ flag that CommandClicked uses to choose between
    // closing and cancelling.
    f->CommandButton->SetCaption(LgText(finished_ ? kTxtNetClose : kTxtNetCancel));
    f->CloseCheck->SetCaption(LgText(kTxtNetCloseWhenDone));
  }
}

// While the job runs this marks it as cancelled and does not call Close itself.
void TXNetDownloadDialog::CommandClicked() {
  if (finished_)
    Close(ui::mrOk);
  else
    SetCanceled(true);
}

void TXNetDownloadDialog::OpenClicked() {
  ShellOpenTarget(currentFile_, FolderOf(currentFile_));
  Close(ui::mrOk);
}

void TXNetDownloadDialog::FolderClicked() {
  ShellOpenTarget(FolderOf(currentFile_), FolderOf(currentFile_));
  Close(ui::mrOk);
}

void TXNetDownloadDialog::CheckClicked() {
  // Changes only the one bit, so the other options of the job are kept.
  if (TXNetDownloadDlg* f = DownloadForm())
    flags_ = f->CloseCheck->Checked() ? (flags_ | kNetFlagCloseWhenDone) : (flags_ & ~kNetFlagCloseWhenDone);
}

// Treats the close box as a press of the command button and ignores it while the job can't be
// cancelled. The answer is false either way, which leaves the closing to Close and not to the
// form.
bool TXNetDownloadDialog::CloseRequested() {
  if (!finished_ && !CanCancel()) return false;
  CommandClicked();
  return false;
}

// ---- The form

RTL_DEFINE_CLASS(TXNetDownloadDlg) {}

TXNetDownloadDlg::TXNetDownloadDlg(rtl::TComponent* owner) : TXWinForm(owner) {
  SetBorderStyle(ui::bsDialog);
  SetPosition(ui::poScreenCenter);
  SetCaption(String());
  SetClientSize(ScaleByDpi(448), ScaleByDpi(129));
  // Positions are given unscaled and scaled here. The row width of 432 from 8 ends at 440, which
  // leaves a margin of 8 in the 448 wide form.
  auto place = [this](ui::TControl* c, int l, int t, int w, int h) {
    c->SetParent(this);
    c->SetBounds(ScaleByDpi(l), ScaleByDpi(t), ScaleByDpi(w), ScaleByDpi(h));
  };
  FileLabel = rtl::New<ui::TLabel>(this);
  // With automatic sizing a long file name would widen the label instead of ending in an ellipsis.
  FileLabel->SetAutoSize(false);
  FileLabel->SetEllipsisPosition(ui::epEndEllipsis);
  place(FileLabel, 8, 12, 432, 17);
  ProgressBar = rtl::New<TXProgressBar>(this);
  place(ProgressBar, 8, 34, 432, 16);
  ProgressBar->SetMax(1000);
  StatusLabel = rtl::New<ui::TLabel>(this);
  place(StatusLabel, 8, 59, 432, 17);
  DetailLabel = rtl::New<ui::TLabel>(this);
  place(DetailLabel, 8, 80, 432, 17);
  CloseCheck = rtl::New<ui::TCheckBox>(this);
  place(CloseCheck, 8, 101, 310, 17);
  CloseCheck->SetCaption(LgText(kTxtNetCloseWhenDone));
  CloseCheck->OnClick = [this](rtl::TObject*) {
    if (Owner) Owner->CheckClicked();
  };
  OpenButton = rtl::New<ui::TButton>(this);
  // This button and the next lie over the check box, which spans 8 to 318, so DownloadFinished
  // hides the check box before it shows them.
  place(OpenButton, 176, 98, 75, 23);
  OpenButton->SetVisible(false);
  OpenButton->OnClick = [this](rtl::TObject*) {
    if (Owner) Owner->OpenClicked();
  };
  FolderButton = rtl::New<ui::TButton>(this);
  place(FolderButton, 258, 98, 100, 23);
  FolderButton->SetCaption(LgText(kTxtNetOpenFolder));
  FolderButton->SetVisible(false);
  FolderButton->OnClick = [this](rtl::TObject*) {
    if (Owner) Owner->FolderClicked();
  };
  CommandButton = rtl::New<ui::TButton>(this);
  place(CommandButton, 365, 98, 75, 23);
  CommandButton->SetCaption(LgText(kTxtNetCancel));
  CommandButton->OnClick = [this](rtl::TObject*) {
    if (Owner) Owner->CommandClicked();
  };
  // A form without an owner may close freely; otherwise CloseRequested decides.
  OnCloseQuery = [this](rtl::TObject*, bool& canClose) { canClose = Owner ? Owner->CloseRequested() : true; };
}

void RegisterNetDialogClasses() {
  rtl::RegisterClasses({&TXCustomNetDialog::StaticClass(), &TXNetDownloadDialog::StaticClass(),
                        &TXNetDownloadDlg::StaticClass()});
}

}  // namespace vl
