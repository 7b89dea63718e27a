/*
 * Turns the Qt events of a control's widget into Windows-style messages and sends them to the
 * control. Events come in through the overridden handlers or, for an adopted native widget,
 * through eventFilter; both work out a target, coordinates and key state and end in Send, which
 * catches what a handler throws. A handler may free the control during a message, so control_
 * turning null is the shared signal, and code after a Send must test it before using the control.
 * The application object counts nested event deliveries, and DisposePeer reads that count to
 * choose between deleting a peer at once and queuing the deletion.
 */
#include "platform/ui/widgets/peer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <map>

#include "platform/rtl/exceptions.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/keys.h"
#include "platform/ui/widgets/toplevel.h"

namespace ui {

namespace {

// A function-local static is built on first use, so a sink may be set from another file's static
// initialiser. It starts empty, which selects the report to standard error.
TExceptionSink& Sink() {
  static TExceptionSink sink;
  return sink;
}

WPARAM KeysOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  WPARAM k = 0;
  if (buttons & Qt::LeftButton) k |= MK_LBUTTON;
  if (buttons & Qt::RightButton) k |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) k |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier) k |= MK_SHIFT;
  if (mods & Qt::ControlModifier) k |= MK_CONTROL;
  return k;
}

// The edges that a sizing hit-test code names.
Qt::Edges EdgesOf(LRESULT hit) {
  switch (hit) {
    case HTLEFT: return Qt::LeftEdge;
    case HTRIGHT: return Qt::RightEdge;
    case HTTOP: return Qt::TopEdge;
    case HTBOTTOM: return Qt::BottomEdge;
    case HTTOPLEFT: return Qt::TopEdge | Qt::LeftEdge;
    case HTTOPRIGHT: return Qt::TopEdge | Qt::RightEdge;
    case HTBOTTOMLEFT: return Qt::BottomEdge | Qt::LeftEdge;
    case HTBOTTOMRIGHT:
    case HTGROWBOX: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
  }
}

TCursor CursorOfHit(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT: return crSizeWE;
    case HTTOP:
    case HTBOTTOM: return crSizeNS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
    case HTGROWBOX: return crSizeNWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return crSizeNESW;
    default: return crDefault;
  }
}

}  // namespace

bool StartSystemMoveOrSize(QWidget* window, LRESULT hit) {
  QWindow* w = window && window->isWindow() ? window->windowHandle() : nullptr;
  if (!w) return false;
  if (hit == HTCAPTION) return w->startSystemMove();
  // A code without edges gives an empty flag set, which tests false, so HTCLIENT starts nothing.
  if (Qt::Edges edges = EdgesOf(hit)) return w->startSystemResize(edges);
  return false;
}

void SetHandlerExceptionSink(TExceptionSink sink) { Sink() = std::move(sink); }

void HandleHandlerException(std::exception_ptr e) {
  // A sink that returns has dealt with the exception. One that throws loses its own exception, and
  // the first one, still held in e, is reported below.
  if (Sink()) {
    try {
      Sink()(e);
      return;
    } catch (...) {
      // The handler itself failed: fall through to the plain report.
    }
  }
  // Rethrowing is how the type behind an exception_ptr is found. The rtl type is caught first
  // because its message has to be converted to UTF-8 before it can be printed.
  try {
    std::rethrow_exception(e);
  } catch (const rtl::Exception& x) {
    std::fprintf(stderr, "%s\n", rtl::StringToUtf8(x.Message()).c_str());
  } catch (const std::exception& x) {
    std::fprintf(stderr, "%s\n", x.what());
  } catch (...) {
    std::fprintf(stderr, "unknown exception in a window's handler\n");
  }
}

