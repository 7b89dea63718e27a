// Drawing objects that many units share, made once at start-up: two 32-bit bitmaps, a scratch bitmap and a
// pattern brush of 4 by 4 squares, and a line helper.
#pragma once

#include "platform/ui/widgets/graphics.h"

namespace vl {

struct TXSharedDrawing {
  ui::TBitmap* Bitmap32A = nullptr;
  ui::TBitmap* Bitmap32B = nullptr;
  ui::TBitmap* Scratch = nullptr;
  // An 8 by 8 checker of 4 by 4 squares, 0xC0C0C0 with the top-right and bottom-left quarters 0x808080.
  ui::TBrush* PatternBrush = nullptr;
};

void InitializeSharedDrawing();
void FinalizeSharedDrawing();
const TXSharedDrawing& SharedDrawing();

// Sets the pen colour and draws a line from (x1, y1) to (x2, y2).
void DrawLine(ui::TCanvas& canvas, int x1, int y1, ui::TColor color, int x2, int y2);

}  // namespace vl
