// Separable Lanczos resampling: filter kernels, two-dimensional data maps, per-axis weight maps, and the two
// resamplers for 32-bit bitmaps and for PNG pictures with alpha, whose weight maps come from a small cache.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/classes.h"
#include "framework/core/collections.h"
#include "framework/visual/mediatypes.h"
#include "framework/visual/weightcache.h"
#include "platform/ui/graphics/pictures.h"

namespace vl {

struct TXPixWeight {
  int32_t Index = 0;  // source pixel
  float Weight = 0;
};

template <class T>
struct TXDataMapName;
template <>
struct TXDataMapName<TXPixWeight> {
  static constexpr const char* Name = "TXDataMap<TXPixWeight>";
};
template <>
struct TXDataMapName<uint8_t> {
  static constexpr const char* Name = "TXDataMap<Byte>";
};
template <>
struct TXDataMapName<TXRGBColor> {
  static constexpr const char* Name = "TXDataMap<TXRGBColor>";
};
template <>
struct TXDataMapName<TXRGBAColor> {
  static constexpr const char* Name = "TXDataMap<TXRGBAColor>";
};

// Height rows of Width elements.
template <class T>
class TXDataMap : public TXPersistent {
  RTL_TEMPLATE_CLASS(TXDataMap, TXPersistent, TXDataMapName<T>::Name, nullptr)

 public:
  TXDataMap() = default;
  const TXSize& Size() const { return size_; }
  int Width() const { return size_.Width; }
  int Height() const { return size_.Height; }
  void SetSize(int width, int height) {
    if (width == size_.Width && height == size_.Height) return;
    size_ = TXSize::Create(width, height);
    AllocData();
  }
  T* Row(int row) { return data_.data() + size_t(row) * size_t(size_.Width); }
  const T* Row(int row) const { return data_.data() + size_t(row) * size_t(size_.Width); }
  T& At(int x, int y) { return Row(y)[x]; }
  const T& At(int x, int y) const { return Row(y)[x]; }

  void Clear() override {
    size_.Clear();
    data_.clear();
    data_.shrink_to_fit();
  }
  bool IsEmpty() override { return size_.IsZero(); }

 protected:
  void Init() override { size_.Clear(); }
  bool DoAssign(rtl::TPersistent* source) override {
    if (auto* s = dynamic_cast<TXDataMap*>(source); s && &s->ClassType() == &ClassType()) {
      Clear();
      if (!s->IsEmpty()) {
        size_ = s->size_;
        AllocData();
        CopyData(*s);
      }
    }
    return TXPersistent::DoAssign(source);
  }
  virtual void AllocData() {
    data_.assign(size_t(std::max(size_.Width, 0)) * size_t(std::max(size_.Height, 0)), T{});
  }
  virtual void CopyData(const TXDataMap& source) { data_ = source.data_; }

  TXSize size_;
  std::vector<T> data_;
};

class TXByteMap : public TXDataMap<uint8_t> {
  RTL_CLASS(TXByteMap, TXDataMap<uint8_t>)
 public:
  TXByteMap() = default;
};
class TXRGBMap : public TXDataMap<TXRGBColor> {
  RTL_CLASS(TXRGBMap, TXDataMap<TXRGBColor>)
 public:
  TXRGBMap() = default;
};
class TXRGBAMap : public TXDataMap<TXRGBAColor> {
  RTL_CLASS(TXRGBAMap, TXDataMap<TXRGBAColor>)
 public:
  TXRGBAMap() = default;
};

class TXFilterKernel : public TXPersistent {
  RTL_CLASS(TXFilterKernel, TXPersistent)

 public:
  TXFilterKernel() = default;
  float Radius() const { return radius_; }
  // The base keeps its radius.
  virtual void SetRadius(float value) {}
  virtual float Weight(float x) const { return 0; }

 protected:
  void Init() override { radius_ = 1.0f; }
  bool DoAssign(rtl::TPersistent* source) override;
  float radius_ = 1.0f;
};

class TXSizableFilterKernel : public TXFilterKernel {
  RTL_CLASS(TXSizableFilterKernel, TXFilterKernel)

 public:
  TXSizableFilterKernel() = default;
  // Above 4 becomes 4; exactly 0 becomes 1.
  void SetRadius(float value) override;
  void Clear() override { radius_ = 3.0f; }

 protected:
  void Init() override { radius_ = 3.0f; }
};

class TXLanczosKernel : public TXSizableFilterKernel {
  RTL_CLASS(TXLanczosKernel, TXSizableFilterKernel)

 public:
  TXLanczosKernel() = default;
  float Weight(float x) const override;
};

// Column x holds Counts()[x] contributions in rows 0 up; Width is the destination count along the axis.
class TXPixWeightMap : public TXDataMap<TXPixWeight> {
  RTL_CLASS(TXPixWeightMap, TXDataMap<TXPixWeight>)

 public:
  TXPixWeightMap() = default;
  const std::vector<int32_t>& Counts() const { return counts_; }
  void Clear() override;
  void Build(int dstCount, int srcCount, bool proportional, const TXFilterKernel& kernel);

 protected:
  void AllocData() override;
  void CopyData(const TXDataMap<TXPixWeight>& source) override;

 private:
  std::vector<int32_t> counts_;
};

// The cache key: the size pair and the kernel that built the map, so that maps of two kernels never mix.
struct TXWeightMapKey {
  TXSize Size;  // destination count, source count
  rtl::TClass KernelClass = nullptr;
  float Radius = 0;
  friend bool operator==(const TXWeightMapKey&, const TXWeightMapKey&) = default;
};

using IXWeightMap = IPtr<IXManagedContainer<TXPixWeightMap>>;
using TXWeightMapCache = TXObjectCache<TXWeightMapKey, IXWeightMap>;

// The cache's factory: a map built non-proportionally with the current kernel.
void CreateWeightMap(const TXWeightMapKey& key, IXWeightMap& map);

// The process-wide Lanczos kernel of radius 3 and the weight-map cache (capacity 6), made at start-up.
void InitializeFilters();
void FinalizeFilters();
TXLanczosKernel* LanczosKernel();
TXWeightMapCache& WeightMapCache();

// Dest, already sized with alpha, takes the source stretch-drawn over it; nothing for an empty size. The
// resamplers' way with sizes too small for their kernels.
void StretchIntoPng(const ui::TGraphic& source, ui::TPngImage& dest);

class xFilters {
 public:
  // Dest becomes NewWidth by NewHeight. Sizes below 4 on any side are stretch-drawn.
  static void ResampleBitmap(ui::TBitmap& source, ui::TBitmap& dest, int newWidth,
                             const TXFilterKernel& kernel, int newHeight);
  static void ResamplePng(const ui::TPngImage& source, ui::TPngImage& dest, int newWidth,
                          const TXFilterKernel& kernel, int newHeight);
};

void RegisterFilterClasses();

}  // namespace vl