QCursor CursorOf(TCursor id) {
  switch (id) {
    case crNone: return QCursor(Qt::BlankCursor);
    case crCross: return QCursor(Qt::CrossCursor);
    case crIBeam: return QCursor(Qt::IBeamCursor);
    case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS: return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE: return QCursor(Qt::SizeHorCursor);
    case crUpArrow: return QCursor(Qt::UpArrowCursor);
    case crHourGlass:
    case crSQLWait: return QCursor(Qt::WaitCursor);
    case crDrag:
    case crMultiDrag: return QCursor(Qt::DragCopyCursor);
    case crNoDrop:
    case crNo: return QCursor(Qt::ForbiddenCursor);
    case crHSplit: return QCursor(Qt::SplitHCursor);
    case crVSplit: return QCursor(Qt::SplitVCursor);
    case crAppStart: return QCursor(Qt::BusyCursor);
    case crHelp: return QCursor(Qt::WhatsThisCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case crSizeAll: return QCursor(Qt::SizeAllCursor);
    default: break;
  }
  // Positive ids without a case above are looked up among the registered cursors. An id that is
  // not registered there, or is not positive, ends as the arrow.
  if (id > 0) {
    if (const QCursor* own = RegisteredCursor(id)) return *own;
  }
  return QCursor(Qt::ArrowCursor);
}

TControlPeer::TControlPeer(TWinControl* control, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), control_(control) {
  // Qt then leaves the background alone before paintEvent, so the pixels must come from the
  // control's WM_ERASEBKGND and WM_PAINT.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt reports moves only while a button is down, and hovering and the cursor in
  // mouseMoveEvent need them at other times too.
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
}

TControlPeer::~TControlPeer() = default;

namespace {
// Above zero while notify is on the stack, and above one when a handler causes a further event to
// be delivered inside it.
int g_deliveryDepth = 0;
}  // namespace

int EventDeliveryDepth() { return g_deliveryDepth; }

namespace {
// The application object of the programs with windows: it counts the events it is delivering.
class TWidgetsQtApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* e) override {
    ++g_deliveryDepth;
    // A destructor lowers the count after QApplication::notify has finished, and does so on an
    // exception too. A missed decrement would make DisposePeer queue its deletions from then on.
    struct Leave {
      ~Leave() { --g_deliveryDepth; }
    } leave;
    return QApplication::notify(receiver, e);
  }
};
}  // namespace

QCoreApplication* NewWidgetsQtApplication(int& argc, char** argv) {
  return new TWidgetsQtApplication(argc, argv);
}

// Detaching comes first on both paths, so neither the destruction nor hide() can send the control
// another message. The caller must not use the peer afterwards, since it may be gone already.
void DisposePeer(TControlPeer* peer) {
  if (!peer) return;
  peer->Detach();
  // Without an application object there is no event loop to run a queued call, so the peer is
  // deleted here whatever the count says.
  if (g_deliveryDepth == 0 || !QCoreApplication::instance()) {
    delete peer;
    return;
  }
  peer->hide();
  // The peer's Qt parent may delete it before the queued call runs. The QPointer is null by then,
  // and deleting null does nothing.
  QPointer<QWidget> guard(peer);
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [guard] { delete guard.data(); }, Qt::QueuedConnection);
}

// With control_ null, Send returns 0 and the handlers do nothing for the control, though the
// widget itself lives on until it is deleted.
void TControlPeer::Detach() {
  control_ = nullptr;
  if (native_) {
    // Its signals reach the control through handlers that capture it.
    native_->disconnect();
    native_->removeEventFilter(this);
  }
}

// A peer takes one native widget in its life. A null or a second one is ignored and does not
// become the peer's child, so it stays with the caller.
void TControlPeer::Adopt(QWidget* native) {
  if (native_ || !native) return;
  native_ = native;
  native->setParent(this);
  native->setGeometry(rect());
  native->installEventFilter(this);
  // Focus given to the peer goes to the native widget, so the focus events then arrive through
  // eventFilter and not through focusInEvent.
  setFocusProxy(native);
  setFocusPolicy(native->focusPolicy());
  // setParent hides a widget, so it has to be shown again.
  native->show();
}

// Qt may deliver the move and resize events inside setGeometry. While placing_ is set, moveEvent
// and resizeEvent do not take them for a change made by the user.
void TControlPeer::PlaceQuietly(const QRect& r) {
  placing_ = true;
  // A fixed-size window's size hints follow the size the program gives it.
  if (isWindow() && windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint)) setFixedSize(r.size());
  setGeometry(r);
  placing_ = false;
}

// The result 0 has several meanings: the handler's own answer, no target, a detached peer, or an
// exception that was reported. A caller that goes on to use the control must therefore test
// control_ and not the result. The target is not touched after Perform, because the handler may
// have freed it.
LRESULT TControlPeer::Send(TControl* target, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!target || !control_) return 0;
  try {
    return target->Perform(msg, wParam, lParam);
  } catch (...) {
    HandleHandlerException(std::current_exception());
    return 0;
  }
}

