// Controls: our objects, Qt's pixels. Owner and parent are ours: owners free what they own, parents hold
// their child controls in z-order (first is bottom). A windowed control gets a handle on first need: a
// message window of the loop (so that handles can be posted and sent to like any window) and a private
// QWidget peer that turns Qt's events into messages with the Windows numbers. Every message takes one path:
// WndProc, Dispatch (the class's handler table), DefaultHandler. Graphic controls have no window: their
// parent's peer paints them and hit-tests them, in z-order.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/rtl/objects.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/types.h"

class QWidget;

namespace ui {

class TWinControl;
class TControlPeer;

using TNotifyEvent = std::function<void(rtl::TObject* sender)>;
using TMouseEvent =
    std::function<void(rtl::TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(rtl::TObject* sender, TShiftState shift, int x, int y)>;
// Key events: the virtual key (0 from a handler takes it), or the character (0 takes it; another character
// replaces it).
using TKeyEvent = std::function<void(rtl::TObject* sender, WORD& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(rtl::TObject* sender, char16_t& key)>;

// The key state of a mouse message's wParam as a shift state.
inline TShiftState KeysToShiftState(WPARAM keys) {
  // MK_LBUTTON, MK_RBUTTON, MK_SHIFT, MK_CONTROL and MK_MBUTTON, as ssLeft, ssRight, ssShift, ssCtrl,
  // ssMiddle.
  uint32_t bits = ((keys & MK_LBUTTON) ? 1u << ssLeft : 0) | ((keys & MK_RBUTTON) ? 1u << ssRight : 0) |
                  ((keys & MK_SHIFT) ? 1u << ssShift : 0) | ((keys & MK_CONTROL) ? 1u << ssCtrl : 0) |
                  ((keys & MK_MBUTTON) ? 1u << ssMiddle : 0);
  return TShiftState::FromBits(bits);
}

// The windowed control whose handle this is; null for any other window.
TWinControl* FindControl(HWND handle);

// Frees the component once the messages waiting now are handled: for a handler that wants its own control,
// or the form it lies on, gone. Nothing happens when the component is freed before.
void ReleaseComponent(rtl::TComponent* component);

class TControl : public rtl::TComponent {
  RTL_CLASS(TControl, rtl::TComponent)

 public:
  explicit TControl(rtl::TComponent* owner);
  ~TControl() override;
  void BeforeDestruction() override;

  // Parent: the windowed control that shows this one; null for none.
  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* value);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  virtual TRect ClientRect() const { return Rect(0, 0, width_, height_); }
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  virtual void SetClientSize(int width, int height);

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible, and every parent up to a top-level window visible too.
  virtual bool Showing() const;
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool value);

  TColor Color() const { return color_; }
  void SetColor(TColor value);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool value);
  TFont* Font() const { return font_.get(); }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool value);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor value);
  const rtl::String& Caption() const { return text_; }
  void SetCaption(const rtl::String& value) { SetText(value); }
  const rtl::String& Text() const { return text_; }
  void SetText(const rtl::String& value);
  TAlign Align() const { return align_; }
  void SetAlign(TAlign value);
  // The parent's edges whose distances the control keeps as the parent's size changes.
  TAnchors Anchors() const { return anchors_; }
  // What a style engine's hook draws of the control; all of it unless told otherwise.
  TStyleElements StyleElements() const { return styleElements_; }
  void SetStyleElements(TStyleElements value) { styleElements_ = value; }
  void SetAnchors(TAnchors value);
  uint32_t AnchorBits() const { return anchors_.Bits(); }
  void SetAnchorBits(uint32_t bits) { SetAnchors(TAnchors::FromBits(bits & 0xF)); }
  // Sizes itself to its content (CanAutoSize) whenever its bounds are set.
  bool AutoSize() const { return autoSize_; }
  virtual void SetAutoSize(bool value);
  // Scales the size (children and font included), keeping the position.
  void ScaleBy(int m, int d);
  // Scales the bounds and, unless it follows its parent's, the font height by m / d; a windowed control
  // scales its children too.
  virtual void ChangeScale(int m, int d);
  // Loaded: the anchors take their distances from the loaded bounds.
  void Loaded() override;
  const rtl::String& Hint() const { return hint_; }
  void SetHint(const rtl::String& value) { hint_ = value; }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool value) { showHint_ = value; }

  // Messages: Perform sends one to the control at once.
  LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    TMessage m{msg, wParam, lParam, 0};
    WndProc(m);
    return m.Result;
  }
  virtual void WndProc(TMessage& message);
  // The handler table of the class: each class handles its own numbers and passes the rest to its base.
  virtual void Dispatch(TMessage& message);
  virtual void DefaultHandler(TMessage& message);

  virtual void Invalidate();
  void Repaint();
  virtual void Update();

  // The client area's top-left corner in screen coordinates.
  virtual TPoint ClientOrigin() const;
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;
  // The control's origin in its parent's client coordinates (its Left and Top).
  TPoint ParentClientPos() const { return {left_, top_}; }
  void BringToFront();
  void SendToBack();

  TNotifyEvent OnClick, OnDblClick;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseEnter, OnMouseLeave;

 protected:
  RTL_FACTORY_ONLY

  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  // Whether a point of the client area belongs to the control (CM_HITTEST); all of it here.
  virtual bool HitTest(int x, int y) const { return true; }
  virtual void Resized() {}
  virtual void Moved() {}
  // The parent's font or colour changed: a control that follows it takes it.
  virtual void ParentFontChanged();
  virtual void ParentColorChanged();
  virtual void FontChanged();
  virtual void ColorChanged();
  virtual void TextChanged() {}
  virtual void VisibleChanged();
  virtual void EnabledChanged();
  // A windowed control's bounds reached its window; a graphic control repaints its area.
  virtual void BoundsChanged(const TRect& old);
  // Layout (layout.cpp): the size AutoSize gives (answers false to keep the size asked for), the re-run of
  // AutoSize, the parent's realignment after a change, and the anchors' distances taken anew.
  virtual bool CanAutoSize(int& newWidth, int& newHeight);
  virtual void AdjustSize();
  void RequestAlign();
  void UpdateAnchorRules();

  bool IsMouseInside() const { return mouseInside_; }
  // Sets the flag without the change notice: for constructors.
  void InitVisible(bool value) { visible_ = value; }

 private:
  friend class TWinControl;
  friend class TControlPeer;
  void HandleMouse(TMessage& m) {
    if (!enabled_) return;
    TPoint p = PointOfLParam(m.LParam);
    TShiftState shift = KeysToShiftState(m.WParam);
    // Moves come by the hundred for every press: their path stays short.
    if (m.Msg == WM_MOUSEMOVE)
      MouseMove(shift, p.X, p.Y);
    else
      HandleMouseButton(m, p, shift);
  }
  [[gnu::noinline]] void HandleMouseButton(TMessage& m, TPoint p, TShiftState shift);
  // AutoSize's answer fitted to the alignment (an aligned side keeps the size the parent gives it).
  bool DoCanAutoSize(int& newWidth, int& newHeight);
  // Bounds that the parent's alignment or a scaling gives: the anchors keep the distances they had.
  void PlaceKeepingAnchors(int left, int top, int width, int height);

  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  bool parentColor_ = false;
  bool parentFont_ = true;
  bool showHint_ = false;
  bool mouseInside_ = false;
  bool clicked_ = false;  // a left press that may become a click
  TColor color_ = clBtnFace;
  rtl::Owned<TFont> font_;
  TCursor cursor_ = crDefault;
  rtl::String text_;
  rtl::String hint_;
  TAlign align_ = alNone;
  TAnchors anchors_ = {akLeft, akTop};
  TStyleElements styleElements_ = {seFont, seClient, seBorder};
  bool autoSize_ = false;
  bool anchorMove_ = false;  // the parent's alignment moves it: its anchors keep their distances
  // What the anchors keep, per axis: the width with both edges anchored, else Left (far edge) or the middle;
  // and the parent's client size when they were taken (0 with the default anchors).
  TPoint anchorRules_;
  TPoint originalParentSize_;
};

