/*
 * Resizes pictures in two passes, first along the rows and then down the columns, with weights
 * worked out once per axis. A resampler asks MapFor for one weight map per axis; the cache returns
 * a stored map or has CreateWeightMap build it from the kernel noted in g_currentKernel. FlatMap
 * then lays the map out for the inner loops, which add up in float and round to bytes at the end
 * of each pass. The kernel and the cache are process-wide, made on first use and dropped by
 * FinalizeFilters. Sizes too small for the kernel are stretch-drawn.
 */
#include "framework/visual/resample.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vl {

// ---- Kernels
// -----------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXFilterKernel) {}
RTL_DEFINE_CLASS(TXSizableFilterKernel) {}
RTL_DEFINE_CLASS(TXLanczosKernel) {}

// The radius goes through the virtual SetRadius, so the receiving kernel applies its own limits: a
// plain TXFilterKernel ignores the value, a sizable one caps it.
bool TXFilterKernel::DoAssign(rtl::TPersistent* source) {
  if (auto* k = dynamic_cast<TXFilterKernel*>(source)) SetRadius(k->Radius());
  return TXPersistent::DoAssign(source);
}

// A radius of 0 would leave a weight at x = 0 alone, and destination pixels that fall between
// source pixels would get nothing, so 1 takes its place. The cap of 4 limits an enlarging map to
// about 9 contributions per pixel.
void TXSizableFilterKernel::SetRadius(float value) {
  if (value > 4.0f)
    radius_ = 4.0f;
  else if (value == 0.0f)
    radius_ = 1.0f;
  else
    radius_ = value;
}

// The Lanczos window, sinc(x) times sinc(x / r), written as one fraction. x = 0 is answered first
// because the fraction would be 0 / 0 there. With r = 3 and x = 1.5 the sines are -1 and 1, which
// gives 3 * -1 / 22.2, about -0.135: the negative lobes sharpen edges, but they can push sums
// outside 0 to 255.
float TXLanczosKernel::Weight(float x) const {
  if (x == 0.0f) return 1.0f;
  const float r = radius_;
  const float ax = std::fabs(x);
  if (ax >= r) return 0.0f;
  const float p = ax * 3.1415927f;
  const double pd = p;
  return static_cast<float>(r * std::sin(pd) * std::sin(pd / r) / (pd * pd));
}

// ---- Weight maps
// -------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXByteMap) {}
RTL_DEFINE_CLASS(TXRGBMap) {}
RTL_DEFINE_CLASS(TXRGBAMap) {}
RTL_DEFINE_CLASS(TXPixWeightMap) {}

void TXPixWeightMap::Clear() {
  TXDataMap::Clear();
  counts_.clear();
}

// The counts start at 0, so a freshly sized map reads as having no contributions until Build or
// CopyData fills it in.
void TXPixWeightMap::AllocData() {
  TXDataMap::AllocData();
  counts_.assign(size_t(std::max(size_.Width, 0)), 0);
}

// Assigning allocates first, which zeroes the counts; without copying them too, the new map would
// hold weights that its readers never look at.
void TXPixWeightMap::CopyData(const TXDataMap<TXPixWeight>& source) {
  TXDataMap::CopyData(source);
  if (auto* s = dynamic_cast<const TXPixWeightMap*>(&source)) counts_ = s->counts_;
}

