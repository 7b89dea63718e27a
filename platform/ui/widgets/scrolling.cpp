/*
 * Scrolls a control's content by moving its children, with one TControlScrollBar per direction
 * holding the range and the position. Requests from the Qt bars and the keyboard become WM_HSCROLL
 * or WM_VSCROLL and go through Dispatch to Scroll and SetPosition, while the wheel calls
 * SetPosition directly. UpdateScrollBars decides which bars show, and the client area in turn
 * depends on that, so the shown_ flags are shared by layout, painting and scrolling. The Qt bars
 * exist from CreateWnd to DestroyWnd; without them ranges and positions still work.
 */
#include "platform/ui/widgets/scrolling.h"

#include <QScrollBar>

#include <algorithm>
#include <vector>

#include "platform/ui/widgets/peer.h"

namespace ui {

namespace {

// A wheel notch scrolls three lines.
constexpr int kWheelLines = 3;

// The thumb keeps its low sixteen bits: 70000 is packed as 4464. Dispatch therefore asks the bar
// itself when the range is longer than that.
WPARAM ScrollParam(WPARAM code, int thumb) {
  return (static_cast<WPARAM>(static_cast<uint16_t>(thumb)) << 16) | (code & 0xFFFF);
}

}  // namespace

// The width grows with the screen's resolution: 17 at kLogicalDpi, 34 at twice that.
int ScrollBarSize() { return MulDiv(17, LogicalPixelsPerInch(), kLogicalDpi); }

// ---- TControlScrollBar -----------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TControlScrollBar) {
  b.Integer(u"Increment", &TControlScrollBar::Increment, &TControlScrollBar::SetIncrement, 8);
  b.Integer(u"Margin", &TControlScrollBar::Margin, &TControlScrollBar::SetMargin, 0);
  b.Integer(u"Range", &TControlScrollBar::Range, &TControlScrollBar::SetRange, 0);
  b.Integer(u"Position", &TControlScrollBar::Position, &TControlScrollBar::SetPosition, 0);
  b.Boolean(u"Smooth", &TControlScrollBar::Smooth, &TControlScrollBar::SetSmooth, false);
  b.Boolean(u"Tracking", &TControlScrollBar::Tracking, &TControlScrollBar::SetTracking, false);
  b.Boolean(u"Visible", &TControlScrollBar::Visible, &TControlScrollBar::SetVisible, true);
}

TControlScrollBar::TControlScrollBar(TScrollingWinControl* control, TScrollBarKind kind)
    : control_(control), kind_(kind) {}

TControlScrollBar::~TControlScrollBar() = default;

rtl::TPersistent* TControlScrollBar::GetOwner() { return control_; }

void TControlScrollBar::Assign(rtl::TPersistent* source) {
  auto* s = dynamic_cast<TControlScrollBar*>(source);
  if (!s) {
    rtl::TPersistent::Assign(source);
    return;
  }
  increment_ = s->increment_;
  margin_ = s->margin_;
  smooth_ = s->smooth_;
  tracking_ = s->tracking_;
  visible_ = s->visible_;
  // The range goes before the position, because SetPosition clamps to the range in force at that
  // moment.
  SetRange(s->range_);
  SetPosition(s->position_);
}

int TControlScrollBar::ControlSize() const {
  const TRect c = control_->ClientRect();
  return kind_ == sbHorizontal ? c.Width() : c.Height();
}

// A page is nine tenths of the view, so some of the old content stays in sight: 180 for a view of
// 200. The minimum of 1 lets a tiny control still move.
int TControlScrollBar::PageIncrement() const { return std::max(1, ControlSize() * 9 / 10); }

// The last position that still fills the view: a range of 500 in a view of 200 gives 300. A bar
// that is not shown gives 0, which brings its position back to the start.
int TControlScrollBar::ScrollRange() const { return shown_ ? std::max(0, range_ - ControlSize()) : 0; }

