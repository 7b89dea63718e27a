/*
 * Keeps the state of fonts, pens and brushes and turns it into Qt painting. Their setters store a
 * value and report it through OnChange; nothing reaches Qt until a canvas draws, when it converts
 * the current state anew. A canvas paints through a painter lent to it or through one it makes for
 * a bitmap's image. A bitmap binds its canvas on request and unbinds it before its pixels are
 * read, replaced or resized, so painter and direct pixel access take turns on one image.
 */
#include "platform/ui/graphics/graphics.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QScreen>

#include "platform/rtl/filestreams.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ui {

namespace {

// One fixed palette for the system colours: drawings look the same on every desktop.
// clang-format off
constexpr TColor kSystemPalette[] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000,
    0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000,
    0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF, 0xB5B5B5, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933,
    0xF0F0F0,
};
// clang-format on

int g_pixelsPerInch = 0;  // 0: the screen's

}  // namespace

// An override wins, then the primary screen. Without a QGuiApplication there is no screen to ask,
// so the constant is returned before Qt is queried; a missing screen or a value that rounds to 0
// ends there too.
int LogicalPixelsPerInch() {
  if (g_pixelsPerInch > 0) return g_pixelsPerInch;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return kLogicalDpi;
  QScreen* screen = QGuiApplication::primaryScreen();
  const int dpi = screen ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : 0;
  return dpi > 0 ? dpi : kLogicalDpi;
}

void SetLogicalPixelsPerInch(int value) { g_pixelsPerInch = std::max(0, value); }

// The product is formed in 64 bits, so two large ints do not overflow before the division.
// Magnitudes are doubled so that half the divisor can be added without losing its odd bit, and the
// sign goes on last: MulDiv(8, 96, 72) is (1536 + 72) / 144 = 11, and MulDiv(-1, 1, 2) is -1.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const long long p = static_cast<long long>(a) * b;
  const long long q = (std::llabs(p) * 2 + std::llabs(c)) / (2 * std::llabs(static_cast<long long>(c)));
  return static_cast<int>(((p < 0) != (c < 0)) ? -q : q);
}

QColor ToQColor(TColor c) {
  TColor rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

namespace {

// Premultiplied B, G, R, A of a pixel as a colour without alpha.
TColor ColorOfPixel(QRgb px) {
  int a = qAlpha(px);
  // Alpha 0 must leave here, as the division below is by alpha.
  if (a == 0) return clBlack;
  // Undoes the premultiplication, rounding to nearest: 64 at alpha 128 gives (16320 + 64) / 128 =
  // 128. The cap covers a channel larger than its alpha, which would pass 255.
  auto un = [a](int v) { return std::min(255, (v * 255 + a / 2) / a); };
  return RGB(static_cast<uint8_t>(un(qRed(px))), static_cast<uint8_t>(un(qGreen(px))),
             static_cast<uint8_t>(un(qBlue(px))));
}

}  // namespace

TColor ColorToRGB(TColor color) {
  // A negative value is a system colour with its palette index in the low byte; an index past the
  // table gives black.
  if (color < 0) {
    size_t index = static_cast<uint32_t>(color) & 0xFF;
    return index < std::size(kSystemPalette) ? kSystemPalette[index] : clBlack;
  }
  return color & 0xFFFFFF;
}

// ---- Graphics objects -------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TGraphicsObject) {}

RTL_DEFINE_CLASS(TFont) {
  b.Text(u"Name", &TFont::Name, &TFont::SetName);
  b.Integer(u"Height", &TFont::Height, &TFont::SetHeight);
  b.Integer(u"Color", &TFont::Color, &TFont::SetColor, clWindowText);
  static const rtl::SetTypeInfo kStyles{u"TFontStyles", &rtl::EnumTypeOf<TFontStyle>()};
  b.Set(u"Style", &TFont::StyleBits, &TFont::SetStyleBits, kStyles, 0);
}

void TFont::SetName(const rtl::String& value) {
  // An empty name is ignored and the previous one stays.
  if (value == name_ || value.empty()) return;
  name_ = value;
  Changed();
}

void TFont::SetHeight(int value) {
  if (value == height_) return;
  height_ = value;
  Changed();
}

// The sign is turned because sizes correspond to negative heights: at 96 pixels per inch a height
// of -11 gives 8 points. A positive height therefore reads as a negative size.
int TFont::Size() const {
  // Points from pixels, rounded as the platform's multiply-divide does.
  return -MulDiv(height_, 72, LogicalPixelsPerInch());
}

// Only the pixel height is stored, so the size is rounded: 10 points at 96 pixels per inch become
// a height of -13, which Size reads back as 10.
void TFont::SetSize(int value) { SetHeight(-MulDiv(value, LogicalPixelsPerInch(), 72)); }

void TFont::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  Changed();
}

