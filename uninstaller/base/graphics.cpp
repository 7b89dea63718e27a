/*
 * Draws single-line text and scaled pictures on platform canvases, and holds the font and margin
 * objects that go with them. Text is stripped of its prefixes, shortened to the width, measured
 * and then placed by hand from the DT_ flags. Pictures go either through the platform's
 * stretching, halved step by step when the reduction is strong, or through the resampler when a
 * filter kernel is given. The resampling path and the text path share one scratch object, created
 * on first use and dropped by FinalizeGraphics, so calls that use it must not overlap.
 */
#include "uninstaller/base/graphics.h"

#include <algorithm>
#include <cmath>

#include "framework/visual/windowutils.h"
#include "platform/ui/widgets/forms.h"

namespace xu {

int ScreenPixelsPerInch() { return ui::LogicalPixelsPerInch(); }

using ui::MulDiv;

// ---- Font ----------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXFont) {
  b.Enum(u"Aliasing", &TXFont::Aliasing, &TXFont::SetAliasing, rtl::EnumTypeOf<TXFontAliasing>());
  b.Integer(u"Charset", &TXFont::Charset, &TXFont::SetCharset);
  b.Integer(u"Color", &TXFont::Color, &TXFont::SetColor);
  b.Integer(u"Height", &TXFont::FontHeight, &TXFont::SetFontHeight);
  b.Text(u"Name", &TXFont::FontName, &TXFont::SetFontName);
  b.Integer(u"Orientation", &TXFont::Orientation, &TXFont::SetOrientation, 0);
  b.Enum(u"Pitch", &TXFont::Pitch, &TXFont::SetPitch, rtl::EnumTypeOf<TXFontPitch>(), fpDefault);
  // Not stored, because it is worked out from Height, which is.
  b.Integer(u"Size", &TXFont::Size, &TXFont::SetSize).Stored = false;
  static const rtl::SetTypeInfo kStyles{u"TFontStyles", &rtl::EnumTypeOf<ui::TFontStyle>()};
  b.Set(u"Style", &TXFont::Style, &TXFont::SetStyle, kStyles);
  b.Integer(u"Weight", &TXFont::Weight, &TXFont::SetWeight);
}

// Eight points as a negative pixel height: at 96 pixels per inch 8 * 96 / 72 is 10.67, which gives
// -11.
TXFont::TXFont() : ppi_(ScreenPixelsPerInch()) { height_ = -MulDiv(8, ppi_, 72); }

TXFont::~TXFont() = default;

// The inverse of SetSize, rounded to whole points: a height of -11 at 96 pixels per inch gives
// 8.25, so 8. A positive height gives a negative size.
int32_t TXFont::Size() const { return -MulDiv(height_, 72, ppi_); }

void TXFont::SetSize(int32_t value) { SetFontHeight(-MulDiv(value, ppi_, 72)); }

// An explicit weight wins over the style; 0 means none was set, and then the bold bit (bit 0)
// decides.
int32_t TXFont::EffectiveWeight() const {
  if (weight_ != 0) return weight_;
  return (style_ & 1) ? 700 : 400;
}

// The platform font is built on demand and kept in handle_. The lock is released before returning,
// so a caller that goes on using the pointer should hold the lock itself, as SelectXFont does.
ui::TFont* TXFont::Handle() {
  Lock();
  if (!handle_) {
    handle_ = rtl::MakeOwned<ui::TFont>();
    handle_->SetName(rtl::SameText(name_, u"Default") ? String(u"MS Sans Serif") : name_);
    handle_->SetHeight(height_);
    handle_->SetColor(color_);
    // The platform font knows bold only: heavy weights are drawn bold.
    handle_->SetStyleBits((style_ & ~1u) | (EffectiveWeight() >= 600 ? 1u : 0u));
  }
  ui::TFont* h = handle_.get();
  Unlock();
  return h;
}

