/*
 * Keeps the tree of controls and carries messages, bounds, painting and focus through it. WndProc
 * hands a message to Dispatch, which calls the routine for it or falls back to DefaultHandler;
 * TWinControl answers its own messages first and passes the rest to TControl. A plain control has
 * no window and paints through its parent, while a TWinControl makes a message window and a Qt
 * peer when its handle is first asked for. The parent's controls_ holds the stacking order, back
 * to front, and tabList_ the tab order. BeforeDestruction takes a control out of the tree while
 * still whole.
 */
#include "platform/ui/widgets/controls.h"

#include <QCoreApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <unordered_map>

#include "platform/ui/widgets/keys.h"
#include "platform/ui/widgets/peer.h"

namespace ui {

namespace {
// Allocated once and not deleted, so controls destroyed while the program's statics go down can
// still look up and erase their handles.
std::unordered_map<HWND, TWinControl*>& ControlsByHandle() {
  static auto* m = new std::unordered_map<HWND, TWinControl*>;
  return *m;
}
}  // namespace

TWinControl* FindControl(HWND handle) {
  auto it = ControlsByHandle().find(handle);
  return it == ControlsByHandle().end() ? nullptr : it->second;
}

// Frees the component from the event loop instead of here, so a handler can release the very
// control that called it. Without an application there is no loop to wait for, and it is freed at
// once. The weak reference covers a component that something else frees before the queued call
// runs.
void ReleaseComponent(rtl::TComponent* component) {
  if (!component) return;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    rtl::Free(component);
    return;
  }
  QMetaObject::invokeMethod(
      app,
      [weak = rtl::Weak<rtl::TComponent>(component)] {
        if (rtl::TComponent* c = weak.Get()) {
          try {
            rtl::Free(c);
          } catch (...) {
            HandleHandlerException(std::current_exception());
          }
        }
      },
      Qt::QueuedConnection);
}

// ---- TControl --------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TControl) {
  b.Integer(u"Left", &TControl::Left, &TControl::SetLeft);
  b.Integer(u"Top", &TControl::Top, &TControl::SetTop);
  b.Integer(u"Width", &TControl::Width, &TControl::SetWidth);
  b.Integer(u"Height", &TControl::Height, &TControl::SetHeight);
  b.Boolean(u"Visible", &TControl::Visible, &TControl::SetVisible, true);
  b.Boolean(u"Enabled", &TControl::Enabled, &TControl::SetEnabled, true);
  b.Integer(u"Color", &TControl::Color, &TControl::SetColor, clBtnFace);
  b.Integer(u"Cursor", &TControl::Cursor, &TControl::SetCursor, crDefault);
  b.Text(u"Hint", &TControl::Hint, &TControl::SetHint);
  b.Boolean(u"ShowHint", &TControl::ShowHint, &TControl::SetShowHint, false);
  b.Enum(u"Align", &TControl::Align, &TControl::SetAlign, rtl::EnumTypeOf<TAlign>(), alNone);
  static const rtl::SetTypeInfo kAnchors{u"TAnchors", &rtl::EnumTypeOf<TAnchorKind>()};
  b.Set(u"Anchors", &TControl::AnchorBits, &TControl::SetAnchorBits, kAnchors,
        TAnchors{akLeft, akTop}.Bits());
}

TControl::TControl(rtl::TComponent* owner) : rtl::TComponent(owner), font_(rtl::MakeOwned<TFont>()) {
  // Runs on a change of the control's own font and cuts it loose from the parent's;
  // ParentFontChanged takes this handler off while it copies the parent's font.
  font_->OnChange = [this](rtl::TObject*) {
    parentFont_ = false;
    Perform(CM_FONTCHANGED);
  };
}

TControl::~TControl() {
  // Normally gone in BeforeDestruction already.
  if (parent_) parent_->RemoveControl(this);
}

void TControl::BeforeDestruction() {
  rtl::TComponent::BeforeDestruction();
  // Leaves its parent while whole, so the parent never holds a control that is half destroyed.
  SetParent(nullptr);
}

void TControl::SetParent(TWinControl* value) {
  if (value == parent_) return;
  // The check comes before the control leaves its old parent, so a refused call changes nothing.
  // Starting at value itself, it also refuses a control as its own parent.
  for (const TControl* p = value; p; p = p->parent_)
    if (p == this) throw rtl::EInvalidOperation(u"A control cannot be its own parent's parent");
  if (parent_) parent_->RemoveControl(this);
  if (value) value->InsertControl(this);
}

