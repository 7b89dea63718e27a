/*
 * Shrinks and enlarges bitmaps and PNG images with a filter kernel, and holds the two-dimensional
 * cell buffers this needs. BuildContributors turns a kernel into a table that lists, for each
 * destination position, the source positions to read and their weights. ResampleBitmap and
 * ResamplePng build one such table per axis, run the rows into an intermediate map of new width
 * and old height, then run that map's columns into the destination. Sizes too small for filtering
 * are stretched instead. The maps also import, read, write and copy their cells on their own.
 */
#include "uninstaller/base/datamaps.h"

#include <algorithm>
#include <cmath>

#include "framework/visual/resample.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/widgets/controls.h"

namespace xu {

RTL_DEFINE_CLASS(TXCustomFilterKernel) {}
RTL_DEFINE_CLASS(TXCustomSizeFilterKernel) {}
RTL_DEFINE_CLASS(TXuLanczosKernel) {}
RTL_DEFINE_CLASS(TXCustomDataMap) {
  // Only the size is published, here and for the descendants below, whose bodies are empty; the
  // cells are not among the properties.
  b.Integer(u"Width", &TXCustomDataMap::Width, &TXCustomDataMap::SetWidth);
  b.Integer(u"Height", &TXCustomDataMap::Height, &TXCustomDataMap::SetHeight);
}
RTL_DEFINE_CLASS(TXByteDataMap) {}
RTL_DEFINE_CLASS(TXRGBTripleDataMap) {}
RTL_DEFINE_CLASS(TXRGBQuadDataMap) {}
RTL_DEFINE_CLASS(TXPixContributorDataMap) {}

// ---- Kernels -------------------------------------------------------------------------------------------

bool TXCustomFilterKernel::DoAssign(rtl::TPersistent* source) {
  // The radius is taken over as it stands, without passing through a setter's limits.
  if (auto* k = dynamic_cast<TXCustomFilterKernel*>(source)) radius_ = k->radius_;
  return TXuPersistent::DoAssign(source);
}

void TXCustomSizeFilterKernel::SetRadius(float value) {
  // Weight divides by the radius, so 0 is replaced by 1; large values are capped, so 6 becomes 4.
  radius_ = value == 0.0f ? 1.0f : std::min(value, 4.0f);
}

float TXuLanczosKernel::Weight(float x) const {
  // The formula below would be 0/0 here; 1 is its limit.
  if (x == 0.0f) return 1.0f;
  const float r = radius_;
  const float ax = std::fabs(x);
  if (ax >= r) return 0.0f;
  constexpr long double kPi = 3.14159265358979323846264338327950288L;
  // The product is rounded to float before the sines are taken, so dropping the cast would change
  // the low bits of the weights.
  const double p = static_cast<float>(static_cast<long double>(ax) * kPi);
  // This is sinc(x) * sinc(x / r) in one fraction. With r = 3 and x = 1.5, p is about 4.712, the
  // sines are -1 and 1, and the weight is -3 / 22.2, about -0.135. Such negative weights are why
  // the sums are clamped later.
  return static_cast<float>(r * std::sin(p) * std::sin(p / r) / (p * p));
}

// ---- Data maps -----------------------------------------------------------------------------------------

void TXCustomDataMap::SetSize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // An unchanged size keeps the old cells and fires nothing; a caller that needs zeroed cells must
  // pass through another size first.
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  Allocate();
  Changed();
}

void TXCustomDataMap::Allocate() {
  // The factors are widened before multiplying, so that the product is not formed in 32-bit int.
  data_.assign(size_t(width_) * size_t(height_) * size_t(ElementSize()), 0);
}