bool TControlPeer::event(QEvent* e) {
  if (control_) {
    switch (e->type()) {
      // Before Qt's own handling, which moves the focus on Tab itself.
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        // A key that the native widget had and left unused comes up here: its messages went out already.
        if (native_ && native_->isAncestorOf(QApplication::focusWidget())) return true;
        if (native_ && QApplication::focusWidget() == native_) return true;
        Key(static_cast<QKeyEvent*>(e));
        // Key's answer is dropped: the event counts as handled either way, so Qt does not move the
        // focus on Tab or offer the key to the parent widget.
        return true;
      case QEvent::WindowActivate: Send(control_, WM_ACTIVATE, 1, 0); break;
      case QEvent::WindowDeactivate: Send(control_, WM_ACTIVATE, 0, 0); break;
      case QEvent::Show:
        // Before the window is mapped, so the window manager sees the state as it takes the window.
        if (auto* form = dynamic_cast<TCustomForm*>(control_); form && isWindow() && !form->ShowInTaskBar()) {
          KeepOutOfTaskBar(this);
          // The request is repeated once the event loop runs again. With the peer as context the
          // call is dropped if the peer is deleted first, and a window hidden meanwhile is left
          // alone.
          QTimer::singleShot(0, this, [this] {
            if (isVisible()) AskToStayOutOfTaskBar(this);
          });
        }
        break;
      default: break;
    }
  }
  return QWidget::event(e);
}

void TControlPeer::paintEvent(QPaintEvent* e) {
  if (!control_) return;
  QPainter painter(this);
  if (native_) return;  // covered by the native widget
  // A layered form draws its whole picture itself, so the frame, erase and paint messages below
  // are not sent for it.
  if (auto* form = dynamic_cast<TCustomForm*>(control_); form && form->Layered()) {
    form->PaintLayered(painter);
    return;
  }
  const QRect clip = e->rect();
  painter.setClipRect(clip);
  // Both values are read before the first message, because a WM_NCPAINT handler may free the
  // control. The later Sends then do nothing, and the geometry is still at hand.
  const TRect client = control_->ClientRect();
  const TPoint offset = control_->ClientOffset();
  if (client.Width() != width() || client.Height() != height()) {
    // The frame first, on a canvas over the whole window; then the client area in client coordinates.
    TCanvas frame;
    frame.Bind(&painter);
    // What the frame's handler does to the painter's state is undone before the client area is set
    // up.
    painter.save();
    Send(control_, WM_NCPAINT, reinterpret_cast<WPARAM>(&frame), 0);
    painter.restore();
    frame.Unbind();
    // From here (0, 0) is the client area's corner: with an offset of (2, 2), drawing at (0, 0)
    // lands on the widget's pixel (2, 2). The clip is intersected, so painting stays within both
    // the client area and the region Qt asked for.
    painter.translate(offset.X, offset.Y);
    painter.setClipRect(QRect(0, 0, client.Width(), client.Height()), Qt::IntersectClip);
  }
  TCanvas canvas;
  canvas.Bind(&painter);
  Send(control_, WM_ERASEBKGND, reinterpret_cast<WPARAM>(&canvas), 0);
  Send(control_, WM_PAINT, reinterpret_cast<WPARAM>(&canvas), 0);
  canvas.Unbind();
}

// With an offset of (4, 23), the widget's point (10, 30) becomes (6, 7). Without a control the
// point comes back unchanged.
QPoint TControlPeer::ClientPoint(QPoint p) const {
  const TPoint o = control_ ? control_->ClientOffset() : TPoint{};
  return p - QPoint(o.X, o.Y);
}

TControl* TControlPeer::Target(QPoint p) {
  if (!control_) return nullptr;
  // A graphic child that took the press keeps the mouse even when the pointer leaves it. The weak
  // reference is null once the child is freed, and a child moved to another parent no longer
  // counts.
  if (TControl* c = captured_.Get(); c && c->Parent() == control_) return c;
  p = ClientPoint(p);
  TControl* c = control_->ControlAtPos(TPoint{p.x(), p.y()}, true);
  // A windowed child has its own window for its mouse events, so here it counts as the control
  // itself.
  if (c && !dynamic_cast<TWinControl*>(c)) return c;
  return control_;
}