void TControlScrollBar::SetPosition(int value) {
  value = std::clamp(value, 0, ScrollRange());
  if (value != position_) {
    // The position is stored before the children move, so code that runs during ScrollBy sees the
    // new one. Going from 10 to 30 moves the content by -20.
    const int old = std::exchange(position_, value);
    if (kind_ == sbHorizontal)
      control_->ScrollBy(old - value, 0);
    else
      control_->ScrollBy(0, old - value);
  }
  // Runs for an unchanged position too, since the range or the view may have changed and the bar
  // must show that.
  SyncBar();
}

void TControlScrollBar::SetRange(int value) {
  value = std::max(0, value);
  if (value == range_) return;
  range_ = value;
  control_->UpdateScrollBars();
}

void TControlScrollBar::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  control_->UpdateScrollBars();
}

void TControlScrollBar::SetIncrement(int value) {
  increment_ = std::clamp(value, 1, 32767);
  SyncBar();
}

void TControlScrollBar::SetSmooth(bool value) {
  smooth_ = value;
  SyncBar();
}

void TControlScrollBar::SetMargin(int value) {
  if (value == margin_) return;
  margin_ = std::max(0, value);
  // CalcAutoRange adds the margin to the range, so a new layout is needed. Without AutoScroll the
  // range is the program's own and stays as it is.
  if (control_->AutoScroll()) control_->Realign();
}

void TControlScrollBar::Scroll(WPARAM code, int thumb) {
  // A line of a smooth bar is a tenth of a page, so it keeps its feel at any size.
  const int line = smooth_ ? std::max(1, PageIncrement() / 10) : increment_;
  // The targets are not checked here, because SetPosition clamps them. SB_ENDSCROLL falls to the
  // default and moves nothing.
  switch (code) {
    case SB_LINEUP: SetPosition(position_ - line); break;
    case SB_LINEDOWN: SetPosition(position_ + line); break;
    case SB_PAGEUP: SetPosition(position_ - PageIncrement()); break;
    case SB_PAGEDOWN: SetPosition(position_ + PageIncrement()); break;
    case SB_THUMBPOSITION: SetPosition(thumb); break;
    case SB_THUMBTRACK:
      // A bar that does not track leaves the content still during the drag and moves it on the
      // SB_THUMBPOSITION sent at release.
      if (tracking_) SetPosition(thumb);
      break;
    case SB_TOP: SetPosition(0); break;
    case SB_BOTTOM: SetPosition(ScrollRange()); break;
    default: break;
  }
}

void TControlScrollBar::SyncBar() {
  if (!bar_) return;
  // Setting the position of a pressed slider emits sliderMoved, which would come back here as
  // another SB_THUMBTRACK.
  const QSignalBlocker quiet(bar_);
  bar_->setRange(0, ScrollRange());
  // Qt sizes the thumb by page step against range plus page step: a view of 200 with a range of
  // 500 gives 200 / (300 + 200), the part in view. Hence the whole view and not PageIncrement.
  bar_->setPageStep(std::max(1, ControlSize()));
  bar_->setSingleStep(smooth_ ? std::max(1, PageIncrement() / 10) : increment_);
  // A thumb being dragged stays under the pointer unless the content follows it.
  if (!bar_->isSliderDown())
    bar_->setValue(position_);
  else if (tracking_)
    bar_->setSliderPosition(position_);
}

// ---- TScrollingWinControl --------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TScrollingWinControl) {
  b.Boolean(u"AutoScroll", &TScrollingWinControl::AutoScroll, &TScrollingWinControl::SetAutoScroll, false);
  b.Object(u"HorzScrollBar", &TScrollingWinControl::HorzScrollBar, nullptr);
  b.Object(u"VertScrollBar", &TScrollingWinControl::VertScrollBar, nullptr);
}