void TXCustomDataMap::SetSizeFrom(rtl::TObject* source) {
  // A null source or an object of another kind matches no branch and leaves the size as it is.
  if (auto* m = dynamic_cast<TXCustomDataMap*>(source))
    SetSize(m->Width(), m->Height());
  else if (auto* g = dynamic_cast<ui::TGraphic*>(source))
    SetSize(g->Width(), g->Height());
  else if (auto* p = dynamic_cast<ui::TPicture*>(source))
    SetSize(p->Width(), p->Height());
  else if (auto* c = dynamic_cast<ui::TControl*>(source))
    SetSize(c->Width(), c->Height());
}

bool TXCustomDataMap::DoAssign(rtl::TPersistent* source) {
  auto* s = dynamic_cast<TXCustomDataMap*>(source);
  // The classes must be identical, not merely related, because the raw cells only make sense with
  // the same element type.
  if (!s || &s->ClassType() != &ClassType()) return TXThreadableObject::DoAssign(source);
  SetSize(s->Width(), s->Height());
  if (!IsEmpty()) data_ = s->data_;
  return TXThreadableObject::DoAssign(source);
}

void TXByteDataMap::ImportFromBitmap(const ui::TBitmap& bitmap) {
  SetSize(bitmap.Width(), bitmap.Height());
  for (int y = 0; y < Height(); ++y) {
    const uint8_t* p = bitmap.ScanLine(y);
    uint8_t* row = Row(y);
    // Takes the first byte of each four-byte pixel, the one ResampleBitmap treats as blue; the
    // other three are ignored.
    for (int x = 0; x < Width(); ++x) row[x] = p[size_t(x) * 4];
  }
}

bool TXByteDataMap::ReadFromStream(rtl::TStream& stream) {
  // 50000 by 50000 is 2,500,000,000 bytes, more than a 32-bit int holds.
  const int64_t bytes = int64_t(Width()) * int64_t(Height());
  try {
    // The stream carries bare cells without a size, so the map must be sized beforehand. A short
    // read returns false and may leave the map partly overwritten; an empty map succeeds without
    // touching the stream.
    return bytes == 0 || stream.Read(data_.data(), bytes) == bytes;
  } catch (const std::exception&) {
    return false;
  }
}

bool TXByteDataMap::WriteToStream(rtl::TStream& stream) const {
  const int64_t bytes = int64_t(Width()) * int64_t(Height());
  try {
    return bytes == 0 || stream.Write(data_.data(), bytes) == bytes;
  } catch (const std::exception&) {
    return false;
  }
}

void TXPixContributorDataMap::Allocate() {
  TXCustomDataMap::Allocate();
  // One count per column, since a column stands for one destination position and its rows for the
  // contributors.
  counts_.assign(size_t(Width()), 0);
}

bool TXPixContributorDataMap::DoAssign(rtl::TPersistent* source) {
  const bool r = TXCustomDataMap::DoAssign(source);
  // The inherited copy covers size and cells only. Without the counts a freshly sized map would
  // report 0 contributors everywhere.
  if (auto* s = dynamic_cast<TXPixContributorDataMap*>(source); s && !IsEmpty()) counts_ = s->counts_;
  return r;
}

// ---- Resampling ----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXuKernelAdapter) {}

namespace {

inline uint8_t ToByte(float v) {
  // By default lrintf rounds halves to even, so 2.5 gives 2 and 3.5 gives 4. Sums outside the
  // range are clamped: -3.2 gives 0 and 260.7 gives 255.
  const long r = std::lrintf(v);
  return static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
}

// Also true for a zero width or height, so the filter passes never meet an empty image.
bool StretchedInstead(int sw, int sh, int w, int h) { return sw < 4 || sh < 4 || w < 4 || h < 4; }

}  // namespace

