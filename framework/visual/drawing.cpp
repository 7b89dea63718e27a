#include "framework/visual/drawing.h"

namespace vl {

namespace {

struct Owned {
  rtl::Owned<ui::TBitmap> a, b, scratch;
  rtl::Owned<ui::TBrush> brush;
};
Owned g_owned;
TXSharedDrawing g_shared;

}  // namespace

void InitializeSharedDrawing() {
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
  g_shared = {g_owned.a.get(), g_owned.b.get(), g_owned.scratch.get(), g_owned.brush.get()};
}

void FinalizeSharedDrawing() {
  g_shared = {};
  g_owned.brush.reset();
  g_owned.scratch.reset();
  g_owned.b.reset();
  g_owned.a.reset();
}

const TXSharedDrawing& SharedDrawing() { return g_shared; }

void DrawLine(ui::TCanvas& canvas, int x1, int y1, ui::TColor color, int x2, int y2) {
  canvas.Pen()->SetColor(color);
  canvas.MoveTo(x1, y1);
  canvas.LineTo(x2, y2);
}

}  // namespace vl