void TControlPeer::Mouse(QMouseEvent* e, UINT msg) {
  if (!control_) return;
  QPoint p = e->position().toPoint();
  TControl* target = Target(p);
  if (!target) return;
  p = ClientPoint(p);
  // A graphic child gets coordinates from its own corner: a client point (50, 30) over a child at
  // (40, 20) is sent as (10, 10).
  QPoint local = target == control_ ? p : p - QPoint(target->Left(), target->Top());
  WPARAM keys = KeysOf(e->buttons(), e->modifiers());
  if (msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP) {
    Qt::MouseButton b = e->button();
    keys &= ~((b == Qt::LeftButton ? MK_LBUTTON : 0) | (b == Qt::RightButton ? MK_RBUTTON : 0));
  }
  Send(target, msg, keys, MakeLParam(local.x(), local.y()));
}

void TControlPeer::mousePressEvent(QMouseEvent* e) {
  if (!control_) return;
  // The control says what the point is: a part of a frame (its own or, for a control that stands for one, its
  // window's) takes the press as a non-client one, and the client hears nothing of that press.
  QPoint g = e->globalPosition().toPoint();
  if (e->button() == Qt::LeftButton) {
    const LRESULT hit = Send(control_, WM_NCHITTEST, 0, MakeLParam(g.x(), g.y()));
    // The hit-test handler may have freed the control, in which case the result means nothing.
    if (!control_) return;
    if (hit != HTCLIENT) {
      // Makes mouseReleaseEvent drop the matching release, so the client does not get a button-up
      // without its button-down.
      ncPress_ = true;
      Send(control_, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MakeLParam(g.x(), g.y()));
      return;
    }
  }
  QPoint p = e->position().toPoint();
  TControl* target = Target(p);
  // Set before Mouse, which calls Target again and then gets this child. The control itself needs
  // no entry, since Qt keeps sending moves and the release to the widget that was pressed.
  if (target && target != control_) captured_ = target;
  UINT msg = e->button() == Qt::RightButton    ? WM_RBUTTONDOWN
             : e->button() == Qt::MiddleButton ? WM_MBUTTONDOWN
                                               : WM_LBUTTONDOWN;
  Mouse(e, msg);
}

void TControlPeer::mouseReleaseEvent(QMouseEvent* e) {
  if (std::exchange(ncPress_, false) && e->button() == Qt::LeftButton) return;
  UINT msg = e->button() == Qt::RightButton    ? WM_RBUTTONUP
             : e->button() == Qt::MiddleButton ? WM_MBUTTONUP
                                               : WM_LBUTTONUP;
  Mouse(e, msg);
  // The capture lasts until the last button is up: with left and right held, releasing the left
  // one leaves the child in charge.
  if (e->buttons() == Qt::NoButton) captured_ = nullptr;
}

