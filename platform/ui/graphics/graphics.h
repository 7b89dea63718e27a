// Fonts, pens, brushes, bitmaps and the canvas that draws with them. A bitmap is a 32-bit image with
// premultiplied alpha (B, G, R, A in memory); a canvas draws on a bitmap or, during a paint message, on a
// window. Font heights are pixels and sizes points at the screen's logical pixels per inch (96 unless the
// screen says otherwise), and face names map to installed faces through one table, so text measures the same
// on every machine at one resolution.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/streams.h"
#include "platform/ui/types.h"

class QPainter;
class QImage;
class QFont;
class QColor;

namespace ui {

constexpr int kLogicalDpi = 96;

// The one pixels-per-inch value of the programs: the primary screen's logical dots per inch (kLogicalDpi
// while there is no screen), or the value a test put in its place. Font sizes and everything scaled "to the
// screen" read it.
int LogicalPixelsPerInch();
// Puts a value in place of the screen's; 0 gives the screen's back.
void SetLogicalPixelsPerInch(int value);
// a * b / c to the nearest whole number, halves away from zero (the platform's multiply-divide); -1 for c =
// 0.
int MulDiv(int a, int b, int c);
// A colour (system colours resolved) as Qt's.
QColor ToQColor(TColor color);

// Notifies its owner of changes.
class TGraphicsObject : public rtl::TPersistent {
  RTL_CLASS(TGraphicsObject, rtl::TPersistent)

 public:
  std::function<void(rtl::TObject*)> OnChange;

 protected:
  TGraphicsObject() = default;
  void Changed() {
    if (OnChange) OnChange(this);
  }
};

RTL_ENUM(TFontStyle, uint8_t, fsBold, fsItalic, fsUnderline, fsStrikeOut)
RTL_SET(TFontStyles, TFontStyle)

class TFont : public TGraphicsObject {
  RTL_CLASS(TFont, TGraphicsObject)

 public:
  TFont() = default;
  const rtl::String& Name() const { return name_; }
  void SetName(const rtl::String& value);
  // Height in pixels: negative is the character height, as sizes give it; positive includes the leading.
  int Height() const { return height_; }
  void SetHeight(int value);
  // Size in points at the screen's pixels per inch.
  int Size() const;
  void SetSize(int value);
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles value);
  uint32_t StyleBits() const { return style_.Bits(); }
  void SetStyleBits(uint32_t bits) { SetStyle(TFontStyles::FromBits(bits & 0xF)); }
  void Assign(rtl::TPersistent* source) override;

  // The Qt font for these settings (the face from the table of installed faces).
  QFont ToQFont() const;
  // The installed face that stands for a face name.
  static rtl::String InstalledFace(rtl::StringView name);

 private:
  rtl::String name_ = u"Tahoma";
  int height_ = -MulDiv(8, LogicalPixelsPerInch(), 72);  // 8 points
  TColor color_ = clWindowText;
  TFontStyles style_;
};

RTL_ENUM(TPenStyle, uint8_t, psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame)

class TPen : public TGraphicsObject {
  RTL_CLASS(TPen, TGraphicsObject)

 public:
  TPen() = default;
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  int Width() const { return width_; }
  void SetWidth(int value);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle value);
  void Assign(rtl::TPersistent* source) override;

 private:
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
};

RTL_ENUM(TBrushStyle, uint8_t, bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross,
         bsDiagCross)

class TBitmap;
class TGraphic;

class TBrush : public TGraphicsObject {
  RTL_CLASS(TBrush, TGraphicsObject)

 public:
  TBrush() = default;
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle value);
  // A pattern bitmap (not owned) fills in place of the colour while set.
  TBitmap* Bitmap() const { return bitmap_; }
  void SetBitmap(TBitmap* value);
  void Assign(rtl::TPersistent* source) override;

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
  TBitmap* bitmap_ = nullptr;
};

// Draws with its pen, brush and font on whatever it is bound to: a bitmap, or a window while it paints.
class TCanvas : public rtl::TPersistent {
  RTL_CLASS(TCanvas, rtl::TPersistent)

 public:
  TCanvas();
  ~TCanvas() override;

  TPen* Pen() const { return pen_.get(); }
  TBrush* Brush() const { return brush_.get(); }
  TFont* Font() const { return font_.get(); }
  TPoint PenPos() const { return penPos_; }
  void SetPenPos(TPoint p) { penPos_ = p; }
  bool Bound() const { return painter_ != nullptr; }

