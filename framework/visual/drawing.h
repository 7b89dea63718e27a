// Drawing objects that many units share, made once at start-up: two 32-bit bitmaps, a scratch bitmap, a
// pattern brush of 4 by 4 squares, a blank picture with alpha and a Lanczos kernel; and a line helper.
#pragma once

#include "framework/visual/resample.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/pictures.h"

namespace vl {

struct TXSharedDrawing {
  ui::TBitmap* Bitmap32A = nullptr;
  ui::TBitmap* Bitmap32B = nullptr;
  ui::TBitmap* Scratch = nullptr;
  // An 8 by 8 checker of 4 by 4 squares, 0xC0C0C0 with the top-right and bottom-left quarters 0x808080.
  ui::TBrush* PatternBrush = nullptr;
  // 8 by 8, 8 bits a channel with alpha, fully transparent.
  ui::TPngImage* BlankPng = nullptr;
  // Radius 3.
  TXLanczosKernel* Lanczos = nullptr;
};

void InitializeSharedDrawing();
void FinalizeSharedDrawing();
const TXSharedDrawing& SharedDrawing();

// Sets the pen colour and draws a line from (x1, y1) to (x2, y2).
void DrawLine(ui::TCanvas& canvas, int x1, int y1, ui::TColor color, int x2, int y2);

}  // namespace vl