// A press goes out in stages: CN_KEYDOWN, WM_KEYDOWN, then CN_CHAR and WM_CHAR for each character,
// or the SYS forms with Alt held. A nonzero answer to a CN_ message takes the key and ends the
// sequence, and so does the loss of the control. A key without a virtual code skips straight to
// its characters.
bool TControlPeer::Key(QKeyEvent* e) {
  const bool up = e->type() == QEvent::KeyRelease;
  const UINT vk = VirtualKeyOf(*e);
  const LPARAM data = KeyDataOf(*e, up);
  const bool alt = (e->modifiers() & Qt::AltModifier) != 0;
  if (up) {
    if (vk && Send(control_, alt ? CN_SYSKEYUP : CN_KEYUP, vk, data)) return true;
    if (vk && control_) Send(control_, alt ? WM_SYSKEYUP : WM_KEYUP, vk, data);
    return !control_;
  }
  if (vk) {
    // Send also gives 0 when the handler freed the control, so that case is tested separately.
    if (Send(control_, alt ? CN_SYSKEYDOWN : CN_KEYDOWN, vk, data) || !control_) return true;
    Send(control_, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, data);
    if (!control_) return true;
  }
  // A letter made up for Alt is lower case unless Shift is held: 'F' is 0x46, and 0x46 | 0x20 is
  // 0x66, 'f'. A digit such as '5', 0x35, has that bit already and stays the same.
  std::u16string text = e->text().toStdU16String();
  // With Alt held, X reports the letter without its text: the accelerator is the key's character.
  if (text.empty() && alt && vk >= '0' && vk <= 'Z' && (vk <= '9' || vk >= 'A'))
    text = std::u16string(1, static_cast<char16_t>((e->modifiers() & Qt::ShiftModifier) ? vk : vk | 0x20));
  bool changed = false;
  for (char16_t& c : text) {
    // Ctrl+A arrives as the character 0x01 and is skipped, while backspace, Enter, Escape and Tab
    // go on as characters.
    if (c < 0x20 && c != u'\b' && c != u'\r' && c != u'\x1b' && c != u'\t') continue;  // control characters
    // The message is built here and not sent through Send, because a handler may replace the
    // character in WParam and that has to be read back.
    TMessage m{alt ? CN_SYSCHAR : CN_CHAR, c, data, 0};
    try {
      control_->WndProc(m);
    } catch (...) {
      HandleHandlerException(std::current_exception());
    }
    if (!control_) return true;
    if (m.Result) return true;
    if (static_cast<char16_t>(m.WParam) != c) {
      // c refers into text, so the replacement reaches both the WM_CHAR below and the copy made
      // for the native widget.
      c = static_cast<char16_t>(m.WParam);
      changed = true;
    }
    Send(control_, alt ? WM_SYSCHAR : WM_CHAR, c, data);
    if (!control_) return true;
  }
  if (changed && native_) {
    // A handler changed the characters: the native widget types the new ones.
    QKeyEvent copy(e->type(), e->key(), e->modifiers(), QString::fromStdU16String(text), e->isAutoRepeat(),
                   static_cast<ushort>(e->count()));
    // sendEvent delivers before it returns, so the flag covers just this event. Without it
    // eventFilter would put the copy through the key messages again.
    forwarding_ = true;
    QCoreApplication::sendEvent(native_, &copy);
    forwarding_ = false;
    // The native widget has had the new characters, so the original event must not reach it as
    // well.
    return true;
  }
  return false;
}

// Returning true keeps the event from the native widget. Key decides that for keys, while focus
// and mouse events go on to the widget as long as the control exists.
bool TControlPeer::eventFilter(QObject* watched, QEvent* e) {
  if (watched != native_ || !control_ || forwarding_) return QWidget::eventFilter(watched, e);
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return Key(static_cast<QKeyEvent*>(e));
    case QEvent::FocusIn: Send(control_, WM_SETFOCUS, 0, 0); break;
    case QEvent::FocusOut: Send(control_, WM_KILLFOCUS, 0, 0); break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      // The control hears of the mouse (its mouse events, a click); the native widget acts on it too.
      auto* me = static_cast<QMouseEvent*>(e);
      const bool up = e->type() == QEvent::MouseButtonRelease;
      const bool dbl = e->type() == QEvent::MouseButtonDblClick;
      const UINT msg = me->button() == Qt::RightButton    ? (up    ? WM_RBUTTONUP
                                                             : dbl ? WM_RBUTTONDBLCLK
                                                                   : WM_RBUTTONDOWN)
                       : me->button() == Qt::MiddleButton ? (up    ? WM_MBUTTONUP
                                                             : dbl ? WM_MBUTTONDBLCLK
                                                                   : WM_MBUTTONDOWN)
                                                          : (up    ? WM_LBUTTONUP
                                                             : dbl ? WM_LBUTTONDBLCLK
                                                                   : WM_LBUTTONDOWN);
      // The event's position is relative to the native widget, while the control expects the
      // peer's coordinates.
      const QPoint p = native_->mapTo(this, me->position().toPoint());
      Send(control_, msg, KeysOf(me->buttons(), me->modifiers()), MakeLParam(p.x(), p.y()));
      break;
    }
    default: break;
  }
  // A handler that freed the control leaves the native widget without its events.
  return !control_;
}

void TControlPeer::mouseDoubleClickEvent(QMouseEvent* e) {
  UINT msg = e->button() == Qt::RightButton    ? WM_RBUTTONDBLCLK
             : e->button() == Qt::MiddleButton ? WM_MBUTTONDBLCLK
                                               : WM_LBUTTONDBLCLK;
  Mouse(e, msg);
}

