/*
 * Draws the panel, the group box and the dividers through their skin's style, with plain drawing
 * or platform values where that style is disabled. In the group box one caption measurement ties
 * things together: CaptionRect places the text, the frame is clipped around it or the divider
 * starts after it, and AdjustClientRect keeps the children below the caption line. A change of
 * caption, frame style or 3D look goes through ContentChanged, while a change of transparency
 * needs a new window. The scroll box paints its background through a style hook, which has to be
 * registered by class name and taken back at the end.
 */
#include "framework/visual/panels.h"

#include "framework/visual/bitmaputils.h"
#include "framework/visual/windowutils.h"
#include "platform/ui/graphics/graphutil.h"
#include "platform/ui/stdctrls/drawtext.h"
#include "platform/ui/widgets/keys.h"

namespace vl {

RTL_DEFINE_CLASS(TXCustomPanel) { b.Implements<IXObservable>(); }
RTL_DEFINE_CLASS(TXPanel) {}

// Starts from the platform's colours and replaces one by one those the style supplies, so a style
// that defines just the fill keeps the platform's edges.
ui::TCustomPanel::TPanelColors TXCustomPanel::PaintColors() const {
  TPanelColors colors = ui::TPanel::PaintColors();
  ui::TCustomStyleServices& style = SkinStyle();
  if (!style.Enabled()) return colors;
  const ui::TElementDetails panel = ui::GetElementDetails(ui::tpPanelBackground);
  auto take = [&](ui::TElementColor which, ui::TColor& into) {
    ui::TColor c;
    // A style may answer with clNone, meaning no colour; the platform's value then stays.
    if (style.GetElementColor(panel, which, c) && c != ui::clNone) into = c;
  };
  take(ui::ecFillColor, colors.Face);
  take(ui::ecEdgeHighLightColor, colors.Highlight);
  take(ui::ecEdgeShadowColor, colors.Shadow);
  return colors;
}

void TXCustomPanel::DrawCaption(ui::TCanvas& canvas, ui::TRect& rect, uint32_t flags) {
  ui::TCustomStyleServices& style = SkinStyle();
  if (!style.Enabled()) {
    ui::DrawText(canvas, Caption(), rect, flags);
    return;
  }
  const ui::TElementDetails panel = ui::GetElementDetails(ui::tpPanelBackground);
  ui::TColor color;
  // Without a text colour from the style the caption takes the colour of the canvas's font.
  if (!style.GetElementColor(panel, ui::ecTextColor, color) || color == ui::clNone)
    color = canvas.Font()->Color();
  style.DrawText(canvas, panel, Caption(), rect, flags, {color, 0});
}

// ---- Etched divider
// ----------------------------------------------------------------------------------------

void DrawEtchedDivider(ui::TCanvas& canvas, const ui::TRect& rect, ui::TColor shadow, ui::TColor highlight) {
  // The two lines are centred as a pair: in a rectangle 20 high from row 0 they take rows 9 and
  // 10, with nine rows free on either side.
  const int y = rect.Top + (rect.Height() - 2) / 2;
  canvas.Pen()->SetStyle(ui::psSolid);
  canvas.Pen()->SetWidth(1);
  // Both ends at the same height: the line runs level across the rectangle.
  DrawEtchedLine(canvas, rect.Left, y, rect.Right, y, shadow, highlight);
}

void DrawDivider(ui::TCanvas& canvas, const ui::TRect& rect, ui::TColor baseColor) {
  DrawEtchedDivider(canvas, rect, ui::GetShadowColor(baseColor, -50), ui::GetHighLightColor(baseColor, 19));
}

void DrawStyledDivider(const ui::TCustomStyleServices& style, ui::TCanvas& canvas, const ui::TRect& rect) {
  if (style.IsSystemStyle()) {
    DrawEtchedDivider(canvas, rect, style.GetSystemColor(ui::clBtnShadow),
                      style.GetSystemColor(ui::clBtnHighlight));
    return;
  }
  const ui::TElementDetails separator = ui::PopupSeparatorDetails();
  const int h = style.GetElementSize(separator).cy;
  // Centres the separator by its own height: one 6 high in a rectangle 20 high starts 7 rows down.
  const int top = rect.Top + (rect.Height() - h) / 2;
  style.DrawElement(canvas, separator, ui::TRect{rect.Left, top, rect.Right, top + h});
}

// ---- Group box
// -----------------------------------------------------------------------------------------------

namespace {
constexpr int kCaptionIndent = 8;
// CaptionRect measures with the same flags the caption is drawn with, so the gap in the frame fits
// the text; change them here for both.
constexpr uint32_t kCaptionFlags = ui::DT_SINGLELINE | ui::DT_LEFT;
}  // namespace

RTL_DEFINE_CLASS(TXCustomGroupBox) { b.Implements<IXObservable>(); }
RTL_DEFINE_CLASS(TXGroupBox) {
  b.Text(u"Caption", &TXGroupBox::Caption, &TXGroupBox::SetCaption);
  b.Enum(u"FrameStyle", &TXGroupBox::FrameStyle, &TXGroupBox::SetFrameStyle, rtl::EnumTypeOf<TXFrameStyle>(),
         xfsGroupBox);
  b.Boolean(u"Transparent", &TXGroupBox::Transparent, &TXGroupBox::SetTransparent, false);
}

TXCustomGroupBox::TXCustomGroupBox(rtl::TComponent* owner) : TXSkinnedWinControl<ui::TCustomControl>(owner) {
  SetBounds(0, 0, 185, 105);
}

void TXCustomGroupBox::SetTransparent(bool value) {
  if (value == transparent_) return;
  // Set before the window is made anew, because CreateParams reads it.
  transparent_ = value;
  RecreateWnd();
}

void TXCustomGroupBox::SetFrameStyle(TXFrameStyle value) {
  if (value == frameStyle_) return;
  frameStyle_ = value;
  ContentChanged();
}

void TXCustomGroupBox::CreateParams(ui::TCreateParams& params) {
  TXSkinnedWinControl<ui::TCustomControl>::CreateParams(params);
  if (transparent_) {
    params.ExStyle |= ui::WS_EX_TRANSPARENT;
    params.WindowClassStyle |= ui::CS_HREDRAW | ui::CS_VREDRAW;
  } else {
    // An opaque box goes without the class's redraw flags; its repaint on resizing comes from
    // WM_SIZE in Dispatch.
    params.WindowClassStyle &= ~(ui::CS_HREDRAW | ui::CS_VREDRAW);
  }
}

int TXCustomGroupBox::CaptionLineHeight() const {
  // TextHeight measures with the canvas's font, which may still be another one, so the control's
  // font is copied in first.
  Canvas()->Font()->Assign(Font());
  return Canvas()->TextHeight(u"0");
}

// The base class adjusts the rectangle first, then the frame style takes its share. With a caption
// line of 15 and the 3D look, a framed (0, 0, 185, 105) becomes (2, 17, 183, 103). The caption
// line is kept free even when the caption is empty.
void TXCustomGroupBox::AdjustClientRect(ui::TRect& rect) {
  TXSkinnedWinControl<ui::TCustomControl>::AdjustClientRect(rect);
  switch (frameStyle_) {
    case xfsGroupBox: {
      const int inset = Ctl3D() ? 2 : 1;
      rect.Top += CaptionLineHeight();
      rect = {rect.Left + inset, rect.Top + inset, rect.Right - inset, rect.Bottom - inset};
      break;
    }
    case xfsDivider: rect.Top += CaptionLineHeight() + 1; break;
    case xfsNone: break;
  }
}

void TXCustomGroupBox::Dispatch(ui::TMessage& m) {
  using Base = TXSkinnedWinControl<ui::TCustomControl>;
  switch (m.Msg) {
    case ui::WM_ERASEBKGND: {
      // Under a style an opaque box paints its background with the rest; without one a transparent box
      // leaves it to its parent.
      const bool styled = ui::ActiveStyle().Enabled();
      if (styled && !transparent_) {
        m.Result = 0;
        return;
      }
      if (!styled && transparent_) {
        m.Result = 1;
        return;
      }
      // The two other cases, styled and transparent or plain and opaque, go on to the base class.
      break;
    }
    case ui::CM_DIALOGCHAR:
      // The key is claimed only if it is the caption's accelerator and the box can take the focus;
      // otherwise it goes on to the base class.
      if (ui::IsAccel(static_cast<char16_t>(m.WParam), Caption()) && CanFocus()) {
        SelectFirst();
        m.Result = 1;
        return;
      }
      break;
    case ui::CM_CTL3DCHANGED:
      // The base class handles the change before the realign, because AdjustClientRect reads Ctl3D
      // for its inset.
      Base::Dispatch(m);
      ContentChanged();
      return;
    case ui::WM_SIZE:
      Base::Dispatch(m);
      // The right and bottom edges of the frame move with the size, so the old ones must be
      // painted over, not just the newly exposed strip.
      Invalidate();
      return;
    default: break;
  }
  Base::Dispatch(m);
}

void TXCustomGroupBox::TextChanged() {
  TXSkinnedWinControl<ui::TCustomControl>::TextChanged();
  ContentChanged();
}

void TXCustomGroupBox::ContentChanged() {
  Invalidate();
  Realign();
}

bool TXCustomGroupBox::EraseBackground(ui::TCanvas& canvas) {
  if (!transparent_) return TXSkinnedWinControl<ui::TCustomControl>::EraseBackground(canvas);
  ui::ActiveStyle().DrawParentBackground(this, canvas, ClientRect());
  return true;
}

ui::TRect TXCustomGroupBox::CaptionRect(ui::TCanvas& canvas) const {
  // No width but still a line's height: the dividers take their vertical position from this
  // rectangle.
  if (Caption().empty()) return {0, 0, 0, canvas.TextHeight(u"0")};
  ui::TRect r{0, 0, Width(), 0};
  // DT_CALCRECT draws nothing and only sets r to the size of the text. A caption 40 wide and 15
  // high then gives (8, 0, 48, 15).
  ui::DrawText(canvas, Caption(), r, kCaptionFlags | ui::DT_CALCRECT);
  const int w = r.Width(), h = r.Height();
  return {kCaptionIndent, 0, kCaptionIndent + w, h};
}

void TXCustomGroupBox::Paint() {
  ui::TCanvas& canvas = *Canvas();
  // Must come before either paint method, since both measure the caption with this canvas.
  canvas.Font()->Assign(Font());
  ui::TCustomStyleServices& style = SkinStyle();
  if (style.Enabled())
    PaintStyled(style, canvas);
  else
    PaintPlain(canvas);
}

void TXCustomGroupBox::PaintPlain(ui::TCanvas& canvas) {
  if (frameStyle_ == xfsNone) {
    canvas.Brush()->SetStyle(ui::bsSolid);
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(ClientRect());
    return;
  }
  const int h = canvas.TextHeight(u"0");
  ui::TRect r{0, h / 2 - 1, Width(), Height()};
  const ui::TRect caption = CaptionRect(canvas);
  const bool hasCaption = !Caption().empty();
  canvas.Save();
  // The frame stops at the caption; an empty caption leaves no gap.
  if (hasCaption) canvas.ExcludeClipRect(caption);
  canvas.Brush()->SetStyle(ui::bsSolid);
  if (frameStyle_ == xfsGroupBox) {
    if (Ctl3D()) {
      ++r.Left;
      ++r.Top;
      canvas.Brush()->SetColor(ui::clBtnHighlight);
      canvas.FrameRect(r);
      r = {r.Left - 1, r.Top - 1, r.Right - 1, r.Bottom - 1};
      canvas.Brush()->SetColor(ui::clBtnShadow);
    } else {
      canvas.Brush()->SetColor(ui::clWindowFrame);
    }
    canvas.FrameRect(r);
  } else {
    // The divider begins a small gap after the text: a caption ending at 48 starts it at 54 when
    // unscaled. Without a caption it spans the full width.
    const int left = hasCaption ? caption.Right + ScaleByDpi(6) : 0;
    DrawDivider(canvas, ui::TRect{left, caption.Top, Width(), caption.Bottom}, Color());
  }
  // Lifts the clip before the text is drawn; the excluded area is exactly where the caption goes.
  canvas.Restore();
  if (!hasCaption) return;
  ui::TRect text = caption;
  // A clear brush keeps the text from filling the box behind it.
  canvas.Brush()->SetStyle(ui::bsClear);
  ui::DrawText(canvas, Caption(), text, kCaptionFlags);
}

void TXCustomGroupBox::PaintStyled(ui::TCustomStyleServices& style, ui::TCanvas& canvas) {
  if (!transparent_) {
    // The skipped erase: an opaque window shows nothing of its parent, so it paints its colour (its
    // parent's when it follows it) under whatever the style draws there.
    canvas.Brush()->SetStyle(ui::bsSolid);
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(ClientRect());
    if (ParentColor()) style.DrawParentBackground(this, canvas, ClientRect());
  }
  // Without a frame style the caption is not drawn either.
  if (frameStyle_ == xfsNone) return;
  const ui::TElementDetails details =
      ui::GetElementDetails(Enabled() ? ui::tbGroupBoxNormal : ui::tbGroupBoxDisabled);
  const ui::TRect caption = CaptionRect(canvas);
  const bool hasCaption = !Caption().empty();
  if (frameStyle_ == xfsDivider) {
    const int left = hasCaption ? caption.Right + ScaleByDpi(6) : 0;
    DrawStyledDivider(style, canvas, ui::TRect{left, caption.Top, Width(), caption.Bottom});
  } else {
    canvas.Save();
    if (hasCaption) canvas.ExcludeClipRect(caption);
    ui::TRect box = ClientRect();
    // The frame starts halfway down the caption, at row 7 for one 15 high; without a caption it
    // fills the whole client area.
    box.Top = hasCaption ? caption.Height() / 2 : 0;
    style.DrawElement(canvas, details, box);
    canvas.Restore();
  }
  if (!hasCaption) return;
  ui::TRect text = caption;
  style.DrawText(canvas, details, Caption(), text, kCaptionFlags, {});
}

// ---- Scroll box
// ----------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXScrollBox) { b.Implements<IXObservable>(); }

TXScrollBox::TXScrollBox(rtl::TComponent* owner) : TXSkinnedWinControl<ui::TScrollBox>(owner) {
  for (ui::TControlScrollBar* bar : {HorzScrollBar(), VertScrollBar()}) {
    bar->SetSmooth(true);
    bar->SetTracking(true);
  }
}

void TXScrollBox::AdjustClientRect(ui::TRect& rect) {
  TXSkinnedWinControl<ui::TScrollBox>::AdjustClientRect(rect);
  // Told after the base class has adjusted the rectangle. This runs within the realignment, so a
  // handler that realigns the box comes back in here.
  if (OnScroll) OnScroll(this);
}

// ---- Style hooks
// ---------------------------------------------------------------------------------------------

TXScrollBoxStyleHook::TXScrollBoxStyleHook(ui::TWinControl* control) : ui::TStyleHook(control) {
  // The skin is looked up once, here; for a control of another class it stays null and BrushColor
  // uses the control's colour.
  if (auto* box = dynamic_cast<TXScrollBox*>(control)) controlSkin_ = box->Skin();
}

ui::TColor TXScrollBoxStyleHook::BrushColor() const {
  TXStyleSkin* skin = controlSkin_ ? controlSkin_->StyleSkin() : nullptr;
  // A skin that has no style at the moment also falls through to the control's colour.
  if (skin && skin->Style()) return skin->Style()->GetStyleColor(ui::scPanel);
  return Control()->Color();
}

bool TXScrollBoxStyleHook::HandleMessage(ui::TMessage& m) {
  if (m.Msg != ui::WM_ERASEBKGND) return false;
  // The canvas travels in WParam as a pointer. Result 1 then reports the background as erased, and
  // returning true ends the handling here.
  PaintBackground(*reinterpret_cast<ui::TCanvas*>(m.WParam));
  m.Result = 1;
  return true;
}

void TXScrollBoxStyleHook::PaintBackground(ui::TCanvas& canvas) {
  canvas.Brush()->SetStyle(ui::bsSolid);
  canvas.Brush()->SetColor(BrushColor());
  canvas.FillRect(Control()->ClientRect());
}

void RegisterPanelClasses() {
  rtl::RegisterClasses({&TXCustomPanel::StaticClass(), &TXPanel::StaticClass(),
                        &TXCustomGroupBox::StaticClass(), &TXGroupBox::StaticClass(),
                        &TXScrollBox::StaticClass()});
  // The group box paints itself in Paint and gets the plain hook; the scroll box needs the one
  // that fills its background.
  ui::RegisterStyleHook(TXCustomGroupBox::StaticClass().Name(),
                        [](ui::TWinControl* c) { return std::make_unique<ui::TStyleHook>(c); });
  ui::RegisterStyleHook(TXScrollBox::StaticClass().Name(),
                        [](ui::TWinControl* c) { return std::make_unique<TXScrollBoxStyleHook>(c); });
}

// Has to name the same classes as the registration above: a hook added there must be taken back
// here.
void FinalizePanelHooks() {
  ui::UnregisterStyleHook(TXCustomGroupBox::StaticClass().Name());
  ui::UnregisterStyleHook(TXScrollBox::StaticClass().Name());
}

}  // namespace vl