void TFont::SetStyle(TFontStyles value) {
  if (value == style_) return;
  style_ = value;
  Changed();
}

void TFont::Assign(rtl::TPersistent* source) {
  // Fields are copied directly rather than through the setters, so listeners hear of one change
  // and not of four. OnChange itself is not copied.
  if (auto* f = dynamic_cast<TFont*>(source)) {
    name_ = f->name_;
    height_ = f->height_;
    color_ = f->color_;
    style_ = f->style_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

// Names without an entry, the default Tahoma among them, get the sans serif face.
rtl::String TFont::InstalledFace(rtl::StringView name) {
  struct Face {
    const char16_t* name;
    const char16_t* face;
  };
  static const Face kFaces[] = {
      {u"Courier New", u"DejaVu Sans Mono"}, {u"Courier", u"DejaVu Sans Mono"},
      {u"Consolas", u"DejaVu Sans Mono"},    {u"Lucida Console", u"DejaVu Sans Mono"},
      {u"Times New Roman", u"DejaVu Serif"}, {u"Georgia", u"DejaVu Serif"},
  };
  for (const Face& f : kFaces)
    if (rtl::SameText(name, f.name)) return f.face;
  return u"DejaVu Sans";
}

QFont TFont::ToQFont() const {
  QFont f(QString::fromStdU16String(InstalledFace(name_)));
  // A negative height is the character height, which is what a pixel size sets; a positive one includes the
  // internal leading, about a fifth of it with these faces.
  int px = height_ < 0 ? -height_ : std::max(1, height_ * 4 / 5);
  // Qt needs a pixel size above zero, so a height of 0 ends as 1. A height of 20 becomes 16 and
  // one of -11 becomes 11.
  f.setPixelSize(std::max(1, px));
  f.setBold(style_.Contains(fsBold));
  f.setItalic(style_.Contains(fsItalic));
  f.setUnderline(style_.Contains(fsUnderline));
  f.setStrikeOut(style_.Contains(fsStrikeOut));
  f.setHintingPreference(QFont::PreferFullHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

RTL_DEFINE_CLASS(TPen) {}

void TPen::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  Changed();
}
void TPen::SetWidth(int value) {
  if (value == width_) return;
  width_ = value;
  Changed();
}
void TPen::SetStyle(TPenStyle value) {
  if (value == style_) return;
  style_ = value;
  Changed();
}
void TPen::Assign(rtl::TPersistent* source) {
  if (auto* p = dynamic_cast<TPen*>(source)) {
    color_ = p->color_;
    width_ = p->width_;
    style_ = p->style_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

RTL_DEFINE_CLASS(TBrush) {}

void TBrush::SetColor(TColor value) {
  // Giving a clear brush a colour makes it solid again, even when the colour is the one it already
  // has; hence the style is part of this test.
  if (value == color_ && style_ != bsClear) return;
  color_ = value;
  if (style_ == bsClear) style_ = bsSolid;
  Changed();
}
void TBrush::SetStyle(TBrushStyle value) {
  if (value == style_) return;
  style_ = value;
  Changed();
}
// Keeps the bare pointer, so the bitmap must outlive its use here. There is no equality test:
// setting the same bitmap again still notifies.
void TBrush::SetBitmap(TBitmap* value) {
  bitmap_ = value;
  Changed();
}
void TBrush::Assign(rtl::TPersistent* source) {
  if (auto* b = dynamic_cast<TBrush*>(source)) {
    color_ = b->color_;
    style_ = b->style_;
    // Both brushes now refer to the same bitmap object; its pixels are not copied.
    bitmap_ = b->bitmap_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

// ---- Canvas ----------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TCanvas) {}

TCanvas::TCanvas()
    : pen_(rtl::MakeOwned<TPen>()), brush_(rtl::MakeOwned<TBrush>()), font_(rtl::MakeOwned<TFont>()) {}

TCanvas::~TCanvas() { Unbind(); }

// Unbind has to come first, since it clears the fields set below. A painter passed in is borrowed;
// one is created, and owned, only when an image comes alone.
void TCanvas::Bind(QPainter* painter, QImage* image) {
  Unbind();
  image_ = image;
  if (!painter && image) {
    ownPainter_ = std::make_unique<QPainter>(image);
    painter = ownPainter_.get();
  }
  painter_ = painter;
}

// Ends the canvas's own painter, which must finish before the image is changed or freed; a
// borrowed painter is merely forgotten. Calling it twice is harmless. Pen, brush, font and pen
// position survive, but clipping and origin belong to the painter and are lost with it.
void TCanvas::Unbind() {
  if (ownPainter_) ownPainter_->end();
  ownPainter_.reset();
  painter_ = nullptr;
  image_ = nullptr;
}

// Drawing methods get their painter here, so using an unbound canvas raises an exception instead
// of following a null pointer.
QPainter* TCanvas::Painter() const {
  if (!painter_) throw rtl::EInvalidOperation(u"Canvas does not allow drawing");
  return painter_;
}

void TCanvas::ApplyPen() {
  QPainter* p = Painter();
  if (pen_->Style() == psClear) {
    p->setPen(Qt::NoPen);
    return;
  }
  QPen pen(ToQColor(pen_->Color()));
  pen.setWidth(std::max(1, pen_->Width()));
  // Indexed by TPenStyle, so the order must match the enumeration. psInsideFrame is drawn as a
  // solid line.
  static const Qt::PenStyle kStyles[] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine,  Qt::DashDotLine,
                                         Qt::DashDotDotLine, Qt::NoPen,    Qt::SolidLine};
  pen.setStyle(kStyles[pen_->Style()]);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  p->setPen(pen);
}

void TCanvas::ApplyBrush() {
  QPainter* p = Painter();
  // A pattern bitmap takes precedence over both colour and style.
  if (brush_->Bitmap()) {
    p->setBrush(QBrush(brush_->Bitmap()->Image()));
    return;
  }
  // Indexed by TBrushStyle; keep the two in the same order.
  static const Qt::BrushStyle kStyles[] = {Qt::SolidPattern, Qt::NoBrush,         Qt::HorPattern,
                                           Qt::VerPattern,   Qt::FDiagPattern,    Qt::BDiagPattern,
                                           Qt::CrossPattern, Qt::DiagCrossPattern};
  p->setBrush(QBrush(ToQColor(brush_->Color()), kStyles[brush_->Style()]));
}

void TCanvas::LineTo(int x, int y) {
  ApplyPen();
  QPainter* p = Painter();
  if (pen_->Style() == psClear) {
    // An invisible pen still moves the pen position, so the next line starts in the right place.
    penPos_ = {x, y};
    return;
  }
  if (pen_->Width() <= 1 && pen_->Style() == psSolid) {
    // The platform's thin line, pixel for pixel: the start pixel is drawn, the end pixel is not.
    const QColor c = ToQColor(pen_->Color());
    int x0 = penPos_.X, y0 = penPos_.Y;
    // Integer line stepping with dy kept negative; err decides whether x, y or both advance. From
    // (0, 0) to (4, 2) it paints (0, 0), (1, 1), (2, 1) and (3, 2), then stops on reaching the
    // end. A line of no length paints nothing.
    const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
    const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    while (x0 != x || y0 != y) {
      p->fillRect(QRect(x0, y0, 1, 1), c);
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  } else {
    // The saved state keeps the changed render hint from reaching later drawing.
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->drawLine(QPoint(penPos_.X, penPos_.Y), QPoint(x, y));
    p->restore();
  }
  // The next line begins on the pixel a thin line left out, so connected thin lines paint their
  // joint once.
  penPos_ = {x, y};
}

void TCanvas::FillRect(const TRect& r) {
  if (r.IsEmpty() || brush_->Style() == bsClear) return;
  ApplyBrush();
  // The brush is read back from the painter so that pattern bitmaps and plain colours take the
  // same path.
  Painter()->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), Painter()->brush());
}

// A frame one pixel thick in the brush, not the pen. Right and Bottom lie outside the rectangle,
// so the last column is Right - 1.
void TCanvas::FrameRect(const TRect& r) {
  if (r.IsEmpty()) return;
  ApplyBrush();
  QPainter* p = Painter();
  QBrush b = p->brush();
  p->fillRect(QRect(r.Left, r.Top, r.Width(), 1), b);
  p->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), b);
  p->fillRect(QRect(r.Left, r.Top, 1, r.Height()), b);
  p->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), b);
}

void TCanvas::Rectangle(const TRect& r) {
  if (r.IsEmpty()) return;
  // The interior goes first, because the outline below lies inside the rectangle and would be
  // covered. With a clear brush only the outline appears.
  FillRect(r);
  if (pen_->Style() == psClear) return;
  QPainter* p = Painter();
  QColor c = ToQColor(pen_->Color());
  // The outline grows inwards: with Left 0, Right 10 and width 2 it covers columns 0 to 1 and 8 to
  // 9. Dash styles have no effect here.
  int w = std::max(1, pen_->Width());
  p->fillRect(QRect(r.Left, r.Top, r.Width(), w), c);
  p->fillRect(QRect(r.Left, r.Bottom - w, r.Width(), w), c);
  p->fillRect(QRect(r.Left, r.Top, w, r.Height()), c);
  p->fillRect(QRect(r.Right - w, r.Top, w, r.Height()), c);
}

void TCanvas::Ellipse(const TRect& r) {
  ApplyPen();
  ApplyBrush();
  QPainter* p = Painter();
  p->save();
  p->setRenderHint(QPainter::Antialiasing, true);
  // The half-pixel inset runs a one-pixel outline through pixel centres: with Left 0 and Right 10
  // the path spans 0.5 to 9.5 and its stroke exactly 0 to 10.
  p->drawEllipse(QRectF(r.Left + 0.5, r.Top + 0.5, r.Width() - 1, r.Height() - 1));
  p->restore();
}

void TCanvas::TextOut(int x, int y, rtl::StringView text) {
  QPainter* p = Painter();
  QFont f = font_->ToQFont();
  p->setFont(f);
  QFontMetrics m(f);
  QString s = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  // Unless the brush is clear, the text gets a background in the plain brush colour, whatever the
  // hatch or pattern bitmap.
  if (brush_->Style() != bsClear)
    p->fillRect(QRect(x, y, m.horizontalAdvance(s), m.height()), ToQColor(brush_->Color()));
  // This replaces the painter's pen, which is one reason shapes call ApplyPen before they stroke.
  p->setPen(ToQColor(font_->Color()));
  // y is the top of the text, while Qt places text by its baseline, hence the ascent.
  p->drawText(QPoint(x, y + m.ascent()), s);
  penPos_ = {x + m.horizontalAdvance(s), y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, rtl::StringView text) {
  QPainter* p = Painter();
  p->save();
  // Intersecting keeps a clip already in force. The restore below brings that clip back, but the
  // pen position moved by TextOut stays moved.
  p->setClipRect(QRect(r.Left, r.Top, r.Width(), r.Height()), Qt::IntersectClip);
  TextOut(x, y, text);
  p->restore();
}

// Needs no painter, so it works on an unbound canvas. It uses the same font and metrics as
// TextOut, so the width agrees with how far TextOut moves the pen.
TSize TCanvas::TextExtent(rtl::StringView text) const {
  QFontMetrics m(font_->ToQFont());
  QString s = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  return TSize{m.horizontalAdvance(s), m.height()};
}

void TCanvas::Draw(int x, int y, const TGraphic& graphic) {
  if (graphic.Empty()) return;
  Painter()->drawImage(QPoint(x, y), graphic.Pixels());
}

void TCanvas::StretchDraw(const TRect& r, const TGraphic& graphic) {
  if (graphic.Empty() || r.IsEmpty()) return;
  QPainter* p = Painter();
  p->save();
  p->setRenderHint(QPainter::SmoothPixmapTransform, true);
  p->drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), graphic.Pixels());
  p->restore();
}

