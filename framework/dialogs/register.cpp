#include "framework/dialogs/register.h"

#include "framework/dialogs/dialogs.h"

namespace vl {
void RegisterDialogClasses() {
  rtl::RegisterClasses({&dialogs::TXCustomWinDialog::StaticClass(), &dialogs::TXCustomDialog::StaticClass(),
                        &dialogs::TXCustomCancelDialog::StaticClass(),
                        &dialogs::TXCustomFolderDialog::StaticClass()});
}
}  // namespace vl