// Orientation, weight and aliasing are reset and not copied, even from another TXFont, so a caller
// that wants them sets them after this. A platform font leaves charset and pitch as they were. The
// setters run inside one update pair, which has to stay balanced on both paths.
void TXFont::Assign(rtl::TPersistent* source) {
  if (auto* f = dynamic_cast<ui::TFont*>(source)) {
    BeginUpdate();
    SetColor(f->Color());
    SetFontHeight(f->Height());
    SetFontName(f->Name());
    SetStyle(f->StyleBits());
    SetOrientation(0);
    SetWeight(0);
    SetAliasing(faDefault);
    EndUpdate();
    return;
  }
  // Example for differing resolutions: a height of -11 at 96 pixels per inch is 8 points, which
  // becomes -16 at 144.
  if (auto* f = dynamic_cast<TXFont*>(source)) {
    BeginUpdate();
    SetColor(f->color_);
    SetFontName(f->name_);
    SetCharset(f->charset_);
    SetPitch(f->pitch_);
    SetStyle(f->style_);
    SetOrientation(0);
    SetWeight(0);
    SetAliasing(faDefault);
    // A font of another resolution keeps its size in points.
    SetFontHeight(f->ppi_ == ppi_ ? f->height_ : -MulDiv(f->Size(), ppi_, 72));
    EndUpdate();
    return;
  }
  TXThreadableObject::Assign(source);
}

// Leaves the font locked; RestoreCanvasFont must follow with the same font and saved object, to
// put the canvas font back and release the lock.
void SelectXFont(ui::TCanvas& canvas, TXFont& font, ui::TFont& saved) {
  font.Lock();
  saved.Assign(canvas.Font());
  canvas.Font()->Assign(font.Handle());
  canvas.Font()->SetColor(font.Color());
}

void RestoreCanvasFont(ui::TCanvas& canvas, TXFont& font, const ui::TFont& saved) {
  canvas.Font()->Assign(const_cast<ui::TFont*>(&saved));
  font.Unlock();
}

// ---- Rectangle -----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXRect) { b.Text(u"sRect", &TXRect::sRect, &TXRect::SetsRect); }

String TXRect::sRect() const { return vl::RectToStr(Rect); }
void TXRect::SetsRect(const String& value) { Rect = vl::StrToRect(value); }
// Rect holds margins here: Right and Bottom count inwards from the far edges. Margins 2, 3, 4, 5
// in a 100 by 50 area give the rectangle (2, 3, 96, 45).
ui::TRect TXRect::InnerRect(int w, int h) const {
  return ui::Rect(Rect.Left, Rect.Top, w - Rect.Right, h - Rect.Bottom);
}
bool TXRect::DoAssign(rtl::TPersistent* source) {
  if (auto* r = dynamic_cast<TXRect*>(source)) Rect = r->Rect;
  return TXuPersistent::DoAssign(source);
}

// ---- Text ----------------------------------------------------------------------------------------------

uint32_t SkinTextFlags(TXAlignment alignment, TXTextLayout layout, TXTextEllipsis ellipsis,
                       bool showAccelChar, bool rightToLeft) {
  // The three tables are indexed by the enum values, so their entries must stay in the order of
  // the enums. The layouts all carry DT_SINGLELINE, which vertical centring and bottom alignment
  // need.
  static constexpr uint32_t kAlign[] = {0, DT_RIGHT, DT_CENTER};
  static constexpr uint32_t kLayout[] = {DT_SINGLELINE, DT_SINGLELINE | DT_VCENTER,
                                         DT_SINGLELINE | DT_BOTTOM};
  static constexpr uint32_t kEllipsis[] = {0, DT_PATH_ELLIPSIS, DT_END_ELLIPSIS};
  uint32_t flags = kAlign[size_t(alignment)] | kLayout[size_t(layout)] | kEllipsis[size_t(ellipsis)] |
                   DT_EXPANDTABS | DT_NOCLIP;
  if (!showAccelChar) flags |= DT_NOPREFIX;
  if (rightToLeft) flags |= DT_RTLREADING | DT_RIGHT;
  return flags;
}

namespace {

// Drops a prefix mark and keeps the character after it: "&File" becomes "File" and "&&" becomes
// "&". A mark at the very end has nothing to prefix and stays.
String WithoutPrefixes(StringView text) {
  String r;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    r.push_back(text[i]);
  }
  return r;
}