void BuildContributors(int dstCount, int srcCount, bool proportional, TXPixContributorDataMap& map,
                       const TXCustomFilterKernel& kernel) {
  auto weights = rtl::MakeOwned<vl::TXPixWeightMap>();
  auto adapter = rtl::MakeOwned<TXuKernelAdapter>();
  adapter->SetKernel(&kernel);
  weights->Build(dstCount, srcCount, proportional, *adapter);
  // Going through 0 by 0 forces a new allocation even when the map already has the wanted size,
  // which clears old cells and counts.
  map.SetSize(0, 0);
  map.SetSize(weights->Width(), weights->Height());
  for (int x = 0; x < weights->Width(); ++x) {
    const int n = weights->Counts()[size_t(x)];
    for (int r = 0; r < n; ++r) map.At(x, r) = {weights->At(x, r).Index, weights->At(x, r).Weight};
    map.SetCount(x, n);
  }
}

void ResampleBitmap(const ui::TBitmap& source, ui::TBitmap& dest, int newWidth,
                    const TXCustomFilterKernel& kernel, int newHeight) {
  // Resizing the destination would destroy the pixels still to be read, so the source is copied
  // first; the second call then sees two different objects.
  if (&source == &dest) {
    ui::TBitmap copy;
    copy.Assign(&dest);
    return ResampleBitmap(copy, dest, newWidth, kernel, newHeight);
  }
  const int sw = source.Width(), sh = source.Height();
  newWidth = std::max(newWidth, 0);
  newHeight = std::max(newHeight, 0);
  dest.SetSize(0, 0);
  dest.SetSize(newWidth, newHeight);
  if (StretchedInstead(sw, sh, newWidth, newHeight)) {
    if (newWidth > 0 && newHeight > 0)
      dest.Canvas()->StretchDraw(ui::Rect(0, 0, newWidth, newHeight), source);
    return;
  }
  auto h = rtl::MakeOwned<TXPixContributorDataMap>();
  auto v = rtl::MakeOwned<TXPixContributorDataMap>();
  BuildContributors(newWidth, sw, false, *h, kernel);
  BuildContributors(newHeight, sh, false, *v, kernel);
  auto mid = rtl::MakeOwned<TXRGBQuadDataMap>();
  // For 400 by 300 to 100 by 75 this map is 100 by 300: the width is already new, the height still
  // old.
  mid->SetSize(newWidth, sh);
  for (int y = 0; y < sh; ++y) {
    const uint8_t* in = source.ScanLine(y);
    for (int x = 0; x < newWidth; ++x) {
      float b = 0, g = 0, r = 0;
      uint8_t a = 0;
      for (int k = 0; k < h->Count(x); ++k) {
        const TXPixContributor& c = h->At(x, k);
        const uint8_t* p = in + size_t(c.Pixel) * 4;
        b += c.Weight * float(p[0]);
        g += c.Weight * float(p[1]);
        r += c.Weight * float(p[2]);
        a = p[3];
      }
      // Rounding and clamping happen here as well as in the second pass, so an overshoot in a row
      // does not carry over into the columns.
      mid->At(x, y) = {ToByte(b), ToByte(g), ToByte(r), a};
    }
  }
  for (int y = 0; y < newHeight; ++y) {
    uint8_t* out = dest.ScanLine(y);
    for (int x = 0; x < newWidth; ++x) {
      float b = 0, g = 0, r = 0;
      uint8_t a = 0;
      for (int k = 0; k < v->Count(y); ++k) {
        const TXPixContributor& c = v->At(y, k);
        const TXRGBQuad& p = mid->At(x, c.Pixel);
        b += c.Weight * float(p.B);
        g += c.Weight * float(p.G);
        r += c.Weight * float(p.R);
        a = p.A;
      }
      // The pixels are premultiplied: no colour may exceed its alpha.
      uint8_t* o = out + size_t(x) * 4;
      // A blue sum of 131.4 with an alpha of 128 is stored as 128.
      o[0] = std::min(ToByte(b), a);
      o[1] = std::min(ToByte(g), a);
      o[2] = std::min(ToByte(r), a);
      o[3] = a;
    }
  }
}