  void MoveTo(int x, int y) { penPos_ = {x, y}; }
  void LineTo(int x, int y);
  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  void Rectangle(const TRect& r);
  void Ellipse(const TRect& r);
  void TextOut(int x, int y, rtl::StringView text);
  // Text inside the rectangle, clipped to it.
  void TextRect(const TRect& r, int x, int y, rtl::StringView text);
  TSize TextExtent(rtl::StringView text) const;
  int TextWidth(rtl::StringView text) const { return TextExtent(text).cx; }
  int TextHeight(rtl::StringView text) const { return TextExtent(text).cy; }
  // Draws the picture with its alpha at (x, y), or scaled into the rectangle.
  void Draw(int x, int y, const TGraphic& graphic);
  void StretchDraw(const TRect& r, const TGraphic& graphic);
  // Copies the source rectangle of the bitmap into the destination rectangle, replacing what is there.
  void CopyRect(const TRect& dest, const TBitmap& source, const TRect& sourceRect);
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);
  // Restricts drawing to the rectangle until the next call or Unbind.
  void ClipRect(const TRect& r);
  // Takes the rectangle out of the area drawn on.
  void ExcludeClipRect(const TRect& r);
  // Saves the clipping, origin and painter state; Restore brings back the last saved one.
  void Save();
  void Restore();
  // Moves the origin: what is drawn at (0, 0) lands at (dx, dy) of what was the origin.
  void MoveOrigin(int dx, int dy);

  // For the stand-in: binds the canvas to a painter for one paint, or to a bitmap.
  void Bind(QPainter* painter, QImage* image = nullptr);
  void Unbind();
  QPainter* PainterForStandIn() const { return painter_; }

 private:
  void ApplyPen();
  void ApplyBrush();
  QPainter* Painter() const;

  rtl::Owned<TPen> pen_;
  rtl::Owned<TBrush> brush_;
  rtl::Owned<TFont> font_;
  TPoint penPos_;
  QPainter* painter_ = nullptr;
  QImage* image_ = nullptr;               // the bitmap's image while bound to one
  std::unique_ptr<QPainter> ownPainter_;  // the painter made for a bitmap
};

RTL_ENUM(TPixelFormat, uint8_t, pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit,
         pfCustom)

// Damaged or unreadable picture data.
class EInvalidGraphic : public rtl::Exception {
 public:
  using Exception::Exception;
};

// A picture of some file format: keeps what it loaded and decodes it for drawing.
class TGraphic : public TGraphicsObject {
  RTL_CLASS(TGraphic, TGraphicsObject)

 public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  bool Empty() const { return Width() <= 0 || Height() <= 0; }
  // Pictures with an alpha channel are drawn blended.
  virtual bool Transparent() const { return false; }
  // Reads from the stream's position to its end. Damaged data raises EInvalidGraphic and leaves the picture
  // empty.
  virtual void LoadFromStream(rtl::TStream& stream) = 0;
  virtual void SaveToStream(rtl::TStream& stream) const = 0;
  void LoadFromFile(const rtl::String& fileName);
  void SaveToFile(const rtl::String& fileName) const;
  // The pixels to draw, premultiplied ARGB; a null image when empty.
  virtual QImage Pixels() const = 0;

 protected:
  TGraphic() = default;
};

// A 32-bit image with premultiplied alpha: scan lines of Width pixels, B, G, R, A each. Its file form is BMP.
class TBitmap : public TGraphic {
  RTL_CLASS(TBitmap, TGraphic)

 public:
  TBitmap();
  ~TBitmap() override;

  int Width() const override;
  int Height() const override;
  void SetWidth(int value) { SetSize(value, Height()); }
  void SetHeight(int value) { SetSize(Width(), value); }
  // New pixels are transparent black; existing ones keep their place.
  void SetSize(int width, int height);
  bool Transparent() const override { return true; }
  // A BMP file of 1 to 32 bits per pixel; saved as 32 bits with straight alpha.
  void LoadFromStream(rtl::TStream& stream) override;
  void SaveToStream(rtl::TStream& stream) const override;
  QImage Pixels() const override;
  TPixelFormat PixelFormat() const { return pf32bit; }
  uint8_t* ScanLine(int row);
  const uint8_t* ScanLine(int row) const;
  // The canvas draws on the bitmap; it stays bound until the bitmap changes size or is drawn elsewhere.
  TCanvas* Canvas();
  void Assign(rtl::TPersistent* source) override;

  // For the stand-in.
  const QImage& Image() const;
  QImage& Image();
  void SetImage(const QImage& image);

 private:
  void ReleaseCanvas() const;
  std::unique_ptr<QImage> image_;
  mutable rtl::Owned<TCanvas> canvas_;
};

}  // namespace ui
