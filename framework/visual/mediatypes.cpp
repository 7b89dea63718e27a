/*
 * Stateless helpers for rectangles, fitting and colours. Rectangles are half open: Right and
 * Bottom lie just outside, so a width is Right - Left, and PointInRect leaves both edges out.
 */
#include "framework/visual/mediatypes.h"

#include <algorithm>
#include <cmath>

namespace vl {

rtl::String RectToStr(const ui::TRect& r) {
  return rtl::IntToStr(r.Left) + u"," + rtl::IntToStr(r.Top) + u"," + rtl::IntToStr(r.Right) + u"," +
         rtl::IntToStr(r.Bottom);
}

ui::TRect StrToRect(rtl::StringView text) {
  int32_t parts[4] = {0, 0, 0, 0};
  size_t start = 0;
  for (int i = 0; i < 4 && start <= text.size(); ++i) {
    size_t end = text.find(u',', start);
    if (end == rtl::StringView::npos) end = text.size();
    // Text after the fourth part is ignored; "5,x,7" gives (5, 0, 7, 0).
    parts[i] = rtl::StrToIntDef(text.substr(start, end - start), 0);
    start = end + 1;
  }
  return ui::TRect{parts[0], parts[1], parts[2], parts[3]};
}

bool PointInRect(int x, int y, const ui::TRect& r) {
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

bool RectIsEmpty(const ui::TRect& r) {
  // Subtracted in 64 bits, as edges far apart would overflow 32; a reversed rectangle counts as
  // empty too.
  return int64_t{r.Right} - r.Left < 1 || int64_t{r.Bottom} - r.Top < 1;
}

ui::TRect OffsetRectBy(const ui::TRect& r, int dx, int dy) {
  return ui::TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

ui::TRect RectSizeAtOrigin(const ui::TRect& r) { return ui::TRect{0, 0, r.Right - r.Left, r.Bottom - r.Top}; }

ui::TRect InflateRectBy(const ui::TRect& r, int dx, int dy) {
  return ui::TRect{r.Left - dx, r.Top - dy, r.Right + dx, r.Bottom + dy};
}

bool IntersectRects(ui::TRect& dest, const ui::TRect& a, const ui::TRect& b) {
  const ui::TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                    std::min(a.Bottom, b.Bottom)};
  if (RectIsEmpty(r)) {
    dest = ui::TRect{};
    return false;
  }
  // Written only after r is complete, so dest may be a or b itself.
  dest = r;
  return true;
}

int RoundHalfEven(double v) {
  const double r = std::nearbyint(v);  // the default rounding mode: to nearest, halves to even
  // Clamped first, because casting a double outside the range of int is undefined.
  return static_cast<int>(std::clamp(r, -2147483648.0, 2147483647.0));
}

void FitSize(int& w, int& h, int srcW, int srcH, int maxW, int maxH) {
  if (srcW < 1 || srcH < 1 || (srcW <= maxW && srcH <= maxH)) {
    w = srcW;
    h = srcH;
    return;
  }
  // In double: the products overflow 32 bits for large pictures.
  w = maxW;
  // Width first, then height if that is still too tall: 400 x 300 into 100 x 50 gives 100 x 75,
  // then 67 x 50.
  h = RoundHalfEven(double(srcH) * maxW / srcW);
  if (h <= maxH) return;
  h = maxH;
  w = RoundHalfEven(double(srcW) * maxH / srcH);
}

TXRGBColor TXRGBColor::FromColor(ui::TColor color) {
  const ui::TColor rgb = ui::ColorToRGB(color);
  // TColor keeps red in its low byte, so 0x0000FF gives Red 255.
  return TXRGBColor{uint8_t(rgb >> 16 & 0xFF), uint8_t(rgb >> 8 & 0xFF), uint8_t(rgb & 0xFF)};
}

}  // namespace vl
