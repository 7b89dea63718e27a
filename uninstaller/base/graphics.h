// The uninstaller's drawing routines: its font description, rectangle object, skin text, picture drawing
// (stretched, halved, resampled, centred, fitted, tiled), alpha for PNG pictures, bevel lines and icons read
// at a size from ICO streams. Drawing never raises: failures draw nothing.
#pragma once

#include <cstdint>

#include "framework/visual/bitmaputils.h"
#include "framework/visual/drawing.h"
#include "framework/visual/images.h"
#include "framework/visual/mediatypes.h"
#include "platform/rtl/typinfo.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/pictures.h"
#include "platform/ui/widgets/controls.h"
#include "uninstaller/base/base.h"
#include "uninstaller/base/datamaps.h"

namespace xu {

RTL_ENUM(TXFontAliasing, uint8_t, faDefault, faNone, faAlias)
RTL_ENUM(TXFontPitch, uint8_t, fpDefault, fpVariable, fpFixed)

// The pixels per inch of the screen (the platform's one value).
int ScreenPixelsPerInch();

// A font description; every change runs under its lock. The handle is the platform font these values make.
class TXFont : public TXThreadableObject {
  RTL_CLASS(TXFont, TXThreadableObject)
 public:
  TXFont();
  ~TXFont() override;

  TXFontAliasing Aliasing() const { return aliasing_; }
  void SetAliasing(TXFontAliasing value) { Store(aliasing_, value); }
  int32_t Charset() const { return charset_; }
  void SetCharset(int32_t value) { Store(charset_, value); }
  ui::TColor Color() const { return color_; }
  void SetColor(ui::TColor value) { Store(color_, value); }
  int32_t FontHeight() const { return height_; }
  void SetFontHeight(int32_t value) { Store(height_, value); }
  const String& FontName() const { return name_; }
  void SetFontName(const String& value) { Store(name_, value); }
  int32_t Orientation() const { return orientation_; }
  void SetOrientation(int32_t value) { Store(orientation_, value); }
  TXFontPitch Pitch() const { return pitch_; }
  void SetPitch(TXFontPitch value) { Store(pitch_, value); }
  // -MulDiv(Height, 72, pixels per inch); setting it sets Height.
  int32_t Size() const;
  void SetSize(int32_t value);
  uint32_t Style() const { return style_; }  // the platform's font style bits
  void SetStyle(uint32_t value) { Store(style_, value & 0xF); }
  // 0..1000; 0 means 700 with bold and 400 without.
  int32_t Weight() const { return weight_; }
  void SetWeight(int32_t value) { Store(weight_, std::clamp(value, 0, 1000)); }
  int32_t PixelsPerInch() const { return ppi_; }

  // The platform font these values make ("Default" is the platform's default face), made on demand.
  ui::TFont* Handle();
  // The weight the handle is made with.
  int32_t EffectiveWeight() const;
  // Whether text is drawn smoothed: no for faNone, yes for faAlias, the system's choice otherwise.
  bool Antialiased() const { return aliasing_ != faNone; }

  // From a platform font: colour, height, name and style (size re-applied when the resolutions differ),
  // orientation and weight 0, aliasing faDefault; from another TXFont every field the same way.
  void Assign(rtl::TPersistent* source) override;

 private:
  template <class T>
  void Store(T& field, const T& value) {
    Lock();
    const bool changed = !(field == value);
    if (changed) {
      field = value;
      handle_.reset();
    }
    Unlock();
    if (changed) Changed();
  }

  TXFontAliasing aliasing_ = faDefault;
  int32_t charset_ = 1;
  ui::TColor color_ = ui::clWindowText;
  int32_t height_ = 0;
  String name_ = u"Default";
  int32_t orientation_ = 0;
  TXFontPitch pitch_ = fpDefault;
  uint32_t style_ = 0;
  int32_t weight_ = 0;
  int32_t ppi_ = 96;
  rtl::Owned<ui::TFont> handle_;
};

// The canvas takes the font's handle and colour; RestoreCanvasFont puts the canvas's own back.
void SelectXFont(ui::TCanvas& canvas, TXFont& font, ui::TFont& saved);
void RestoreCanvasFont(ui::TCanvas& canvas, TXFont& font, const ui::TFont& saved);

// A rectangle published as sRect, "left,top,right,bottom".
class TXRect : public TXuPersistent {
  RTL_CLASS(TXRect, TXuPersistent)
 public:
  TXRect() = default;
  ui::TRect Rect;
  String sRect() const;
  void SetsRect(const String& value);
  // As margins: (left, top, W - right, H - bottom).
  ui::TRect InnerRect(int w, int h) const;

