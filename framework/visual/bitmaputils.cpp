/*
 * Draws graphics and image objects on a canvas, whole, in part, resampled, fitted or framed, and
 * turns PNG pictures into 32-bit bitmaps and window regions. An image object is first tested with
 * Drawable; then it is either drawn as an icon from its stream or converted and handed to the
 * functions for plain graphics. The best-fit and framed variants share Fitted for their placement.
 * The pixel loops rely on four bytes per bitmap pixel with alpha last, and on PNG rows of three
 * colour bytes with a separate alpha row.
 */
#include "framework/visual/bitmaputils.h"

#include <algorithm>
#include <array>

namespace vl {

namespace {

// a * c div 255 for every alpha and colour byte; made once, the same on every call.
const std::array<std::array<uint8_t, 256>, 256>& ProductTable() {
  // Built on the first call. For alpha 128 and colour 200 the entry is 25600 / 255, cut to 100.
  // Row 0 is all zero and row 255 returns the colour itself.
  static const auto table = [] {
    std::array<std::array<uint8_t, 256>, 256> t{};
    for (int a = 0; a < 256; ++a)
      for (int c = 0; c < 256; ++c) t[size_t(a)][size_t(c)] = uint8_t(a * c / 255);
    return t;
  }();
  return table;
}

bool Drawable(const TXImageObject* picture) {
  // Null, an empty stream or a missing class name all mean there is nothing to draw, so callers
  // need no null check of their own.
  return picture && picture->DataStream()->Size() > 0 && !picture->DataClass().empty();
}

rtl::Owned<ui::TPicture> PictureOf(TXImageObject* picture) {
  // The caller owns the result. Its Graphic() may be null, which DrawImageObject and the graphic
  // functions test for.
  auto p = rtl::MakeOwned<ui::TPicture>();
  ImageObjectToPicture(picture)->Convert(*p);
  return p;
}

void DrawIconObject(ui::TCanvas& canvas, const ui::TRect& rect, TXImageObject* picture) {
  // Every draw reads the stream from the start, wherever the last reader left it.
  picture->DataStream()->SetPosition(0);
  DrawIconStream(canvas, rect, *picture->DataStream());
}

}  // namespace

// Works in place and leaves the alpha byte alone, so it must run once per picture: at alpha 128 a
// colour of 200 becomes 100, and a second run would make it 50.
void PremultiplyAlpha(ui::TBitmap& bitmap) {
  const auto& table = ProductTable();
  const int w = bitmap.Width(), h = bitmap.Height();
  for (int y = 0; y < h; ++y) {
    uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 4) {
      if (p[3] == 255) continue;  // the table's row 255 changes nothing
      const auto& row = table[p[3]];
      p[0] = row[p[0]];
      p[1] = row[p[1]];
      p[2] = row[p[2]];
    }
  }
}

ui::TRegion CreateAlphaRegionRect(const ui::TPngImage& png, int offsetX, int offsetY, const ui::TRect& rect) {
  // The rectangle is cut to the picture, so no pixel outside a row is read; one that lies wholly
  // outside gives no runs.
  const ui::TRect limited{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, png.Width()),
                          std::min(rect.Bottom, png.Height())};
  // A list that grows with the picture, however many runs it has.
  std::vector<ui::TRect> runs;
  for (int y = limited.Top; y < limited.Bottom; ++y) {
    const uint8_t* alpha = png.AlphaScanline(y);
    int x = limited.Left;
    while (x < limited.Right) {
      // Only fully opaque pixels belong to the region; alpha 254 is already left out. A row
      // without alpha data counts as opaque throughout.
      if (alpha && alpha[x] != 255) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < limited.Right && (!alpha || alpha[x] == 255)) ++x;
      // Each run becomes a rectangle one row high with an exclusive right edge. Alphas 0, 255,
      // 255, 10, 255 give the runs 1 to 3 and 4 to 5; with offsetX 10 they are stored as 11 to 13
      // and 14 to 15.
      runs.push_back({start + offsetX, y + offsetY, x + offsetX, y + 1 + offsetY});
    }
  }
  return ui::TRegion::FromRects(runs, ui::TRect{limited.Left + offsetX, limited.Top + offsetY,
                                                limited.Right + offsetX, limited.Bottom + offsetY});
}

