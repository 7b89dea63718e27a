// The platform's formatted text drawing (DrawText) on a canvas: alignment, word breaks, tabs, the "&"
// accelerator prefix and ellipses, with the flags' platform numbers.
#pragma once

#include <cstdint>

#include "platform/ui/graphics/graphics.h"

namespace ui {

constexpr uint32_t DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
                   DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40,
                   DT_NOCLIP = 0x100, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_PATH_ELLIPSIS = 0x4000,
                   DT_END_ELLIPSIS = 0x8000, DT_RTLREADING = 0x20000, DT_WORD_ELLIPSIS = 0x40000,
                   DT_HIDEPREFIX = 0x100000;

// Draws the text in the rectangle in the canvas's font and font colour (over the brush colour unless the
// brush is clear). The vertical flags act on single lines only, as on the platform. With DT_CALCRECT nothing
// is drawn: the rectangle's right and bottom become the text's extent (the width of a wrapped text is that
// of its longest line). Returns the text's height; an unbound canvas measures but does not draw.
int DrawText(TCanvas& canvas, rtl::StringView text, TRect& rect, uint32_t flags);

}  // namespace ui
