/*
 * Hands the class objects of the standard controls and the file dialogs to the runtime's class
 * registration, together with the widget layer's classes, in a single call.
 */
#include "platform/ui/stdctrls/register.h"

#include "platform/ui/stdctrls/buttons.h"
#include "platform/ui/stdctrls/combos.h"
#include "platform/ui/stdctrls/datetime.h"
#include "platform/ui/stdctrls/edits.h"
#include "platform/ui/stdctrls/filedialogs.h"
#include "platform/ui/stdctrls/labels.h"
#include "platform/ui/stdctrls/listviews.h"
#include "platform/ui/stdctrls/panels.h"
#include "platform/ui/stdctrls/progress.h"
#include "platform/ui/stdctrls/richedit.h"
#include "platform/ui/stdctrls/shellctrls.h"
#include "platform/ui/stdctrls/speedbuttons.h"
#include "platform/ui/stdctrls/trees.h"
#include "platform/ui/stdctrls/updown.h"
#include "platform/ui/widgets/register.h"

namespace ui {
void RegisterStdCtrlClasses() {
  // The widget layer's classes go first, since the standard controls are built on them; a caller
  // of this function need not register them separately.
  RegisterWidgetClasses();
  // Classes are named one by one, so a new control is registered here only once it is added to a
  // list. TCustomPanel stands before TPanel, which derives from it; keep to that order for a new
  // pair.
  rtl::RegisterClasses({&TCustomEdit::StaticClass(), &TEdit::StaticClass(), &TCustomMemo::StaticClass(),
                        &TMemo::StaticClass(), &TXRichEdit::StaticClass()});
  rtl::RegisterClasses({&TCustomComboBox::StaticClass(), &TComboBox::StaticClass(), &TUpDown::StaticClass(),
                        &TDateTimePicker::StaticClass()});
  rtl::RegisterClasses({&TButtonControl::StaticClass(), &TButton::StaticClass(),
                        &TCustomCheckBox::StaticClass(), &TCheckBox::StaticClass(),
                        &TCustomLabel::StaticClass(), &TLabel::StaticClass(), &TCustomPanel::StaticClass(),
                        &TPanel::StaticClass(), &TBevel::StaticClass(), &TProgressBar::StaticClass(),
                        &TSpeedButton::StaticClass()});
  rtl::RegisterClasses({&TCustomTreeView::StaticClass(), &TTreeView::StaticClass(),
                        &TOpenDialog::StaticClass(), &TSaveDialog::StaticClass()});
  rtl::RegisterClasses({&TXCustomShellTreeView::StaticClass(), &TXShellTreeView::StaticClass(),
                        &TCustomListView::StaticClass()});
}
}  // namespace ui