ui::TRegion CreateAlphaRegion(const ui::TPngImage& png, int offsetX, int offsetY) {
  return CreateAlphaRegionRect(png, offsetX, offsetY, ui::Rect(0, 0, png.Width(), png.Height()));
}

void CopyBitmap(ui::TBitmap& dest, const ui::TBitmap& source) {
  // Copying a bitmap to itself must stop here, since the next line would wipe the source.
  if (&dest == &source) return;
  dest.SetSize(0, 0);
  dest.SetSize(source.Width(), source.Height());
  if (!source.Empty())
    dest.Canvas()->CopyRect(ui::Rect(0, 0, source.Width(), source.Height()), source,
                            ui::Rect(0, 0, source.Width(), source.Height()));
}

// The bitmap then holds the picture's colours as they are, beside their alpha: PremultiplyAlpha makes it a
// premultiplied picture again. Copied rather than drawn on purpose: the layered windows, the one caller,
// premultiply what they get, and a drawn picture would come out premultiplied twice (darker wherever it is
// partly transparent).
void PngToBitmap32(ui::TBitmap& bitmap, const ui::TPngImage& png) {
  bitmap.SetSize(0, 0);
  bitmap.SetSize(png.Width(), png.Height());
  const int w = png.Width(), h = png.Height();
  for (int y = 0; y < h; ++y) {
    const uint8_t* c = png.Scanline(y);
    const uint8_t* a = png.AlphaScanline(y);
    uint8_t* d = bitmap.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      // The three colour bytes keep their order while the step widens from three to four: pixel 2
      // goes from bytes 6 to 8 to bytes 8 to 10, and its alpha to byte 11.
      d[x * 4] = c[x * 3];
      d[x * 4 + 1] = c[x * 3 + 1];
      d[x * 4 + 2] = c[x * 3 + 2];
      d[x * 4 + 3] = a ? a[x] : 255;
    }
  }
}

void DrawGraphicToBitmap(ui::TBitmap& bitmap, const ui::TGraphic& graphic) {
  bitmap.SetSize(graphic.Width(), graphic.Height());
  if (bitmap.Empty()) return;
  // The canvas brush fills the bitmap first, so transparent parts of the graphic show that colour
  // and not old pixels.
  bitmap.Canvas()->FillRect(ui::Rect(0, 0, graphic.Width(), graphic.Height()));
  bitmap.Canvas()->Draw(0, 0, graphic);
}

void DrawIconStream(ui::TCanvas& canvas, const ui::TRect& rect, rtl::TStream& stream) {
  auto icon = rtl::MakeOwned<ui::TIcon>();
  // The size is requested before the stream is read; StretchDraw then brings the loaded image to
  // the rectangle in any case.
  icon->SetRequestedSize({rect.Width(), rect.Height()});
  try {
    icon->LoadFromStream(stream);
  } catch (const ui::EInvalidGraphic&) {
    return;  // a damaged icon draws nothing
  }
  canvas.StretchDraw(rect, *icon);
}

void DrawImageObject(ui::TCanvas& canvas, int x, int y, TXImageObject* picture) {
  if (!Drawable(picture)) return;
  if (picture->IsIcon())
    return DrawIconObject(canvas, ui::Rect(x, y, x + picture->Width(), y + picture->Height()), picture);
  auto p = PictureOf(picture);
  if (p->Graphic()) canvas.Draw(x, y, *p->Graphic());
}

void DrawImageObjectPart(ui::TCanvas& canvas, const ui::TRect& destRect, const ui::TRect& sourceRect,
                         TXImageObject* picture) {
  if (!Drawable(picture)) return;
  // An icon ignores sourceRect and is drawn whole into destRect.
  if (picture->IsIcon()) return DrawIconObject(canvas, destRect, picture);
  ui::TBitmap bitmap;
  ImageObjectToBitmap(picture)->Convert(bitmap);
  canvas.CopyRect(destRect, bitmap, sourceRect);
}

