#include "framework/dialogs/register.h"

#include "framework/dialogs/dialogs.h"
#include "framework/dialogs/forms.h"

namespace vl {
void RegisterDialogClasses() {
  RegisterSkinnedFormClasses();
  rtl::RegisterClasses({&dialogs::TXCustomWinDialog::StaticClass(), &dialogs::TXCustomDialog::StaticClass(),
                        &dialogs::TXCustomCancelDialog::StaticClass(),
                        &dialogs::TXCustomFolderDialog::StaticClass()});
}
}  // namespace vl
