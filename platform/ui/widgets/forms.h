// Forms, frames, the screen and the application object of the class library. A form is a top-level window;
// one the program draws itself (no border) is a frameless window whose WM_NCHITTEST answers decide where it
// moves and sizes. Stay-on-top and tool windows keep their platform meaning.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/graphics/pictures.h"
#include "platform/ui/widgets/controls.h"
#include "platform/ui/widgets/scrolling.h"
#include "platform/ui/widgets/toplevel.h"

class QCursor;
class QImage;
class QPainter;

namespace ui {

using TCloseEvent = std::function<void(rtl::TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(rtl::TObject* sender, bool& canClose)>;

class TCustomForm : public TScrollingWinControl {
  RTL_CLASS(TCustomForm, TScrollingWinControl)

 public:
  explicit TCustomForm(rtl::TComponent* owner);
  ~TCustomForm() override;
  void BeforeDestruction() override;

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle value);
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle value);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition value) { position_ = value; }
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState value);
  // Keeps the window out of the task bar (a tool window).
  bool ShowInTaskBar() const { return showInTaskBar_; }
  void SetShowInTaskBar(bool value);
  // Whether the desktop draws the caption and frame of a bordered form (the window's WS_CAPTION). A style
  // hook that draws them itself takes it away; each new window of the form has it again.
  bool CaptionStyle() const { return captionStyle_ && borderStyle_ != bsNone; }
  void SetCaptionStyle(bool value);
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult value) { modalResult_ = value; }
  bool Active() const { return active_; }
  // Running its modal loop.
  bool Modal() const { return modal_; }
  // The window's icon; empty for none.
  TIcon* Icon() const { return icon_.get(); }
  // Whether the form paints with per-pixel alpha (a layered window); needs a compositor to blend on screen.
  bool Translucent() const { return translucent_; }
  void SetTranslucent(bool value);
  // Shows the 32-bit bitmap (alpha premultiplied) as the whole window in place of painting, as a layered
  // window does: the client size becomes the bitmap's; pixels are blended over what lies below when a
  // compositor runs, else the window is cut to the shape of its opaque pixels (and takes the mouse only
  // there).
  void UpdateLayered(const TBitmap& bitmap);
  bool Layered() const { return layered_ != nullptr; }
  // How the layered window reaches the screen; chosen when its window is made.
  TLayeredMode LayeredMode() const { return layeredMode_; }
  // The whole window's opacity (0 to 255) while AlphaBlend is on. It needs a compositor, asked once when the
  // window is made or blending is turned on; without one the window stays opaque. Stepping the value only
  // hands it to the window, so a fade can step every few milliseconds.
  bool AlphaBlend() const { return alphaBlend_; }
  void SetAlphaBlend(bool value);
  int AlphaBlendValue() const { return alphaBlendValue_; }
  void SetAlphaBlendValue(int value);

  void SetVisible(bool value) override;
  // Shows the window and brings it forward.
  void ShowForm();
  // Shows the form and runs messages until ModalResult is set (or the form hides); returns it.
  virtual TModalResult ShowModal();
  // Asks to close: CloseQuery, then OnClose's action (hide by default, or free).
  void Close();
  virtual bool CloseQuery();
  // Frees the form once the messages waiting now are handled.
  void Release();
  void BringToFront();

  bool IsTopLevel() const override { return true; }
  void Dispatch(TMessage& message) override;

  // The control that has the focus while the form is active (null: the form itself).
  TWinControl* ActiveControl() const { return activeControl_.Get(); }
  void SetActiveControl(TWinControl* control);
  // Moves the focus to the control (it must lie on this form).
  void FocusControl(TWinControl* control);
  void FocusedControlChanged(TWinControl* control) override;
  // Keys reach the form's key events before its focused control's.
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool value) { keyPreview_ = value; }
  bool PreviewsKeys() const override { return keyPreview_; }

  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnShow, OnHide, OnActivate, OnDeactivate, OnCreate, OnDestroy;

 protected:
  void CreateWnd() override;
  void VisibleChanged() override;
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& action);

 private:
  void ApplyPosition();
  void ApplyWindowFlags();
  // Gives the keyboard to the active control, or to the first one in tab order.
  void RestoreFocus();
  void ApplyLayered();
  // The window's whole content while it is layered: no paint messages, as a layered window has none.
  friend class TControlPeer;
  void PaintLayered(QPainter& painter);
  void ApplyIcon();
  void ApplyOpacity();

  TFormBorderStyle borderStyle_ = bsSizeable;
  TFormStyle formStyle_ = fsNormal;
  TPosition position_ = poDesigned;
  TWindowState windowState_ = wsNormal;
  bool showInTaskBar_ = true;
  bool captionStyle_ = true;
  bool translucent_ = false;
  bool alphaBlend_ = false;
  bool compositing_ = false;  // a compositor ran when blending last started
  uint8_t alphaBlendValue_ = 255;
  bool active_ = false;
  bool modal_ = false;
  bool releasing_ = false;
  bool keyPreview_ = false;
  rtl::Weak<TWinControl> activeControl_;
  rtl::Weak<TWinControl> focusedControl_;  // the one that heard CM_ENTER last
  TModalResult modalResult_ = mrNone;
  std::unique_ptr<QImage> layered_;
  TLayeredMode layeredMode_ = TLayeredMode::PerPixelAlpha;
  // The shapes of the pictures shown lately, by picture.
  std::unique_ptr<std::map<int64_t, TRegion>> shapes_;
  rtl::Owned<TIcon> icon_;
};

