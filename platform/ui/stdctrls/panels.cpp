/*
 * Paints panels and bevels out of nested frames. The panel setters here store their value and then
 * either repaint, when only the caption's look changes, or go through ContentChanged, which also
 * realigns the children. Paint works from the outside in, with Frame3D shrinking one rectangle at
 * each layer, while ContentRect adds up the same widths so that AdjustClientRect can place the
 * children. The two must agree, or children would cover the bevels or leave a gap. TBevel draws
 * its shapes with the same Frame3D or with pairs of lines.
 */
#include "platform/ui/stdctrls/panels.h"

#include <algorithm>

#include "platform/ui/stdctrls/drawtext.h"

namespace ui {

// The rectangle is both input and result, so calls can be chained to nest frames. A width of zero
// or less draws nothing, and the loop stops early once the rectangle is empty. The brush's colour
// and style are put back at the end.
void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int width) {
  TBrush& brush = *canvas.Brush();
  const TColor oldColor = brush.Color();
  const TBrushStyle oldStyle = brush.Style();
  brush.SetStyle(bsSolid);
  for (; width > 0 && !rect.IsEmpty(); --width) {
    const TRect r = rect;
    brush.SetColor(topColor);
    // The top and left strips stop a pixel short, so the corners at top right and bottom left take
    // bottomColor. For 0, 0, 10, 5 the top strip covers x 0 to 8, the right one x 9, and the next
    // round starts from 1, 1, 9, 4.
    canvas.FillRect(Rect(r.Left, r.Top, r.Right - 1, r.Top + 1));
    canvas.FillRect(Rect(r.Left, r.Top, r.Left + 1, r.Bottom - 1));
    brush.SetColor(bottomColor);
    canvas.FillRect(Rect(r.Right - 1, r.Top, r.Right, r.Bottom));
    canvas.FillRect(Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom));
    rect = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  }
  brush.SetColor(oldColor);
  brush.SetStyle(oldStyle);
}

RTL_DEFINE_CLASS(TCustomPanel) {}