 protected:
  bool DoAssign(rtl::TPersistent* source) override;
};

using vl::FitSize;
using vl::InflateRectBy;
using vl::OffsetRectBy;

// ---- Text ----------------------------------------------------------------------------------------------

RTL_ENUM(TXTextEllipsis, uint8_t, teNone, tePath, teEnd)
enum class TXAlignment : uint8_t { Left, Right, Center };
enum class TXTextLayout : uint8_t { Top, Center, Bottom };

constexpr uint32_t DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8, DT_SINGLELINE = 0x20,
                   DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800,
                   DT_PATH_ELLIPSIS = 0x4000, DT_END_ELLIPSIS = 0x8000, DT_RTLREADING = 0x20000;

// The text flags of DrawSkinText.
uint32_t SkinTextFlags(TXAlignment alignment, TXTextLayout layout, TXTextEllipsis ellipsis,
                       bool showAccelChar, bool rightToLeft);
// The single line as drawn: accelerator prefixes ("&x" gives x, "&&" gives "&") interpreted unless
// DT_NOPREFIX, then shortened with "..." to fit width (at the end, or before the last path part for a path).
String FitSkinText(ui::TCanvas& canvas, StringView text, uint32_t flags, int width);
// Draws one line of text into the rectangle with a clear brush; outRect gets the rectangle of the text. With
// a control, its right-to-left reading applies. With aliasing other than faDefault the text goes through the
// shared TXFont.
void DrawSkinText(ui::TCanvas& canvas, ui::TControl* control, const ui::TRect& rect, ui::TRect& outRect,
                  bool calcOnly, TXFontAliasing aliasing, TXTextEllipsis ellipsis, TXAlignment alignment,
                  TXTextLayout layout, bool showAccelChar, StringView text);

// ---- Pictures ------------------------------------------------------------------------------------------

// The picture's graphic becomes an empty one of the class unless it has that class.
using vl::SetPictureClass;
void SetPictureClassByName(ui::TPicture& picture, StringView className);
// The bitmap takes the graphic's size, is filled with its brush and receives the graphic at (0, 0).
inline void GraphicToBitmap(ui::TBitmap& bitmap, const ui::TGraphic& graphic) {
  vl::DrawGraphicToBitmap(bitmap, graphic);
}
using vl::CopyBitmap;

// Whether a plain stretched draw looks right: the system's stretching is good, or the picture shrinks to no
// less than a fifth (width ratio >= 0.2, height ratio > 0.2). The stretching here interpolates, so it is
// good.
bool IsPlainStretchGood(int w, int h, const ui::TGraphic& graphic);
// Whether the system's stretching is good; tests switch it off to see the halving.
void SetSystemStretchGood(bool good);
// The bitmap becomes the graphic's size times the factor (rounded) and receives a stretched draw.
void StretchToScale(ui::TBitmap& bitmap, const ui::TGraphic& graphic, double factor);
// Halves the picture until a plain stretch into the rectangle is good, then stretch-draws the last half.
void StretchDrawHalving(ui::TCanvas& canvas, const ui::TRect& rect, const ui::TGraphic& graphic);
// The sizes StretchDrawHalving goes through for the rectangle (for tests and the log).
std::vector<ui::TSize> HalvingSteps(int w, int h, const ui::TGraphic& graphic);
// Nothing for a missing or empty picture or an empty rectangle. Without a kernel or at the picture's own size
// a stretched draw (halving when plain stretching is not good); with a kernel the picture is resampled: a PNG
// with transparency into an RGBA picture drawn at the rectangle's corner, any other through bitmaps.
void DrawPicture(ui::TCanvas& canvas, const ui::TRect& rect, const ui::TGraphic* graphic,
                 const TXCustomFilterKernel* kernel);
// Fills the rectangle with the canvas brush, fits the picture in, centres it and draws it.
void DrawPictureCentered(ui::TCanvas& canvas, const ui::TRect& rect, const ui::TGraphic* graphic,
                         const TXCustomFilterKernel* kernel);
// The bitmap becomes the picture's size fitted into maxW by maxH, is filled and receives the picture.
void RenderPictureFitted(ui::TBitmap& bitmap, int maxW, int maxH, const TXCustomFilterKernel* kernel,
                         const ui::TGraphic* graphic);
// The bitmap becomes w by h, filled, with srcRect of the source canvas's bitmap repeated across and down.
void TileToBitmap(ui::TBitmap& bitmap, int w, int h, const ui::TRect& srcRect, const ui::TBitmap& source);
// destRect filled, then srcRect repeated across and down it (the last copies clipped).
void TileDraw(ui::TCanvas& canvas, const ui::TRect& destRect, const ui::TBitmap& source,
              const ui::TRect& srcRect);

// Every alpha a becomes Round(a / 256 x (alpha + 1)), halves to even; a picture without alpha first gets an
// opaque channel.
void ApplyAlpha(ui::TPngImage& png, uint8_t alpha);

using vl::DrawLine;
// Left and top edges in colourA, right and bottom edges in colourB, inside the rectangle.
inline void DrawBevelLines(ui::TCanvas& canvas, const ui::TRect& rect, ui::TColor colourA,
                           ui::TColor colourB) {
  vl::DrawBevelFrame(canvas, rect, colourA, colourB);
}

// ---- Icons ---------------------------------------------------------------------------------------------

// Reads the icon that best fits the wanted size (0 by 0: 32 by 32, the system's icon size) from the ICO
// stream, from its start: the count, offsets, sizes and header sizes are checked against the stream. The
// choice: from entry 0, a later entry replaces the chosen one when its colours are no more than the display
// shows and no fewer than the chosen one's and its size is no worse (as the platform's icon reader chooses).
// False, with the icon untouched, for a damaged or foreign stream.
bool ReadIconSized(rtl::TStream& stream, ui::TIcon& icon, ui::TSize wanted, ui::TSize& actual);
// The icon of the rectangle's size, stretched into it; a damaged icon draws nothing.
inline void DrawIconFromStream(ui::TCanvas& canvas, const ui::TRect& rect, rtl::TStream& stream) {
  vl::DrawIconStream(canvas, rect, stream);
}

// The shared scratch objects and font of the drawing routines.
void InitializeGraphics();
void FinalizeGraphics();
TXFont& SharedXFont();

void RegisterGraphicsClasses();

}  // namespace xu