// Stores the new bounds before telling anyone, so the notices already read them; the old ones go
// along to BoundsChanged for repainting. Negative sizes become 0. A call that changes nothing
// returns before the notices, which ends the recursion when a handler sets the same bounds again.
void TControl::SetBounds(int left, int top, int width, int height) {
  if (autoSize_) DoCanAutoSize(width, height);
  width = std::max(0, width);
  height = std::max(0, height);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  TRect old = BoundsRect();
  bool sized = width != width_ || height != height_, moved = left != left_ || top != top_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  BoundsChanged(old);
  UpdateAnchorRules();
  if (moved) Moved();
  if (sized) Resized();
  RequestAlign();
}

void TControl::BoundsChanged(const TRect& old) {
  if (!parent_) return;
  // The old and the new area both need painting.
  parent_->InvalidateRect(old);
  parent_->InvalidateRect(BoundsRect());
}

void TControl::SetClientSize(int width, int height) {
  TRect c = ClientRect();
  // The frame's share is kept: a control 200 wide with a client width of 196, asked for 300,
  // becomes 200 + 300 - 196 = 304 wide.
  SetBounds(left_, top_, width_ + width - c.Width(), height_ + height - c.Height());
}

void TControl::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  Perform(CM_VISIBLECHANGED, value ? 1 : 0);
  RequestAlign();
}

bool TControl::Showing() const { return visible_ && parent_ && parent_->Showing(); }

void TControl::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  Perform(CM_ENABLEDCHANGED);
}

void TControl::SetColor(TColor value) {
  if (value == color_ && !parentColor_) return;
  color_ = value;
  parentColor_ = false;
  Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool value) {
  if (value == parentColor_) return;
  parentColor_ = value;
  if (value) ParentColorChanged();
}

void TControl::SetParentFont(bool value) {
  if (value == parentFont_) return;
  parentFont_ = value;
  if (value) ParentFontChanged();
}

void TControl::SetCursor(TCursor value) {
  if (value == cursor_) return;
  cursor_ = value;
  Perform(CM_CURSORCHANGED);
}

void TControl::SetText(const rtl::String& value) {
  if (value == text_) return;
  text_ = value;
  Perform(CM_TEXTCHANGED);
}

void TControl::WndProc(TMessage& message) { Dispatch(message); }

// The range test is one unsigned comparison: WM_LBUTTONDOWN, 0x0201, gives 1 and is within the
// span of 0x0A, while WM_PAINT, 0x000F, wraps round to a huge number and goes on to the switch.
void TControl::Dispatch(TMessage& m) {
  // Mouse messages come most often: they go first.
  if (m.Msg - WM_MOUSEFIRST <= WM_MOUSELAST - WM_MOUSEFIRST) {
    HandleMouse(m);
    return;
  }
  switch (m.Msg) {
    case CM_FONTCHANGED: FontChanged(); return;
    case CM_COLORCHANGED: ColorChanged(); return;
    case CM_PARENTFONTCHANGED: ParentFontChanged(); return;
    case CM_PARENTCOLORCHANGED: ParentColorChanged(); return;
    case CM_VISIBLECHANGED: VisibleChanged(); return;
    case CM_ENABLEDCHANGED: EnabledChanged(); return;
    case CM_TEXTCHANGED: TextChanged(); return;
    case CM_HITTEST: {
      TPoint p = PointOfLParam(m.LParam);
      m.Result = HitTest(p.X, p.Y) ? HTCLIENT : HTNOWHERE;
      return;
    }
    case CM_MOUSEENTER:
      mouseInside_ = true;
      if (OnMouseEnter) OnMouseEnter(this);
      return;
    case CM_MOUSELEAVE:
      mouseInside_ = false;
      if (OnMouseLeave) OnMouseLeave(this);
      return;
    default: break;
  }
  DefaultHandler(m);
}

void TControl::DefaultHandler(TMessage& m) {
  if (m.Msg == WM_NCHITTEST) m.Result = HTCLIENT;
}

void TControl::HandleMouseButton(TMessage& m, TPoint p, TShiftState shift) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
      clicked_ = true;
      MouseDown(mbLeft, shift, p.X, p.Y);
      break;
    case WM_LBUTTONDBLCLK:
      // The second press of a double click does not set clicked_, so its release raises no further
      // Click.
      DblClick();
      MouseDown(mbLeft, shift + TShiftState{ssDouble}, p.X, p.Y);
      break;
    case WM_RBUTTONDOWN: MouseDown(mbRight, shift, p.X, p.Y); break;
    case WM_MBUTTONDOWN: MouseDown(mbMiddle, shift, p.X, p.Y); break;
    case WM_LBUTTONUP: {
      // A click needs the press and the release on this control. The flag is cleared whatever the
      // place of release, so a press dragged out leaves nothing behind for a later release.
      bool click = std::exchange(clicked_, false) && ClientRect().Contains(p);
      MouseUp(mbLeft, shift, p.X, p.Y);
      if (click) Click();
      break;
    }
    case WM_RBUTTONUP: MouseUp(mbRight, shift, p.X, p.Y); break;
    case WM_MBUTTONUP: MouseUp(mbMiddle, shift, p.X, p.Y); break;
    default: DefaultHandler(m); break;
  }
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}
void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}
void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::FontChanged() { Invalidate(); }
void TControl::ColorChanged() { Invalidate(); }