void TCanvas::CopyRect(const TRect& dest, const TBitmap& source, const TRect& sourceRect) {
  if (dest.IsEmpty() || sourceRect.IsEmpty() || source.Empty()) return;
  QPainter* p = Painter();
  p->save();
  // Source mode writes the alpha as well, where the default mode would blend with the destination.
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->drawImage(QRect(dest.Left, dest.Top, dest.Width(), dest.Height()), source.Image(),
               QRect(sourceRect.Left, sourceRect.Top, sourceRect.Width(), sourceRect.Height()));
  p->restore();
}

TColor TCanvas::Pixel(int x, int y) const {
  // Only a canvas bound with an image can read pixels; on a borrowed painter alone the answer is
  // clNone.
  if (!image_ || !image_->valid(x, y)) return clNone;
  return ColorOfPixel(image_->pixel(x, y));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  QPainter* p = Painter();
  p->save();
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->fillRect(QRect(x, y, 1, 1), ToQColor(color));
  p->restore();
}

void TCanvas::ClipRect(const TRect& r) {
  // Replaces the current clip, so it can widen the area as well as narrow it; TextRect intersects
  // instead.
  Painter()->setClipRect(QRect(r.Left, r.Top, r.Width(), r.Height()));
}

void TCanvas::ExcludeClipRect(const TRect& r) {
  QPainter* p = Painter();
  // With no clip set, the start is the whole viewport, mapped back to logical coordinates because
  // setClipRegion expects those. After MoveOrigin(10, 0) a viewport 100 wide runs from -10 to 90.
  const QRegion current =
      p->hasClipping() ? p->clipRegion() : p->combinedTransform().inverted().map(QRegion(p->viewport()));
  p->setClipRegion(current.subtracted(QRegion(r.Left, r.Top, r.Width(), r.Height())));
}

