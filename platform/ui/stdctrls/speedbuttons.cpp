/*
 * Draws and tracks a tool button that has no window of its own: it lives on its parent's surface
 * and repaints itself through Invalidate. The mouse handlers and EnabledChanged only change
 * pressed_, and the setters only change the look; Paint then works out everything from that state
 * together with the mouse position, through Pressed and ShowsFrame. A new piece of state that
 * affects the look must therefore invalidate when it changes, or the screen stays stale until
 * something else repaints.
 */
#include "platform/ui/stdctrls/speedbuttons.h"

#include "platform/ui/stdctrls/drawtext.h"
#include "platform/ui/stdctrls/panels.h"

namespace ui {

RTL_DEFINE_CLASS(TSpeedButton) {
  b.Boolean(u"Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat, false);
  b.Object(u"Glyph", &TSpeedButton::Glyph, &TSpeedButton::SetGlyph);
  b.Text(u"Caption", &TSpeedButton::Caption, &TSpeedButton::SetCaption);
}

TSpeedButton::TSpeedButton(rtl::TComponent* owner)
    : TGraphicControl(owner), glyph_(rtl::MakeOwned<TBitmap>()) {
  SetBounds(0, 0, 23, 22);
  // Catches edits made directly to the bitmap that Glyph() hands out, which do not pass through
  // SetGlyph.
  glyph_->OnChange = [this](rtl::TObject*) { Invalidate(); };
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetFlat(bool value) {
  if (value == flat_) return;
  flat_ = value;
  Invalidate();
}

void TSpeedButton::SetGlyph(TBitmap* value) {
  // Null does not drop the bitmap, it shrinks it to nothing, so Glyph() never returns null and
  // Paint can use it without a check.
  if (value)
    glyph_->Assign(value);
  else
    glyph_->SetSize(0, 0);
  Invalidate();
}

void TSpeedButton::Dispatch(TMessage& m) {
  TGraphicControl::Dispatch(m);
  // The frame of a flat button comes and goes with the mouse.
  if (m.Msg == CM_MOUSEENTER || m.Msg == CM_MOUSELEAVE) Invalidate();
}

void TSpeedButton::EnabledChanged() {
  TGraphicControl::EnabledChanged();
  // A button disabled while held down must forget the press, or it could look pressed again once
  // enabled with the mouse still over it.
  pressed_ = false;
  Invalidate();
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft && Enabled()) {
    pressed_ = true;
    Invalidate();
  }
  TGraphicControl::MouseDown(button, shift, x, y);
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // Tests pressed_ and not Enabled, so only a press that began here is ended here.
  if (button == mbLeft && pressed_) {
    pressed_ = false;
    Invalidate();
  }
  TGraphicControl::MouseUp(button, shift, x, y);
}

void TSpeedButton::Paint() {
  TCanvas& canvas = *Canvas();
  TRect rect = ClientRect();
  const bool down = Pressed();
  if (!flat_) {
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(rect);
  }
  if (ShowsFrame()) {
    TRect frame = rect;
    Frame3D(canvas, frame, down ? clBtnShadow : clBtnHighlight, down ? clBtnHighlight : clBtnShadow, 1);
  }
  // The glyph and the caption side by side, centred together; pressed, they sink by a pixel.
  constexpr int kSpacing = 4;
  // Works on the canvas's copy of the font, so the grey set for a disabled button below does not
  // alter the control's own font.
  canvas.Font()->Assign(Font());
  const rtl::String& caption = Caption();
  const int glyphW = glyph_->Empty() ? 0 : glyph_->Width();
  const int glyphH = glyph_->Empty() ? 0 : glyph_->Height();
  const TSize text = caption.empty() ? TSize{0, 0} : canvas.TextExtent(caption);
  // The gap counts only when both parts are there. A glyph 16 wide and a text 30 wide make 50; in
  // a button 80 wide x starts at (80 - 50 + 1) / 2 = 15 and the text at 15 + 16 + 4 = 35.
  const int total = glyphW + (glyphW && text.cx ? kSpacing : 0) + text.cx;
  const int shift = down ? 1 : 0;
  int x = (rect.Width() - total + 1) / 2 + shift;
  if (glyphW) {
    canvas.Draw(x, (rect.Height() - glyphH + 1) / 2 + shift, *glyph_);
    x += glyphW + (text.cx ? kSpacing : 0);
  }
  if (text.cx) {
    canvas.Brush()->SetStyle(bsClear);
    if (!Enabled()) canvas.Font()->SetColor(clGrayText);
    TRect r = Rect(x, shift, x + text.cx, rect.Height() + shift);
    DrawText(canvas, caption, r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  }
}

}  // namespace ui
