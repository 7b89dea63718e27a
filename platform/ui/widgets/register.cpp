/*
 * Gives the class registry the descriptors of the controls, forms, actions, menus and tray icon,
 * then calls for the graphics classes, so one call registers both groups.
 */
#include "platform/ui/widgets/register.h"

#include "platform/ui/graphics/register.h"
#include "platform/ui/widgets/actions.h"
#include "platform/ui/widgets/extctrls.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/menus.h"
#include "platform/ui/widgets/trayicon.h"

namespace ui {
void RegisterWidgetClasses() {
  // A new class of this part has to be added to one of these two lists, or this call leaves it
  // unregistered.
  rtl::RegisterClasses({&TControl::StaticClass(), &TGraphicControl::StaticClass(),
                        &TWinControl::StaticClass(), &TCustomControl::StaticClass(),
                        &TScrollingWinControl::StaticClass(), &TCustomForm::StaticClass(),
                        &TForm::StaticClass(), &TFrame::StaticClass(), &TTimer::StaticClass(),
                        &TControlScrollBar::StaticClass(), &TScrollBox::StaticClass()});
  rtl::RegisterClasses({&TAction::StaticClass(), &TActionList::StaticClass(), &TMenuItem::StaticClass(),
                        &TPopupMenu::StaticClass(), &TXTrayIcon::StaticClass()});
  RegisterGraphicsClasses();
}
}  // namespace ui
