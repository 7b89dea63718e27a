// The uninstaller's engine: reads the command line, loads the install log, picks the language, runs the
// wizard, and undoes the log. Undo first removes the program's autostart entries, then performs the log's
// items from the last to the first, reporting each to the progress callback.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "framework/dialogs/forms.h"
#include "uninstaller/base/sysutils.h"
#include "uninstaller/model/installlog.h"
#include "uninstaller/ui/dialogs.h"

namespace xu {

// Sender, the item's section, its description and the percentage done.
using TXProgressCallback =
    std::function<void(rtl::TObject* sender, TXUISection section, const String& text, int percent)>;

// The percentage reported before the item at index of count is undone (counting down from the last):
// (count - index) / count * 100 rounded half to even, at least 2.
int UndoPercent(int index, int count);

class TXCustomUIEngine : public TXHandleComponent {
  RTL_CLASS(TXCustomUIEngine, TXHandleComponent)
 public:
  explicit TXCustomUIEngine(rtl::TComponent* owner);

  bool optStandalone() const { return standalone_; }
  void SetoptStandalone(bool value) { standalone_ = value; }
  ui::TNotifyEvent OnInit;
  vl::TXHandledEvent OnLoad, OnLoaded, OnLoadLanguage;

  TXProgressCallback ProgressCallback;
  // The wizard's dialog component; not owned here.
  TXuCustomWinDialog* Dialog() const { return dialog_; }
  bool AdminRequest() const { return adminRequest_; }

  // The arguments Init reads (argument 0 is the program); the process's own until set.
  void SetArguments(std::vector<String> args) { args_ = std::move(args); }
  const TXParameters& Params() const { return *params_; }

  // Execute, for the start timer.
  void Run(rtl::TObject* sender = nullptr) { Execute(); }
  void Progress(TXUISection section, int percent, const String& text = {});
  void Init();
  void Load();
  void LoadLanguage();
  virtual bool Execute() = 0;

 protected:
  virtual void DoInit() {}
  virtual void DoLoad() {}
  virtual void DoLoaded() {}
  virtual void DoLoadLanguage() {}
  void SetDialog(TXuCustomWinDialog* dialog) { dialog_ = dialog; }

 private:
  bool standalone_ = false;
  bool adminRequest_ = false;
  TXuCustomWinDialog* dialog_ = nullptr;
  std::optional<std::vector<String>> args_;
  rtl::Owned<TXParameters> params_;
};

class TXCustomUninstallEngine : public TXCustomUIEngine {
  RTL_CLASS(TXCustomUninstallEngine, TXCustomUIEngine)
 public:
  explicit TXCustomUninstallEngine(rtl::TComponent* owner);
  ~TXCustomUninstallEngine() override;

  TXUndo* Root() const { return root_.get(); }

  // True when every item was undone. The items that failed stay in the log (the file is never rewritten);
  // FailedItems names them by their descriptions, in the order they were tried.
  bool Undo(bool cleanAutostart);
  const std::vector<String>& FailedItems() const { return failed_; }
  bool Execute() override;

 protected:
  void DoInit() override;
  // No log named: the open dialog; still none, or a log that does not load (after its message): raises.
  void DoLoad() override;
  void DoLoadLanguage() override;
  virtual void DoUndone() {}

 private:
  void CleanAutostart();

  rtl::Owned<TXUndo> root_;
  std::vector<String> failed_;
};

// The program path of an autostart command line (its first argument), as compared with logged files: the
// lexically normal absolute path; empty when it has none.
String AutostartProgramPath(StringView commandLine);

void RegisterEngineClasses();

}  // namespace xu