// The TPen, TBrush and TFont objects and the pen position are not part of the saved state.
void TCanvas::Save() { Painter()->save(); }
void TCanvas::Restore() { Painter()->restore(); }
void TCanvas::MoveOrigin(int dx, int dy) { Painter()->translate(dx, dy); }

// ---- Pictures --------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TGraphic) {}

void TGraphic::LoadFromFile(const rtl::String& fileName) {
  rtl::TFileStream stream(fileName, rtl::fmOpenRead);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const rtl::String& fileName) const {
  rtl::TFileStream stream(fileName, rtl::fmCreate);
  SaveToStream(stream);
}

RTL_DEFINE_CLASS(TBitmap) {}

// The image object exists from the start, so an empty bitmap is a null QImage of size 0 by 0 and
// not a null pointer.
TBitmap::TBitmap() : image_(std::make_unique<QImage>()) {}
TBitmap::~TBitmap() { ReleaseCanvas(); }

int TBitmap::Width() const { return image_->width(); }
int TBitmap::Height() const { return image_->height(); }

// Const, with a mutable canvas, so that read-only access can also finish pending drawing. The
// canvas object remains, and Canvas binds it again.
void TBitmap::ReleaseCanvas() const {
  if (canvas_) canvas_->Unbind();
}

void TBitmap::SetSize(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  // An unchanged size keeps the pixels and the canvas binding and notifies nobody.
  if (width == Width() && height == Height()) return;
  ReleaseCanvas();
  QImage fresh(width, height, QImage::Format_ARGB32_Premultiplied);
  fresh.fill(Qt::transparent);
  if (!image_->isNull() && width > 0 && height > 0) {
    // This painter must be gone before the new image is moved into place, which the block's scope
    // ensures.
    QPainter p(&fresh);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, *image_);
  }
  *image_ = std::move(fresh);
  Changed();
}

