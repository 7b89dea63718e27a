// The private Qt peer of a windowed control: it turns Qt's events into the control's messages.
#pragma once

#include <QWidget>

#include "platform/ui/widgets/controls.h"

namespace ui {

class TControlPeer : public QWidget {
 public:
  TControlPeer(TWinControl* control, QWidget* parent, Qt::WindowFlags flags);
  ~TControlPeer() override;
  TWinControl* Control() const { return control_; }
  // The control is going: no more messages.
  void Detach() { control_ = nullptr; }
  // Moves and sizes the widget without echoing the change back as a message.
  void PlaceQuietly(const QRect& r);

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  // Sends a message to the control (or to a graphic child), catching what it raises.
  LRESULT Send(TControl* target, UINT msg, WPARAM wParam, LPARAM lParam);
  // The control under a point of the window: a graphic child, or the windowed control itself.
  TControl* Target(QPoint p);
  // A point of the window in the control's client coordinates.
  QPoint ClientPoint(QPoint p) const;
  void Mouse(QMouseEvent* e, UINT msg);
  void UpdateCursor(QPoint p);

  TWinControl* control_;
  TControl* captured_ = nullptr;  // the graphic child that took the mouse with a press
  TControl* hovered_ = nullptr;   // the control the mouse is over, for enter and leave
  bool placing_ = false;
  bool ncPress_ = false;  // the left button went down on a non-client part
};

// The window manager moves the window (HTCAPTION) or sizes it by the edges that a sizing code names; false
// for other codes and windows without a native window.
bool StartSystemMoveOrSize(QWidget* window, LRESULT hit);

// Hands an exception that left a handler to the application's handler (the default writes it to standard
// error): no exception passes into Qt.
void HandleHandlerException(std::exception_ptr e);
using TExceptionSink = std::function<void(std::exception_ptr)>;
void SetHandlerExceptionSink(TExceptionSink sink);

// Our text as Qt's.
inline QString ToQString(rtl::StringView s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// A Qt cursor for a cursor id (the screen's table, crDefault giving the arrow).
QCursor CursorOf(TCursor id);

}  // namespace ui
