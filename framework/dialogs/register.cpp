#include "framework/dialogs/register.h"

namespace vl {
// No dialog has been written yet: the room is ready for them.
void RegisterDialogClasses() {}
}  // namespace vl