TScrollingWinControl::TScrollingWinControl(rtl::TComponent* owner)
    : TWinControl(owner),
      horz_(rtl::MakeOwned<TControlScrollBar>(this, sbHorizontal)),
      vert_(rtl::MakeOwned<TControlScrollBar>(this, sbVertical)) {}

TScrollingWinControl::~TScrollingWinControl() = default;

void TScrollingWinControl::SetAutoScroll(bool value) {
  if (value == autoScroll_) return;
  autoScroll_ = value;
  if (!value) {
    // A range of 0 hides the bar and returns the content to its start, so nothing stays scrolled
    // out of reach.
    horz_->SetRange(0);
    vert_->SetRange(0);
  }
  Realign();
}

void TScrollingWinControl::CalcAutoRange() {
  if (!autoScroll_ || IsLoading()) return;
  // A child's Left and Top are those of the scrolled content, so the position is added back: Left
  // 20 at position 30 with width 50 reaches to 100. Otherwise the range would shrink as the user
  // scrolls.
  int right = 0, rightAligned = 0, bottom = 0, bottomAligned = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    const TControl* c = Controls(i);
    if (!c->Visible()) continue;
    // Controls that stay at the near edge make the content; controls aligned to the far edge add their size.
    const TAnchors a = c->Anchors();
    if (c->Align() == alLeft || (c->Align() == alNone && (a & akLeft) && !(a & akRight)))
      right = std::max(right, horz_->position_ + c->Left() + c->Width());
    else if (c->Align() == alRight)
      rightAligned += c->Width();
    if (c->Align() == alTop || (c->Align() == alNone && (a & akTop) && !(a & akBottom)))
      bottom = std::max(bottom, vert_->position_ + c->Top() + c->Height());
    else if (c->Align() == alBottom)
      bottomAligned += c->Height();
  }
  // Both fields are written directly so that the bars are worked out once, with both new ranges
  // known. SetRange would do it after the first, against an old second range.
  horz_->range_ = right + rightAligned + horz_->margin_;
  vert_->range_ = bottom + bottomAligned + vert_->margin_;
  UpdateScrollBars();
}

void TScrollingWinControl::UpdateScrollBars() {
  // Changing the frame or a position can start a new layout, and CalcAutoRange would then come
  // back here half way through.
  if (updatingBars_) return;
  updatingBars_ = true;
  // Clears the flag on an exception too; left set, it would stop later updates.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{updatingBars_};
  const int sb = ScrollBarSize();
  // The room there is without any bar; a bar that shows takes room from the other direction.
  const TRect c = ClientRect();
  const int w = c.Width() + (vert_->shown_ ? sb : 0), h = c.Height() + (horz_->shown_ ? sb : 0);
  bool v = vert_->visible_ && vert_->range_ > h;
  const bool hz = horz_->visible_ && horz_->range_ > w - (v ? sb : 0);
  // The horizontal bar may itself make the vertical one necessary. With room for 200 by 100, bars
  // of 17 and ranges of 210 and 90, height alone fits, but the horizontal bar leaves 83, so both
  // show. No further pass is needed, as both are then on.
  if (hz && !v) v = vert_->visible_ && vert_->range_ > h - sb;
  if (v != vert_->shown_ || hz != horz_->shown_) {
    // Both flags change before FrameChanged, since CalcClientArea reads them to find the new
    // client area.
    vert_->shown_ = v;
    horz_->shown_ = hz;
    FrameChanged();
  }
  // A position past the new end comes back to it.
  horz_->SetPosition(horz_->position_);
  vert_->SetPosition(vert_->position_);
  PlaceBars();
}

