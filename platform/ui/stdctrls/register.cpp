#include "platform/ui/stdctrls/register.h"

#include "platform/ui/stdctrls/combos.h"
#include "platform/ui/stdctrls/datetime.h"
#include "platform/ui/stdctrls/edits.h"
#include "platform/ui/stdctrls/richedit.h"
#include "platform/ui/stdctrls/updown.h"
#include "platform/ui/widgets/register.h"

namespace ui {
void RegisterStdCtrlClasses() {
  RegisterWidgetClasses();
  rtl::RegisterClasses({&TCustomEdit::StaticClass(), &TEdit::StaticClass(), &TCustomMemo::StaticClass(),
                        &TMemo::StaticClass(), &TXRichEdit::StaticClass()});
  rtl::RegisterClasses({&TCustomComboBox::StaticClass(), &TComboBox::StaticClass(), &TUpDown::StaticClass(),
                        &TDateTimePicker::StaticClass()});
}
}  // namespace ui