// The longest head of the text that fits with "..." after it.
String EndEllipsis(ui::TCanvas& canvas, const String& text, int width) {
  // Starts one character short, because callers come here with text that is already too wide:
  // "Setup" is tried as "Setu...", then "Set...". When nothing fits, the bare dots are returned
  // even if they are wider than the room.
  for (size_t n = text.size(); n > 0; --n) {
    String candidate = text.substr(0, n - 1) + u"...";
    if (canvas.TextWidth(candidate) <= width) return candidate;
  }
  return u"...";
}

// The last path part kept whole when it can be, the start shortened before it.
String PathEllipsis(ui::TCanvas& canvas, const String& text, int width) {
  // The tail keeps its separator: "C:\Tools\App\run.exe" is tried as "C:\Tools\Ap...\run.exe" and
  // ends at "...\run.exe". Without a separator, or with one only at the start, there is no head to
  // shorten.
  const size_t slash = text.find_last_of(u"/\\");
  if (slash == String::npos || slash == 0) return EndEllipsis(canvas, text, width);
  const String tail = text.substr(slash);
  for (size_t n = slash; n > 0; --n) {
    String candidate = text.substr(0, n - 1) + u"..." + tail;
    if (canvas.TextWidth(candidate) <= width) return candidate;
  }
  // Even the dots and the last part are too wide, so the last part is cut from its end as well.
  return EndEllipsis(canvas, u"..." + tail, width);
}

}  // namespace

// Prefix marks go before measuring, so they take no width. Line breaks turn into spaces because
// the text is drawn on one line; a CR LF pair gives two. With neither ellipsis flag the full text
// comes back although it is too wide.
String FitSkinText(ui::TCanvas& canvas, StringView text, uint32_t flags, int width) {
  String line = (flags & DT_NOPREFIX) ? String(text) : WithoutPrefixes(text);
  std::replace(line.begin(), line.end(), u'\r', u' ');
  std::replace(line.begin(), line.end(), u'\n', u' ');
  if (canvas.TextWidth(line) <= width) return line;
  if (flags & DT_PATH_ELLIPSIS) return PathEllipsis(canvas, line, width);
  if (flags & DT_END_ELLIPSIS) return EndEllipsis(canvas, line, width);
  return line;
}

void DrawSkinText(ui::TCanvas& canvas, ui::TControl* control, const ui::TRect& rect, ui::TRect& outRect,
                  bool calcOnly, TXFontAliasing aliasing, TXTextEllipsis ellipsis, TXAlignment alignment,
                  TXTextLayout layout, bool showAccelChar, StringView text) {
  (void)control;  // the platform's controls have no right-to-left reading to pass on
  const uint32_t flags = SkinTextFlags(alignment, layout, ellipsis, showAccelChar, false);
  // Lets the background show through behind the letters. The canvas keeps this brush style
  // afterwards, also when only measuring.
  canvas.Brush()->SetStyle(ui::bsClear);
  outRect = rect;
  // Measuring alone uses the canvas's own font; the shared font is needed just for drawing with a
  // chosen aliasing.
  const bool viaShared = aliasing != faDefault && !calcOnly;
  TXFont& shared = SharedXFont();
  ui::TFont saved;
  if (viaShared) {
    // Assign resets the aliasing to its default, so SetAliasing has to come after it.
    shared.Assign(canvas.Font());
    shared.SetAliasing(aliasing);
    SelectXFont(canvas, shared, saved);
  }
  // Fitted and measured after the font is selected, so the widths belong to the font that draws.
  const String line = FitSkinText(canvas, text, flags, rect.Width());
  const ui::TSize extent = canvas.TextExtent(line);
  int x = rect.Left;
  if (flags & DT_CENTER)
    x = rect.Left + (rect.Width() - extent.cx) / 2;
  else if (flags & DT_RIGHT)
    x = rect.Right - extent.cx;
  int y = rect.Top;
  if (flags & DT_VCENTER)
    y = rect.Top + (rect.Height() - extent.cy) / 2;
  else if (flags & DT_BOTTOM)
    y = rect.Bottom - extent.cy;
  // The box of the text itself, not of the area: centred text of width 120 in an area 100 wide
  // starts 10 pixels left of it.
  outRect = ui::Rect(x, y, x + extent.cx, y + extent.cy);
  if (!calcOnly && !line.empty()) canvas.TextRect(rect, x, y, line);
  if (viaShared) RestoreCanvasFont(canvas, shared, saved);
}

