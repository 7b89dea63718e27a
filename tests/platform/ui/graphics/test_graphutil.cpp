#include <gtest/gtest.h>

#include "platform/ui/graphics/graphutil.h"

namespace ui {
namespace {

// Expected values from the integer HLS algorithm (HLSMAX 240, RGBMAX 255, truncating division), worked out
// apart from this code; the luminance is kept within 0 and 240.
TEST(ColourShades, ShadowAndHighlightFollowTheIntegerHlsAlgorithm) {
  struct Case {
    TColor color;
    uint16_t h, l, s;
    TColor shadow, highlight;
  } cases[] = {
      {clBtnFace, 160, 226, 0, 0xBBBBBB, 0xFFFFFF},  // a system colour is resolved first
      {clWhite, 160, 240, 0, 0xC9C9C9, 0xFFFFFF},    // the highlight stops at white
      {clBlack, 160, 0, 0, 0x000000, 0x141414},      // the shadow stops at black
      {clRed, 0, 120, 240, 0x000095, 0x2828FF},
      {RGB(0, 128, 128), 120, 60, 240, 0x151500, 0xA8A800},
      {RGB(255, 128, 0), 20, 120, 240, 0x004A95, 0x2894FF},
      {RGB(200, 150, 100), 20, 141, 114, 0x33618E, 0x82AAD2},
  };
  for (const Case& c : cases) {
    uint16_t h = 0, l = 0, s = 0;
    ColorRGBToHLS(c.color, h, l, s);
    EXPECT_EQ(h, c.h) << std::hex << c.color;
    EXPECT_EQ(l, c.l) << std::hex << c.color;
    EXPECT_EQ(s, c.s) << std::hex << c.color;
    EXPECT_EQ(GetShadowColor(c.color, -50), c.shadow) << std::hex << c.color;
    EXPECT_EQ(GetHighLightColor(c.color, 19), c.highlight) << std::hex << c.color;
  }
  // No colour has no shade.
  EXPECT_EQ(GetShadowColor(clNone), clNone);
  EXPECT_EQ(GetHighLightColor(clDefault), clDefault);
}

}  // namespace
}  // namespace ui
