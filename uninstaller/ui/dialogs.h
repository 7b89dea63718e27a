// The uninstaller's forms and dialogs: the rule that keeps the application's window (its task-bar entry) in
// step with the shown forms, the dialog component, and the message box.
#pragma once

#include <functional>
#include <vector>

#include "framework/dialogs/dialogs.h"
#include "framework/dialogs/forms.h"
#include "uninstaller/base/language.h"

namespace xu {

// ---- Shown forms -----------------------------------------------------------------------------------------

// The forms that want a task-bar entry while they are shown; the list does not own them.
const std::vector<ui::TCustomForm*>& ShownForms();
// The application window is visible exactly while the list is not empty. This system has no hidden
// application window of its own: the procedure, when set, is told each change; AppWindowVisible tells the
// last state.
void SetAppWindowProc(std::function<void(bool visible)> proc);
bool AppWindowVisible();

// The uninstaller's plain form: joins ShownForms when shown with ShowTaskBar, leaves it when hidden or gone.
class TXuWinForm : public vl::TXWinForm {
  RTL_CLASS(TXuWinForm, vl::TXWinForm)
 public:
  explicit TXuWinForm(rtl::TComponent* owner) : vl::TXWinForm(owner) {}
  void BeforeDestruction() override;
  // Stores the option; a visible form joins or leaves ShownForms by it.
  void SetShowTaskBar(bool value);

 protected:
  void DoShow() override;
  void DoHide() override;
};

// ---- Message box -----------------------------------------------------------------------------------------

// The failure text of a dialog.
constexpr const char16_t* kTxtDialogFailure = u"ymqzdlgfailr";
// The default caption of the message box's check box.
constexpr const char16_t* kTxtDoNotAskAgain = u"ytunugjdwopc";

// Shows a modal box with the text (caption: the given one, else the application's title), the icon of the
// id (0: none; an id outside 32512..32516 leaves the icon's space empty) and a command frame of the class
// whose button of defaultResult is the default; returns the pressed button's tag.
int32_t MessageBox(const String& text, const String& caption, int32_t iconID,
                   const rtl::ClassInfo& frameClass, int32_t defaultResult);
// The same with a check box under the text (caption: the given one, else "Do not ask again") ticked as
// checked says, and its state written back.
int32_t MessageBoxCheck(const String& text, const String& caption, int32_t iconID,
                        const rtl::ClassInfo& frameClass, int32_t defaultResult, const String& checkCaption,
                        bool& checked);
// Tests replace the modal run: the procedure gets the built form and returns the result in place of it.
using TXMessageBoxRunner = std::function<ui::TModalResult(ui::TCustomForm& form)>;
void SetMessageBoxRunner(TXMessageBoxRunner runner);

// ---- Dialog component ------------------------------------------------------------------------------------

class TXuCustomWinDialog : public vl::dialogs::TXCustomWinDialog {
  RTL_CLASS(TXuCustomWinDialog, vl::dialogs::TXCustomWinDialog)
 public:
  explicit TXuCustomWinDialog(rtl::TComponent* owner);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // Runs the form modally: 0 when it already runs (it comes to the front); 2, and unless optSilentError
  // the failure box, when making or running it fails. The application window hides after it when no form
  // is shown.
  ui::TModalResult Execute();
  bool ExecuteOK() { return Execute() == ui::mrOk; }

 protected:
  void CreateForm() override;
  ui::TModalResult RunModal() override;

 private:
  void XuLanguageChanged(rtl::TComponent*) { ApplyCaption(); }
  TXLanguageChangedMethod LanguageMethod() {
    return TXLanguageChangedMethod::Of<&TXuCustomWinDialog::XuLanguageChanged>(this);
  }
  template <class F>
  auto Noting(F&& f);

  bool failed_ = false;
};

void RegisterDialogClasses();

}  // namespace xu