void TControl::ParentFontChanged() {
  if (!parentFont_ || !parent_) return;
  // Assign would fire OnChange, which clears parentFont_ and sends CM_FONTCHANGED as for a font
  // set by hand; the handler is therefore taken off for the copy and put back after it.
  auto handler = std::move(font_->OnChange);
  font_->Assign(parent_->Font());
  font_->OnChange = std::move(handler);
  parentFont_ = true;
  FontChanged();
}

void TControl::ParentColorChanged() {
  if (!parentColor_ || !parent_) return;
  color_ = parent_->Color();
  ColorChanged();
}

void TControl::VisibleChanged() {
  if (parent_) parent_->InvalidateRect(BoundsRect());
}

void TControl::EnabledChanged() { Invalidate(); }

void TControl::Invalidate() {
  if (parent_) parent_->InvalidateRect(BoundsRect());
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::Update() {
  if (parent_) parent_->Update();
}

// Adds up the offsets along the parents: at Left 10 in a parent whose client area starts at screen
// X 300, the result is X 310. Without a parent the control's own position counts as the origin.
TPoint TControl::ClientOrigin() const {
  if (!parent_) return {left_, top_};
  TPoint o = parent_->ClientOrigin();
  return {o.X + left_, o.Y + top_};
}

TPoint TControl::ClientToScreen(TPoint p) const {
  TPoint o = ClientOrigin();
  return {p.X + o.X, p.Y + o.Y};
}

TPoint TControl::ScreenToClient(TPoint p) const {
  TPoint o = ClientOrigin();
  return {p.X - o.X, p.Y - o.Y};
}

// The end of controls_ is the front: PaintControls draws it last and ControlAtPos tries it first.
// The Qt widget is raised as well, since windowed controls are stacked by Qt. The tab order is
// kept apart in tabList_ and stays as it was.
void TControl::BringToFront() {
  if (!parent_) return;
  auto& v = parent_->controls_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  v.push_back(this);
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->Peer()) w->Peer()->raise();
  Invalidate();
}

void TControl::SendToBack() {
  if (!parent_) return;
  auto& v = parent_->controls_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  v.insert(v.begin(), this);
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->Peer()) w->Peer()->lower();
  Invalidate();
}

// ---- TGraphicControl -------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TGraphicControl) {}

TGraphicControl::TGraphicControl(rtl::TComponent* owner)
    : TControl(owner), canvas_(rtl::MakeOwned<TCanvas>()) {}
TGraphicControl::~TGraphicControl() = default;

// ---- TWinControl -----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TWinControl) {
  b.Integer(u"TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder, -1);
  b.Boolean(u"TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false);
}

TWinControl::TWinControl(rtl::TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // Normally done in BeforeDestruction while the control was whole.
  while (!controls_.empty()) RemoveControl(controls_.back());
  DestroyHandle();
}

void TWinControl::BeforeDestruction() {
  // Owned components go first (the base), then children that others own leave, then the window.
  TControl::BeforeDestruction();
  while (!controls_.empty()) RemoveControl(controls_.back());
  DestroyHandle();
}

TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount()) throw rtl::EListError(u"Control index out of bounds");
  return controls_[static_cast<size_t>(index)];
}

// Takes the control from its old parent and links it here. parent_ and the tab list have to be in
// place first, because SetTabOrder, ParentFontChanged and ParentColorChanged depend on them.
// Alignment follows, and CM_CONTROLCHANGE with lParam 1 goes out last, when the child has been
// placed. A control that is already a child here is left alone.
void TWinControl::InsertControl(TControl* control) {
  if (!control || control->parent_ == this) return;
  for (const TControl* p = this; p; p = p->parent_)
    if (p == control) throw rtl::EInvalidOperation(u"A control cannot be its own parent's parent");
  if (control->parent_) control->parent_->RemoveControl(control);
  controls_.push_back(control);
  control->parent_ = this;
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    tabList_.push_back(w);
    // A tab order set before there was a parent waited in pendingTabOrder_. It is applied now
    // against the children present, so an order of 5 among three others puts the control last.
    if (w->pendingTabOrder_ >= 0) w->SetTabOrder(std::exchange(w->pendingTabOrder_, -1));
  }
  if (control->parentFont_) control->ParentFontChanged();
  if (control->parentColor_) control->ParentColorChanged();
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    // A child window lives in its parent's window: made now when the parent has one, dropped otherwise.
    if (w->HandleAllocated()) w->DestroyHandle();
    if (HandleAllocated()) w->HandleNeeded();
  } else {
    control->Invalidate();
  }
  control->UpdateAnchorRules();
  AlignControl(control);
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 1);
}

