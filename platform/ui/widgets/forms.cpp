#include "platform/ui/widgets/forms.h"

#include <xcb/xcb.h>
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/ui/startup.h"
#include "platform/ui/widgets/keys.h"
#include "platform/ui/widgets/peer.h"

namespace ui {

namespace {

TApplication* g_application = nullptr;
TScreen* g_screen = nullptr;

std::map<TCursor, QCursor>& OwnCursors() {
  static auto* cursors = new std::map<TCursor, QCursor>;
  return *cursors;
}

TRect RectOf(const QRect& r) { return Bounds(r.x(), r.y(), r.width(), r.height()); }

}  // namespace

// ---- TCustomForm -----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TCustomForm) {
  b.Enum(u"BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle,
         rtl::EnumTypeOf<TFormBorderStyle>(), bsSizeable);
  b.Enum(u"FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle, rtl::EnumTypeOf<TFormStyle>(),
         fsNormal);
  b.Enum(u"Position", &TCustomForm::Position, &TCustomForm::SetPosition, rtl::EnumTypeOf<TPosition>(),
         poDesigned);
  b.Boolean(u"KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview, false);
  b.Boolean(u"AlphaBlend", &TCustomForm::AlphaBlend, &TCustomForm::SetAlphaBlend, false);
  b.Integer(u"AlphaBlendValue", &TCustomForm::AlphaBlendValue, &TCustomForm::SetAlphaBlendValue, 255);
}
RTL_DEFINE_CLASS(TForm) {}
RTL_DEFINE_CLASS(TFrame) {}

TCustomForm::TCustomForm(rtl::TComponent* owner)
    : TScrollingWinControl(owner), icon_(rtl::MakeOwned<TIcon>()) {
  icon_->OnChange = [this](rtl::TObject*) { ApplyIcon(); };
  InitVisible(false);
  SetBounds(0, 0, 320, 240);
  if (g_screen) g_screen->forms_.push_back(this);
}

TCustomForm::~TCustomForm() {
  if (g_screen) std::erase(g_screen->forms_, this);
  if (g_application && g_application->MainForm() == this) g_application->SetMainForm(nullptr);
}

void TCustomForm::BeforeDestruction() {
  if (OnDestroy) {
    try {
      OnDestroy(this);
    } catch (...) {
      HandleHandlerException(std::current_exception());
    }
  }
  if (g_screen) std::erase(g_screen->forms_, this);
  if (g_application && g_application->MainForm() == this) g_application->SetMainForm(nullptr);
  TScrollingWinControl::BeforeDestruction();
}

void TCustomForm::ApplyWindowFlags() {
  QWidget* w = Peer();
  if (!w) return;
  Qt::WindowFlags f = Qt::Window;
  if (!CaptionStyle()) f |= Qt::FramelessWindowHint;
  // X window managers read the fixed size from the size hints (the peer keeps them at the window's size) and
  // offer only the buttons named here; a dialog has no minimise or maximise button.
  if (borderStyle_ == bsDialog || borderStyle_ == bsSingle) {
    f |= Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (borderStyle_ == bsSingle) f |= Qt::WindowMinimizeButtonHint;
  }
  if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin || !showInTaskBar_) f |= Qt::Tool;
  if (formStyle_ == fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
  // A 32-bit visual is chosen when the native window is made, so the layered mode is decided here.
  if (layered_) layeredMode_ = ChooseLayeredMode();
  const bool translucent = translucent_ || (layered_ && layeredMode_ == TLayeredMode::PerPixelAlpha);
  bool shown = w->isVisible();
  w->setWindowFlags(f);
  if (f.testFlag(Qt::MSWindowsFixedSizeDialogHint)) {
    w->setFixedSize(w->size());
  } else {
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  w->setAttribute(Qt::WA_TranslucentBackground, translucent);
  if (translucent) w->setAttribute(Qt::WA_NoSystemBackground, true);
  ApplyLayered();
  if (shown) w->show();
}

void TCustomForm::UpdateLayered(const TBitmap& bitmap) {
  const bool first = !layered_;
  layered_ = std::make_unique<QImage>(bitmap.Image().convertToFormat(QImage::Format_ARGB32_Premultiplied));
  SetClientSize(layered_->width(), layered_->height());
  if (!Peer()) return;
  if (first)
    ApplyWindowFlags();
  else
    ApplyLayered();
}

void TCustomForm::ApplyLayered() {
  QWidget* w = Peer();
  if (!w || !layered_) return;
  if (layeredMode_ == TLayeredMode::PerPixelAlpha) {
    // Blended, transparent pixels show nothing by themselves; a shape would only make every paint dearer
    // (the window is then drawn rectangle by rectangle), so the window keeps all of its area.
    if (!w->mask().isEmpty()) w->clearMask();
    w->update();
    return;
  }
  if (!shapes_ || shapes_->size() > 64) shapes_ = std::make_unique<std::map<int64_t, TRegion>>();
  // The pictures of an animation come again and again: each one's shape is cut once.
  auto it = shapes_->find(layered_->cacheKey());
  if (it == shapes_->end())
    it = shapes_->emplace(layered_->cacheKey(), RegionOfAlpha(*layered_, kShapeAlphaThreshold)).first;
  // Frames of one animation mostly share their shape: the window is reshaped only when it changes.
  if (w->mask() != it->second.Region())
    SetWindowRgn(Handle(), &it->second, true);
  else
    w->update();
}

void TCustomForm::PaintLayered(QPainter& p) {
  p.save();
  p.setCompositionMode(QPainter::CompositionMode_Source);
  if (layeredMode_ == TLayeredMode::PerPixelAlpha)
    p.drawImage(0, 0, *layered_);
  else
    // Nothing blends: the shape's pixels show their own colour, not the colour darkened by its alpha.
    p.drawImage(0, 0, layered_->convertToFormat(QImage::Format_RGB32));
  p.restore();
}

void TCustomForm::ApplyIcon() {
  QWidget* w = Peer();
  if (!w) return;
  if (!icon_->Empty())
    w->setWindowIcon(QIcon(QPixmap::fromImage(icon_->Pixels())));
  else if (w->testAttribute(Qt::WA_SetWindowIcon))
    // A window without an icon of its own shows the program's. Qt cannot take an icon back, and a null one
    // would show its generic window picture in the task bar instead.
    w->setWindowIcon(QGuiApplication::windowIcon());
}

void TCustomForm::CreateWnd() {
  TScrollingWinControl::CreateWnd();
  captionStyle_ = true;
  ApplyWindowFlags();
  ApplyIcon();
  if (alphaBlend_) compositing_ = CompositorRunning();
  ApplyOpacity();
  Peer()->setWindowTitle(QString::fromStdU16String(Text()));
}

void TCustomForm::SetCaptionStyle(bool value) {
  if (value == captionStyle_) return;
  captionStyle_ = value;
  ApplyWindowFlags();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value) {
  if (value == borderStyle_) return;
  borderStyle_ = value;
  ApplyWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle value) {
  if (value == formStyle_) return;
  formStyle_ = value;
  ApplyWindowFlags();
}

void TCustomForm::SetShowInTaskBar(bool value) {
  if (value == showInTaskBar_) return;
  showInTaskBar_ = value;
  ApplyWindowFlags();
}

void TCustomForm::SetTranslucent(bool value) {
  if (value == translucent_) return;
  translucent_ = value;
  ApplyWindowFlags();
}

void TCustomForm::SetAlphaBlend(bool value) {
  if (value == alphaBlend_) return;
  alphaBlend_ = value;
  if (value && Peer()) compositing_ = CompositorRunning();
  ApplyOpacity();
}

void TCustomForm::SetAlphaBlendValue(int value) {
  value = std::clamp(value, 0, 255);
  if (value == alphaBlendValue_) return;
  alphaBlendValue_ = static_cast<uint8_t>(value);
  if (alphaBlend_) ApplyOpacity();
}

void TCustomForm::ApplyOpacity() {
  if (QWidget* w = Peer()) w->setWindowOpacity(alphaBlend_ && compositing_ ? alphaBlendValue_ / 255.0 : 1.0);
}

void TCustomForm::SetWindowState(TWindowState value) {
  windowState_ = value;
  if (QWidget* w = Peer()) {
    switch (value) {
      case wsNormal: w->setWindowState(Qt::WindowNoState); break;
      case wsMinimized: w->setWindowState(Qt::WindowMinimized); break;
      case wsMaximized: w->setWindowState(Qt::WindowMaximized); break;
    }
  }
}

void TCustomForm::ApplyPosition() {
  if (!g_screen) return;
  TRect area = g_screen->WorkAreaRect();
  switch (position_) {
    case poScreenCenter:
    case poDesktopCenter:
    case poMainFormCenter:
    case poOwnerFormCenter:
      SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2, Width(),
                Height());
      break;
    default: break;
  }
}

void TCustomForm::SetVisible(bool value) {
  if (value == Visible() && (!value || (Peer() && Peer()->isVisible()))) return;
  TControl::SetVisible(value);
}

void TCustomForm::RestoreFocus() {
  rtl::Weak<TCustomForm> self(this);
  TWinControl* target = ActiveControl();
  if (!target || !target->CanFocus()) target = FindNextControl(nullptr, true, true, false);
  if (target && target->CanFocus()) {
    target->SetFocus();
    if (!self) return;
  }
  // The window has the focus itself when no control takes it.
  if (!target && Peer() && !Peer()->hasFocus()) Peer()->setFocus(Qt::ActiveWindowFocusReason);
}

void TCustomForm::VisibleChanged() {
  if (Visible()) {
    HandleNeeded();
    ApplyPosition();
    // Told just before it shows or hides, as the platform tells its windows.
    Perform(WM_SHOWWINDOW, 1, 0);
    Peer()->show();
    if (Peer()->isVisible()) RestoreFocus();
    DoShow();
  } else {
    if (Peer()) {
      Perform(WM_SHOWWINDOW, 0, 0);
      Peer()->hide();
    }
    DoHide();
  }
}

void TCustomForm::ShowForm() {
  SetVisible(true);
  BringToFront();
}

void TCustomForm::BringToFront() {
  if (QWidget* w = Peer()) {
    w->raise();
    w->activateWindow();
  }
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

TModalResult TCustomForm::ShowModal() {
  if (Visible() || modal_) throw rtl::EInvalidOperation(u"Cannot make a visible window modal");
  modal_ = true;
  modalResult_ = mrNone;
  if (g_application) g_application->ModalStarted();
  HandleNeeded();
  Peer()->setWindowModality(Qt::ApplicationModal);
  // A handler may free the form while it runs modally: the loop ends then, with mrCancel.
  rtl::Weak<TCustomForm> self(this);
  ShowForm();
  QEventLoop loop;
  try {
    while (self && modalResult_ == mrNone && Visible() && !(g_application && g_application->Terminated())) {
      loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
      if (self && modalResult_ != mrNone) {
        // Closing asks first, as the platform does; a refusal keeps the dialog up.
        TModalResult result = modalResult_;
        if (!CloseQuery()) {
          if (self) modalResult_ = mrNone;
          continue;
        }
        if (self) modalResult_ = result;
      }
    }
  } catch (...) {
    if (self) modal_ = false;
    if (g_application) g_application->ModalFinished();
    throw;
  }
  if (!self) {
    if (g_application) g_application->ModalFinished();
    return mrCancel;
  }
  if (modalResult_ == mrNone) modalResult_ = mrCancel;
  const TModalResult result = modalResult_;
  // Qt keeps a shown window among its modal ones by the modality it was shown with: it changes once hidden.
  SetVisible(false);
  if (self) {
    if (Peer()) Peer()->setWindowModality(Qt::NonModal);
    modal_ = false;
  }
  if (g_application) g_application->ModalFinished();
  return result;
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

void TCustomForm::Close() {
  // Every handler on the way may free the form.
  rtl::Weak<TCustomForm> self(this);
  if (modal_) {
    if (CloseQuery() && self) modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery() || !self) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (!self) return;
  const bool mainForm = g_application && g_application->MainForm() == this;
  switch (action) {
    case caHide: SetVisible(false); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    case caNone: break;
  }
  if (mainForm && g_application && action != caNone && action != caMinimize) g_application->Terminate();
}

void TCustomForm::Release() {
  if (releasing_) return;
  releasing_ = true;
  PostMessage(Handle(), CM_RELEASE);
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (control == this) control = nullptr;
  if (control && !ContainsControl(control))
    throw rtl::EInvalidOperation(u"Cannot focus a control that lies on another window");
  if (control && control->CanFocus() && Peer() && Peer()->isVisible()) {
    control->SetFocus();
    return;
  }
  activeControl_ = control;
}

void TCustomForm::FocusControl(TWinControl* control) { SetActiveControl(control); }

void TCustomForm::FocusedControlChanged(TWinControl* control) {
  if (control == this) control = nullptr;
  activeControl_ = control;
  TWinControl* old = focusedControl_.Get();
  if (old == control) return;
  focusedControl_ = control;
  // The controls the focus leaves hear it first, innermost first; then those it enters, outermost first.
  std::vector<rtl::Weak<TWinControl>> leaving, entering;
  for (TWinControl* c = old; c && c != this && !(control && c->ContainsControl(control)); c = c->Parent())
    leaving.emplace_back(c);
  for (TWinControl* c = control; c && c != this && !(old && c->ContainsControl(old)); c = c->Parent())
    entering.insert(entering.begin(), rtl::Weak<TWinControl>(c));
  rtl::Weak<TCustomForm> self(this);
  auto tell = [&](std::vector<rtl::Weak<TWinControl>>& list, UINT msg) {
    for (auto& w : list) {
      if (TWinControl* c = w.Get()) c->Perform(msg);
      // A handler that moved the focus on, or freed the form, has told the rest itself.
      if (!self || focusedControl_.Get() != control) return false;
    }
    return true;
  };
  if (!tell(leaving, CM_EXIT) || !tell(entering, CM_ENTER)) return;
  Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
}

void TCustomForm::Dispatch(TMessage& m) {
  if (layered_ && (m.Msg == WM_ERASEBKGND || m.Msg == WM_PAINT)) {
    // The window shows its layered bitmap and nothing else.
    if (m.Msg == WM_PAINT && m.WParam)
      if (QPainter* p = reinterpret_cast<TCanvas*>(m.WParam)->PainterForStandIn()) PaintLayered(*p);
    m.Result = 1;
    return;
  }
  switch (m.Msg) {
    case WM_NCLBUTTONDOWN:
      // A press on the frame that the form draws itself: its caption moves it, its edges size it, and its
      // buttons act at once (there is no tracking of the press until the button comes up).
      switch (static_cast<LRESULT>(m.WParam)) {
        case HTCLOSE: Perform(WM_SYSCOMMAND, SC_CLOSE); return;
        case HTMINBUTTON: Perform(WM_SYSCOMMAND, SC_MINIMIZE); return;
        case HTMAXBUTTON:
          Perform(WM_SYSCOMMAND, windowState_ == wsMaximized ? SC_RESTORE : SC_MAXIMIZE);
          return;
        default: break;
      }
      if (StartSystemMoveOrSize(Peer(), static_cast<LRESULT>(m.WParam))) return;
      TScrollingWinControl::Dispatch(m);
      return;
    case WM_CLOSE: Close(); return;
    case CM_RELEASE: rtl::Free(this); return;
    case CM_DIALOGKEY: {
      // Tab and the arrows move the focus; other keys go to the controls (default and cancel buttons).
      const TShiftState shift = KeyDataToShiftState(m.LParam);
      if (!(shift & ssAlt) && !(shift & ssCtrl)) {
        TWinControl* active = ActiveControl();
        switch (m.WParam) {
          case VK_TAB:
            SelectNext(active, !(shift & ssShift), true);
            m.Result = 1;
            return;
          case VK_LEFT:
          case VK_RIGHT:
          case VK_UP:
          case VK_DOWN:
            if (active && active->Parent()) {
              active->Parent()->SelectNext(active, m.WParam == VK_RIGHT || m.WParam == VK_DOWN, false);
              m.Result = 1;
              return;
            }
            break;
          default: break;
        }
      }
      TScrollingWinControl::Dispatch(m);
      return;
    }
    case WM_SYSCOMMAND:
      // The window manager moves and sizes windows itself; what is left here is the window's state.
      switch (m.WParam & 0xFFF0) {
        case SC_MINIMIZE: SetWindowState(wsMinimized); return;
        case SC_MAXIMIZE: SetWindowState(wsMaximized); return;
        case SC_RESTORE: SetWindowState(wsNormal); return;
        case SC_CLOSE: Close(); return;
        default: break;
      }
      TScrollingWinControl::Dispatch(m);
      return;
    case WM_ACTIVATE: {
      active_ = m.WParam != 0;
      // The control that takes the focus may free the form from its handler.
      rtl::Weak<TCustomForm> self(this);
      if (active_) RestoreFocus();
      if (!self) return;
      if (active_ && OnActivate) OnActivate(this);
      if (!active_ && OnDeactivate) OnDeactivate(this);
      return;
    }
    default: TScrollingWinControl::Dispatch(m); return;
  }
}

// ---- TScreen ---------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TScreen) {}

int TScreen::Width() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().width() : 0;
}
int TScreen::Height() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 0;
}
TRect TScreen::WorkAreaRect() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? RectOf(s->availableGeometry()) : TRect{};
}
int TScreen::MonitorCount() const { return static_cast<int>(QGuiApplication::screens().size()); }

