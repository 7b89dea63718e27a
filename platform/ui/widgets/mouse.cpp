/*
 * Asks Qt for the pointer's position afresh on each call.
 */
#include "platform/ui/widgets/mouse.h"

#include <QCursor>

namespace ui {

TPoint CursorPos() {
  const QPoint p = QCursor::pos();
  return TPoint{p.x(), p.y()};
}

}  // namespace ui