void ResamplePng(const ui::TGraphic& source, ui::TPngImage& dest, int newWidth,
                 const TXCustomFilterKernel& kernel, int newHeight) {
  if (&source == &dest) {
    auto copy = rtl::MakeOwned<ui::TPngImage>();
    copy->Assign(&dest);
    return ResamplePng(*copy, dest, newWidth, kernel, newHeight);
  }
  const int sw = source.Width(), sh = source.Height();
  newWidth = std::max(newWidth, 0);
  newHeight = std::max(newHeight, 0);
  const auto* png = dynamic_cast<const ui::TPngImage*>(&source);
  dest.Resize(newWidth, newHeight);
  // The last loop writes through AlphaScanline without a null test, so the destination needs its
  // alpha plane before that.
  dest.CreateAlpha();
  if (!png || StretchedInstead(sw, sh, newWidth, newHeight)) {
    vl::StretchIntoPng(source, dest);
    return;
  }
  auto h = rtl::MakeOwned<TXPixContributorDataMap>();
  auto v = rtl::MakeOwned<TXPixContributorDataMap>();
  BuildContributors(newWidth, sw, false, *h, kernel);
  BuildContributors(newHeight, sh, false, *v, kernel);
  auto colour = rtl::MakeOwned<TXRGBTripleDataMap>();
  auto alpha = rtl::MakeOwned<TXByteDataMap>();
  colour->SetSize(newWidth, sh);
  alpha->SetSize(newWidth, sh);
  for (int y = 0; y < sh; ++y) {
    const uint8_t* in = png->Scanline(y);
    const uint8_t* inAlpha = png->AlphaScanline(y);
    for (int x = 0; x < newWidth; ++x) {
      float b = 0, g = 0, r = 0, a = 0;
      for (int k = 0; k < h->Count(x); ++k) {
        const TXPixContributor& c = h->At(x, k);
        const uint8_t* p = in + size_t(c.Pixel) * 3;
        b += c.Weight * float(p[0]);
        g += c.Weight * float(p[1]);
        r += c.Weight * float(p[2]);
        // A source without an alpha plane counts as fully opaque.
        a += c.Weight * float(inAlpha ? inAlpha[c.Pixel] : 255);
      }
      colour->At(x, y) = {ToByte(b), ToByte(g), ToByte(r)};
      alpha->Row(y)[x] = ToByte(a);
    }
  }
  for (int y = 0; y < newHeight; ++y) {
    uint8_t* out = dest.Scanline(y);
    uint8_t* outAlpha = dest.AlphaScanline(y);
    for (int x = 0; x < newWidth; ++x) {
      float b = 0, g = 0, r = 0, a = 0;
      for (int k = 0; k < v->Count(y); ++k) {
        const TXPixContributor& c = v->At(y, k);
        const TXRGBTriple& p = colour->At(x, c.Pixel);
        b += c.Weight * float(p.B);
        g += c.Weight * float(p.G);
        r += c.Weight * float(p.R);
        a += c.Weight * float(alpha->Row(c.Pixel)[x]);
      }
      // Colour and alpha lie in separate planes and are filtered independently; unlike in
      // ResampleBitmap, colour is not limited by alpha.
      out[size_t(x) * 3] = ToByte(b);
      out[size_t(x) * 3 + 1] = ToByte(g);
      out[size_t(x) * 3 + 2] = ToByte(r);
      outAlpha[x] = ToByte(a);
    }
  }
}

void RegisterDataMapClasses() {
  // This list and the RTL_DEFINE_CLASS lines name the same classes but are kept by hand, so a new
  // class needs an entry in both.
  rtl::RegisterClasses({&TXCustomFilterKernel::StaticClass(), &TXCustomSizeFilterKernel::StaticClass(),
                        &TXuLanczosKernel::StaticClass(), &TXCustomDataMap::StaticClass(),
                        &TXByteDataMap::StaticClass(), &TXRGBTripleDataMap::StaticClass(),
                        &TXRGBQuadDataMap::StaticClass(), &TXPixContributorDataMap::StaticClass(),
                        &TXuKernelAdapter::StaticClass()});
}

}  // namespace xu
