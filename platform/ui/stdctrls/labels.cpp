/*
 * Paints a caption and keeps the control's size fitted to it. Painting and measuring share one
 * path, DoDrawText and then DrawLabelText, where DT_CALCRECT turns drawing into measuring, so both
 * work with the same font and prefix handling. Setters that can change the caption's extent call
 * AdjustBounds before Invalidate, while the others here only repaint. Dispatch answers the
 * accelerator by moving the focus to another control.
 */
#include "platform/ui/stdctrls/labels.h"

#include "platform/ui/stdctrls/drawtext.h"
#include "platform/ui/widgets/keys.h"

namespace ui {

namespace {
// Indexed by the TAlignment value in Paint, so the entries must stay in the order of that
// enumeration.
constexpr uint32_t kAlignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
}  // namespace

RTL_DEFINE_CLASS(TCustomLabel) {}

RTL_DEFINE_CLASS(TLabel) {
  b.Text(u"Caption", &TLabel::Caption, &TLabel::SetCaption);
  b.Enum(u"Alignment", &TLabel::Alignment, &TLabel::SetAlignment, EnumInfo(taLeftJustify), taLeftJustify);
  b.Boolean(u"AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize, true);
  b.Enum(u"Layout", &TLabel::Layout, &TLabel::SetLayout, EnumInfo(tlTop), tlTop);
  b.Boolean(u"WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap, false);
  b.Boolean(u"ShowAccelChar", &TLabel::ShowAccelChar, &TLabel::SetShowAccelChar, true);
  b.Boolean(u"Transparent", &TLabel::Transparent, &TLabel::SetTransparent, false);
  b.Object(u"FocusControl", &TLabel::FocusControl, &TLabel::SetFocusControl);
  b.Enum(u"EllipsisPosition", &TLabel::EllipsisPosition, &TLabel::SetEllipsisPosition, EnumInfo(epNone),
         epNone);
  b.Integer(u"GlowSize", &TLabel::GlowSize, &TLabel::SetGlowSize, 0);
}

TCustomLabel::TCustomLabel(rtl::TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 65, 17); }
TCustomLabel::~TCustomLabel() = default;

void TCustomLabel::SetAlignment(TAlignment value) {
  if (value == alignment_) return;
  alignment_ = value;
  Invalidate();
}

void TCustomLabel::SetAutoSize(bool value) {
  if (value == autoSize_) return;
  autoSize_ = value;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout value) {
  if (value == layout_) return;
  layout_ = value;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool value) {
  if (value == wordWrap_) return;
  wordWrap_ = value;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value) {
  if (value == showAccelChar_) return;
  showAccelChar_ = value;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  Invalidate();
}

void TCustomLabel::SetEllipsisPosition(TEllipsisPosition value) {
  if (value == ellipsisPosition_) return;
  ellipsisPosition_ = value;
  Invalidate();
}

void TCustomLabel::SetGlowSize(int value) {
  if (value == glowSize_) return;
  glowSize_ = value;
  Invalidate();
}

void TCustomLabel::TextChanged() {
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::FontChanged() {
  AdjustBounds();
  TGraphicControl::FontChanged();
}

void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  // Has to follow the base call, because AdjustBounds returns early while csReading or csLoading
  // is set; the fitting that the setters skipped during loading is made up here.
  AdjustBounds();
}

void TCustomLabel::Paint() {
  TCanvas& canvas = *Canvas();
  if (!transparent_) {
    canvas.Brush()->SetColor(Color());
    canvas.Brush()->SetStyle(bsSolid);
    canvas.FillRect(ClientRect());
  }
  canvas.Brush()->SetStyle(bsClear);
  TRect rect = ClientRect();
  const uint32_t flags = DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0) | kAlignments[alignment_];
  if (layout_ != tlTop) {
    // Measured on a copy, because DT_CALCRECT changes the rectangle. With a height of 50 and text
    // ending at 20, 30 pixels are free: tlBottom moves the text down by 30, tlCenter by 15.
    TRect calc = rect;
    DoDrawText(calc, flags | DT_CALCRECT);
    const int free = Height() - calc.Bottom;
    rect = OffsetRect(rect, 0, layout_ == tlBottom ? free : free / 2);
  }
  DoDrawText(rect, flags);
}

void TCustomLabel::DoDrawText(TRect& rect, uint32_t flags) {
  rtl::String text = GetLabelText();
  // An empty caption (or a lone "&") still measures one line high.
  if ((flags & DT_CALCRECT) && (text.empty() || (showAccelChar_ && text == u"&"))) text += u' ';
  if (!showAccelChar_) flags |= DT_NOPREFIX;
  TCanvas& canvas = *Canvas();
  // Assigned anew on each call, which also takes back the colour that DrawLabelText leaves in the
  // canvas font for a disabled label.
  canvas.Font()->Assign(Font());
  // An ellipsis takes the place of wrapping, so DT_WORDBREAK goes even when wordWrap_ is set; a
  // label that sizes itself ignores ellipsisPosition_.
  if (ellipsisPosition_ != epNone && !autoSize_) {
    flags &= ~(DT_WORDBREAK | DT_PATH_ELLIPSIS | DT_END_ELLIPSIS | DT_WORD_ELLIPSIS);
    flags |= ellipsisPosition_ == epPathEllipsis  ? DT_PATH_ELLIPSIS
             : ellipsisPosition_ == epEndEllipsis ? DT_END_ELLIPSIS
                                                  : DT_WORD_ELLIPSIS;
  }
  DrawLabelText(canvas, text, rect, flags);
}

void TCustomLabel::DrawLabelText(TCanvas& canvas, rtl::StringView text, TRect& rect, uint32_t flags) {
  if (!Enabled() && !(flags & DT_CALCRECT)) {
    // Disabled text is embossed: a highlight one pixel down and right, the shadow over it.
    TRect shifted = OffsetRect(rect, 1, 1);
    canvas.Font()->SetColor(clBtnHighlight);
    DrawText(canvas, text, shifted, flags);
    canvas.Font()->SetColor(clBtnShadow);
  }
  DrawText(canvas, text, rect, flags);
}

void TCustomLabel::AdjustBounds() {
  if (!autoSize_ || ComponentState().Contains(rtl::csReading) || ComponentState().Contains(rtl::csLoading))
    return;
  // With word wrap the current width is the limit at which lines break; the measured right and
  // bottom then become the new width and height.
  TRect rect = ClientRect();
  DoDrawText(rect, DT_EXPANDTABS | DT_CALCRECT | (wordWrap_ ? DT_WORDBREAK : 0));
  int left = Left();
  // Keeps the right edge in place: at left 100 and width 65, a caption 40 wide moves the left to
  // 125, and the edge stays at 165.
  if (alignment_ == taRightJustify) left += Width() - rect.Right;
  SetBounds(left, Top(), rect.Right, rect.Bottom);
}

void TCustomLabel::Dispatch(TMessage& m) {
  if (m.Msg == CM_DIALOGCHAR) {
    TWinControl* target = focusControl_.Get();
    // If one condition fails, the message goes on to the base class. The accelerator is looked up
    // in Caption(), not in the text that GetLabelText supplies.
    if (target && Enabled() && showAccelChar_ && IsAccel(static_cast<char16_t>(m.WParam), Caption()) &&
        target->CanFocus()) {
      m.Result = 1;
      target->SetFocus();
      return;
    }
  }
  TGraphicControl::Dispatch(m);
}

}  // namespace ui