void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(controls_.begin(), controls_.end(), control);
  if (it == controls_.end()) return;
  // Still linked at this point: a plain control marks its area for repainting through parent_, and
  // the notice below finds the child in the list.
  control->Invalidate();
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 0);
  it = std::find(controls_.begin(), controls_.end(), control);  // the handler may have moved it
  if (it != controls_.end()) controls_.erase(it);
  std::erase(tabList_, control);
  control->parent_ = nullptr;
  if (auto* w = dynamic_cast<TWinControl*>(control)) w->DestroyHandle();
  if (!IsDestroying()) Realign();
}

// Finds the front-most child at a point in client coordinates, going from the end of controls_,
// which is the front of the stack. A child may still decline by answering CM_HITTEST with
// HTNOWHERE, and the search goes on beneath it. The question carries the child's own coordinates:
// the point 15, 25 over a child at 10, 20 becomes 5, 5.
TControl* TWinControl::ControlAtPos(TPoint p, bool allowDisabled) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TControl* c = *it;
    if (!c->visible_ || (!c->enabled_ && !allowDisabled)) continue;
    if (!c->BoundsRect().Contains(p)) continue;
    if (c->Perform(CM_HITTEST, 0, MakeLParam(p.X - c->left_, p.Y - c->top_)) != HTNOWHERE) return c;
  }
  return nullptr;
}

bool TWinControl::ContainsControl(const TControl* control) const {
  for (const TControl* c = control; c; c = c->parent_)
    if (c == this) return true;
  return false;
}

HWND TWinControl::Handle() {
  if (!handle_) {
    // Reached when something asks for the handle before CreateMessageWindow has returned it;
    // without the flag the creation would start over inside itself.
    if (creating_) throw rtl::EInvalidOperation(u"Window is being created");
    creating_ = true;
    try {
      CreateWnd();
    } catch (...) {
      creating_ = false;
      DestroyHandle();
      throw;
    }
    creating_ = false;
  }
  return handle_;
}

// Builds the window from the outside in: the parent's window first, then the message window whose
// messages go to Perform, then the Qt peer and any native widget inside it, and near the end the
// child windows. The handle is registered before CreateParams and the peer, so FindControl already
// finds the control while they run.
void TWinControl::CreateWnd() {
  QWidget* parentWidget = nullptr;
  if (!IsTopLevel()) {
    if (!parent_) throw rtl::EInvalidOperation(u"Control '" + Name() + u"' has no parent window");
    parent_->HandleNeeded();
    parentWidget = parent_->Peer();
  }
  handle_ = CreateMessageWindow(
      [this](UINT msg, WPARAM w, LPARAM l) -> LRESULT { return Perform(msg, w, l); }, ClassName(), Text());
  ControlsByHandle()[handle_] = this;
  windowParams_ = {};
  CreateParams(windowParams_);
  peer_ = new TControlPeer(this, parentWidget, parentWidget ? Qt::Widget : Qt::Window);
  // A transparent window is not opaque to Qt, which then paints what lies behind it first.
  if (windowParams_.ExStyle & WS_EX_TRANSPARENT) peer_->setAttribute(Qt::WA_OpaquePaintEvent, false);
  if (QWidget* native = CreateNativeWidget()) peer_->Adopt(native);
  peer_->setEnabled(Enabled());
  peer_->setCursor(CursorOf(Cursor()));
  UpdatePeerGeometry();
  // Child windows come with their parent's (one that asked for this window is making its own already).
  for (TControl* c : controls_)
    if (auto* w = dynamic_cast<TWinControl*>(c); w && !w->creating_) w->HandleNeeded();
  if (!IsTopLevel()) peer_->setVisible(Visible());
}

// Takes down the children's windows before its own, but leaves the children in controls_, so that
// CreateWnd can make their windows again. peer_ and handle_ are each emptied before the thing they
// named is destroyed, so a message arriving meanwhile finds them gone, and the handle leaves the
// table before DestroyWindow.
void TWinControl::DestroyWnd() {
  for (TControl* c : controls_)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyHandle();
  DisposePeer(std::exchange(peer_, nullptr));
  windowParams_ = {};
  if (HWND h = std::exchange(handle_, 0)) {
    ControlsByHandle().erase(h);
    DestroyWindow(h);
  }
}