void TControlPeer::UpdateCursor(QPoint p) {
  if (!control_) return;
  TCursor id = crDefault;
  if (isWindow()) {
    QPoint g = mapToGlobal(p);
    // A sizing edge of a window decides the cursor before any control does. If the hit test frees
    // the control, Send gives 0 and Target gives null, so the result is the plain arrow.
    id = CursorOfHit(Send(control_, WM_NCHITTEST, 0, MakeLParam(g.x(), g.y())));
  }
  if (id == crDefault) {
    TControl* t = Target(p);
    id = t ? t->Cursor() : crDefault;
  }
  setCursor(CursorOf(id));
}

void TControlPeer::mouseMoveEvent(QMouseEvent* e) {
  if (!control_) return;
  QPoint p = e->position().toPoint();
  TControl* t = Target(p);
  if (t != hovered_.Get()) {
    TControl* old = hovered_.Get();
    // Stored before the messages go out, so a move that arrives while a handler runs compares with
    // the new control. The control itself gets neither message here, as enterEvent and leaveEvent
    // send them for it.
    hovered_ = t;
    if (old && old != control_ && control_->ContainsControl(old)) Send(old, CM_MOUSELEAVE, 0, 0);
    // The leave handler may have freed the control or taken t out of it, so both are asked about
    // again.
    if (t && t != control_ && control_ && control_->ContainsControl(t)) Send(t, CM_MOUSEENTER, 0, 0);
    if (!control_) return;
  }
  UpdateCursor(p);
  if (control_) Mouse(e, WM_MOUSEMOVE);
}

void TControlPeer::wheelEvent(QWheelEvent* e) {
  if (!control_) return;
  QPoint g = e->globalPosition().toPoint();
  // The turn goes into the high word as sixteen bits in two's complement and the key state into
  // the low word: -120 becomes 0xFF88, which a receiver reads back as a signed value. Unlike the
  // other mouse messages, this one carries screen coordinates.
  WPARAM w = (static_cast<WPARAM>(static_cast<uint16_t>(e->angleDelta().y())) << 16) |
             KeysOf(e->buttons(), e->modifiers());
  Send(control_, WM_MOUSEWHEEL, w, MakeLParam(g.x(), g.y()));
}

void TControlPeer::enterEvent(QEnterEvent*) { Send(control_, CM_MOUSEENTER, 0, 0); }

void TControlPeer::leaveEvent(QEvent*) {
  if (!control_) return;
  TControl* old = hovered_.Get();
  hovered_ = nullptr;
  if (old && old != control_ && control_->ContainsControl(old)) Send(old, CM_MOUSELEAVE, 0, 0);
  Send(control_, CM_MOUSELEAVE, 0, 0);
}

void TControlPeer::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  if (!control_ || placing_ || !isWindow()) return;
  // The user or the window manager moved a top-level window: the control takes the place.
  QPoint p = pos();
  // The qualified call skips any override of SetBounds in a derived class. WM_MOVE follows, so a
  // handler already finds the new place.
  control_->TControl::SetBounds(p.x(), p.y(), control_->Width(), control_->Height());
  Send(control_, WM_MOVE, 0, MakeLParam(p.x(), p.y()));
}

void TControlPeer::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Done before the placing_ test, because the native widget must fill the peer after a change
  // made by the program as well.
  if (native_) native_->setGeometry(rect());
  if (!control_ || placing_) return;
  QSize s = size();
  // A size the control already has is no news, so no WM_SIZE is sent for it.
  if (s.width() == control_->Width() && s.height() == control_->Height()) return;
  control_->TControl::SetBounds(control_->Left(), control_->Top(), s.width(), s.height());
  Send(control_, WM_SIZE, 0, MakeLParam(s.width(), s.height()));
}

void TControlPeer::closeEvent(QCloseEvent* e) {
  // The control decides: WM_CLOSE hides or frees it as its rules say.
  e->ignore();
  Send(control_, WM_CLOSE, 0, 0);
}

// Serves a peer that holds the focus itself. With an adopted widget, eventFilter sends the same
// message.
void TControlPeer::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  Send(control_, WM_SETFOCUS, 0, 0);
}

void TControlPeer::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  Send(control_, WM_KILLFOCUS, 0, 0);
}

}  // namespace ui