// A control without a window, painted on its parent's canvas.
class TGraphicControl : public TControl {
  RTL_CLASS(TGraphicControl, TControl)

 public:
  explicit TGraphicControl(rtl::TComponent* owner);
  ~TGraphicControl() override;
  TCanvas* Canvas() const { return canvas_.get(); }

 protected:
  virtual void Paint() {}

 private:
  friend class TWinControl;
  rtl::Owned<TCanvas> canvas_;
};

// What a window is made with: its styles and its window class's style.
struct TCreateParams {
  uint32_t Style = 0;
  uint32_t ExStyle = 0;
  uint32_t WindowClassStyle = 0;
};

class TWinControl : public TControl {
  RTL_CLASS(TWinControl, TControl)

 public:
  explicit TWinControl(rtl::TComponent* owner);
  ~TWinControl() override;
  void BeforeDestruction() override;

  // The child controls in z-order, bottom first.
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  // The topmost visible, enabled child whose area (and hit test) holds the point; null for none.
  TControl* ControlAtPos(TPoint p, bool allowDisabled = false) const;
  bool ContainsControl(const TControl* control) const;

  // The window: made on first need, dropped with the control.
  bool HandleAllocated() const { return handle_ != 0; }
  HWND Handle();
  void HandleNeeded() { Handle(); }
  void RecreateWnd();