void TWinControl::DestroyHandle() {
  // Either one alone is enough: a creation that failed midway may have left a handle without a
  // peer.
  if (handle_ || peer_) DestroyWnd();
}

void TWinControl::RecreateWnd() {
  if (!HandleAllocated()) return;
  // A shown top-level window is shown again: its new window starts hidden like any other.
  bool shown = IsTopLevel() && peer_ && peer_->isVisible();
  DestroyHandle();
  HandleNeeded();
  if (shown) {
    Perform(WM_SHOWWINDOW, 1, 0);
    peer_->show();
  }
}

QWidget* TWinControl::Peer() const { return peer_; }

void TWinControl::SetCtl3D(bool value) {
  if (value == ctl3D_) return;
  ctl3D_ = value;
  Perform(CM_CTL3DCHANGED);
}

QWidget* TWinControl::NativeWidget() const { return peer_ ? peer_->Native() : nullptr; }

TRect TWinControl::WindowRect() const {
  if (peer_ && peer_->isWindow()) {
    QRect f = peer_->frameGeometry();
    return Bounds(f.x(), f.y(), f.width(), f.height());
  }
  TPoint o = ClientOrigin();
  return Bounds(o.X, o.Y, Width(), Height());
}

void TWinControl::UpdatePeerGeometry() {
  if (!peer_) return;
  // A child's place is in its parent's client coordinates.
  const TPoint o = parent_ && !IsTopLevel() ? parent_->ClientOffset() : TPoint{};
  peer_->PlaceQuietly(QRect(Left() + o.X, Top() + o.Y, Width(), Height()));
}

bool TWinControl::Focused() const { return peer_ && peer_->hasFocus(); }

bool TWinControl::CanFocus() const {
  if (!Showing()) return false;
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Enabled()) return false;
  return true;
}

void TWinControl::SetFocus() {
  if (!CanFocus()) throw rtl::EInvalidOperation(u"Cannot focus a disabled or invisible window");
  HandleNeeded();
  // The window keeps the control as its active one; Qt gives it the keyboard when the window is active.
  if (TWinControl* top = TopLevelControl(); top && top != this) top->FocusedControlChanged(this);
  peer_->setFocus(Qt::OtherFocusReason);
}

void TWinControl::SetTabStop(bool value) {
  if (value == tabStop_) return;
  tabStop_ = value;
  Perform(CM_TABSTOPCHANGED);
}

int TWinControl::TabOrder() const {
  if (!Parent()) return pendingTabOrder_;
  const auto& list = Parent()->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// The control is taken out before the position is counted, so value is its index in the finished
// list: with A, B, C, moving A to 1 leaves B, C and then gives B, A, C. Without a parent the value
// waits in pendingTabOrder_ until InsertControl.
void TWinControl::SetTabOrder(int value) {
  if (!Parent()) {
    pendingTabOrder_ = value;
    return;
  }
  auto& list = Parent()->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  const int count = static_cast<int>(list.size());
  // Out of range puts it last, as the platform does.
  if (value < 0 || value > count) value = count;
  list.insert(list.begin() + value, this);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
  for (TWinControl* c : tabList_) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) const {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  const int n = static_cast<int>(list.size());
  auto it = std::find(list.begin(), list.end(), current);
  // An unknown or null current starts one place before the first candidate: with four controls,
  // forward starts at 3 and steps to 0, backward starts at 0 and steps to 3.
  int start = it == list.end() ? (goForward ? n - 1 : 0) : static_cast<int>(it - list.begin());
  int i = start;
  for (int step = 0; step < n; ++step) {
    i = goForward ? (i + 1) % n : (i + n - 1) % n;
    TWinControl* c = list[static_cast<size_t>(i)];
    if (c == current) break;
    if (c->CanFocus() && (!checkTabStop || c->TabStop()) && (!checkParent || c->Parent() == this)) return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
  // When tab stops are ignored the search is limited to direct children; otherwise it goes through
  // the nested ones too. With no match the focus stays where it is.
  if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop)) next->SetFocus();
}

void TWinControl::SelectFirst() {
  TWinControl* first = FindNextControl(nullptr, true, true, false);
  if (!first) first = FindNextControl(nullptr, true, false, false);
  if (first) first->SetFocus();
}

TWinControl* TWinControl::TopLevelControl() {
  TWinControl* c = this;
  while (!c->IsTopLevel() && c->Parent()) c = c->Parent();
  return c->IsTopLevel() ? c : nullptr;
}