TMonitor TScreen::Monitors(int index) const {
  const auto screens = QGuiApplication::screens();
  if (index < 0 || index >= screens.size()) throw rtl::EListError(u"Monitor index out of bounds");
  QScreen* s = screens[index];
  return TMonitor{index, s == QGuiApplication::primaryScreen(), RectOf(s->geometry()),
                  RectOf(s->availableGeometry())};
}

int TScreen::MonitorIndexOfPoint(TPoint p) const {
  const auto screens = QGuiApplication::screens();
  int best = 0;
  long long bestDistance = -1;
  for (int i = 0; i < screens.size(); ++i) {
    QRect g = screens[i]->geometry();
    if (g.contains(p.X, p.Y)) return i;
    long long dx = p.X < g.left() ? g.left() - p.X : p.X > g.right() ? p.X - g.right() : 0;
    long long dy = p.Y < g.top() ? g.top() - p.Y : p.Y > g.bottom() ? p.Y - g.bottom() : 0;
    long long d = dx * dx + dy * dy;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

void TScreen::SetCursor(TCursor value) {
  if (value == cursor_) return;
  if (cursor_ != crDefault) QGuiApplication::restoreOverrideCursor();
  cursor_ = value;
  if (value != crDefault) QGuiApplication::setOverrideCursor(CursorOf(value));
}

void TScreen::SetCursorImage(TCursor id, const TBitmap& image, TPoint hotSpot) {
  OwnCursors()[id] = QCursor(QPixmap::fromImage(image.Image()), hotSpot.X, hotSpot.Y);
}

bool TScreen::HasCursor(TCursor id) const { return id <= 0 || OwnCursors().count(id) > 0; }

TCustomForm* TScreen::ActiveForm() const {
  for (TCustomForm* f : forms_)
    if (f->Active()) return f;
  return nullptr;
}

const QCursor* RegisteredCursor(TCursor id) {
  auto it = OwnCursors().find(id);
  return it == OwnCursors().end() ? nullptr : &it->second;
}

// ---- TApplication ----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TApplication) {}

TApplication::TApplication(rtl::TComponent* owner) : rtl::TComponent(owner) {}

TApplication::~TApplication() {
  if (HWND h = std::exchange(handle_, 0)) DestroyWindow(h);
}

void TApplication::SetTitle(const rtl::String& value) {
  title_ = value;
  // Not Qt's display name: on X it is appended to every window's title, cutting captions such as an alarm's.
  if (handle_) SetWindowText(handle_, value);
}

void TApplication::SetIcon(const TIcon* icon) {
  QGuiApplication::setWindowIcon(icon && !icon->Empty() ? QIcon(QPixmap::fromImage(icon->Pixels()))
                                                        : QIcon());
}

HWND TApplication::Handle() {
  if (!handle_) {
    handle_ = CreateMessageWindow(
        [this](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
          TMessage m{msg, w, l, 0};
          bool handled = false;
          if (OnMessage) OnMessage(m, handled);
          return handled ? m.Result : DefWindowProc(handle_, msg, w, l);
        },
        u"TApplication", title_);
  }
  return handle_;
}

void TApplication::SetHint(const rtl::String& value) {
  if (value == hint_) return;
  hint_ = value;
  if (OnHint)
    OnHint(this);
  else
    DoHintAction();
}

void TApplication::DoHintAction() {}

bool TApplication::Active() const { return QApplication::activeWindow() != nullptr; }

void TApplication::Run() {
  if (mainForm_ && showMainForm_) mainForm_->ShowForm();
  while (!terminated_) {
    QEventLoop loop;
    loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    bool done = true;
    if (OnIdle) OnIdle(this, done);
  }
}

void TApplication::Terminate() {
  terminated_ = true;
  // Wakes a loop that waits for events.
  PostMessage(Handle(), WM_NULL);
}

void TApplication::ProcessMessages() { ui::ProcessMessages(); }

void TApplication::HandleException(rtl::TObject* sender, std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const EAbort&) {
    return;  // leaves silently, by design
  } catch (...) {
  }
  if (OnException)
    OnException(sender, e);
  else
    ShowException(e);
}

void TApplication::ShowException(std::exception_ptr e) {
  rtl::String text;
  try {
    std::rethrow_exception(e);
  } catch (const rtl::Exception& x) {
    text = x.Message();
  } catch (const std::exception& x) {
    text = rtl::Utf8ToString(x.what());
  } catch (...) {
    text = u"Unknown error";
  }
  // Always on standard error, so nothing is dropped without trace; on screen too when there is one.
  std::fprintf(stderr, "%s\n", rtl::StringToUtf8(text).c_str());
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) &&
      QGuiApplication::platformName() != "offscreen")
    QMessageBox::critical(nullptr, QString::fromStdU16String(title_), QString::fromStdU16String(text));
}

