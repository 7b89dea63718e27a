// The uninstaller's image control, with a bevel, stretching and resampling, and the four margins.
#pragma once

#include "platform/ui/widgets/controls.h"
#include "uninstaller/base/base.h"
#include "uninstaller/base/datamaps.h"
#include "uninstaller/base/images.h"

namespace xu {

// A graphic control that, while designed, marks its bounds with a dashed frame.
class TXSimpleGraphicControl : public ui::TGraphicControl {
  RTL_CLASS(TXSimpleGraphicControl, ui::TGraphicControl)
 public:
  explicit TXSimpleGraphicControl(rtl::TComponent* owner) : ui::TGraphicControl(owner) {}

 protected:
  void Paint() override;
};

RTL_ENUM(TXBevelStyle, uint8_t, bsxNone, bsxLowered, bsxRaised, bsxSpace)

// The shared Lanczos kernel of radius 3 for resampled painting.
const TXCustomFilterKernel& SharedLanczosKernel();

class TXuImage : public TXSimpleGraphicControl {
  RTL_CLASS(TXuImage, TXSimpleGraphicControl)
 public:
  explicit TXuImage(rtl::TComponent* owner);

  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool value);
  bool Resample() const { return resample_; }
  void SetResample(bool value);
  TXBevelStyle BevelStyle() const { return bevelStyle_; }
  void SetBevelStyle(TXBevelStyle value);
  // The shown image object; not owned: its owner keeps it alive while it is shown.
  TXuImageObject* Image() const { return image_; }
  void SetImage(TXuImageObject* value);
  // Shows item 0 of the list, or the first following item no wider than ImageSize; nothing without items.
  void SetImages(TXCustomImages* images);
  // The wanted size of the image (0: its natural size).
  int ImageSize() const { return imageSize_; }
  void SetImageSize(int value);
  // The size the image is shown at: its own, or fitted into ImageSize by ImageSize.
  ui::TSize DisplaySize() const;

  void Loaded() override;
  void Dispatch(ui::TMessage& message) override;

 protected:
  void Paint() override;
  void AdjustSize();

 private:
  bool autoSize_ = false;
  bool stretch_ = false;
  bool resample_ = false;
  TXBevelStyle bevelStyle_ = bsxNone;
  TXuImageObject* image_ = nullptr;
  int imageSize_ = 0;
};

class TXMargins : public TXuChangeablePersistent {
  RTL_CLASS(TXMargins, TXuChangeablePersistent)
 public:
  TXMargins() = default;
  uint16_t Left() const { return values_[0]; }
  void SetLeft(uint16_t value) { SetValue(0, value); }
  uint16_t Top() const { return values_[1]; }
  void SetTop(uint16_t value) { SetValue(1, value); }
  uint16_t Right() const { return values_[2]; }
  void SetRight(uint16_t value) { SetValue(2, value); }
  uint16_t Bottom() const { return values_[3]; }
  void SetBottom(uint16_t value) { SetValue(3, value); }
  // 0 left, 1 top, 2 right, 3 bottom; the change is told only when the value differs.
  void SetValue(int index, uint16_t value);
  // Each value times the screen's pixels per inch, divided by 96.
  void ScaleByDPI();

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  uint16_t values_[4] = {0, 0, 0, 0};
};

}  // namespace xu