void TWinControl::KeyDown(WORD& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}
void TWinControl::KeyUp(WORD& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}
void TWinControl::KeyPress(char16_t& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}
void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

namespace {
// The top-level window that previews the keys of one of its controls; null when none does.
TWinControl* Previewer(TWinControl* control) {
  TWinControl* top = control->TopLevelControl();
  // Leaving out the control itself ends the chain: the form's own DoKeyDown finds no previewer and
  // goes to its handler.
  return top && top != control && top->PreviewsKeys() ? top : nullptr;
}
}  // namespace

// The form's preview first, then the control's own handler; key 0 (or a freed control) means taken.
bool TWinControl::DoKey(TMessage& m, bool (TWinControl::*preview)(TMessage&),
                        void (TWinControl::*handler)(WORD&, TShiftState)) {
  // A handler may free this control, so the weak reference is asked after each one before a member
  // is touched.
  rtl::Weak<TWinControl> self(this);
  if (TWinControl* form = Previewer(this); form && (form->*preview)(m)) return true;
  if (!self) return true;
  WORD key = static_cast<WORD>(m.WParam);
  (this->*handler)(key, KeyDataToShiftState(m.LParam));
  // A changed key goes back into the message. The form's preview runs through here too, so a key
  // it replaces is what the control's own handler then sees.
  m.WParam = key;
  return key == 0 || !self;
}

bool TWinControl::DoKeyDown(TMessage& m) { return DoKey(m, &TWinControl::DoKeyDown, &TWinControl::KeyDown); }

bool TWinControl::DoKeyUp(TMessage& m) { return DoKey(m, &TWinControl::DoKeyUp, &TWinControl::KeyUp); }

bool TWinControl::DoKeyPress(TMessage& m) {
  rtl::Weak<TWinControl> self(this);
  if (TWinControl* form = Previewer(this); form && form->DoKeyPress(m)) return true;
  if (!self) return true;
  char16_t key = static_cast<char16_t>(m.WParam);
  KeyPress(key);
  m.WParam = key;
  return key == 0 || !self;
}

// Offers a key to the form's preview and the control's handler, then to the dialog or as an
// accelerator. Result 1 means taken, and is set first so that the early returns, including those
// after the control was freed, need not touch it again; the way out at the end sets 0, which
// leaves the key to the window's own message.
void TWinControl::KeyMessage(TMessage& m) {
  rtl::Weak<TWinControl> self(this);
  m.Result = 1;
  switch (m.Msg) {
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: {
      if (DoKeyDown(m)) return;
      // A key the control leaves to its dialog: Tab, the arrows, Enter and Escape.
      LRESULT wanted = 0;
      switch (m.WParam) {
        case VK_TAB: wanted = DLGC_WANTTAB; break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: wanted = DLGC_WANTARROWS; break;
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_CANCEL: wanted = DLGC_WANTALLKEYS; break;
        default: break;
      }
      // Tab goes to the form as CM_DIALOGKEY unless the control's dialog code has DLGC_WANTTAB.
      // Keys outside the switch leave wanted at 0 and skip the question, as do those that come as
      // CN_SYSKEYDOWN.
      if (wanted && m.Msg == CN_KEYDOWN && !(Perform(WM_GETDLGCODE) & wanted)) {
        if (!self) return;
        if (TWinControl* top = TopLevelControl(); top && top->Perform(CM_DIALOGKEY, m.WParam, m.LParam))
          return;
      }
      break;
    }
    case CN_KEYUP:
    case CN_SYSKEYUP:
      if (DoKeyUp(m)) return;
      break;
    case CN_CHAR:
    case CN_SYSCHAR:
      if (m.Msg == CN_CHAR && DoKeyPress(m)) return;
      if (!self) return;
      // An accelerator: with Alt always, alone where the control does not type characters.
      if (m.Msg == CN_SYSCHAR || !(Perform(WM_GETDLGCODE) & (DLGC_WANTCHARS | DLGC_WANTALLKEYS))) {
        if (!self) return;
        if (TWinControl* top = TopLevelControl(); top && top->Perform(CM_DIALOGCHAR, m.WParam, m.LParam))
          return;
      }
      break;
    default: break;
  }
  if (self) m.Result = 0;
}

// Sends one message to the children until a child answers with a non-zero Result. It goes through
// a copy of the list, as a handler may add, remove or free controls; a child that has died or
// moved to another parent is skipped, and if this control itself has gone the answer is 1.
LRESULT TWinControl::Broadcast(TMessage& m) {
  rtl::Weak<TWinControl> self(this);
  for (TControl* c : std::vector<TControl*>(controls_)) {
    rtl::Weak<TControl> child(c);
    if (!self) return 1;
    if (!child || child->Parent() != this) continue;
    child->WndProc(m);
    if (m.Result) return m.Result;
  }
  return 0;
}