void TScrollingWinControl::PlaceBars() {
  // The client area in the window's coordinates. The bars lie just outside it, in the strips that
  // CalcClientArea took off.
  const TRect c = Bounds(ClientOffset().X, ClientOffset().Y, ClientWidth(), ClientHeight());
  const int sb = ScrollBarSize();
  for (TControlScrollBar* s : {horz_.get(), vert_.get()}) {
    if (!s->bar_) continue;
    if (s->shown_) {
      if (s->kind_ == sbHorizontal)
        s->bar_->setGeometry(c.Left, c.Bottom, c.Width(), sb);
      else
        s->bar_->setGeometry(c.Right, c.Top, sb, c.Height());
      s->SyncBar();
      s->bar_->show();
      s->bar_->raise();
    } else {
      s->bar_->hide();
    }
  }
}

void TScrollingWinControl::CreateWnd() {
  TWinControl::CreateWnd();
  for (TControlScrollBar* s : {horz_.get(), vert_.get()}) {
    auto* bar = new QScrollBar(s->kind_ == sbHorizontal ? Qt::Horizontal : Qt::Vertical, Peer());
    // The slider's value then does not follow the thumb during a drag; the connections below turn
    // the movement into messages.
    bar->setTracking(false);
    // A click on a bar leaves the keyboard with the control that has it.
    bar->setFocusPolicy(Qt::NoFocus);
    bar->hide();
    s->bar_ = bar;
    const UINT msg = s->kind_ == sbHorizontal ? WM_HSCROLL : WM_VSCROLL;
    // Every request of the bar becomes the message; the bar then shows where the control really is.
    auto send = [this, s, msg](WPARAM code, int thumb) {
      try {
        Perform(msg, ScrollParam(code, thumb), 0);
      } catch (...) {
        HandleHandlerException(std::current_exception());
      }
      // Qt emits actionTriggered after moving the slider but before taking that place as its
      // value, so a position set here replaces Qt's own step. An untracked drag is left out, or
      // the thumb would jump back from under the pointer.
      if (s->bar_ && (code != SB_THUMBTRACK || s->tracking_)) s->bar_->setSliderPosition(s->position_);
    };
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [bar, send](int action) {
      switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: send(SB_LINEDOWN, 0); break;
        case QAbstractSlider::SliderSingleStepSub: send(SB_LINEUP, 0); break;
        case QAbstractSlider::SliderPageStepAdd: send(SB_PAGEDOWN, 0); break;
        case QAbstractSlider::SliderPageStepSub: send(SB_PAGEUP, 0); break;
        case QAbstractSlider::SliderToMinimum: send(SB_TOP, 0); break;
        case QAbstractSlider::SliderToMaximum: send(SB_BOTTOM, 0); break;
        case QAbstractSlider::SliderMove:
          // A slider that is not held down has no release to follow, so its move is sent as a
          // final position.
          send(bar->isSliderDown() ? SB_THUMBTRACK : SB_THUMBPOSITION, bar->sliderPosition());
          break;
        default: break;
      }
    });
    // The thumb under the mouse: the content follows it live when the bar tracks.
    QObject::connect(bar, &QAbstractSlider::sliderMoved, bar, [send](int at) { send(SB_THUMBTRACK, at); });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [bar, send] {
      // The final place goes out before the end of scrolling. For a bar that does not track, this
      // is the message that moves the content.
      send(SB_THUMBPOSITION, bar->sliderPosition());
      send(SB_ENDSCROLL, 0);
    });
  }
  PlaceBars();
}

void TScrollingWinControl::DestroyWnd() {
  // The bars go with the window; they are dropped first so nothing points at them.
  for (TControlScrollBar* s : {horz_.get(), vert_.get()}) delete std::exchange(s->bar_, nullptr);
  TWinControl::DestroyWnd();
}

void TScrollingWinControl::AdjustClientRect(TRect& rect) {
  // Aligned children are laid out over the whole content, shifted by the position: at position 30
  // with a range of 500, the rectangle runs from -30 to 470. Content smaller than the view gets
  // the full view.
  rect = Bounds(-horz_->position_, -vert_->position_, std::max(horz_->range_, ClientWidth()),
                std::max(vert_->range_, ClientHeight()));
  TWinControl::AdjustClientRect(rect);
}

