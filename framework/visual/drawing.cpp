/*
 * Builds one set of drawing objects, owned by g_owned, and lends them out as plain pointers
 * through g_shared. Those pointers are null before InitializeSharedDrawing and after
 * FinalizeSharedDrawing.
 */
#include "framework/visual/drawing.h"

#include <algorithm>

namespace vl {

namespace {

struct Owned {
  rtl::Owned<ui::TBitmap> a, b, scratch;
  rtl::Owned<ui::TBrush> brush;
  rtl::Owned<ui::TPngImage> blank;
  rtl::Owned<TXLanczosKernel> lanczos;
};
Owned g_owned;
TXSharedDrawing g_shared;

}  // namespace

void InitializeSharedDrawing() {
  // The brush marks the set as made, so a repeated call changes nothing, while a call after
  // finalizing builds it anew.
  if (g_owned.brush) return;
  g_owned.a = rtl::MakeOwned<ui::TBitmap>();
  g_owned.b = rtl::MakeOwned<ui::TBitmap>();
  g_owned.scratch = rtl::MakeOwned<ui::TBitmap>();
  g_owned.scratch->SetSize(8, 8);
  ui::TCanvas* c = g_owned.scratch->Canvas();
  c->Brush()->SetColor(0xC0C0C0);
  c->FillRect(ui::Rect(0, 0, 8, 8));
  c->Brush()->SetColor(0x808080);
  c->FillRect(ui::Rect(4, 0, 8, 4));
  c->FillRect(ui::Rect(0, 4, 4, 8));
  g_owned.brush = rtl::MakeOwned<ui::TBrush>();
  g_owned.brush->SetBitmap(g_owned.scratch.get());
  g_owned.blank = rtl::MakeOwned<ui::TPngImage>();
  g_owned.blank->Resize(8, 8);
  g_owned.blank->CreateAlpha();
  for (int row = 0; row < 8; ++row) std::fill_n(g_owned.blank->AlphaScanline(row), 8, uint8_t{0});
  g_owned.lanczos = rtl::MakeOwned<TXLanczosKernel>();
  g_owned.lanczos->SetRadius(3.0f);
  g_shared = {g_owned.a.get(),     g_owned.b.get(),     g_owned.scratch.get(),
              g_owned.brush.get(), g_owned.blank.get(), g_owned.lanczos.get()};
}

void FinalizeSharedDrawing() {
  // Cleared first, so SharedDrawing doesn't hand out pointers to objects being freed. The rest
  // goes in reverse order of making, the brush before the bitmap it was given.
  g_shared = {};
  g_owned.lanczos.reset();
  g_owned.blank.reset();
  g_owned.brush.reset();
  g_owned.scratch.reset();
  g_owned.b.reset();
  g_owned.a.reset();
}

const TXSharedDrawing& SharedDrawing() { return g_shared; }

void DrawLine(ui::TCanvas& canvas, int x1, int y1, ui::TColor color, int x2, int y2) {
  // The pen keeps this colour after the call.
  canvas.Pen()->SetColor(color);
  canvas.MoveTo(x1, y1);
  canvas.LineTo(x2, y2);
}

}  // namespace vl