void DrawGraphicResampled(ui::TCanvas& canvas, const ui::TRect& rect, const ui::TGraphic* graphic,
                          const TXFilterKernel* kernel) {
  // An inverted rectangle counts as size 0 and draws nothing.
  const int w = std::max(rect.Width(), 0), h = std::max(rect.Height(), 0);
  if (!graphic || graphic->Width() == 0 || graphic->Height() == 0 || w == 0 || h == 0) return;
  // Without a kernel, or when the size already matches, there is nothing to filter and StretchDraw
  // at the end does the work.
  if (kernel && (graphic->Width() != w || graphic->Height() != h)) {
    auto* png = dynamic_cast<const ui::TPngImage*>(graphic);
    // A PNG with transparency is resampled as a PNG, so that its alpha is scaled along with the
    // colours. Other graphics are first drawn into a bitmap, which is what ResampleBitmap takes.
    if (png && png->TransparencyMode() != ui::ptmNone) {
      auto out = rtl::MakeOwned<ui::TPngImage>();
      xFilters::ResamplePng(*png, *out, w, *kernel, h);
      canvas.Draw(rect.Left, rect.Top, *out);
    } else {
      ui::TBitmap source, out;
      source.SetSize(graphic->Width(), graphic->Height());
      source.Canvas()->Draw(0, 0, *graphic);
      xFilters::ResampleBitmap(source, out, w, *kernel, h);
      canvas.Draw(rect.Left, rect.Top, out);
    }
    return;
  }
  canvas.StretchDraw(rect, *graphic);
}

namespace {
// The graphic's size fitted into the rectangle, centred in it (halves toward zero).
ui::TRect Fitted(const ui::TRect& rect, int srcW, int srcH, int boxW, int boxH) {
  int fw = 0, fh = 0;
  // The box may be smaller than the rectangle, as in DrawImageObjectFramed, while centring uses
  // the whole rectangle: a fitted width of 50 in 101 leaves 25 on the left and 26 on the right.
  FitSize(fw, fh, srcW, srcH, boxW, boxH);
  const int w = std::max(rect.Width(), 0), h = std::max(rect.Height(), 0);
  const int left = rect.Left + (w - fw) / 2, top = rect.Top + (h - fh) / 2;
  return ui::Rect(left, top, left + fw, top + fh);
}
}  // namespace

void DrawGraphicBestFit(ui::TCanvas& canvas, const ui::TRect& rect, const ui::TGraphic* graphic,
                        const TXFilterKernel* kernel) {
  // Clears the whole rectangle with the current brush, so the margins beside the fitted graphic
  // are covered, and so is everything when there is no graphic.
  canvas.FillRect(rect);
  if (!graphic) return;
  const int w = std::max(rect.Width(), 0), h = std::max(rect.Height(), 0);
  DrawGraphicResampled(canvas, Fitted(rect, graphic->Width(), graphic->Height(), w, h), graphic, kernel);
}

void DrawImageObjectResampled(ui::TCanvas& canvas, const ui::TRect& rect, TXImageObject* picture,
                              const TXFilterKernel* kernel) {
  if (!Drawable(picture)) return;
  // Icons are drawn straight to the rectangle; the kernel plays no part for them.
  if (picture->IsIcon()) return DrawIconObject(canvas, rect, picture);
  auto p = PictureOf(picture);
  DrawGraphicResampled(canvas, rect, p->Graphic(), kernel);
}

void DrawImageObjectBestFit(ui::TCanvas& canvas, const ui::TRect& rect, TXImageObject* picture,
                            const TXFilterKernel* kernel) {
  // An object that cannot be drawn still clears its rectangle, as DrawGraphicBestFit does for a
  // null graphic.
  if (!Drawable(picture)) {
    canvas.FillRect(rect);
    return;
  }
  auto p = PictureOf(picture);
  DrawGraphicBestFit(canvas, rect, p->Graphic(), kernel);
}

void DrawImageObjectFramed(ui::TCanvas& canvas, const ui::TRect& rect, TXImageObject* picture,
                           ui::TColor topLeftColour, ui::TColor bottomRightColour,
                           const TXFilterKernel* kernel) {
  canvas.FillRect(rect);
  if (!Drawable(picture)) return;
  const int w = std::max(rect.Width(), 0), h = std::max(rect.Height(), 0);
  // The box is two pixels smaller each way to leave room for the frame. If the picture fills 98 by
  // 98 of a 100 by 100 rectangle, it lies at 1 to 99 and the frame at 0 to 100.
  const ui::TRect fitted = Fitted(rect, picture->Width(), picture->Height(), w - 2, h - 2);
  DrawBevelFrame(canvas, ui::Rect(fitted.Left - 1, fitted.Top - 1, fitted.Right + 1, fitted.Bottom + 1),
                 topLeftColour, bottomRightColour);
  DrawImageObjectResampled(canvas, fitted, picture, kernel);
}

