#include "framework/dialogs/register.h"

#include "framework/dialogs/forms.h"

namespace vl {
void RegisterDialogClasses() { RegisterSkinnedFormClasses(); }
}  // namespace vl
