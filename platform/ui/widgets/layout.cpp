// Alignment, anchors, automatic size and scaling, as the class library does them: a parent places its
// children in one pass over its client rectangle (AlignControls) whenever a child's bounds, visibility or
// alignment or its own size change, once per burst of changes between DisableAlign and EnableAlign.
#include <algorithm>
#include <climits>
#include <vector>

#include "platform/ui/widgets/controls.h"

namespace ui {

namespace {

// The anchors an alignment implies.
TAnchors AnchorsOfAlign(TAlign align) {
  switch (align) {
    case alTop: return {akLeft, akTop, akRight};
    case alBottom: return {akLeft, akRight, akBottom};
    case alLeft: return {akLeft, akTop, akBottom};
    case alRight: return {akRight, akTop, akBottom};
    case alClient: return {akLeft, akTop, akRight, akBottom};
    default: return {akLeft, akTop};
  }
}

// Whether c1 goes before c2 among the controls of one alignment: by position, the nearer to the edge first.
bool InsertBefore(const TControl* c1, const TControl* c2, TAlign align) {
  switch (align) {
    case alTop: return c1->Top() < c2->Top();
    case alBottom: return c1->Top() + c1->Height() >= c2->Top() + c2->Height();
    case alLeft: return c1->Left() < c2->Left();
    case alRight: return c1->Left() + c1->Width() >= c2->Left() + c2->Width();
    default: return false;
  }
}

// One axis of an anchored control: its new start and length from what the anchors keep.
void AnchorAxis(bool nearEdge, bool farEdge, int rule, int originalParent, int parent, int& start,
                int& length) {
  if (farEdge) {
    if (nearEdge)
      length = parent - (originalParent - rule);  // the rule is the original length
    else
      start = parent - (originalParent - rule);  // the original start
  } else if (!nearEdge) {
    start = MulDiv(rule, parent, originalParent) - length / 2;  // the original middle, kept in proportion
  }
}

}  // namespace

// ---- TControl --------------------------------------------------------------------------------------------

void TControl::SetAlign(TAlign value) {
  if (value != align_) {
    const TAlign old = align_;
    align_ = value;
    anchors_ = AnchorsOfAlign(value);
    if (!IsLoading() && value != alCustom && old != alCustom) {
      // From a top or bottom bar to a side bar (or back), the size turns with it.
      const bool wasHorizontal = old == alTop || old == alBottom;
      const bool isVertical = value == alLeft || value == alRight;
      if (wasHorizontal == isVertical && old != alNone && old != alClient && value != alNone &&
          value != alClient)
        SetBounds(left_, top_, height_, width_);
      else
        AdjustSize();
    }
  }
  RequestAlign();
}

void TControl::SetAnchors(TAnchors value) {
  if (value == anchors_) return;
  anchors_ = value;
  UpdateAnchorRules();
}

void TControl::SetAutoSize(bool value) {
  if (value == autoSize_) return;
  autoSize_ = value;
  if (value) AdjustSize();
}

bool TControl::CanAutoSize(int&, int&) { return true; }

void TControl::AdjustSize() {
  if (IsLoading()) return;
  // SetBounds runs AutoSize; a size that did not change leaves everything as it is.
  SetBounds(left_, top_, width_, height_);
}

bool TControl::DoCanAutoSize(int& newWidth, int& newHeight) {
  if (align_ == alClient) return true;
  int w = newWidth, h = newHeight;
  if (!CanAutoSize(w, h)) return false;
  if (align_ == alNone || align_ == alLeft || align_ == alRight || align_ == alCustom) newWidth = w;
  if (align_ == alNone || align_ == alTop || align_ == alBottom || align_ == alCustom) newHeight = h;
  return true;
}

void TControl::PlaceKeepingAnchors(int left, int top, int width, int height) {
  struct Move {
    TControl* c;
    ~Move() { c->anchorMove_ = false; }
  } move{this};
  anchorMove_ = true;
  SetBounds(left, top, width, height);
}

void TControl::RequestAlign() {
  if (parent_) parent_->AlignControl(this);
}

void TControl::UpdateAnchorRules() {
  if (anchorMove_ || IsLoading()) return;
  if (anchors_ == TAnchors{akLeft, akTop}) {
    originalParentSize_ = {};
    return;
  }
  const bool left = anchors_ & akLeft, right = anchors_ & akRight;
  const bool top = anchors_ & akTop, bottom = anchors_ & akBottom;
  anchorRules_.X = right ? (left ? width_ : left_) : left_ + width_ / 2;
  anchorRules_.Y = bottom ? (top ? height_ : top_) : top_ + height_ / 2;
  if (parent_) {
    const TRect c = parent_->ClientRect();
    originalParentSize_ = {c.Right, c.Bottom};
  }
}

void TControl::Loaded() {
  rtl::TComponent::Loaded();
  UpdateAnchorRules();
  // What changed while loading is aligned now, once, in the order the text gave.
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->alignNeeded_ && w->alignLevel_ == 0) w->Realign();
}

void TControl::ScaleBy(int m, int d) {
  const TPoint at{left_, top_};
  ChangeScale(m, d);
  SetBounds(at.X, at.Y, width_, height_);
}