  // Focus. The top-level window keeps the control that has (or will have, once the window is active) the
  // focus; moving it tells the controls it leaves CM_EXIT and those it enters CM_ENTER, then the form
  // CM_FOCUSCHANGED.
  bool Focused() const;
  // Showing and enabled, with every parent enabled.
  virtual bool CanFocus() const;
  virtual void SetFocus();
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool value);
  // The place among the parent's windowed children that Tab follows; -1 without a parent.
  int TabOrder() const;
  void SetTabOrder(int value);
  // The windowed controls below this one in tab order, depth first.
  void GetTabOrderList(std::vector<TWinControl*>& list) const;
  // The control after (or before) current in tab order that can take the focus (and is a tab stop when asked;
  // checkParent: only direct children); null for none. From the end the search wraps round.
  TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                               bool checkParent) const;
  void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);
  void SelectFirst();
  // The top-level window the control lies in (itself for one); null when it lies in none.
  TWinControl* TopLevelControl();
  // For top-level windows: the control that has the focus changed (forms keep it as their active control).
  virtual void FocusedControlChanged(TWinControl* control) {}
  // For top-level windows: whether key messages go to the window before its focused control.
  virtual bool PreviewsKeys() const { return false; }

  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter, OnExit;
  bool DoubleBuffered() const { return true; }
  // The three-dimensional look (True) or the flat one; a change sends CM_CTL3DCHANGED.
  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool value);
  // What the window was made with (CreateParams); empty while there is none.
  const TCreateParams& WindowParams() const { return windowParams_; }

  bool Showing() const override;
  void Invalidate() override;
  // Marks part of the client area for the next paint.
  void InvalidateRect(const TRect& r);
  void Update() override;
  TPoint ClientOrigin() const override;
  void Dispatch(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;

  // The window's rectangle in screen coordinates, its frame included (top-level windows with a frame).
  TRect WindowRect() const;

  // For the stand-in: the Qt peer when the handle exists.
  QWidget* Peer() const;
  // The native Qt widget that stands for the control (standard controls); null for painted controls.
  QWidget* NativeWidget() const;

  // Key handling as the focused control's key messages run it; true when the key was taken.
  bool DoKeyDown(TMessage& message);
  bool DoKeyUp(TMessage& message);
  bool DoKeyPress(TMessage& message);

  // Alignment (layout.cpp): changes between DisableAlign and EnableAlign realign once, when the outermost
  // EnableAlign runs; Realign aligns the children now (or then).
  void DisableAlign() { ++alignLevel_; }
  void EnableAlign();
  bool AlignDisabled() const { return alignLevel_ != 0; }
  void Realign() { AlignControl(nullptr); }
  // Moves every child by the amount, then realigns (scrolling).
  void ScrollBy(int deltaX, int deltaY);
  void ChangeScale(int m, int d) override;

  // The non-client area (nonclient.cpp): the client area's place in the window, as WM_NCCALCSIZE last gave
  // it. FrameChanged asks again (after whatever decides the answer changed), places the children anew and
  // realigns.
  TRect ClientRect() const override { return Rect(0, 0, clientArea_.Width(), clientArea_.Height()); }
  TPoint ClientOffset() const { return clientArea_.TopLeft(); }
  void FrameChanged();

 protected:
  virtual void CreateWnd();
  virtual void DestroyWnd();
  // The window's styles, asked each time the window is made. WS_EX_TRANSPARENT: what lies behind the window
  // shows wherever it leaves its pixels unpainted.
  virtual void CreateParams(TCreateParams& params) {}
  // Standard controls make their native widget here when the window is made; null keeps the painted peer.
  virtual QWidget* CreateNativeWidget() { return nullptr; }
  // The keys the control handles itself rather than the dialog (WM_GETDLGCODE): DLGC_ bits.
  virtual LRESULT DialogCode() const { return 0; }
  virtual void KeyDown(WORD& key, TShiftState shift);
  virtual void KeyUp(WORD& key, TShiftState shift);
  virtual void KeyPress(char16_t& key);
  virtual void DoEnter();
  virtual void DoExit();
  // Paints the background (WM_ERASEBKGND); answers true when it did.
  virtual bool EraseBackground(TCanvas& canvas);
  // Paints the control itself, then its graphic children in z-order (WM_PAINT).
  virtual void PaintWindow(TCanvas& canvas);
  void PaintControls(TCanvas& canvas, const TRect& clip);
  friend void PaintParentBackground(TWinControl* control, TCanvas& canvas);
  // Whether the window is a top-level one (forms) rather than a child of its parent's window.
  virtual bool IsTopLevel() const { return false; }
  void VisibleChanged() override;
  void EnabledChanged() override;
  void TextChanged() override;
  void CursorChanged();
  void BoundsChanged(const TRect& old) override;
  // The area of the window that WM_NCHITTEST answers for (top-level windows with their own frame).
  virtual LRESULT NonClientHitTest(TPoint screen);
  // The default answer of WM_NCCALCSIZE: the rectangle, the window's own in window coordinates, shrinks to
  // the client area. Nothing is taken off here.
  virtual void CalcClientArea(TRect& rect) {}
  // The default WM_NCPAINT: the canvas (wParam) covers the whole window; the peer sends it before WM_PAINT
  // when there is a non-client area. Sent with wParam 0 or 1 the message only asks for a new paint.
  virtual void PaintNonClient(TCanvas& canvas) {}
  // The rectangle the children are aligned in: the client rectangle as given; panels, group boxes and
  // scrolling controls take their borders, padding or scrolled area into account.
  virtual void AdjustClientRect(TRect& rect) {}
  // Places the children by their Align in the rectangle (top, bottom, left, right, client; the control whose
  // change asked for it first among equals), then the anchored ones.
  virtual void AlignControls(TControl* control, TRect& rect);
  bool CanAutoSize(int& newWidth, int& newHeight) override;

 private:
  friend class TControl;
  friend class TControlPeer;
  void DestroyHandle();
  void UpdatePeerGeometry();
  // Realigns now unless alignment is disabled (then once it is enabled again).
  void AlignControl(TControl* control);
  // Asks WM_NCCALCSIZE for the client area; true when it changed.
  bool UpdateClientArea();
  [[gnu::noinline]] void NotifyChildren(UINT notice);
  [[gnu::noinline]] void DispatchOther(TMessage& m);
  // Offers the message to the children in z-order until one answers non-zero (dialog keys and characters).
  LRESULT Broadcast(TMessage& m);
  void KeyMessage(TMessage& m);
  bool DoKey(TMessage& m, bool (TWinControl::*preview)(TMessage&),
             void (TWinControl::*handler)(WORD&, TShiftState));

  std::vector<TControl*> controls_;
  std::vector<TWinControl*> tabList_;
  HWND handle_ = 0;
  TControlPeer* peer_ = nullptr;  // owned through handle_: made in CreateWnd, freed in DestroyWnd
  bool tabStop_ = false;
  bool ctl3D_ = true;
  bool creating_ = false;
  int pendingTabOrder_ = -1;  // set before the control had a parent (while it is read)
  int alignLevel_ = 0;
  bool alignNeeded_ = false;
  TRect clientArea_;  // in window coordinates
  TCreateParams windowParams_;
};

// Paints on the control's canvas what lies behind it in its parent: the parent's background (its parent's in
// turn when the parent leaves its own unpainted) and the parent's graphic controls. Windows hide what lies
// behind them unless made with WS_EX_TRANSPARENT, so a control that shows its parent through itself paints
// this first.
void PaintParentBackground(TWinControl* control, TCanvas& canvas);

// A windowed control that paints itself on its canvas.
class TCustomControl : public TWinControl {
  RTL_CLASS(TCustomControl, TWinControl)

 public:
  explicit TCustomControl(rtl::TComponent* owner);
  ~TCustomControl() override;
  TCanvas* Canvas() const { return canvas_.get(); }

 protected:
  virtual void Paint() {}
  void PaintWindow(TCanvas& canvas) override;

 private:
  rtl::Owned<TCanvas> canvas_;
};

}  // namespace ui