// ---- Pictures ------------------------------------------------------------------------------------------

void SetPictureClassByName(ui::TPicture& picture, StringView className) {
  SetPictureClass(picture, ui::FindGraphicClass(className));
}

namespace {
// While true, IsPlainStretchGood accepts every reduction and StretchDrawHalving draws in a single
// stretch.
bool g_systemStretchGood = true;

struct TXScratch {
  ui::TBitmap first, second;
  rtl::Owned<ui::TPngImage> rgba = rtl::MakeOwned<ui::TPngImage>();
  rtl::Owned<TXFont> font = rtl::MakeOwned<TXFont>();
};
// Created by InitializeGraphics or the first use. References handed out by SharedXFont end with
// FinalizeGraphics.
std::unique_ptr<TXScratch> g_scratch;

TXScratch& Scratch() {
  if (!g_scratch) InitializeGraphics();
  return *g_scratch;
}
}  // namespace

void SetSystemStretchGood(bool good) { g_systemStretchGood = good; }

bool IsPlainStretchGood(int w, int h, const ui::TGraphic& graphic) {
  if (g_systemStretchGood) return true;
  if (graphic.Width() <= 0 || graphic.Height() <= 0) return true;
  // Going from 1000 to 200 passes for the width but not for the height, which must stay above a
  // fifth. HalvingSteps repeats this comparison, so the two must change together.
  return double(w) / graphic.Width() >= 0.2 && double(h) / graphic.Height() > 0.2;
}

// The target is emptied before the source is read, so the two must be different objects. Sides
// round half away from zero: at factor 0.5 a side of 5 becomes 3 and a side of 1 stays 1.
void StretchToScale(ui::TBitmap& bitmap, const ui::TGraphic& graphic, double factor) {
  bitmap.SetSize(0, 0);
  if (graphic.Empty()) return;
  const int w = static_cast<int>(std::lround(graphic.Width() * factor));
  const int h = static_cast<int>(std::lround(graphic.Height() * factor));
  bitmap.SetSize(w, h);
  if (w > 0 && h > 0) bitmap.Canvas()->StretchDraw(ui::Rect(0, 0, w, h), graphic);
}

// Lists the intermediate sizes without drawing, whatever the system stretch flag says. For 1000 by
// 1000 down to 100 by 100 the steps are 500 and 250: at 500 the height ratio is exactly 0.2, which
// is not enough, and at 250 it is 0.4.
std::vector<ui::TSize> HalvingSteps(int w, int h, const ui::TGraphic& graphic) {
  std::vector<ui::TSize> steps;
  double cw = graphic.Width(), ch = graphic.Height();
  while (cw >= 2 && ch >= 2 && !(double(w) / cw >= 0.2 && double(h) / ch > 0.2)) {
    cw = std::round(cw * 0.5);
    ch = std::round(ch * 0.5);
    steps.push_back({int(cw), int(ch)});
  }
  return steps;
}

void StretchDrawHalving(ui::TCanvas& canvas, const ui::TRect& rect, const ui::TGraphic& graphic) {
  ui::TBitmap half, next;
  const ui::TGraphic* current = &graphic;
  while (current->Width() >= 2 && current->Height() >= 2 &&
         !IsPlainStretchGood(rect.Width(), rect.Height(), *current)) {
    StretchToScale(next, *current, 0.5);
    // The next round reads from half while StretchToScale empties and refills next, so the result
    // is copied over instead of being scaled in place.
    half.Assign(&next);
    current = &half;
  }
  canvas.StretchDraw(rect, *current);
}