void TWinControl::BoundsChanged(const TRect& old) {
  UpdatePeerGeometry();
  if (old.Width() != Width() || old.Height() != Height()) {
    UpdateClientArea();
    Realign();
  }
}

bool TWinControl::Showing() const {
  if (IsTopLevel()) return Visible() && peer_ && peer_->isVisible();
  return TControl::Showing();
}

void TWinControl::Invalidate() {
  if (peer_) peer_->update();
}

void TWinControl::InvalidateRect(const TRect& r) {
  // Client coordinates: the client area may lie inside a frame of the window's.
  if (peer_ && !r.IsEmpty())
    peer_->update(QRect(r.Left + clientArea_.Left, r.Top + clientArea_.Top, r.Width(), r.Height()));
}

void TWinControl::Update() {
  if (peer_) peer_->repaint();
}

TPoint TWinControl::ClientOrigin() const {
  if (peer_) {
    QPoint g = peer_->mapToGlobal(QPoint(clientArea_.Left, clientArea_.Top));
    return {g.x(), g.y()};
  }
  TPoint o = TControl::ClientOrigin();
  return {o.X + clientArea_.Left, o.Y + clientArea_.Top};
}

void TWinControl::VisibleChanged() {
  if (peer_ && !IsTopLevel()) peer_->setVisible(Visible());
}

void TWinControl::EnabledChanged() {
  if (peer_) peer_->setEnabled(Enabled());
  Invalidate();
}

void TWinControl::TextChanged() {
  if (handle_) SetWindowText(handle_, Text());
  if (peer_ && IsTopLevel()) peer_->setWindowTitle(QString::fromStdU16String(Text()));
}

void TWinControl::CursorChanged() {
  if (peer_) peer_->setCursor(CursorOf(Cursor()));
}

LRESULT TWinControl::NonClientHitTest(TPoint screen) {
  // A point of the frame (borders, scroll bars) is the border's; without a frame all is client area.
  if (clientArea_ == Rect(0, 0, Width(), Height())) return HTCLIENT;
  return ClientRect().Contains(ScreenToClient(screen)) ? HTCLIENT : HTBORDER;
}

void TWinControl::Dispatch(TMessage& m) {
  // Mouse messages leave at once; the rest has a routine of its own, so this path needs no stack frame.
  if (m.Msg - WM_MOUSEFIRST <= WM_MOUSELAST - WM_MOUSEFIRST)
    HandleMouse(m);
  else
    DispatchOther(m);
}

// Painting and frame messages carry a pointer to a live canvas or rectangle in wParam or lParam,
// so their sender must be in this process and keep the object until the call returns.
void TWinControl::DispatchOther(TMessage& m) {
  switch (m.Msg) {
    case WM_ERASEBKGND: m.Result = EraseBackground(*reinterpret_cast<TCanvas*>(m.WParam)) ? 1 : 0; return;
    case WM_PAINT: PaintWindow(*reinterpret_cast<TCanvas*>(m.WParam)); return;
    case WM_NCHITTEST: m.Result = NonClientHitTest(PointOfLParam(m.LParam)); return;
    case WM_NCCALCSIZE: CalcClientArea(*reinterpret_cast<TRect*>(m.LParam)); return;
    case WM_NCPAINT:
      // The peer sends its canvas; the platform's "whole frame" (1) or none asks for the frame to be redrawn.
      if (m.WParam > 1)
        PaintNonClient(*reinterpret_cast<TCanvas*>(m.WParam));
      else
        Invalidate();
      return;
    case CM_CURSORCHANGED: CursorChanged(); return;
    case CM_RECREATEWND: RecreateWnd(); return;
    case CN_KEYDOWN:
    case CN_KEYUP:
    case CN_CHAR:
    case CN_SYSKEYDOWN:
    case CN_SYSKEYUP:
    case CN_SYSCHAR: KeyMessage(m); return;
    case WM_GETDLGCODE: m.Result = DialogCode(); return;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR: Broadcast(m); return;
    case CM_ENTER: DoEnter(); return;
    case CM_EXIT: DoExit(); return;
    case CM_FOCUSCHANGED: {
      // Every control hears where the focus is (default buttons show themselves by it).
      m.Result = 0;
      rtl::Weak<TWinControl> self(this);
      for (TControl* c : std::vector<TControl*>(controls_)) {
        if (!self) return;
        rtl::Weak<TControl> child(c);
        if (child && child->Parent() == this) child->Perform(CM_FOCUSCHANGED, m.WParam, m.LParam);
      }
      return;
    }
    case WM_SETFOCUS:
      if (TWinControl* top = TopLevelControl()) top->FocusedControlChanged(this);
      return;
    case CM_FONTCHANGED:
    case CM_COLORCHANGED:
      TControl::Dispatch(m);
      NotifyChildren(m.Msg == CM_FONTCHANGED ? CM_PARENTFONTCHANGED : CM_PARENTCOLORCHANGED);
      return;
    default: TControl::Dispatch(m); return;
  }
}