// Where an entry ends in a default, it repeats the field's initial value in panels.h; change both
// together.
RTL_DEFINE_CLASS(TPanel) {
  b.Text(u"Caption", &TPanel::Caption, &TPanel::SetCaption);
  b.Enum(u"Alignment", &TPanel::Alignment, &TPanel::SetAlignment, EnumInfo(taLeftJustify), taCenter);
  b.Enum(u"VerticalAlignment", &TPanel::VerticalAlignment, &TPanel::SetVerticalAlignment,
         EnumInfo(taAlignTop), taVerticalCenter);
  b.Enum(u"BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner, EnumInfo(bvNone), bvNone);
  b.Enum(u"BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter, EnumInfo(bvNone), bvRaised);
  b.Integer(u"BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth, 1);
  b.Integer(u"BorderWidth", &TPanel::BorderWidth, &TPanel::SetBorderWidth, 0);
  b.Enum(u"BorderStyle", &TPanel::BorderStyle, &TPanel::SetBorderStyle, EnumInfo(bsNone), bsNone);
  b.Boolean(u"ParentBackground", &TPanel::ParentBackground, &TPanel::SetParentBackground, true);
  b.Boolean(u"FullRepaint", &TPanel::FullRepaint, &TPanel::SetFullRepaint, true);
  b.Boolean(u"ShowCaption", &TPanel::ShowCaption, &TPanel::SetShowCaption, true);
}

TCustomPanel::TCustomPanel(rtl::TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 185, 41); }
TCustomPanel::~TCustomPanel() = default;

void TCustomPanel::SetAlignment(TAlignment value) {
  alignment_ = value;
  Invalidate();
}

void TCustomPanel::SetVerticalAlignment(TVerticalAlignment value) {
  verticalAlignment_ = value;
  Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut value) {
  bevelInner_ = value;
  ContentChanged();
}

void TCustomPanel::SetBevelOuter(TBevelCut value) {
  bevelOuter_ = value;
  ContentChanged();
}

void TCustomPanel::SetBevelWidth(int value) {
  // At least 1: a bevel is switched off by its cut, bvNone, not by its width.
  bevelWidth_ = std::max(1, value);
  ContentChanged();
}

void TCustomPanel::SetBorderWidth(int value) {
  borderWidth_ = std::max(0, value);
  ContentChanged();
}

void TCustomPanel::SetBorderStyle(TFormBorderStyle value) {
  // Checked before the field changes, so a refused value leaves the panel as it was.
  if (value != bsNone && value != bsSingle)
    throw rtl::EInvalidOperation(u"A panel's border style is bsNone or bsSingle");
  borderStyle_ = value;
  ContentChanged();
}

void TCustomPanel::SetShowCaption(bool value) {
  showCaption_ = value;
  Invalidate();
}

void TCustomPanel::TextChanged() {
  TCustomControl::TextChanged();
  Invalidate();
}

namespace {
constexpr int kEdgeWidth = 2;  // the sunken edge of bsSingle
}  // namespace

void TCustomPanel::ContentChanged() {
  Invalidate();
  // Aligned children sit inside the edge, the border and the bevels.
  Realign();
}

void TCustomPanel::AdjustClientRect(TRect& rect) {
  TCustomControl::AdjustClientRect(rect);
  const TRect content = ContentRect();
  // Intersecting keeps whatever the base class has already taken off the rectangle.
  rect = IntersectRect(rect, content);
}

TRect TCustomPanel::ContentRect() const {
  // With bsSingle, a border of 3 and two bevels of width 1 the inset is 2 + 3 + 1 + 1 = 7, so a
  // client area of 185 by 41 leaves 171 by 27.
  int inset = borderWidth_ + (borderStyle_ == bsSingle ? kEdgeWidth : 0);
  if (bevelOuter_ != bvNone) inset += bevelWidth_;
  if (bevelInner_ != bvNone) inset += bevelWidth_;
  const TRect c = ClientRect();
  TRect r{c.Left + inset, c.Top + inset, c.Right - inset, c.Bottom - inset};
  // A panel smaller than its insets gets an empty area, not an inverted one.
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

void TCustomPanel::DrawCaption(TCanvas& canvas, TRect& rect, uint32_t flags) {
  DrawText(canvas, Caption(), rect, flags);
}

void TCustomPanel::Paint() {
  TCanvas& canvas = *Canvas();
  TRect rect = ClientRect();
  const TPanelColors colors = PaintColors();
  // A bevel: highlight over shadow, or the reverse when lowered.
  auto bevelColors = [&](TBevelCut cut, TColor& top, TColor& bottom) {
    // Only bvLowered swaps the colours; bvSpace is drawn as bvRaised is.
    top = cut == bvLowered ? colors.Shadow : colors.Highlight;
    bottom = cut == bvLowered ? colors.Highlight : colors.Shadow;
  };
  if (borderStyle_ == bsSingle) {
    // Two frames of one pixel make up kEdgeWidth, which ContentRect counts. Their colours are
    // fixed and do not come from PaintColors.
    Frame3D(canvas, rect, clBtnShadow, clBtnHighlight, 1);
    Frame3D(canvas, rect, cl3DDkShadow, cl3DLight, 1);
  }
  TColor top, bottom;
  if (bevelOuter_ != bvNone) {
    bevelColors(bevelOuter_, top, bottom);
    Frame3D(canvas, rect, top, bottom, bevelWidth_);
  }
  Frame3D(canvas, rect, colors.Face, colors.Face, borderWidth_);
  if (bevelInner_ != bvNone) {
    bevelColors(bevelInner_, top, bottom);
    Frame3D(canvas, rect, top, bottom, bevelWidth_);
  }
  canvas.Brush()->SetColor(colors.Face);
  canvas.Brush()->SetStyle(bsSolid);
  canvas.FillRect(rect);
  if (showCaption_ && !Caption().empty()) {
    canvas.Brush()->SetStyle(bsClear);
    canvas.Font()->Assign(Font());
    // Both tables are indexed by the enum values, so their entries must stand in the order of the
    // enumerators.
    constexpr uint32_t kHorizontal[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    constexpr uint32_t kVertical[] = {DT_TOP, DT_BOTTOM, DT_VCENTER};
    DrawCaption(canvas, rect,
                DT_EXPANDTABS | DT_SINGLELINE | kVertical[verticalAlignment_] | kHorizontal[alignment_]);
  }
}

// ---- Bevel
// -------------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TBevel) {
  b.Enum(u"Shape", &TBevel::Shape, &TBevel::SetShape, EnumInfo(bsBox), bsBox);
  b.Enum(u"Style", &TBevel::Style, &TBevel::SetStyle, EnumInfo(bsLowered), bsLowered);
}

TBevel::TBevel(rtl::TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 50, 50); }

void TBevel::SetShape(TBevelShape value) {
  if (shape_ == value) return;
  shape_ = value;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle value) {
  if (style_ == value) return;
  style_ = value;
  Invalidate();
}

void TBevel::Paint() {
  TCanvas& canvas = *Canvas();
  const TColor first = style_ == bsLowered ? clBtnShadow : clBtnHighlight;
  const TColor second = style_ == bsLowered ? clBtnHighlight : clBtnShadow;
  const int w = Width(), h = Height();
  // A line is two pixels: the first colour, then the second beside it.
  auto line = [&](int x1, int y1, int x2, int y2, TColor color) {
    canvas.Pen()->SetColor(color);
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
  };
  TRect rect = Rect(0, 0, w, h);
  switch (shape_) {
    case bsBox: Frame3D(canvas, rect, first, second, 1); break;
    case bsFrame:
      Frame3D(canvas, rect, first, second, 1);
      // Works on the rectangle the first call shrank, so the reversed colours land just inside and
      // the frame looks like a groove, or like a ridge when raised.
      Frame3D(canvas, rect, second, first, 1);
      break;
    case bsTopLine:
      line(0, 0, w, 0, first);
      line(0, 1, w, 1, second);
      break;
    case bsBottomLine:
      // With a height of 50 the pair takes rows 48 and 49.
      line(0, h - 2, w, h - 2, first);
      line(0, h - 1, w, h - 1, second);
      break;
    case bsLeftLine:
      line(0, 0, 0, h, first);
      line(1, 0, 1, h, second);
      break;
    case bsRightLine:
      line(w - 2, 0, w - 2, h, first);
      line(w - 1, 0, w - 1, h, second);
      break;
    case bsSpacer: break;
  }
}

}  // namespace ui