void DrawPicture(ui::TCanvas& canvas, const ui::TRect& rect, const ui::TGraphic* graphic,
                 const TXCustomFilterKernel* kernel) {
  // Drawing is best effort: an exception ends it quietly, and the caller is not told that the
  // picture is absent.
  try {
    if (!graphic || graphic->Empty() || rect.IsEmpty()) return;
    const int w = rect.Width(), h = rect.Height();
    // Without a kernel, or when the size already matches, there is nothing to filter and the
    // platform draws directly.
    if (!kernel || (w == graphic->Width() && h == graphic->Height())) {
      if (IsPlainStretchGood(w, h, *graphic))
        canvas.StretchDraw(rect, *graphic);
      else
        StretchDrawHalving(canvas, rect, *graphic);
      return;
    }
    TXScratch& s = Scratch();
    const auto* png = dynamic_cast<const ui::TPngImage*>(graphic);
    // A transparent PNG is resampled with its alpha so that it blends with the canvas; other
    // pictures are turned into a plain bitmap first.
    if (png && png->Transparent()) {
      ResamplePng(*png, *s.rgba, w, *kernel, h);
      canvas.Draw(rect.Left, rect.Top, *s.rgba);
      s.rgba->Resize(0, 0);
    } else {
      GraphicToBitmap(s.first, *graphic);
      ResampleBitmap(s.first, s.second, w, *kernel, h);
      canvas.Draw(rect.Left, rect.Top, s.second);
      // Gives the pixels back at once; the scratch objects themselves remain for the next picture.
      s.first.SetSize(0, 0);
      s.second.SetSize(0, 0);
    }
  } catch (const std::exception&) {
  }
}

void DrawPictureCentered(ui::TCanvas& canvas, const ui::TRect& rect, const ui::TGraphic* graphic,
                         const TXCustomFilterKernel* kernel) {
  // Painted with the canvas's current brush before the picture is checked, so a missing picture
  // still leaves a clean background.
  canvas.FillRect(rect);
  if (!graphic || graphic->Empty()) return;
  int w = 0, h = 0;
  FitSize(w, h, graphic->Width(), graphic->Height(), rect.Width(), rect.Height());
  // The spare room is split evenly: a fitted size of 100 by 50 in a 100 by 100 area is drawn 25
  // pixels down.
  const int x = rect.Left + (rect.Width() - w) / 2, y = rect.Top + (rect.Height() - h) / 2;
  DrawPicture(canvas, ui::Bounds(x, y, w, h), graphic, kernel);
}

void RenderPictureFitted(ui::TBitmap& bitmap, int maxW, int maxH, const TXCustomFilterKernel* kernel,
                         const ui::TGraphic* graphic) {
  // Emptied first, so an absent picture yields an empty bitmap. For the same reason the graphic
  // must not be this bitmap.
  bitmap.SetSize(0, 0);
  if (!graphic || graphic->Empty()) return;
  int w = 0, h = 0;
  FitSize(w, h, graphic->Width(), graphic->Height(), maxW, maxH);
  bitmap.SetSize(w, h);
  if (bitmap.Empty()) return;
  bitmap.Canvas()->FillRect(ui::Rect(0, 0, w, h));
  DrawPicture(*bitmap.Canvas(), ui::Rect(0, 0, w, h), graphic, kernel);
}

// Lays one row of tiles along the top, then repeats that row downwards. An empty source rectangle
// leaves just the filled background. The source must not be the target, which is emptied first.
void TileToBitmap(ui::TBitmap& bitmap, int w, int h, const ui::TRect& srcRect, const ui::TBitmap& source) {
  bitmap.SetSize(0, 0);
  bitmap.SetSize(std::max(w, 0), std::max(h, 0));
  if (bitmap.Empty()) return;
  bitmap.Canvas()->FillRect(ui::Rect(0, 0, w, h));
  const int sw = srcRect.Width(), sh = srcRect.Height();
  if (sw <= 0 || sh <= 0) return;
  for (int x = 0; x < w; x += sw) {
    // The last tile is cut to what remains: tiles of 100 across 250 pixels are 100, 100 and 50
    // wide.
    const int cw = std::min(sw, w - x);
    bitmap.Canvas()->CopyRect(
        ui::Rect(x, 0, x + cw, std::min(sh, h)), source,
        ui::Rect(srcRect.Left, srcRect.Top, srcRect.Left + cw, srcRect.Top + std::min(sh, h)));
  }
  // A copy of the finished row, so each further row takes one copy instead of one per tile and
  // never reads from the bitmap being written.
  ui::TBitmap band;
  band.SetSize(w, std::min(sh, h));
  band.Canvas()->CopyRect(ui::Rect(0, 0, w, band.Height()), bitmap, ui::Rect(0, 0, w, band.Height()));
  for (int y = sh; y < h; y += sh) {
    const int ch = std::min(sh, h - y);
    bitmap.Canvas()->CopyRect(ui::Rect(0, y, w, y + ch), band, ui::Rect(0, 0, w, ch));
  }
}