// Fills one column per destination pixel with the source pixels it draws on and their weights.
// Clear resets the size, so the SetSize further down always allocates afresh. Counts below 2 leave
// the map empty, because the non-proportional scale divides by srcCount - 1.
void TXPixWeightMap::Build(int dstCount, int srcCount, bool proportional, const TXFilterKernel& kernel) {
  Clear();
  if (srcCount < 2 || dstCount < 2) return;
  // The non-proportional scale puts the first and last pixels of both sides on each other: 4
  // source and 10 destination pixels give 9 / 3 = 3, so destination pixel 9 is centred on source
  // pixel 3.
  const float scale =
      proportional ? float(dstCount) / float(srcCount) : float(dstCount - 1) / float(srcCount - 1);
  const float inv = 1.0f / scale;
  const bool enlarging = scale >= 1.0f;
  // When shrinking, the kernel is widened to cover all the source pixels that merge into one: from
  // 10 pixels to 4 the scale is 1 / 3, the support for radius 3 is 9, and rows comes to 19.
  const float support = enlarging ? kernel.Radius() : kernel.Radius() * inv;
  const int rows = static_cast<int>(std::trunc(2.0f * support + 1.0f));

  // Columns are gathered first: float rounding can let one contribution more through than the rows the
  // support promises, and the map then grows to hold it rather than writing past its columns.
  std::vector<std::vector<TXPixWeight>> columns(static_cast<size_t>(dstCount));
  int most = rows;
  for (int i = 0; i < dstCount; ++i) {
    const float centre = float(i) * inv;
    auto& column = columns[size_t(i)];
    float sum = 0.0f;
    const int first = static_cast<int>(std::floor(centre - support));
    const int last = static_cast<int>(std::ceil(centre + support));
    for (int j = first; j <= last; ++j) {
      const float w =
          enlarging ? kernel.Weight(centre - float(j)) : kernel.Weight((centre - float(j)) * scale) * scale;
      // Pixels at or beyond the radius weigh exactly 0 and are left out, so a column may hold
      // fewer entries than the map has rows; counts_ records how many are valid.
      if (w == 0.0f) continue;
      // Positions outside the source are folded back in. With 10 source pixels, -1 becomes 1, 10
      // becomes 9 and 11 becomes 8, so one source pixel can appear more than once in a column.
      int index = j < 0 ? -j : j >= srcCount ? 2 * srcCount - j - 1 : j;
      // Mirroring reflects once; a support wider than the source would still land outside it.
      index = std::clamp(index, 0, srcCount - 1);
      column.push_back({index, w});
      sum += w;
    }
    // Scaling the weights to a sum of 1 keeps an evenly coloured area at its brightness, also
    // where the sampled kernel does not add up to exactly 1.
    if (sum != 0.0f && sum != 1.0f) {
      const float k = 1.0f / sum;
      for (TXPixWeight& c : column) c.Weight *= k;
    }
    most = std::max(most, static_cast<int>(column.size()));
  }
  SetSize(dstCount, most);
  for (int i = 0; i < dstCount; ++i) {
    const auto& column = columns[size_t(i)];
    for (size_t r = 0; r < column.size(); ++r) At(i, int(r)) = column[r];
    counts_[size_t(i)] = static_cast<int32_t>(column.size());
  }
}

// ---- The cache and the process-wide kernel ---------------------------------------------------------------

