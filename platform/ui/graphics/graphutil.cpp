/*
 * Converts colours between RGB and hue, luminance and saturation in whole numbers, and shades them
 * through that form. A shade splits the colour, moves only the luminance and rebuilds it, with
 * out-of-range luminance clamped on the way back. The added halves of divisors round to nearest,
 * so a round trip can differ slightly from the original colour.
 */
#include "platform/ui/graphics/graphutil.h"

#include <algorithm>

namespace ui {

namespace {

constexpr int RGBMAX = 255, UNDEFINED = HLSMAX * 2 / 3;

// Height of one channel at a hue, wrapped by at most one turn. It climbs from n1 to n2 over the
// first 40 steps, holds to 120, falls until 160 and then rests at n1. With n1 0, n2 240 and hue 20
// it is (4800 + 20) / 40 = 120.
int HueToRGB(int n1, int n2, int hue) {
  if (hue < 0) hue += HLSMAX;
  if (hue > HLSMAX) hue -= HLSMAX;
  if (hue < HLSMAX / 6) return n1 + (((n2 - n1) * hue + (HLSMAX / 12)) / (HLSMAX / 6));
  if (hue < HLSMAX / 2) return n2;
  if (hue < (HLSMAX * 2) / 3)
    return n1 + (((n2 - n1) * (((HLSMAX * 2) / 3) - hue) + (HLSMAX / 12)) / (HLSMAX / 6));
  return n1;
}

int Channel(int value) { return std::clamp(value, 0, RGBMAX); }

}  // namespace

void ColorRGBToHLS(TColor color, uint16_t& hue, uint16_t& luminance, uint16_t& saturation) {
  const TColor rgb = ColorToRGB(color);
  const int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
  const int cMax = std::max({r, g, b}), cMin = std::min({r, g, b});
  const int l = (((cMax + cMin) * HLSMAX) + RGBMAX) / (2 * RGBMAX);
  int h = UNDEFINED, s = 0;
  if (cMax != cMin) {
    if (l <= HLSMAX / 2)
      s = (((cMax - cMin) * HLSMAX) + ((cMax + cMin) / 2)) / (cMax + cMin);
    else
      s = (((cMax - cMin) * HLSMAX) + ((2 * RGBMAX - cMax - cMin) / 2)) / (2 * RGBMAX - cMax - cMin);
    const int half = (cMax - cMin) / 2;
    const int rd = (((cMax - r) * (HLSMAX / 6)) + half) / (cMax - cMin);
    const int gd = (((cMax - g) * (HLSMAX / 6)) + half) / (cMax - cMin);
    const int bd = (((cMax - b) * (HLSMAX / 6)) + half) / (cMax - cMin);
    // The largest channel picks the third of the circle and the other two shift within it: pure
    // green has rd and bd 40, so h is 80 + 40 - 40 = 80.
    if (r == cMax)
      h = bd - gd;
    else if (g == cMax)
      h = (HLSMAX / 3) + rd - bd;
    else
      h = ((2 * HLSMAX) / 3) + gd - rd;
    if (h < 0) h += HLSMAX;
    if (h > HLSMAX) h -= HLSMAX;
  }
  hue = static_cast<uint16_t>(h);
  luminance = static_cast<uint16_t>(l);
  saturation = static_cast<uint16_t>(s);
}

TColor ColorHLSToRGB(int hue, int luminance, int saturation) {
  const int lum = std::clamp(luminance, 0, HLSMAX), sat = std::clamp(saturation, 0, HLSMAX);
  int r, g, b;
  if (sat == 0) {
    r = g = b = (lum * RGBMAX) / HLSMAX;
  } else {
    const int magic2 = lum <= HLSMAX / 2 ? (lum * (HLSMAX + sat) + (HLSMAX / 2)) / HLSMAX
                                         : lum + sat - ((lum * sat) + (HLSMAX / 2)) / HLSMAX;
    const int magic1 = 2 * lum - magic2;
    r = (HueToRGB(magic1, magic2, hue + (HLSMAX / 3)) * RGBMAX + (HLSMAX / 2)) / HLSMAX;
    g = (HueToRGB(magic1, magic2, hue) * RGBMAX + (HLSMAX / 2)) / HLSMAX;
    b = (HueToRGB(magic1, magic2, hue - (HLSMAX / 3)) * RGBMAX + (HLSMAX / 2)) / HLSMAX;
  }
  return RGB(Channel(r), Channel(g), Channel(b));
}

TColor ColorAdjustLuma(TColor color, int n, bool scale) {
  uint16_t h, l, s;
  ColorRGBToHLS(color, h, l, s);
  // With scale, luminance 120 and n 500 give a delta of 60.
  const int delta = scale ? l * n / 1000 : n;
  return ColorHLSToRGB(h, l + delta, s);
}

TColor GetShadowColor(TColor color, int luminance) {
  // These two are markers, and the arithmetic would turn them into ordinary colours.
  if (color == clNone || color == clDefault) return color;
  return ColorAdjustLuma(color, luminance, false);
}

TColor GetHighLightColor(TColor color, int luminance) {
  if (color == clNone || color == clDefault) return color;
  return ColorAdjustLuma(color, luminance, false);
}

}  // namespace ui
