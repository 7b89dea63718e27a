#include "framework/dialogs/register.h"

#include <cstdio>

#include "framework/core/language.h"
#include "framework/dialogs/about.h"
#include "framework/dialogs/dialogs.h"
#include "framework/dialogs/formdialogs.h"
#include "framework/dialogs/forms.h"
#include "framework/dialogs/messagebox.h"
#include "framework/persistence/settings.h"

namespace vl {
namespace {
// Shown when the settings file cannot be written.
constexpr uint32_t kTxtSettingsNotSaved = 0x8600A51E;
}  // namespace

void RegisterDialogClasses() {
  RegisterSkinnedFormClasses();
  RegisterFormDialogClasses();
  RegisterAboutClasses();
  dialogs::SetDialogFailureMessageProc([](const String& text, int32_t icon, int32_t defaultResult) {
    MessageBoxProc()(text, u"", icon, defaultResult, TXCmdOK::StaticClass());
  });
  // A settings file that cannot be written is told once on the log and once in a box.
  SetSettingsSaveFailedProc([](const String& fileName) {
    std::fprintf(stderr,
                 "Could not save the settings to \"%s\"; they are kept and saved again at the next change\n",
                 rtl::StringToUtf8(fileName).c_str());
    if (ui::Application())
      PostMessageBox(CurrentLg().GetText(kTxtSettingsNotSaved) + u"\n" + fileName, kIconWarning);
  });
  rtl::RegisterClasses({&dialogs::TXCustomWinDialog::StaticClass(), &dialogs::TXCustomDialog::StaticClass(),
                        &dialogs::TXCustomCancelDialog::StaticClass(),
                        &dialogs::TXCustomFolderDialog::StaticClass()});
}
}  // namespace vl