void TApplication::Minimize() {
  minimized_ = true;
  for (TCustomForm* f : g_screen ? g_screen->forms_ : std::vector<TCustomForm*>{})
    if (f->Visible() && f->Peer()) f->Peer()->showMinimized();
  if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore() {
  minimized_ = false;
  for (TCustomForm* f : g_screen ? g_screen->forms_ : std::vector<TCustomForm*>{})
    if (f->Visible() && f->Peer()) f->Peer()->showNormal();
  if (OnRestore) OnRestore(this);
}

void TApplication::BringToFront() {
  TCustomForm* f = mainForm_;
  if (!f && g_screen && !g_screen->forms_.empty()) f = g_screen->forms_.front();
  if (f) f->BringToFront();
}

void TApplication::ModalStarted() {
  if (modalLevel_++ == 0 && OnModalBegin) OnModalBegin(this);
}

void TApplication::ModalFinished() {
  if (--modalLevel_ == 0 && OnModalEnd) OnModalEnd(this);
}

TApplication* Application() { return g_application; }
TScreen* Screen() { return g_screen; }

void InstallWidgetsApplication() {
  SetWidgetsApplicationFactory([](int& argc, char** argv) -> QCoreApplication* {
    auto* app = static_cast<QApplication*>(NewWidgetsQtApplication(argc, argv));
    // Windows close when the program says so, not when the last one hides.
    app->setQuitOnLastWindowClosed(false);
    return app;
  });
}

bool XDisplayAnswers() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const bool answers = c && xcb_connection_has_error(c) == 0;
  if (c) xcb_disconnect(c);
  return answers;
}

void StartWidgets() {
  RequireApplication();
  if (!g_application) g_application = rtl::New<TApplication>(nullptr);
  if (!g_screen) g_screen = rtl::New<TScreen>(nullptr);
  SetHandlerExceptionSink([](std::exception_ptr e) {
    if (g_application)
      g_application->HandleException(nullptr, e);
    else
      std::rethrow_exception(e);
  });
  SetExceptionHandler([](std::exception_ptr e) { HandleHandlerException(e); });
}

void FinishWidgets() {
  if (g_screen) {
    while (!g_screen->forms_.empty()) rtl::Free(g_screen->forms_.back());
  }
  SetExceptionHandler({});
  SetHandlerExceptionSink({});
  rtl::Free(std::exchange(g_screen, nullptr));
  rtl::Free(std::exchange(g_application, nullptr));
}

}  // namespace ui
