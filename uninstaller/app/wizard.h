// The uninstall wizard: the dialog component that runs it and its form with three pages: welcome,
// uninstalling (asks the running program to close, then undoes the log with a progress bar) and finish
// (offers the left-over folders for deletion).
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/stdctrls/buttons.h"
#include "platform/ui/stdctrls/labels.h"
#include "platform/ui/stdctrls/panels.h"
#include "platform/ui/stdctrls/progress.h"
#include "uninstaller/app/engine.h"
#include "uninstaller/model/installlog.h"
#include "uninstaller/ui/controls.h"
#include "uninstaller/ui/dialogs.h"
#include "uninstaller/ui/imagectrls.h"

namespace xu {

class TXUninstallEngine;

// Whether the finish page may remove the left-over folder: an absolute path without "..", neither a folder
// that DeleteFolderTree protects nor one holding such a folder (the root, the home folder, the special and
// the system's folders), nor the folder of the installed programs or one that holds it.
bool IsDeletableLeftover(StringView folder);

// The text id of the name the progress page shows for a section; empty for the sections without one.
const char16_t* SectionTextID(TXUISection section);

// What the finish page needs of its tree of left-overs.
class IXLeftoverTree {
 public:
  virtual ~IXLeftoverTree() = default;
  virtual ui::TControl* Control() = 0;
  virtual void AddRoot(const String& path) = 0;
  virtual void Refresh() = 0;
  virtual void FullExpand() = 0;
  virtual String SelectedPath() const = 0;
  virtual bool SelectedIsFolder() const = 0;
  virtual void DeleteSelectedNode() = 0;
  virtual void ClearRoots() = 0;
  virtual int RootCount() const = 0;
};
// Makes the finish page's tree, owned by the form; none when unset.
using TXLeftoverTreeFactory = std::function<std::unique_ptr<IXLeftoverTree>(ui::TCustomForm* owner)>;
void SetLeftoverTreeFactory(TXLeftoverTreeFactory factory);

// The system services the uninstalling page uses to close the running program: replaceable for tests.
struct TXWizardSystem {
  std::function<bool(StringView mutexLines)> MutexOpen;
  std::function<bool(StringView titleLines)> CloseWindows;
  // Waits the time while the program's messages are handled.
  std::function<void(uint32_t ms)> Wait;
};
// The real services; an empty member of system falls back to them.
void SetWizardSystem(TXWizardSystem system);

class TXCustomUninstallDialog : public TXuCustomWinDialog {
  RTL_CLASS(TXCustomUninstallDialog, TXuCustomWinDialog)
 public:
  explicit TXCustomUninstallDialog(rtl::TComponent* owner);
  // False makes the form now (when there is none) and keeps it after each run; true releases a form that
  // is not showing.
  void SetDynamicDlg(bool value);
  bool IsDynamicDlg() const { return DynamicDlg(); }
  void ApplyCaption() override;

 protected:
  void Init() override;
};

class TXUninstallDlg;

class TXUninstallDialog : public TXCustomUninstallDialog {
  RTL_CLASS(TXUninstallDialog, TXCustomUninstallDialog)
 public:
  explicit TXUninstallDialog(rtl::TComponent* owner);
  TXUninstallEngine* Engine() const { return engine_; }
  void SetEngine(TXUninstallEngine* engine) { engine_ = engine; }
  TXUninstallDlg* WizardForm() const;

 protected:
  void FormCreated() override;

 private:
  TXUninstallEngine* engine_ = nullptr;
};

class TXUninstallDlg : public TXuWinForm {
  RTL_CLASS(TXUninstallDlg, TXuWinForm)
 public:
  explicit TXUninstallDlg(rtl::TComponent* owner);
  ~TXUninstallDlg() override;
  void BeforeDestruction() override;

  void ApplyDesign(TXCustomUninstallEngine* engine);
  void ApplyLanguage();
  int Page() const { return page_; }
  void SetPage(int page);
  void ShowProgress(rtl::TObject* sender, TXUISection section, const String& text, int percent);

  void NextBtnClick(rtl::TObject* sender = nullptr);
  void CancelBtnClick(rtl::TObject* sender = nullptr);
  void DeleteBtnClick(rtl::TObject* sender = nullptr);
  void DeleteAllBtnClick(rtl::TObject* sender = nullptr);
  // Asks, deletes the folder with everything in it, reports a failure, and shows the tree again.
  void DeleteFolderTree(const String& path);

  ui::TPanel* TopPanel() const { return topPanel_; }
  TXuImage* TopImage() const { return topImage_; }
  TXEffectLabel* PageLabel() const { return pageLabel_; }
  ui::TButton* NextBtn() const { return nextBtn_; }
  ui::TButton* CancelBtn() const { return cancelBtn_; }
  ui::TPanel* Pages(int index) const { return pages_[index]; }
  ui::TLabel* WelcomeTitleLabel() const { return welcomeTitle_; }
  ui::TLabel* WelcomeDefaultLabel() const { return welcomeText_; }
  ui::TLabel* SectionLabel() const { return sectionLabel_; }
  ui::TProgressBar* UndoProgressBar() const { return progressBar_; }
  ui::TLabel* FinishLabel() const { return finishLabel_; }
  IXLeftoverTree* FilesTree() const { return tree_.get(); }
  ui::TButton* DeleteBtn() const { return deleteBtn_; }
  ui::TButton* DeleteAllBtn() const { return deleteAllBtn_; }
  // The descriptions of the items that could not be undone, shown on the finish page.
  ui::TLabel* FailedLabel() const { return failedLabel_; }

 protected:
  void InitForm() override;
  void LanguageChanged() override;
  void ActivePageChanged();

 private:
  void XuLanguageChanged(rtl::TComponent*) { LanguageChanged(); }
  TXLanguageChangedMethod LanguageMethod() {
    return TXLanguageChangedMethod::Of<&TXUninstallDlg::XuLanguageChanged>(this);
  }
  bool CloseRunningProgram();
  void ShowLeftovers();
  TXUIAppItem* App() const;

  // The form may outlive its engine (a released form goes later).
  rtl::Weak<TXCustomUninstallEngine> engine_;
  int page_ = 0;
  TXUISection shownSection_ = isNone;
  int shownPercent_ = -1;
  ui::TPanel* topPanel_ = nullptr;
  TXuImage* topImage_ = nullptr;
  TXEffectLabel* pageLabel_ = nullptr;
  ui::TButton* nextBtn_ = nullptr;
  ui::TButton* cancelBtn_ = nullptr;
  ui::TPanel* pages_[3] = {};
  ui::TLabel* welcomeTitle_ = nullptr;
  ui::TLabel* welcomeText_ = nullptr;
  ui::TLabel* sectionLabel_ = nullptr;
  ui::TProgressBar* progressBar_ = nullptr;
  ui::TLabel* finishLabel_ = nullptr;
  ui::TLabel* failedLabel_ = nullptr;
  std::unique_ptr<IXLeftoverTree> tree_;
  ui::TButton* deleteBtn_ = nullptr;
  ui::TButton* deleteAllBtn_ = nullptr;
};

// The engine of the program: it makes its wizard's dialog component, which it owns and frees first.
class TXUninstallEngine : public TXCustomUninstallEngine {
  RTL_CLASS(TXUninstallEngine, TXCustomUninstallEngine)
 public:
  explicit TXUninstallEngine(rtl::TComponent* owner);
  void BeforeDestruction() override;
};

void RegisterWizardClasses();

}  // namespace xu
