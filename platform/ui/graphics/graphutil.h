// Colour arithmetic of the class library: hue, luminance and saturation on the 0 to 240 scale, and the
// shadow and highlight shades that bevels and etched lines derive from a base colour.
#pragma once

#include <cstdint>

#include "platform/ui/types.h"

namespace ui {

constexpr int HLSMAX = 240;

// An RGB colour (system colours resolved first) as hue, luminance and saturation, each 0 to 240; a grey
// has saturation 0 and hue 160.
void ColorRGBToHLS(TColor color, uint16_t& hue, uint16_t& luminance, uint16_t& saturation);
TColor ColorHLSToRGB(int hue, int luminance, int saturation);
// The colour with its luminance moved by n (within 0 to 240); with scale, by n thousandths of itself.
TColor ColorAdjustLuma(TColor color, int n, bool scale);
// The shade of a colour for the dark and the light side of a bevel. clNone and clDefault stay as they are.
TColor GetShadowColor(TColor color, int luminance = -50);
TColor GetHighLightColor(TColor color, int luminance = 19);

}  // namespace ui
