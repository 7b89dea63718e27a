// The private Qt peer of a windowed control: it turns Qt's events into the control's messages.
#pragma once

#include <QWidget>

class QCoreApplication;

#include "platform/ui/widgets/controls.h"

namespace ui {

// Lifetime: a handler may free its control, the control's parent or its whole form, from any message the peer
// sends. The control then detaches the peer (no more messages), and a peer is deleted only once no Qt event
// is being delivered (DisposePeer); after each message the peer checks that its control is still there.
class TControlPeer : public QWidget {
 public:
  TControlPeer(TWinControl* control, QWidget* parent, Qt::WindowFlags flags);
  ~TControlPeer() override;
  TWinControl* Control() const { return control_; }
  // The control is going: no more messages, from the peer or from its native widget.
  void Detach();
  // Moves and sizes the widget without echoing the change back as a message.
  void PlaceQuietly(const QRect& r);
  // A native Qt widget that stands for the control (an edit, a combo box, ...): it fills the peer, takes its
  // focus, and its mouse, key and focus events reach the control as messages first. The peer owns it.
  void Adopt(QWidget* native);
  QWidget* Native() const { return native_; }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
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

  // A key event through the control's key messages; true when a handler took it (the native widget, if any,
  // must not see it then).
  bool Key(QKeyEvent* e);

  TWinControl* control_;
  rtl::Weak<TControl> captured_;  // the graphic child that took the mouse with a press
  rtl::Weak<TControl> hovered_;   // the control the mouse is over, for enter and leave
  QWidget* native_ = nullptr;     // a Qt child of the peer
  bool placing_ = false;
  bool ncPress_ = false;     // the left button went down on a non-client part
  bool forwarding_ = false;  // a key event the peer itself hands on to the native widget
};

// Deletes a detached peer now, or, while a Qt event is being delivered (a handler may be running inside one
// of its events or its children's), once the events waiting now are handled; it is hidden meanwhile.
void DisposePeer(TControlPeer* peer);
// How many Qt events are being delivered now, nested (the widgets application counts them).
int EventDeliveryDepth();
// The Qt application object of the widgets kind, which counts them.
QCoreApplication* NewWidgetsQtApplication(int& argc, char** argv);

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