namespace {
// The kernel for the next map to be built; borrowed, not owned. It exists because the cache's
// factory receives just the key, which names the kernel's class and radius but not the object.
const TXFilterKernel* g_currentKernel = nullptr;
rtl::Owned<TXLanczosKernel> g_lanczos;
std::unique_ptr<TXWeightMapCache> g_cache;

// Made on first use, so a resampler works without InitializeFilters having run. One resize takes
// up to two of the six places, one for each axis.
TXWeightMapCache& Cache() {
  if (!g_cache)
    g_cache = std::make_unique<TXWeightMapCache>(
        6, TXCacheLTEComparer(),
        [](const TXWeightMapKey& key, IXWeightMap& map) { CreateWeightMap(key, map); });
  return *g_cache;
}

// The kernel must be noted before GetOrCreate, which may call CreateWeightMap at once. In the key,
// the size's width is the destination count and its height the source count.
IXWeightMap MapFor(int dst, int src, const TXFilterKernel& kernel) {
  g_currentKernel = &kernel;
  IXWeightMap map;
  Cache().GetOrCreate(TXWeightMapKey{TXSize::Create(dst, src), &kernel.ClassType(), kernel.Radius()}, map);
  return map;
}

// A weight map as one contiguous list per destination pixel, for the inner loops.
struct FlatMap {
  std::vector<int32_t> start;  // dst + 1 offsets
  std::vector<TXPixWeight> items;
  // Joins the valid part of each column end to end: counts of 2 and 3 give the offsets 0, 2, 5,
  // and pixel x owns the items from start[x] up to, but not including, start[x + 1].
  explicit FlatMap(const TXPixWeightMap& map) {
    start.reserve(size_t(map.Width()) + 1);
    start.push_back(0);
    for (int x = 0; x < map.Width(); ++x) {
      for (int r = 0; r < map.Counts()[size_t(x)]; ++r) items.push_back(map.At(x, r));
      start.push_back(static_cast<int32_t>(items.size()));
    }
  }
};

// Clamping is needed because negative weights can carry a sum past either end: -12 becomes 0 and
// 270 becomes 255 instead of wrapping around.
inline uint8_t ToByte(float v) {
  const long r = std::lrintf(v);  // to nearest, halves to even
  return static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
}

// One pass over `lines` lines of `channels` bytes per pixel: each output line is the weighted sum of whole
// input lines (vertical), or each output pixel the weighted sum of input pixels within a line (horizontal).
template <int N>
void Horizontal(const FlatMap& map, const uint8_t* in, uint8_t* out, int dstWidth) {
  for (int x = 0; x < dstWidth; ++x) {
    float acc[N] = {};
    for (int32_t k = map.start[size_t(x)]; k < map.start[size_t(x) + 1]; ++k) {
      const TXPixWeight& c = map.items[size_t(k)];
      const uint8_t* p = in + size_t(c.Index) * N;
      for (int ch = 0; ch < N; ++ch) acc[ch] += c.Weight * float(p[ch]);
    }
    for (int ch = 0; ch < N; ++ch) out[size_t(x) * N + size_t(ch)] = ToByte(acc[ch]);
  }
}

// Colours and alpha of a PNG row in one walk over the contributions.
void HorizontalColourAlpha(const FlatMap& map, const uint8_t* colour, const uint8_t* alpha,
                           uint8_t* outColour, uint8_t* outAlpha, int dstWidth) {
  for (int x = 0; x < dstWidth; ++x) {
    float b = 0, g = 0, r = 0, a = 0;
    for (int32_t k = map.start[size_t(x)]; k < map.start[size_t(x) + 1]; ++k) {
      const TXPixWeight& c = map.items[size_t(k)];
      const uint8_t* p = colour + size_t(c.Index) * 3;
      b += c.Weight * float(p[0]);
      g += c.Weight * float(p[1]);
      r += c.Weight * float(p[2]);
      a += c.Weight * float(alpha[c.Index]);
    }
    outColour[size_t(x) * 3] = ToByte(b);
    outColour[size_t(x) * 3 + 1] = ToByte(g);
    outColour[size_t(x) * 3 + 2] = ToByte(r);
    outAlpha[x] = ToByte(a);
  }
}

// Adds whole lines into acc, one float per byte, so memory is read along the rows rather than down
// the columns. acc must hold at least lineBytes entries; it is cleared on entry and can be reused
// from line to line.
void Vertical(const FlatMap& map, int y, const std::vector<const uint8_t*>& lines, size_t lineBytes,
              std::vector<float>& acc, uint8_t* out) {
  std::fill(acc.begin(), acc.end(), 0.0f);
  for (int32_t k = map.start[size_t(y)]; k < map.start[size_t(y) + 1]; ++k) {
    const TXPixWeight& c = map.items[size_t(k)];
    const uint8_t* p = lines[size_t(c.Index)];
    const float w = c.Weight;
    for (size_t i = 0; i < lineBytes; ++i) acc[i] += w * float(p[i]);
  }
  for (size_t i = 0; i < lineBytes; ++i) out[i] = ToByte(acc[i]);
}

}  // namespace

