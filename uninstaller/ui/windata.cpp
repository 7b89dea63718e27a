/*
 * Draws the message icons in memory instead of loading them. Each kind is painted once at 64
 * pixels, scaled down to the smaller sizes and stored as PNG items in a set that the TXWinData
 * component owns. The first WinData call builds all the sets at once. FinalizeWinData frees them,
 * so set pointers must not be kept past it; a later WinData call would build a new instance.
 */
#include "uninstaller/ui/windata.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/widgets/forms.h"
#include "uninstaller/ui/imagectrls.h"

namespace xu {

namespace {

struct TXIconKind {
  const char16_t* Name;
  ui::TColor Disc;  // 0x00BBGGRR
  const char16_t* Glyph;
};

constexpr int kBaseSize = 64;
// Added after the 64-pixel picture, these keep a set running from large to small, the order
// TXuImage::SetImages needs for its search.
constexpr int kSmallerSizes[] = {48, 32, 16};

// The glyph's coverage (0..255) at each pixel of a 64 x 64 square: white bold text on black.
std::vector<uint8_t> GlyphCoverage(const char16_t* glyph) {
  ui::TBitmap bitmap;
  bitmap.SetSize(kBaseSize, kBaseSize);
  ui::TCanvas& canvas = *bitmap.Canvas();
  canvas.Brush()->SetColor(ui::clBlack);
  canvas.FillRect(ui::Rect(0, 0, kBaseSize, kBaseSize));
  canvas.Font()->SetName(u"DejaVu Sans");
  canvas.Font()->SetSize(30);
  canvas.Font()->SetStyle(ui::TFontStyles{ui::fsBold});
  canvas.Font()->SetColor(ui::clWhite);
  // Set after the black fill, so that the text is drawn without a box of its own behind it.
  canvas.Brush()->SetStyle(ui::bsClear);
  const ui::TSize extent = canvas.TextExtent(glyph);
  canvas.TextOut((kBaseSize - extent.cx) / 2, (kBaseSize - extent.cy) / 2, glyph);
  std::vector<uint8_t> coverage(kBaseSize * kBaseSize);
  for (int y = 0; y < kBaseSize; ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    // White on black makes the channel's value the coverage itself; a pixel takes four bytes.
    for (int x = 0; x < kBaseSize; ++x) coverage[y * kBaseSize + x] = row[x * 4 + 1];  // green
  }
  return coverage;
}

// Our own 64-pixel picture of a kind: a disc of its colour with a white glyph, transparent around.
void PaintKind(const TXIconKind& kind, ui::TPngImage& png) {
  png.Resize(kBaseSize, kBaseSize);
  png.CreateAlpha();
  const std::vector<uint8_t> glyph = GlyphCoverage(kind.Glyph);
  // The centre is 31.5, between the two middle pixels, and the radius is 30, which leaves a small
  // clear border.
  const double c = (kBaseSize - 1) / 2.0, radius = kBaseSize / 2.0 - 2;
  const int r = kind.Disc & 0xFF, g = (kind.Disc >> 8) & 0xFF, b = (kind.Disc >> 16) & 0xFF;
  for (int y = 0; y < kBaseSize; ++y) {
    uint8_t* colour = png.Scanline(y);
    uint8_t* alpha = png.AlphaScanline(y);
    for (int x = 0; x < kBaseSize; ++x) {
      const double d = std::hypot(x - c, y - c);
      // Softens the rim over one pixel: full cover up to a distance of 29.5, half at 30, none from
      // 30.5.
      const double cover = std::clamp(radius + 0.5 - d, 0.0, 1.0);
      const int w = glyph[y * kBaseSize + x];
      // Mixes the disc's colour with white by the glyph's coverage: blue 192 at coverage 128 gives
      // 223. The bytes go in the order blue, green, red, and pixels outside the disc are coloured
      // too but hidden by alpha.
      colour[x * 3 + 0] = static_cast<uint8_t>((b * (255 - w) + 255 * w) / 255);
      colour[x * 3 + 1] = static_cast<uint8_t>((g * (255 - w) + 255 * w) / 255);
      colour[x * 3 + 2] = static_cast<uint8_t>((r * (255 - w) + 255 * w) / 255);
      alpha[x] = static_cast<uint8_t>(std::lround(cover * 255));
    }
  }
}

void AddPng(TXStoredSkinImages* set, const String& name, const ui::TPngImage& png) {
  rtl::TMemoryStream stream;
  png.SaveToStream(stream);
  // Saving leaves the position at the end, so rewind before loading.
  stream.SetPosition(0);
  TXuImageItem* item = set->Images()->AddImage();
  item->SetName(name);
  item->Data()->LoadFromStream(u"TPngImage", stream);
}

TXStoredSkinImages* MakeSet(TXWinData* owner, const TXIconKind& kind) {
  auto* set = rtl::New<TXStoredSkinImages>(owner);
  set->SetImagesName(String(kind.Name) + u"Images");
  ui::TPngImage base;
  PaintKind(kind, base);
  AddPng(set, String(kind.Name) + u"64", base);
  for (int size : kSmallerSizes) {
    ui::TPngImage smaller;
    // Each size is made from the 64-pixel base, not from the one before, so losses do not add up.
    ResamplePng(base, smaller, size, SharedLanczosKernel(), size);
    AddPng(set, String(kind.Name) + rtl::IntToStr(size), smaller);
  }
  return set;
}

rtl::Owned<TXWinData>& Instance() {
  static rtl::Owned<TXWinData> instance;
  return instance;
}

}  // namespace

RTL_DEFINE_CLASS(TXWinData) {}

TXWinData::TXWinData(rtl::TComponent* owner) : rtl::TComponent(owner) {
  info_ = MakeSet(this, {u"Info", 0x00C06018, u"i"});
  question_ = MakeSet(this, {u"Question", 0x00B07020, u"?"});
  error_ = MakeSet(this, {u"Error", 0x002020D0, u"\u00D7"});
  warning_ = MakeSet(this, {u"Warning", 0x0010A8E8, u"!"});
  app_ = rtl::New<TXStoredSkinImages>(this);
  app_->SetImagesName(u"AppImages");
  // The item exists from the start, still empty, so SetAppIcon can load into index 0 without
  // adding one.
  app_->Images()->AddImage()->SetName(u"Application");
}

void TXWinData::SetAppIcon(const ui::TGraphic& icon) {
  app_->Images()->GetItem(0)->Data()->LoadFromGraphic(icon);
}

TXStoredSkinImages* TXWinData::ImagesOfIcon(int32_t iconID) const {
  switch (iconID) {
    case kIconApplication: return app_;
    case kIconError: return error_;
    case kIconQuestion: return question_;
    case kIconWarning: return warning_;
    case kIconInformation: return info_;
    default: return nullptr;
  }
}

TXWinData& WinData() {
  // The instance has no owner component; the static holder alone frees it.
  if (!Instance()) Instance().reset(rtl::New<TXWinData>(nullptr));
  return *Instance();
}

void FinalizeWinData() { Instance().reset(); }

}  // namespace xu
