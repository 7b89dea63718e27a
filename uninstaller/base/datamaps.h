// The uninstaller's data maps, filter kernels and separable Lanczos resampling. The filter is the clock
// program's (framework/visual/resample.h) with these differences: no cache (each call builds its two
// contributor maps and frees them), colour maps indexed column first, the fourth byte of a bitmap's pixel
// taken from the last contribution read for it, and pi taken in extended precision by the Lanczos kernel.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/visual/resample.h"
#include "platform/rtl/streams.h"
#include "platform/ui/graphics/pictures.h"
#include "uninstaller/base/base.h"

namespace xu {

// ---- Filter kernels ------------------------------------------------------------------------------------

// Radius 1 at creation; setting the radius does nothing here.
class TXCustomFilterKernel : public TXuPersistent {
  RTL_CLASS(TXCustomFilterKernel, TXuPersistent)
 public:
  TXCustomFilterKernel() = default;
  float Radius() const { return radius_; }
  virtual void SetRadius(float value) {}
  virtual float Weight(float x) const { return 0; }

 protected:
  bool DoAssign(rtl::TPersistent* source) override;
  float radius_ = 1.0f;
};

// Radius 3 at creation; a radius above 4 becomes 4, exactly 0 becomes 1.
class TXCustomSizeFilterKernel : public TXCustomFilterKernel {
  RTL_CLASS(TXCustomSizeFilterKernel, TXCustomFilterKernel)
 public:
  TXCustomSizeFilterKernel() { radius_ = 3.0f; }
  void SetRadius(float value) override;
};

class TXuLanczosKernel : public TXCustomSizeFilterKernel {
  RTL_CLASS(TXuLanczosKernel, TXCustomSizeFilterKernel)
 public:
  TXuLanczosKernel() = default;
  float Weight(float x) const override;
};

// The clock program's weight-map builder driven by one of these kernels.
class TXuKernelAdapter : public vl::TXFilterKernel {
  RTL_CLASS(TXuKernelAdapter, vl::TXFilterKernel)
 public:
  TXuKernelAdapter() = default;
  void SetKernel(const TXCustomFilterKernel* kernel) {
    kernel_ = kernel;
    radius_ = kernel ? kernel->Radius() : 1.0f;
  }
  float Weight(float x) const override { return kernel_ ? kernel_->Weight(x) : 0.0f; }

 private:
  const TXCustomFilterKernel* kernel_ = nullptr;  // not owned
};

// ---- Data maps -----------------------------------------------------------------------------------------

// Width by Height elements of ElementSize bytes each. Empty when either side is 0.
class TXCustomDataMap : public TXThreadableObject {
  RTL_CLASS(TXCustomDataMap, TXThreadableObject)
 public:
  TXCustomDataMap() = default;

  virtual int ElementSize() const { return 1; }
  int32_t Width() const { return width_; }
  void SetWidth(int32_t value) { SetSize(value, height_); }
  int32_t Height() const { return height_; }
  void SetHeight(int32_t value) { SetSize(width_, value); }
  // Nothing when unchanged; else the new size, zeroed elements, then the change event. A negative side
  // counts as 0.
  void SetSize(int32_t width, int32_t height);
  // The size of another data map, of a picture or of a control.
  void SetSizeFrom(rtl::TObject* source);
  void Clear() { SetSize(0, 0); }
  bool IsEmpty() override { return width_ == 0 || height_ == 0; }
  uint8_t* Bytes() { return data_.data(); }
  const uint8_t* Bytes() const { return data_.data(); }

 protected:
  // From a map of the same class: its size and, when not empty, its elements.
  bool DoAssign(rtl::TPersistent* source) override;
  // Zeroed elements for the current size.
  virtual void Allocate();
  std::vector<uint8_t> data_;

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// Height rows of Width bytes.
class TXByteDataMap : public TXCustomDataMap {
  RTL_CLASS(TXByteDataMap, TXCustomDataMap)
 public:
  TXByteDataMap() = default;
  uint8_t* Row(int y) { return data_.data() + size_t(y) * size_t(Width()); }
  const uint8_t* Row(int y) const { return data_.data() + size_t(y) * size_t(Width()); }
  // The bitmap's size and the first byte (blue) of each of its pixels.
  void ImportFromBitmap(const ui::TBitmap& bitmap);
  // Height rows of Width bytes in row order; false when the stream cannot give or take them all.
  bool ReadFromStream(rtl::TStream& stream);
  bool WriteToStream(rtl::TStream& stream) const;
};

struct TXRGBTriple {
  uint8_t B = 0, G = 0, R = 0;
};
struct TXRGBQuad {
  uint8_t B = 0, G = 0, R = 0, A = 0;
};
static_assert(sizeof(TXRGBTriple) == 3 && sizeof(TXRGBQuad) == 4);

// Width columns of Height elements: element (x, y) sits at x * Height + y.
template <class T>
class TXColumnDataMap : public TXCustomDataMap {
 public:
  int ElementSize() const override { return sizeof(T); }
  T& At(int x, int y) { return reinterpret_cast<T*>(data_.data())[size_t(x) * size_t(Height()) + size_t(y)]; }
  const T& At(int x, int y) const {
    return reinterpret_cast<const T*>(data_.data())[size_t(x) * size_t(Height()) + size_t(y)];
  }
};

class TXRGBTripleDataMap : public TXColumnDataMap<TXRGBTriple> {
  RTL_CLASS(TXRGBTripleDataMap, TXCustomDataMap)
 public:
  TXRGBTripleDataMap() = default;
};

class TXRGBQuadDataMap : public TXColumnDataMap<TXRGBQuad> {
  RTL_CLASS(TXRGBQuadDataMap, TXCustomDataMap)
 public:
  TXRGBQuadDataMap() = default;
};

struct TXPixContributor {
  int32_t Pixel = 0;  // source pixel
  float Weight = 0;
};
static_assert(sizeof(TXPixContributor) == 8);

// One contributor list per destination pixel (Width lists), each with room for Height contributions.
class TXPixContributorDataMap : public TXColumnDataMap<TXPixContributor> {
  RTL_CLASS(TXPixContributorDataMap, TXCustomDataMap)
 public:
  TXPixContributorDataMap() = default;
  int32_t Count(int x) const { return counts_[size_t(x)]; }
  void SetCount(int x, int32_t n) { counts_[size_t(x)] = n; }

 protected:
  bool DoAssign(rtl::TPersistent* source) override;
  void Allocate() override;

 private:
  std::vector<int32_t> counts_;
};

// ---- Resampling ----------------------------------------------------------------------------------------

// Fills the map as the clock program's weight maps are built: the same scale rule, supports, mirroring at the
// edges, zero weights left out and weights renormalised when their sum is neither 0 nor 1.
void BuildContributors(int dstCount, int srcCount, bool proportional, TXPixContributorDataMap& map,
                       const TXCustomFilterKernel& kernel);
// Dest becomes NewWidth by NewHeight; sides below 4 pixels are stretch-drawn.
void ResampleBitmap(const ui::TBitmap& source, ui::TBitmap& dest, int newWidth,
                    const TXCustomFilterKernel& kernel, int newHeight);
// As ResampleBitmap for a PNG with its alpha; any other source picture takes the stretch-drawn path only.
void ResamplePng(const ui::TGraphic& source, ui::TPngImage& dest, int newWidth,
                 const TXCustomFilterKernel& kernel, int newHeight);

void RegisterDataMapClasses();

}  // namespace xu
