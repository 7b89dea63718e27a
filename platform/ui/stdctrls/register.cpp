#include "platform/ui/stdctrls/register.h"

#include "platform/ui/widgets/register.h"

namespace ui {
void RegisterStdCtrlClasses() { RegisterWidgetClasses(); }
}  // namespace ui