void TileDraw(ui::TCanvas& canvas, const ui::TRect& destRect, const ui::TBitmap& source,
              const ui::TRect& srcRect) {
  canvas.FillRect(destRect);
  if (destRect.IsEmpty() || srcRect.IsEmpty()) return;
  ui::TBitmap tiled;
  TileToBitmap(tiled, destRect.Width(), destRect.Height(), srcRect, source);
  canvas.CopyRect(destRect, tiled, ui::Rect(0, 0, tiled.Width(), tiled.Height()));
}

void ApplyAlpha(ui::TPngImage& png, uint8_t alpha) {
  if (png.Width() <= 0 || png.Height() <= 0) return;
  png.CreateAlpha();
  // Adding 1 makes 255 a factor of exactly 1, which leaves the pixels unchanged; 127 gives 0.5, so
  // 200 becomes 100. The factor never reaches 0: with alpha 0 an opaque pixel ends at 1.
  const double scale = (double(alpha) + 1) / 256.0;
  for (int y = 0; y < png.Height(); ++y) {
    uint8_t* a = png.AlphaScanline(y);
    for (int x = 0; x < png.Width(); ++x) a[x] = static_cast<uint8_t>(vl::RoundHalfEven(a[x] * scale));
  }
}

// ---- Icons ---------------------------------------------------------------------------------------------

bool ReadIconSized(rtl::TStream& stream, ui::TIcon& icon, ui::TSize wanted, ui::TSize& actual) {
  try {
    // One unusable side replaces both: 48 by 0 is read as 32 by 32.
    if (wanted.cx <= 0 || wanted.cy <= 0) wanted = {32, 32};
    stream.SetPosition(0);
    const int64_t size = stream.Size();
    // An icon file names at most 65535 entries of 16 bytes, each image within the stream: the limits are
    // checked by the directory reader, and the whole file is bounded by the platform's picture limits.
    if (size <= 0 || size > (int64_t(1) << 30)) return false;
    std::string bytes(static_cast<size_t>(size), '\0');
    stream.ReadBuffer(bytes.data(), size);
    std::vector<ui::TIconDirEntry> entries;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (!ui::ReadIconDirectory(data, bytes.size(), entries)) return false;
    // The colour count comes from its byte alone here.
    for (ui::TIconDirEntry& e : entries) e.Reserved = 0;
    const int chosen = ui::ChooseIconEntry(entries, wanted.cx, wanted.cy);
    if (chosen < 0) return false;
    auto loaded = rtl::MakeOwned<ui::TIcon>();
    // The requested size is set before loading, while the stream is still to be read.
    loaded->SetRequestedSize(wanted);
    rtl::TMemoryStream in;
    in.WriteBuffer(bytes.data(), size);
    // Writing leaves the position at the end, so it goes back to the start before the icon is
    // read.
    in.SetPosition(0);
    loaded->LoadFromStream(in);
    // The caller's icon is touched only once loading has succeeded; the reported size comes from
    // the directory entry chosen above.
    icon.Assign(loaded.get());
    actual = {entries[size_t(chosen)].Width, entries[size_t(chosen)].Height};
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- Shared objects ------------------------------------------------------------------------------------

void InitializeGraphics() {
  // Repeated calls keep the existing objects, so references to the shared font stay valid.
  if (!g_scratch) g_scratch = std::make_unique<TXScratch>();
}

void FinalizeGraphics() { g_scratch.reset(); }

// DrawSkinText overwrites this font when it draws with a chosen aliasing, so settings made on it
// may not last beyond the next text.
TXFont& SharedXFont() { return *Scratch().font; }

void RegisterGraphicsClasses() { rtl::RegisterClasses({&TXFont::StaticClass(), &TXRect::StaticClass()}); }

}  // namespace xu