// Without a current kernel the map stays empty. The container receives the released map, and the
// cache's users share it through the interface.
void CreateWeightMap(const TXWeightMapKey& key, IXWeightMap& map) {
  rtl::Owned<TXPixWeightMap> m = rtl::MakeOwned<TXPixWeightMap>();
  if (g_currentKernel) m->Build(key.Size.Width, key.Size.Height, false, *g_currentKernel);
  map = TXManagedContainer<TXPixWeightMap>::Create(m.release());
}

void InitializeFilters() {
  if (!g_lanczos) {
    g_lanczos = rtl::MakeOwned<TXLanczosKernel>();
    g_lanczos->SetRadius(3.0f);
  }
  Cache();
}

// Pointers obtained from LanczosKernel end here; the next call to it, or to Cache, makes new
// objects.
void FinalizeFilters() {
  g_cache.reset();
  g_lanczos.reset();
  g_currentKernel = nullptr;
}

TXLanczosKernel* LanczosKernel() {
  if (!g_lanczos) InitializeFilters();
  return g_lanczos.get();
}

TXWeightMapCache& WeightMapCache() { return Cache(); }

// ---- The resamplers
// -----------------------------------------------------------------------------------------

void xFilters::ResampleBitmap(ui::TBitmap& source, ui::TBitmap& dest, int newWidth,
                              const TXFilterKernel& kernel, int newHeight) {
  const int sw = source.Width(), sh = source.Height();
  newWidth = std::max(newWidth, 0);
  newHeight = std::max(newHeight, 0);
  // Resizing dest would destroy the pixels still to be read, so a bitmap resampled into itself
  // works from a copy.
  if (&source == &dest) {
    ui::TBitmap copy;
    copy.Assign(&source);
    return ResampleBitmap(copy, dest, newWidth, kernel, newHeight);
  }
  dest.SetSize(0, 0);
  dest.SetSize(newWidth, newHeight);
  // This also keeps both counts above Build's minimum of 2. A zero width or height leaves dest
  // empty with nothing drawn.
  if (sw < 4 || sh < 4 || newWidth < 4 || newHeight < 4) {
    if (newWidth > 0 && newHeight > 0)
      dest.Canvas()->StretchDraw(ui::Rect(0, 0, newWidth, newHeight), source);
    return;
  }
  const IXWeightMap hmap = MapFor(newWidth, sw, kernel);
  const IXWeightMap vmap = MapFor(newHeight, sh, kernel);
  const FlatMap h(*hmap->GetItem()), v(*vmap->GetItem());
  // The fourth byte is weighted like the colours: the pixels are premultiplied, so the result stays drawable
  // with its alpha.
  auto mid = rtl::MakeOwned<TXRGBAMap>();
  // The intermediate picture has the new width and the old height: going from 100 by 80 to 50 by
  // 40, it is 50 by 80. The casts to bytes rely on its elements being four bytes each.
  mid->SetSize(newWidth, sh);
  const ui::TBitmap& src = source;
  for (int y = 0; y < sh; ++y)
    Horizontal<4>(h, src.ScanLine(y), reinterpret_cast<uint8_t*>(mid->Row(y)), newWidth);
  std::vector<const uint8_t*> lines(static_cast<size_t>(sh));
  for (int y = 0; y < sh; ++y) lines[size_t(y)] = reinterpret_cast<const uint8_t*>(mid->Row(y));
  std::vector<float> acc(static_cast<size_t>(newWidth) * 4);
  for (int y = 0; y < newHeight; ++y) {
    uint8_t* out = dest.ScanLine(y);
    Vertical(v, y, lines, size_t(newWidth) * 4, acc, out);
    // Negative lobes can lift a colour above its alpha, which premultiplied pixels never have.
    for (int x = 0; x < newWidth; ++x) {
      uint8_t* p = out + size_t(x) * 4;
      p[0] = std::min(p[0], p[3]);
      p[1] = std::min(p[1], p[3]);
      p[2] = std::min(p[2], p[3]);
    }
  }
}