uint8_t* TBitmap::ScanLine(int row) {
  if (row < 0 || row >= Height()) throw rtl::EInvalidOperation(u"Scan line index out of range");
  ReleaseCanvas();  // pending drawing reaches the pixels first
  return image_->scanLine(row);
}

const uint8_t* TBitmap::ScanLine(int row) const {
  if (row < 0 || row >= Height()) throw rtl::EInvalidOperation(u"Scan line index out of range");
  ReleaseCanvas();
  return image_->constScanLine(row);
}

// Binds again after each release, so ask for the canvas anew after touching the pixels: a kept
// pointer stays valid but may be unbound. An empty bitmap returns an unbound canvas, on which
// drawing raises an exception.
TCanvas* TBitmap::Canvas() {
  if (!canvas_) canvas_ = rtl::MakeOwned<TCanvas>();
  if (!canvas_->Bound() && !image_->isNull()) canvas_->Bind(nullptr, image_.get());
  return canvas_.get();
}

void TBitmap::Assign(rtl::TPersistent* source) {
  if (auto* b = dynamic_cast<TBitmap*>(source)) {
    if (b == this) return;
    ReleaseCanvas();
    // The source's canvas is released as well, so what was drawn on it is in the copy.
    b->ReleaseCanvas();
    *image_ = b->image_->copy();
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

QImage TBitmap::Pixels() const { return Image(); }

const QImage& TBitmap::Image() const {
  ReleaseCanvas();
  return *image_;
}

// Writing through this reference does not call Changed, unlike SetImage.
QImage& TBitmap::Image() {
  ReleaseCanvas();
  return *image_;
}

// Conversion to the premultiplied format keeps the pixel layout that ScanLine and the canvas's
// Pixel rely on.
void TBitmap::SetImage(const QImage& image) {
  ReleaseCanvas();
  *image_ = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  Changed();
}

}  // namespace ui