void TWinControl::NotifyChildren(UINT notice) {
  for (TControl* c : std::vector<TControl*>(controls_)) c->Perform(notice);
}

void TWinControl::DefaultHandler(TMessage& m) {
  // A wheel turn nobody took goes to the parent, as the platform's default window procedure passes it on.
  if (m.Msg == WM_MOUSEWHEEL && parent_) {
    m.Result = parent_->Perform(m.Msg, m.WParam, m.LParam);
    return;
  }
  // The library's own control messages, 0xB000 to 0xB100, mean nothing to the platform's default
  // procedure and go to the base class instead, as does WM_NCHITTEST, which it answers with
  // HTCLIENT.
  if (handle_ && m.Msg != WM_NCHITTEST && (m.Msg < CM_BASE || m.Msg > CM_BASE + 0x100)) {
    m.Result = DefWindowProc(handle_, m.Msg, m.WParam, m.LParam);
    return;
  }
  TControl::DefaultHandler(m);
}

bool TWinControl::EraseBackground(TCanvas& canvas) {
  // clNone means no background; the false return makes PaintParentBackground look further up for
  // one.
  if (Color() == clNone) return false;
  canvas.Brush()->SetColor(Color());
  canvas.FillRect(ClientRect());
  return true;
}

void TWinControl::PaintWindow(TCanvas& canvas) { PaintControls(canvas, ClientRect()); }

// Lets a control show what lies behind it. The origin is shifted so that the parent draws in its
// own coordinates: for a child at 10, 20 the parent's point 10, 20 lands on the child's 0, 0. A
// parent that erased nothing has its own background fetched the same way first, and then its
// graphic controls that touch this control's bounds are drawn over it.
void PaintParentBackground(TWinControl* control, TCanvas& canvas) {
  TWinControl* parent = control ? control->Parent() : nullptr;
  if (!parent || !canvas.Bound()) return;
  canvas.Save();
  canvas.MoveOrigin(-control->Left(), -control->Top());
  if (parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&canvas), 0) == 0)
    PaintParentBackground(parent, canvas);
  parent->PaintControls(canvas, control->BoundsRect());
  canvas.Restore();
}

// Draws the graphic children from back to front; windowed ones have widgets of their own and are
// passed over. Each is drawn with its own corner at 0, 0 and its drawing clipped to its size. Its
// canvas borrows the painter just for the call of Paint, so an exception has to unbind and restore
// before it goes on.
void TWinControl::PaintControls(TCanvas& canvas, const TRect& clip) {
  QPainter* painter = canvas.PainterForStandIn();
  if (!painter) return;
  for (TControl* c : std::vector<TControl*>(controls_)) {
    auto* g = dynamic_cast<TGraphicControl*>(c);
    if (!g || !g->Visible() || IntersectRect(g->BoundsRect(), clip).IsEmpty()) continue;
    painter->save();
    painter->translate(g->Left(), g->Top());
    painter->setClipRect(QRect(0, 0, g->Width(), g->Height()), Qt::IntersectClip);
    g->canvas_->Bind(painter);
    g->canvas_->Font()->Assign(g->Font());
    try {
      g->Paint();
    } catch (...) {
      g->canvas_->Unbind();
      painter->restore();
      throw;
    }
    g->canvas_->Unbind();
    painter->restore();
  }
}

// ---- TCustomControl --------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TCustomControl) {}

TCustomControl::TCustomControl(rtl::TComponent* owner)
    : TWinControl(owner), canvas_(rtl::MakeOwned<TCanvas>()) {}
TCustomControl::~TCustomControl() = default;

// Paint comes first and the base class afterwards, so graphic children appear on top of what the
// control drew. The canvas is bound to the painter for Paint alone, and unbound on an exception
// too, as the painter belongs to the caller.
void TCustomControl::PaintWindow(TCanvas& canvas) {
  QPainter* painter = canvas.PainterForStandIn();
  canvas_->Bind(painter);
  canvas_->Font()->Assign(Font());
  try {
    Paint();
  } catch (...) {
    canvas_->Unbind();
    throw;
  }
  canvas_->Unbind();
  TWinControl::PaintWindow(canvas);
}

}  // namespace ui