void TControl::ChangeScale(int m, int d) {
  if (m == d || d == 0) return;
  // Edges scale, not lengths, so that neighbours that touched still touch.
  const int x = MulDiv(left_, m, d), y = MulDiv(top_, m, d);
  // The parent scales too, after its children: the anchors' distances scale with them instead of being taken
  // from a parent that has not been scaled yet.
  PlaceKeepingAnchors(x, y, MulDiv(left_ + width_, m, d) - x, MulDiv(top_ + height_, m, d) - y);
  anchorRules_ = {MulDiv(anchorRules_.X, m, d), MulDiv(anchorRules_.Y, m, d)};
  originalParentSize_ = {MulDiv(originalParentSize_.X, m, d), MulDiv(originalParentSize_.Y, m, d)};
  if (!parentFont_) font_->SetHeight(MulDiv(font_->Height(), m, d));
}

// ---- TWinControl -----------------------------------------------------------------------------------------

void TWinControl::EnableAlign() {
  if (alignLevel_ > 0 && --alignLevel_ == 0 && alignNeeded_) Realign();
}

void TWinControl::AlignControl(TControl* control) {
  if (IsDestroying()) return;
  if (alignLevel_ != 0 || IsLoading()) {
    alignNeeded_ = true;
    return;
  }
  struct Level {
    TWinControl* self;
    ~Level() {
      // What the children asked for while they were placed is done already.
      self->alignNeeded_ = false;
      --self->alignLevel_;
    }
  } level{this};
  DisableAlign();
  TRect r = ClientRect();
  AlignControls(control, r);
}

void TWinControl::AlignControls(TControl* control, TRect& rect) {
  AdjustClientRect(rect);
  const bool work = std::any_of(controls_.begin(), controls_.end(), [](const TControl* c) {
    return c->align_ != alNone || !(c->anchors_ == TAnchors{akLeft, akTop});
  });
  if (work) {
    std::vector<TControl*> list;
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
      list.clear();
      if (control && control->parent_ == this && control->visible_ && control->align_ == align)
        list.push_back(control);
      for (TControl* c : controls_) {
        if (c == control || c->align_ != align || !c->visible_) continue;
        auto at = list.begin();
        while (at != list.end() && !InsertBefore(c, *at, align)) ++at;
        list.insert(at, c);
      }
      for (TControl* c : list) {
        int left = rect.Left, top = rect.Top, width = rect.Width(), height = c->height_;
        switch (align) {
          case alTop: rect.Top += height; break;
          case alBottom:
            rect.Bottom -= height;
            top = rect.Bottom;
            break;
          case alLeft:
            width = c->width_;
            height = rect.Height();
            rect.Left += width;
            break;
          case alRight:
            width = c->width_;
            height = rect.Height();
            rect.Right -= width;
            left = rect.Right;
            break;
          default: height = rect.Height(); break;
        }
        c->PlaceKeepingAnchors(left, top, width, height);
        // A control that kept another size (AutoSize) takes the room it kept.
        switch (align) {
          case alTop: rect.Top -= height - c->height_; break;
          case alBottom: rect.Bottom += height - c->height_; break;
          case alLeft: rect.Left -= width - c->width_; break;
          case alRight: rect.Right += width - c->width_; break;
          default: break;
        }
      }
    }
    // Anchored controls keep their distances to the edges they are anchored to.
    const TRect client = ClientRect();
    for (TControl* c : std::vector<TControl*>(controls_)) {
      if (c->align_ != alNone || c->originalParentSize_.X == 0 || c->originalParentSize_.Y == 0) continue;
      int left = c->left_, top = c->top_, width = c->width_, height = c->height_;
      AnchorAxis(c->anchors_ & akLeft, c->anchors_ & akRight, c->anchorRules_.X, c->originalParentSize_.X,
                 client.Right, left, width);
      AnchorAxis(c->anchors_ & akTop, c->anchors_ & akBottom, c->anchorRules_.Y, c->originalParentSize_.Y,
                 client.Bottom, top, height);
      c->PlaceKeepingAnchors(left, top, width, height);
    }
  }
  if (AutoSize()) AdjustSize();
}

bool TWinControl::CanAutoSize(int& newWidth, int& newHeight) {
  // The children's extent (client-aligned ones follow the size, so they do not decide it), plus the frame.
  if (align_ == alClient || controls_.empty()) return true;
  int right = 0, bottom = 0;
  bool any = false;
  for (const TControl* c : controls_) {
    if (!c->visible_ || c->align_ == alClient) continue;
    any = true;
    right = std::max(right, c->left_ + c->width_);
    bottom = std::max(bottom, c->top_ + c->height_);
  }
  if (!any) return true;
  TRect r = ClientRect();
  AdjustClientRect(r);
  newWidth = width_ - r.Width() + right;
  newHeight = height_ - r.Height() + bottom;
  return true;
}

void TWinControl::ChangeScale(int m, int d) {
  if (m == d || d == 0) return;
  DisableAlign();
  try {
    for (TControl* c : std::vector<TControl*>(controls_)) c->ChangeScale(m, d);
    TControl::ChangeScale(m, d);
  } catch (...) {
    --alignLevel_;  // a half-scaled control is not realigned on the way out
    throw;
  }
  EnableAlign();
}

void TWinControl::ScrollBy(int deltaX, int deltaY) {
  if (deltaX == 0 && deltaY == 0) return;
  for (TControl* c : controls_) {
    c->left_ += deltaX;
    c->top_ += deltaY;
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->UpdatePeerGeometry();
    c->UpdateAnchorRules();
  }
  Invalidate();
  Realign();
}

}  // namespace ui
