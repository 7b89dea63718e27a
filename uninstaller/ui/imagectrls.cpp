/*
 * Draws a borrowed picture inside an optional one-pixel bevel and can size the control to fit it;
 * a separate class holds four 16-bit margins that scale with the screen. Setters that affect the
 * size go through AdjustSize, which takes its measure from DisplaySize. Paint uses the same
 * DisplaySize when the picture is not stretched, so layout and drawing agree. The image pointer
 * must be replaced or cleared before its owner frees the object.
 */
#include "uninstaller/ui/imagectrls.h"

#include <algorithm>

#include "framework/visual/mediatypes.h"
#include "platform/ui/widgets/forms.h"

namespace xu {

// ---- TXSimpleGraphicControl --------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXSimpleGraphicControl) {}

void TXSimpleGraphicControl::Paint() {
  if (!ComponentState().Contains(rtl::csDesigning)) return;
  ui::TCanvas& canvas = *Canvas();
  canvas.Pen()->SetStyle(ui::psDash);
  // A clear brush keeps the rectangle hollow, so what lies behind the control stays visible.
  canvas.Brush()->SetStyle(ui::bsClear);
  canvas.Rectangle(ClientRect());
}

// ---- TXuImage ----------------------------------------------------------------------------------------

const TXCustomFilterKernel& SharedLanczosKernel() {
  // Built on the first call and kept until the program ends, so the pointers Paint hands out stay
  // valid.
  static const TXuLanczosKernel kernel;
  return kernel;
}

RTL_DEFINE_CLASS(TXuImage) {
  b.Boolean(u"AutoSize", &TXuImage::AutoSize, &TXuImage::SetAutoSize, false);
  b.Boolean(u"Stretch", &TXuImage::Stretch, &TXuImage::SetStretch, false);
  b.Boolean(u"Resample", &TXuImage::Resample, &TXuImage::SetResample, false);
  b.Enum(u"BevelStyle", &TXuImage::BevelStyle, &TXuImage::SetBevelStyle, rtl::EnumTypeOf<TXBevelStyle>(),
         bsxNone);
}

TXuImage::TXuImage(rtl::TComponent* owner) : TXSimpleGraphicControl(owner) { SetBounds(0, 0, 32, 32); }

void TXuImage::SetAutoSize(bool value) {
  autoSize_ = value;
  AdjustSize();
}

void TXuImage::SetStretch(bool value) {
  stretch_ = value;
  Invalidate();
}

void TXuImage::SetResample(bool value) {
  resample_ = value;
  Invalidate();
}

void TXuImage::SetBevelStyle(TXBevelStyle value) {
  bevelStyle_ = value;
  AdjustSize();
  Invalidate();
}

void TXuImage::SetImage(TXuImageObject* value) {
  image_ = value;
  AdjustSize();
  Invalidate();
}

void TXuImage::SetImages(TXCustomImages* images) {
  TXuImageCollection* items = images ? images->Images() : nullptr;
  if (!items || items->Count() == 0) {
    image_ = nullptr;
  } else {
    int index = 0;
    // Relies on the items running from wide to narrow. With widths 64, 48, 32, 16 and a limit of
    // 40 it stops at 32; with a limit of 8 it ends on the last item, 16, though that is still too
    // wide.
    if (imageSize_ > 0)
      while (index + 1 < items->Count() && items->GetItem(index)->Data()->Width() > imageSize_) ++index;
    image_ = items->GetItem(index)->Data();
  }
  AdjustSize();
  Invalidate();
}

// SetImages reads this limit when it picks an item, so set the size first; a later change only
// alters how the present item is fitted.
void TXuImage::SetImageSize(int value) {
  if (value == imageSize_) return;
  imageSize_ = value;
  AdjustSize();
}

ui::TSize TXuImage::DisplaySize() const {
  if (!image_) return {0, 0};
  int w = image_->Width(), h = image_->Height();
  if (imageSize_ > 0 && w > 0 && h > 0)
    vl::FitSize(w, h, image_->Width(), image_->Height(), imageSize_, imageSize_);
  return {w, h};
}

void TXuImage::AdjustSize() {
  // Loaded calls this again once the stored properties are all in. Without an image the bounds
  // stay as they are.
  if (ComponentState().Contains(rtl::csLoading) || !autoSize_ || !image_) return;
  const ui::TSize size = DisplaySize();
  // One pixel on each side, matching the inset in Paint: a 48 by 48 picture with a bevel gives a
  // 50 by 50 control.
  const int frame = bevelStyle_ == bsxNone ? 0 : 2;
  SetBounds(Left(), Top(), size.cx + frame, size.cy + frame);
}

void TXuImage::Loaded() {
  TXSimpleGraphicControl::Loaded();
  AdjustSize();
}

void TXuImage::Dispatch(ui::TMessage& message) {
  // An opaque image covers the whole control: erasing first would only flicker.
  if (message.Msg == ui::WM_ERASEBKGND && image_ && !image_->IsTransparentClass()) {
    message.Result = 1;
    return;
  }
  TXSimpleGraphicControl::Dispatch(message);
}

void TXuImage::Paint() {
  TXSimpleGraphicControl::Paint();
  ui::TCanvas& canvas = *Canvas();
  ui::TRect rect = ClientRect();
  if (bevelStyle_ != bsxNone) {
    // Dark above and light below looks sunken, and raised swaps the two. The space style draws
    // both in the control's own colour, so the inset remains without a visible line.
    ui::TColor topLeft = ui::clBtnShadow, bottomRight = ui::clBtnHighlight;
    if (bevelStyle_ == bsxRaised) std::swap(topLeft, bottomRight);
    if (bevelStyle_ == bsxSpace) topLeft = bottomRight = Color();
    DrawBevelLines(canvas, rect, topLeft, bottomRight);
    rect = ui::Rect(rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1);
  }
  if (!image_) return;
  if (!stretch_) {
    const ui::TSize size = DisplaySize();
    image_->DrawInRect(canvas, ui::Bounds(rect.Left, rect.Top, size.cx, size.cy),
                       resample_ ? &SharedLanczosKernel() : nullptr);
    return;
  }
  image_->DrawInRect(canvas, rect, resample_ ? &SharedLanczosKernel() : nullptr);
}

// ---- TXMargins ---------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXMargins) {
  b.Integer(u"Left", &TXMargins::Left, &TXMargins::SetLeft, 0);
  b.Integer(u"Top", &TXMargins::Top, &TXMargins::SetTop, 0);
  b.Integer(u"Right", &TXMargins::Right, &TXMargins::SetRight, 0);
  b.Integer(u"Bottom", &TXMargins::Bottom, &TXMargins::SetBottom, 0);
}

void TXMargins::SetValue(int index, uint16_t value) {
  // An equal value returns early, so Changed is raised for real changes only.
  if (index < 0 || index > 3 || values_[index] == value) return;
  values_[index] = value;
  Changed();
}

void TXMargins::ScaleByDPI() {
  const int ppi = ui::Screen() ? ui::Screen()->PixelsPerInch() : 96;
  BeginUpdate();
  // Works on the current values, so a second call scales again: at 144 pixels per inch 10 becomes
  // 15, then 22, as the division drops the fraction.
  for (int i = 0; i < 4; ++i) SetValue(i, static_cast<uint16_t>(values_[i] * ppi / 96));
  EndUpdate();
}

bool TXMargins::DoAssign(rtl::TPersistent* source) {
  auto* s = dynamic_cast<TXMargins*>(source);
  if (!s) return false;
  // Copies past SetValue, so Changed is not raised from here.
  std::copy(std::begin(s->values_), std::end(s->values_), std::begin(values_));
  return true;
}

}  // namespace xu
