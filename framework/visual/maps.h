// The hit map: a picture with clickable areas, painted by state (normal, disabled, and each area hot, pressed
// or on), answering the window hit test with each area's hit kind (so a caption area drags the window) and
// running an area's hit when it is clicked.
#pragma once

#include <map>
#include <memory>

#include "framework/visual/controlbases.h"
#include "framework/visual/hititems.h"
#include "framework/visual/images.h"
#include "framework/visual/skindata.h"

namespace vl {

// The areas and pictures of a map. Area 0 stands for the whole map (its rectangle is not tested).
class TXMapDataObject : public TXPersistent {
  RTL_CLASS(TXMapDataObject, TXPersistent)

 public:
  TXMapDataObject() = default;
  ~TXMapDataObject() override;

  TXAreaCollection* Areas() const { return areas_.get(); }
  void SetAreas(TXAreaCollection* value);
  TXImageCollection* Images() const { return images_.get(); }
  void SetImages(TXImageCollection* value);
  rtl::TPersistent* Owner() const { return owner_; }
  void SetOwner(rtl::TPersistent* owner) { owner_ = owner; }
  // The size of the first image; 0 without images.
  int GetImageWidth() const;
  int GetImageHeight() const;

 protected:
  void Init() override;
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  rtl::Owned<TXAreaCollection> areas_;
  rtl::Owned<TXImageCollection> images_;
  rtl::TPersistent* owner_ = nullptr;  // not owned
};

using TXHitCommandEvent =
    std::function<void(rtl::TObject* sender, int monitor, TXHitType hit, const String& hitName,
                       const String& command, const String& args)>;

class TXMap : public TXCustomControl {
  RTL_CLASS(TXMap, TXCustomControl)

 public:
  explicit TXMap(rtl::TComponent* owner);
  ~TXMap() override;

  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  TXMapDataObject* MapData() const { return data_; }
  // Keeps the data (not owned), resolves its state pictures, hooks its areas' events and repaints. Data is
  // replaced (or taken away with null) before it is freed.
  void SetMapData(TXMapDataObject* data);
  virtual void ApplyMapData(TXMapDataObject* data);
  TXAreaCollection* GetAreas() const { return data_ ? data_->Areas() : nullptr; }
  TXImageCollection* GetImages() const { return data_ ? data_->Images() : nullptr; }
  const TXStateImages& StateImages() const { return stateImages_; }

  TXAreaEvent OnAreaSelected, OnAreaDeselected;
  TXHitCommandEvent OnHitCommand;

  // The window hit-test code of a client point.
  ui::LRESULT HitTest(ui::TPoint point) override;
  void Dispatch(ui::TMessage& message) override;

 protected:
  void Paint() override;
  void MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
  void MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
  void MouseMove(ui::TShiftState shift, int x, int y) override;
  void MouseLeft();

 private:
  // The first area from 1 that holds the point, or the last one; null for none.
  TXHitAreaItem* FirstAreaAt(ui::TPoint p) const;
  TXHitAreaItem* LastAreaAt(ui::TPoint p) const;
  TXHitAreaItem* BaseArea() const;
  void RedrawArea(TXHitAreaItem* area);
  // The decoded picture of a collection index; null when there is none.
  const ui::TBitmap* Picture(int index);
  void HitHandler(rtl::TObject* sender, TXHitItem* hit);
  void ApplyAutoSize();

  TXMapDataObject* data_ = nullptr;  // not owned
  TXStateImages stateImages_{};
  bool autoSize_ = false;
  std::map<int, rtl::Owned<ui::TBitmap>> pictures_;                // decoded once per data
  std::shared_ptr<TXMap*> self_ = std::make_shared<TXMap*>(this);  // the areas' hooks see the map go
};

void RegisterMapClasses();

}  // namespace vl