class TForm : public TCustomForm {
  RTL_CLASS(TForm, TCustomForm)

 public:
  explicit TForm(rtl::TComponent* owner) : TCustomForm(owner) {}
};

// A frame is a windowed container that lives inside a form.
class TFrame : public TScrollingWinControl {
  RTL_CLASS(TFrame, TScrollingWinControl)

 public:
  explicit TFrame(rtl::TComponent* owner) : TScrollingWinControl(owner) {}
};

// ---- Screen ----------------------------------------------------------------------------------------------

struct TMonitor {
  int MonitorNum = 0;
  bool Primary = false;
  TRect BoundsRect;
  TRect WorkareaRect;
};

void FinishWidgets();

class TScreen : public rtl::TComponent {
  RTL_CLASS(TScreen, rtl::TComponent)

 public:
  explicit TScreen(rtl::TComponent* owner) : rtl::TComponent(owner) {}
  int Width() const;
  int Height() const;
  TRect WorkAreaRect() const;
  int MonitorCount() const;
  TMonitor Monitors(int index) const;
  // The monitor that holds the point, or the nearest one.
  int MonitorIndexOfPoint(TPoint p) const;
  // The screen's logical pixels per inch (LogicalPixelsPerInch, a test's value when it set one).
  int PixelsPerInch() const { return LogicalPixelsPerInch(); }
  // The cursor shown over every window while not crDefault.
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor value);
  // Cursors by id: the program's own come from images with their hot spot.
  void SetCursorImage(TCursor id, const TBitmap& image, TPoint hotSpot);
  bool HasCursor(TCursor id) const;
  // The forms that exist, oldest first.
  int FormCount() const { return static_cast<int>(forms_.size()); }
  TCustomForm* Forms(int index) const { return forms_.at(static_cast<size_t>(index)); }
  TCustomForm* ActiveForm() const;

 private:
  friend class TCustomForm;
  friend class TApplication;
  friend void FinishWidgets();
  std::vector<TCustomForm*> forms_;
  TCursor cursor_ = crDefault;
};

// The platform's exception class that is never shown: raised to leave an operation silently.
using rtl::Exception;
RTL_EXCEPTION(EAbort, Exception)

// ---- Application -----------------------------------------------------------------------------------------

