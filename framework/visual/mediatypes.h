// Small value types shared by the picture, hit-area and sprite code: the size record, rectangle arithmetic
// and the rectangle's text form, proportional fitting, and the three- and four-byte colour records.
#pragma once

#include <cstdint>

#include "platform/rtl/strings.h"
#include "platform/ui/types.h"

namespace vl {

struct TXSize {
  int32_t Width = 0;
  int32_t Height = 0;

  static TXSize Create(int32_t width, int32_t height) { return TXSize{width, height}; }
  void Clear() { Width = Height = 0; }
  bool IsZero() const { return Width == 0 && Height == 0; }
  bool IsEmpty() const { return Width == 0 || Height == 0; }
  friend bool operator==(const TXSize&, const TXSize&) = default;
};

// "left,top,right,bottom" in decimal, no blanks.
rtl::String RectToStr(const ui::TRect& r);
// Parts missing or not numbers read as 0.
ui::TRect StrToRect(rtl::StringView text);
bool PointInRect(int x, int y, const ui::TRect& r);
inline ui::TRect ClearRect() { return ui::TRect{}; }
bool RectIsEmpty(const ui::TRect& r);
inline int32_t RectHeight(const ui::TRect& r) { return r.Bottom - r.Top; }
ui::TRect OffsetRectBy(const ui::TRect& r, int dx, int dy);
ui::TRect RectSizeAtOrigin(const ui::TRect& r);
ui::TRect InflateRectBy(const ui::TRect& r, int dx, int dy);
// Dest = A clipped by B; an empty result is (0, 0, 0, 0) and false.
bool IntersectRects(ui::TRect& dest, const ui::TRect& a, const ui::TRect& b);
// Scales (srcW, srcH) down into (maxW, maxH) keeping its proportions; never enlarges. Rounds halves to even.
void FitSize(int& w, int& h, int srcW, int srcH, int maxW, int maxH);

// Rounds to the nearest integer, halves to even.
int RoundHalfEven(double v);

#pragma pack(push, 1)
struct TXRGBColor {
  uint8_t Blue = 0;
  uint8_t Green = 0;
  uint8_t Red = 0;

  // A system colour is resolved to its current value first.
  static TXRGBColor FromColor(ui::TColor color);
  bool IsGray() const { return Red == Green && Green == Blue; }
  ui::TColor ToColor() const { return ui::TColor(Red + Green * 256 + Blue * 65536); }
  friend bool operator==(const TXRGBColor&, const TXRGBColor&) = default;
};

struct TXRGBAColor {
  uint8_t Blue = 0;
  uint8_t Green = 0;
  uint8_t Red = 0;
  uint8_t Alpha = 0;
  friend bool operator==(const TXRGBAColor&, const TXRGBAColor&) = default;
};
#pragma pack(pop)
static_assert(sizeof(TXRGBColor) == 3 && sizeof(TXRGBAColor) == 4);

}  // namespace vl
