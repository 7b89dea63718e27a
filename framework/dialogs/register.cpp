#include "framework/dialogs/register.h"

#include "framework/dialogs/about.h"
#include "framework/dialogs/dialogs.h"
#include "framework/dialogs/formdialogs.h"
#include "framework/dialogs/forms.h"
#include "framework/dialogs/messagebox.h"

namespace vl {
void RegisterDialogClasses() {
  RegisterSkinnedFormClasses();
  RegisterFormDialogClasses();
  RegisterAboutClasses();
  dialogs::SetDialogFailureMessageProc([](const String& text, int32_t icon, int32_t defaultResult) {
    MessageBoxProc()(text, u"", icon, defaultResult, TXCmdOK::StaticClass());
  });
  rtl::RegisterClasses({&dialogs::TXCustomWinDialog::StaticClass(), &dialogs::TXCustomDialog::StaticClass(),
                        &dialogs::TXCustomCancelDialog::StaticClass(),
                        &dialogs::TXCustomFolderDialog::StaticClass()});
}
}  // namespace vl