// The pixels of the two polylines (each leaves out its last point), drawn as spans so that every corner is
// exact whatever the line rasteriser does with end points.
void DrawBevelFrame(ui::TCanvas& canvas, const ui::TRect& rect, ui::TColor topLeftColour,
                    ui::TColor bottomRightColour) {
  // Below two pixels either way the two colours would have to share pixels, so nothing is drawn.
  if (rect.Right - rect.Left < 2 || rect.Bottom - rect.Top < 2) return;
  ui::TBrush* brush = canvas.Brush();
  // The caller's brush colour and style are kept here and put back at the end.
  const ui::TColor colour = brush->Color();
  const ui::TBrushStyle style = brush->Style();
  brush->SetStyle(ui::bsSolid);
  brush->SetColor(topLeftColour);
  // The bottom left corner gets the first colour and the top right one the second. In a 3 by 3
  // rectangle each colour covers four of the eight edge pixels.
  canvas.FillRect(ui::Rect(rect.Left, rect.Top, rect.Left + 1, rect.Bottom));    // (L, B-1) up to (L, T+1)
  canvas.FillRect(ui::Rect(rect.Left, rect.Top, rect.Right - 1, rect.Top + 1));  // (L, T) to (R-2, T)
  brush->SetColor(bottomRightColour);
  canvas.FillRect(
      ui::Rect(rect.Right - 1, rect.Top, rect.Right, rect.Bottom));  // (R-1, T) down to (R-1, B-2)
  canvas.FillRect(
      ui::Rect(rect.Left + 1, rect.Bottom - 1, rect.Right, rect.Bottom));  // (R-1, B-1) to (L+1, B-1)
  brush->SetColor(colour);
  brush->SetStyle(style);
}

void DrawEtchedLine(ui::TCanvas& canvas, int x1, int y1, int x2, int y2, ui::TColor firstColour,
                    ui::TColor secondColour) {
  canvas.Pen()->SetColor(firstColour);
  canvas.MoveTo(x1, y1);
  canvas.LineTo(x2, y2);
  // With equal colours one line is enough. Otherwise the second lies one pixel lower, and the pen
  // keeps the last colour set.
  if (firstColour == secondColour) return;
  canvas.Pen()->SetColor(secondColour);
  canvas.MoveTo(x1, y1 + 1);
  canvas.LineTo(x2, y2 + 1);
}

RTL_DEFINE_CLASS(TXCollectionBitmap) {}

void TXCollectionBitmap::LoadFromImage(const ui::TGraphic& picture, int count) {
  // A count below 1 leaves the bitmap as it was and keeps the division below from failing.
  if (count < 1) return;
  SetSize(0, 0);
  SetSize(picture.Width(), picture.Height());
  cellHeight_ = picture.Height();
  // The division rounds down: 100 pixels for 3 cells give a width of 33, and the last column
  // belongs to no cell.
  cellWidth_ = picture.Width() / count;
  if (!Empty()) Canvas()->Draw(0, 0, picture);
}

// Cells lie side by side in one row, so index 2 with a width of 16 covers 32 to 48. The index is
// not checked; the caller keeps it below the count given to LoadFromImage.
ui::TRect TXCollectionBitmap::GetItemRect(int index) const {
  return ui::Rect(index * cellWidth_, 0, index * cellWidth_ + cellWidth_, cellHeight_);
}

void DrawCollectionBitmapItem(ui::TCanvas& canvas, int x, int y, const TXCollectionBitmap& bitmap,
                              int index) {
  // Source and target have the same size, so a cell is copied without scaling.
  canvas.CopyRect(ui::Bounds(x, y, bitmap.CellWidth(), bitmap.CellHeight()), bitmap,
                  bitmap.GetItemRect(index));
}

}  // namespace vl
