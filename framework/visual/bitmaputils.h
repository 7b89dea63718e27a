// Drawing routines shared by the image controls, the hit map, the layered windows, the clock display and the
// catalogue panels: premultiplied 32-bit bitmaps, window regions from opaque pixels, icons read at a size,
// stored pictures drawn at a point, in part, stretched, fitted or framed (resampled when a kernel is given),
// bevel frames, etched lines, and bitmaps of equal cells.
#pragma once

#include "framework/visual/images.h"
#include "framework/visual/resample.h"
#include "platform/ui/graphics/region.h"

namespace vl {

// Every colour byte c of a pixel with alpha a becomes a * c div 255.
void PremultiplyAlpha(ui::TBitmap& bitmap);

// The region of the pixels of alpha 255 within the rectangle (limited to the picture), moved by the offsets.
// Any number of runs: the region covers every opaque pixel.
ui::TRegion CreateAlphaRegionRect(const ui::TPngImage& png, int offsetX, int offsetY, const ui::TRect& rect);
ui::TRegion CreateAlphaRegion(const ui::TPngImage& png, int offsetX, int offsetY);

void CopyBitmap(ui::TBitmap& dest, const ui::TBitmap& source);
// The picture on a 32-bit bitmap of its size, each pixel's alpha taken from the picture's. The colours are
// copied as they are, not premultiplied: callers premultiply (PremultiplyAlpha) before the bitmap is used.
void PngToBitmap32(ui::TBitmap& bitmap, const ui::TPngImage& png);
// The bitmap takes the graphic's size, is filled with its brush, and the graphic is drawn at (0, 0).
void DrawGraphicToBitmap(ui::TBitmap& bitmap, const ui::TGraphic& graphic);

// The icon image that best fits the rectangle, stretched into it. Damaged icons draw nothing.
void DrawIconStream(ui::TCanvas& canvas, const ui::TRect& rect, rtl::TStream& stream);

void DrawImageObject(ui::TCanvas& canvas, int x, int y, TXImageObject* picture);
void DrawImageObjectPart(ui::TCanvas& canvas, const ui::TRect& destRect, const ui::TRect& sourceRect,
                         TXImageObject* picture);
void DrawImageObjectResampled(ui::TCanvas& canvas, const ui::TRect& rect, TXImageObject* picture,
                              const TXFilterKernel* kernel);
void DrawGraphicResampled(ui::TCanvas& canvas, const ui::TRect& rect, const ui::TGraphic* graphic,
                          const TXFilterKernel* kernel);
void DrawGraphicBestFit(ui::TCanvas& canvas, const ui::TRect& rect, const ui::TGraphic* graphic,
                        const TXFilterKernel* kernel);
void DrawImageObjectBestFit(ui::TCanvas& canvas, const ui::TRect& rect, TXImageObject* picture,
                            const TXFilterKernel* kernel);
void DrawImageObjectFramed(ui::TCanvas& canvas, const ui::TRect& rect, TXImageObject* picture,
                           ui::TColor topLeftColour, ui::TColor bottomRightColour,
                           const TXFilterKernel* kernel);
void DrawBevelFrame(ui::TCanvas& canvas, const ui::TRect& rect, ui::TColor topLeftColour,
                    ui::TColor bottomRightColour);
void DrawEtchedLine(ui::TCanvas& canvas, int x1, int y1, int x2, int y2, ui::TColor firstColour,
                    ui::TColor secondColour);

// A row of equal cells side by side.
class TXCollectionBitmap : public ui::TBitmap {
  RTL_CLASS(TXCollectionBitmap, ui::TBitmap)

 public:
  TXCollectionBitmap() = default;
  int CellWidth() const { return cellWidth_; }
  int CellHeight() const { return cellHeight_; }
  // Count below 1 loads nothing.
  void LoadFromImage(const ui::TGraphic& picture, int count);
  ui::TRect GetItemRect(int index) const;

 private:
  int cellWidth_ = 0;
  int cellHeight_ = 0;
};

void DrawCollectionBitmapItem(ui::TCanvas& canvas, int x, int y, const TXCollectionBitmap& bitmap, int index);

}  // namespace vl