using TExceptionEvent = std::function<void(rtl::TObject* sender, std::exception_ptr e)>;
using TMessageEvent = std::function<void(TMessage& msg, bool& handled)>;
using THelpEvent = std::function<bool(uint16_t command, intptr_t data, bool& callHelp)>;
using TIdleEvent = std::function<void(rtl::TObject* sender, bool& done)>;
using TShowHintEvent = std::function<void(rtl::String& hintText, bool& canShow)>;
using TShortCutEvent = std::function<void(TMessage& msg, bool& handled)>;
using TActionEvent = std::function<void(rtl::TObject* action, bool& handled)>;
using TSettingChangeEvent =
    std::function<void(rtl::TObject* sender, int flag, const rtl::String& section, intptr_t& result)>;

class TApplication : public rtl::TComponent {
  RTL_CLASS(TApplication, rtl::TComponent)

 public:
  explicit TApplication(rtl::TComponent* owner);
  ~TApplication() override;

  const rtl::String& Title() const { return title_; }
  void SetTitle(const rtl::String& value);
  // The icon of every window that has none of its own (the task bar shows it); taken as a copy.
  void SetIcon(const TIcon* icon);
  // The application's own hidden window.
  HWND Handle();
  TCustomForm* MainForm() const { return mainForm_; }
  void SetMainForm(TCustomForm* form) { mainForm_ = form; }
  bool ShowMainForm() const { return showMainForm_; }
  void SetShowMainForm(bool value) { showMainForm_ = value; }
  bool Terminated() const { return terminated_; }
  const rtl::String& Hint() const { return hint_; }
  void SetHint(const rtl::String& value);
  bool Minimized() const { return minimized_; }
  bool Active() const;

  // Runs the message loop until Terminate (or the main form closes).
  void Run();
  void Terminate();
  void ProcessMessages();
  // Hands an exception to OnException, or shows it (EAbort is never shown).
  void HandleException(rtl::TObject* sender, std::exception_ptr e);
  void ShowException(std::exception_ptr e);
  void Minimize();
  void Restore();
  void BringToFront();
  // Runs the hint action: the platform shows the current hint in status bars that follow it.
  void DoHintAction();

  TActionEvent OnActionExecute, OnActionUpdate;
  TNotifyEvent OnActivate, OnDeactivate;
  TExceptionEvent OnException;
  TIdleEvent OnIdle;
  THelpEvent OnHelp;
  TNotifyEvent OnHint;
  TMessageEvent OnMessage;
  TNotifyEvent OnMinimize, OnRestore;
  TShowHintEvent OnShowHint;
  TShortCutEvent OnShortCut;
  TSettingChangeEvent OnSettingChange;
  TNotifyEvent OnModalBegin, OnModalEnd;

  // For the stand-in: the modal brackets that forms announce.
  void ModalStarted();
  void ModalFinished();

 private:
  rtl::String title_;
  rtl::String hint_;
  HWND handle_ = 0;
  TCustomForm* mainForm_ = nullptr;
  bool showMainForm_ = true;
  bool terminated_ = false;
  bool minimized_ = false;
  int modalLevel_ = 0;
};

// The process's application and screen objects: made by StartWidgets (after the Qt application object),
// freed by FinishWidgets.
TApplication* Application();
TScreen* Screen();
// Installs the widgets kind of application object; call before StartApplication(..., Widgets).
void InstallWidgetsApplication();
// Whether an X server answers at $DISPLAY. Without one, Qt's X11 platform ends the process with an abort
// and a word about reinstalling, so a program that needs X asks first.
bool XDisplayAnswers();
// Makes the application and screen objects; the Qt application object must exist.
void StartWidgets();
// Frees the forms that are left, then the screen and the application objects.
void FinishWidgets();

// The cursor that the screen table holds for a program's own id; null when there is none.
const QCursor* RegisteredCursor(TCursor id);

}  // namespace ui