// The picture is drawn on a plain bitmap of dest's size, which dest then takes over by Assign.
void StretchIntoPng(const ui::TGraphic& source, ui::TPngImage& dest) {
  const int w = dest.Width(), h = dest.Height();
  if (w <= 0 || h <= 0) return;
  ui::TBitmap canvas;
  canvas.SetSize(w, h);
  canvas.Canvas()->StretchDraw(ui::Rect(0, 0, w, h), source);
  dest.Assign(&canvas);
}

// Works like ResampleBitmap, but with colour and alpha in separate planes of three bytes and one
// byte per pixel. The two are weighted independently, so colours are not limited by alpha here.
void xFilters::ResamplePng(const ui::TPngImage& source, ui::TPngImage& dest, int newWidth,
                           const TXFilterKernel& kernel, int newHeight) {
  const int sw = source.Width(), sh = source.Height();
  newWidth = std::max(newWidth, 0);
  newHeight = std::max(newHeight, 0);
  if (&source == &dest) {
    auto copy = rtl::MakeOwned<ui::TPngImage>();
    copy->Assign(const_cast<ui::TPngImage*>(&source));
    return ResamplePng(*copy, dest, newWidth, kernel, newHeight);
  }
  dest.Resize(newWidth, newHeight);
  // The last loop writes into dest's alpha rows without checking for them, so they have to exist
  // by then, even if the source has no alpha.
  dest.CreateAlpha();
  if (sw < 4 || sh < 4 || newWidth < 4 || newHeight < 4) {
    StretchIntoPng(source, dest);
    return;
  }
  const IXWeightMap hmap = MapFor(newWidth, sw, kernel);
  const IXWeightMap vmap = MapFor(newHeight, sh, kernel);
  const FlatMap h(*hmap->GetItem()), v(*vmap->GetItem());
  auto midColour = rtl::MakeOwned<TXRGBMap>();
  auto midAlpha = rtl::MakeOwned<TXByteMap>();
  midColour->SetSize(newWidth, sh);
  midAlpha->SetSize(newWidth, sh);
  // Stands in for the alpha row of a source that has none; since the weights add up to 1, the
  // result stays at 255.
  const std::vector<uint8_t> opaque(static_cast<size_t>(sw), 255);
  for (int y = 0; y < sh; ++y) {
    const uint8_t* a = source.AlphaScanline(y);
    HorizontalColourAlpha(h, source.Scanline(y), a ? a : opaque.data(),
                          reinterpret_cast<uint8_t*>(midColour->Row(y)), midAlpha->Row(y), newWidth);
  }
  std::vector<const uint8_t*> colourLines(static_cast<size_t>(sh)), alphaLines(static_cast<size_t>(sh));
  for (int y = 0; y < sh; ++y) {
    colourLines[size_t(y)] = reinterpret_cast<const uint8_t*>(midColour->Row(y));
    alphaLines[size_t(y)] = midAlpha->Row(y);
  }
  // Sized for the colour rows and shared with the alpha rows, which use just the first newWidth
  // entries.
  std::vector<float> acc(static_cast<size_t>(newWidth) * 3);
  for (int y = 0; y < newHeight; ++y) {
    Vertical(v, y, colourLines, size_t(newWidth) * 3, acc, dest.Scanline(y));
    Vertical(v, y, alphaLines, size_t(newWidth), acc, dest.AlphaScanline(y));
  }
}

// The TXDataMap instantiations are registered beside the classes derived from them, as each is a
// class with a name of its own.
void RegisterFilterClasses() {
  rtl::RegisterClasses({&TXFilterKernel::StaticClass(), &TXSizableFilterKernel::StaticClass(),
                        &TXLanczosKernel::StaticClass(), &TXByteMap::StaticClass(), &TXRGBMap::StaticClass(),
                        &TXRGBAMap::StaticClass(), &TXPixWeightMap::StaticClass(),
                        &TXDataMap<TXPixWeight>::StaticClass(), &TXDataMap<uint8_t>::StaticClass(),
                        &TXDataMap<TXRGBColor>::StaticClass(), &TXDataMap<TXRGBAColor>::StaticClass()});
}

}  // namespace vl
