// Image controls: a graphic control that shows an image object at its natural size, stretched or fitted
// (resampled with the shared Lanczos kernel on request), inside an optional bevel, with an optional bevel
// round the fitted picture; and one that keeps its own copy of the picture.
#pragma once

#include <cstdint>

#include "framework/visual/controlbases.h"
#include "framework/visual/images.h"
#include "framework/visual/resample.h"
#include "platform/ui/stdctrls/panels.h"

namespace vl {

// Where the picture goes: ipDefault at its natural size top left, ipBestFit fitted and centred; every
// other value stretches it over the control.
RTL_ENUM(TXImagePosition, uint8_t, ipDefault, ipCustom, ipBestFit, ipStretch, ipFitWidth, ipFitHeight,
         ipCenter, ipTile, ipColorOnly)

class TXImage : public TXGraphicControl {
  RTL_CLASS(TXImage, TXGraphicControl)
 public:
  explicit TXImage(rtl::TComponent* owner);

  // The wanted size of an icon, and the width picked from a collection; 0 for none.
  int32_t IconSize() const { return iconSize_; }
  void SetIconSize(int32_t value);
  // The bevel round the control, and the one round a fitted picture.
  ui::TBevelCut BevelStyle() const { return bevelStyle_; }
  void SetBevelStyle(ui::TBevelCut value);
  ui::TBevelCut ImageBevelStyle() const { return imageBevelStyle_; }
  void SetImageBevelStyle(ui::TBevelCut value);
  TXImagePosition Position() const { return position_; }
  void SetPosition(TXImagePosition value);
  bool Resample() const { return resample_; }
  void SetResample(bool value);
  ui::TColor BgColor() const { return bgColor_; }
  void SetBgColor(ui::TColor value);

  // The picture shown; null for none, also once the picture was freed by whoever owns it.
  TXImageObject* Image() const { return image_.Get(); }
  // Shows the picture (its owner keeps it), sizes the control to it when AutoSize and repaints.
  void SetImage(TXImageObject* image);
  // Shows the first picture of the collection or, with an IconSize, the narrowest that is at least that
  // wide when they are stored from large to small; nothing for an empty collection.
  void SelectImage(TXImageCollection* images);

  void Loaded() override;
  void Dispatch(ui::TMessage& message) override;

 protected:
  // Takes the picture to show: a link that reads null once the picture is freed.
  virtual void SetImageObject(TXImageObject* image) { image_.Reset(image); }
  void Paint() override;
  bool CanAutoSize(int& newWidth, int& newHeight) override;

 private:
  int32_t iconSize_ = 0;
  ui::TBevelCut bevelStyle_ = ui::bvNone;
  ui::TBevelCut imageBevelStyle_ = ui::bvNone;
  TXImageObjectLink image_;
  TXImagePosition position_ = ipDefault;
  bool resample_ = false;
  ui::TColor bgColor_ = ui::clBtnFace;
};

// An image that shows its own copy of the picture it is given.
class TXContainedImage : public TXImage {
  RTL_CLASS(TXContainedImage, TXImage)
 public:
  explicit TXContainedImage(rtl::TComponent* owner);
  ~TXContainedImage() override;
  TXImageObject* OwnImage() const { return own_.get(); }

 protected:
  // Copies the picture into its own; null empties it and shows nothing.
  void SetImageObject(TXImageObject* image) override;

 private:
  rtl::Owned<TXImageObject> own_;
};

// The Lanczos kernel of radius 3 that every resampling image shares: made at start-up, freed at the end;
// null outside (images then stretch without resampling).
void InitializeImageControls();
void FinalizeImageControls();
const TXLanczosKernel* ImageKernel();

void RegisterImageControlClasses();

}  // namespace vl
