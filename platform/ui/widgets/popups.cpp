/*
 * Turns a control's widget into a frameless top-level window that takes no focus, and shows, hides
 * and recognises such windows. ApplyPopupWindow must come first, since ShowPopupWindow changes no
 * flags.
 */
#include "platform/ui/widgets/popups.h"

#include <QWidget>

namespace ui {

void ApplyPopupWindow(TWinControl* control, uint32_t style, uint32_t exStyle) {
  control->HandleNeeded();
  QWidget* w = control->Peer();
  if (!w || !(style & WS_POPUP)) return;
  // setWindowFlags hides the widget, so its visibility is noted first and restored once the
  // attribute and the bounds are set.
  bool shown = w->isVisible();
  Qt::WindowFlags f = Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
  if (exStyle & WS_EX_TOOLWINDOW) f |= Qt::Tool;
  w->setWindowFlags(f);
  w->setAttribute(Qt::WA_ShowWithoutActivating, true);
  w->setGeometry(control->Left(), control->Top(), control->Width(), control->Height());
  if (shown) w->show();
}

void ShowPopupWindow(TWinControl* control, bool show) {
  QWidget* w = control->Peer();
  if (!w) return;
  if (show) {
    w->setGeometry(control->Left(), control->Top(), control->Width(), control->Height());
    w->show();
  } else {
    w->hide();
  }
}

bool IsNoActivatePopup(const TWinControl* control) {
  QWidget* w = control->Peer();
  return w && w->isWindow() && (w->windowFlags() & Qt::WindowDoesNotAcceptFocus) &&
         w->testAttribute(Qt::WA_ShowWithoutActivating);
}

}  // namespace ui
