/*
 * Answers pointer and exposure queries straight from Qt, keeping no state.
 */
#include "platform/ui/widgets/windowstate.h"

#include <QCursor>
#include <QWidget>
#include <QWindow>

#include "platform/ui/widgets/controls.h"

namespace ui {

TPoint CursorPos() {
  const QPoint p = QCursor::pos();
  return TPoint{p.x(), p.y()};
}

bool WindowExposed(const TWinControl& control) {
  QWidget* peer = control.Peer();
  // Null without a peer or before the top-level widget gets its native window; both count as not
  // exposed.
  QWindow* window = peer ? peer->window()->windowHandle() : nullptr;
  return window && window->isExposed();
}

}  // namespace ui