void TScrollingWinControl::AlignControls(TControl* control, TRect& rect) {
  CalcAutoRange();
  // The bars that came or went changed the client area.
  rect = ClientRect();
  TWinControl::AlignControls(control, rect);
}

// The flags decide, not the Qt bars, so the result is right before a window exists. A width of 200
// with a frame of 2 and a vertical bar of 17 leaves 200 - 4 - 17 = 179.
void TScrollingWinControl::CalcClientArea(TRect& rect) {
  TWinControl::CalcClientArea(rect);
  const int f = FrameWidth(), sb = ScrollBarSize();
  rect = {rect.Left + f, rect.Top + f, rect.Right - f, rect.Bottom - f};
  if (vert_->shown_) rect.Right -= sb;
  if (horz_->shown_) rect.Bottom -= sb;
}

void TScrollingWinControl::PaintNonClient(TCanvas& canvas) {
  TWinControl::PaintNonClient(canvas);
  // With both bars shown, neither covers the square where they would meet, so it is filled here.
  if (!horz_->shown_ || !vert_->shown_) return;
  const TPoint o = ClientOffset();
  const int sb = ScrollBarSize();
  canvas.Brush()->SetColor(clBtnFace);
  canvas.FillRect(Bounds(o.X + ClientWidth(), o.Y + ClientHeight(), sb, sb));
}

void TScrollingWinControl::ScrollInView(TControl* control) {
  if (!control || control == this || !ContainsControl(control)) return;
  // The control's place in this control's client coordinates.
  TRect r = control->BoundsRect();
  // Each step adds a parent's place and client offset, until the rectangle is in this control's
  // coordinates. The ContainsControl test above ensures that the walk ends here.
  for (TWinControl* p = control->Parent(); p && p != this; p = p->Parent()) {
    const TPoint o = p->ClientOffset();
    r = OffsetRect(r, p->Left() + o.X, p->Top() + o.Y);
  }
  r = {r.Left - horz_->margin_, r.Top - vert_->margin_, r.Right + horz_->margin_, r.Bottom + vert_->margin_};
  // Moves by the least that brings the control into view, and not at all when it is in view
  // already. One larger than the view shows its start: from 50 to 300 in a view of 200, the move
  // is min(100, 50) = 50, which puts the start at 0.
  const auto bring = [](TControlScrollBar* bar, int start, int end, int size) {
    if (start < 0)
      bar->SetPosition(bar->Position() + start);
    else if (end > size)
      bar->SetPosition(bar->Position() + std::min(end - size, start));
  };
  bring(horz_.get(), r.Left, r.Right, ClientWidth());
  bring(vert_.get(), r.Top, r.Bottom, ClientHeight());
}

LRESULT TScrollingWinControl::DialogCode() const {
  // Arrow keys are claimed only while there is something to scroll, so that otherwise they stay
  // free for moving the focus.
  return !IsTopLevel() && (horz_->shown_ || vert_->shown_) ? DLGC_WANTARROWS : 0;
}

void TScrollingWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_HSCROLL:
    case WM_VSCROLL: {
      TControlScrollBar* bar = m.Msg == WM_HSCROLL ? horz_.get() : vert_.get();
      // By the Windows convention a nonzero LParam names a separate scroll bar control, so such a
      // message is not about these bars and goes to the base class.
      if (m.LParam != 0 || !bar->visible_) break;
      int thumb = static_cast<uint16_t>(m.WParam >> 16);
      // Sixteen bits carry the thumb's place; a longer range reads it from the bar itself.
      const WPARAM code = m.WParam & 0xFFFF;
      if (bar->bar_ && bar->ScrollRange() > 0xFFFF && (code == SB_THUMBPOSITION || code == SB_THUMBTRACK))
        thumb = bar->bar_->sliderPosition();
      bar->Scroll(code, thumb);
      m.Result = 0;
      return;
    }
    case WM_KEYDOWN: {
      // A scrolling control that has the keyboard itself scrolls with the arrows, the page keys, Home and
      // End.
      const bool horizontal = m.WParam == VK_LEFT || m.WParam == VK_RIGHT;
      // SB_ENDSCROLL stands here for a key that does not scroll.
      WPARAM code = SB_ENDSCROLL;
      switch (m.WParam) {
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: break;
      }
      // Home, End and the page keys act on the vertical bar. When the bar of the key's direction
      // is not shown, the key goes on to the base class.
      if (code == SB_ENDSCROLL || !(horizontal ? horz_ : vert_)->shown_) break;
      Perform(horizontal ? WM_HSCROLL : WM_VSCROLL, code);
      m.Result = 0;
      return;
    }
    case WM_MOUSEWHEEL: {
      const int delta = static_cast<int16_t>((m.WParam >> 16) & 0xFFFF);
      // The wheel turns the horizontal bar with Shift held, or when there is no vertical bar to
      // turn.
      TControlScrollBar* bar = (m.WParam & MK_SHIFT) || !vert_->shown_ ? horz_.get() : vert_.get();
      if (!bar->shown_ || !Enabled()) break;
      // Notches come in parts on some devices: the rest waits for the next one.
      wheelRest_ += delta * kWheelLines;
      const int lines = wheelRest_ / WHEEL_DELTA;
      wheelRest_ -= lines * WHEEL_DELTA;
      const int line = bar->smooth_ ? std::max(1, bar->PageIncrement() / 10) : bar->increment_;
      // A positive turn is away from the user and scrolls back towards the start, hence the minus.
      bar->SetPosition(bar->position_ - lines * line);
      m.Result = 0;
      return;
    }
    default: break;
  }
  TWinControl::Dispatch(m);
}

// ---- TScrollBox ------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TScrollBox) {
  b.Enum(u"BorderStyle", &TScrollBox::BorderStyle, &TScrollBox::SetBorderStyle,
         rtl::EnumTypeOf<TFormBorderStyle>(), bsSingle);
  b.Boolean(u"AutoScroll", &TScrollBox::AutoScroll, &TScrollBox::SetAutoScroll, true);
}

TScrollBox::TScrollBox(rtl::TComponent* owner) : TScrollingWinControl(owner) {
  SetAutoScroll(true);
  SetBounds(0, 0, 185, 41);
}

void TScrollBox::SetBorderStyle(TFormBorderStyle value) {
  // The box knows two looks, so a style other than bsNone counts as bsSingle.
  value = value == bsNone ? bsNone : bsSingle;
  if (value == borderStyle_) return;
  borderStyle_ = value;
  FrameChanged();
}

void TScrollBox::PaintNonClient(TCanvas& canvas) {
  TScrollingWinControl::PaintNonClient(canvas);
  if (borderStyle_ != bsSingle) return;
  // A sunken edge: shadow above and left, light below and right, two lines deep.
  const int w = Width(), h = Height();
  const auto line = [&canvas](TColor color, TRect r) {
    canvas.Brush()->SetColor(color);
    canvas.FillRect(r);
  };
  // Right and bottom edges of a rectangle are exclusive: at a width of 100 the shadow covers
  // columns 0 to 98 and leaves column 99 to the highlight, which so owns the two corners they
  // share.
  line(clBtnShadow, Rect(0, 0, w - 1, 1));
  line(clBtnShadow, Rect(0, 0, 1, h - 1));
  line(clBtnHighlight, Rect(0, h - 1, w, h));
  line(clBtnHighlight, Rect(w - 1, 0, w, h));
  line(cl3DDkShadow, Rect(1, 1, w - 2, 2));
  line(cl3DDkShadow, Rect(1, 1, 2, h - 2));
  line(cl3DLight, Rect(1, h - 2, w - 1, h - 1));
  line(cl3DLight, Rect(w - 2, 1, w - 1, h - 1));
}

}  // namespace ui
