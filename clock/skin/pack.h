// The clock pack: everything a skin holds (links for the tray menu, the window's map, the clock face's
// style, sprites and the image boxes they draw from, a tune and the sponsored reminders), and the check that
// a pack read from outside must pass before it is used.
#pragma once

#include "clock/skin/containers.h"
#include "clock/ui/clockcontrol.h"
#include "framework/core/streamobjects.h"
#include "framework/visual/images.h"
#include "framework/visual/maps.h"
#include "framework/visual/sprites.h"

namespace zentick {

// The most bytes a skin's object document may inflate to.
constexpr int64_t kMaxClockPackDocument = int64_t{64} << 20;

// The clock window's map: its areas and pictures (the first picture is the window's background and gives
// the window its size) and where the clock face sits on it.
class TXClockMap : public vl::TXMapDataObject {
  RTL_CLASS(TXClockMap, vl::TXMapDataObject)
 public:
  TXClockMap() = default;
  int32_t ClockX() const { return clockX_; }
  void SetClockX(int32_t value) { clockX_ = value; }
  int32_t ClockY() const { return clockY_; }
  void SetClockY(int32_t value) { clockY_ = value; }

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  int32_t clockX_ = 0;
  int32_t clockY_ = 0;
};

class TXClockPack : public rtl::TComponent {
  RTL_CLASS(TXClockPack, rtl::TComponent)
 public:
  explicit TXClockPack(rtl::TComponent* owner);
  ~TXClockPack() override;

  TXNameValueCollection* Links() const { return links_.get(); }
  void SetLinks(TXNameValueCollection* value) { links_->Assign(value); }
  TXClockMap* ClockMap() const { return clockMap_.get(); }
  void SetClockMap(TXClockMap* value) { clockMap_->Assign(value); }
  TXClockStyle* ClockStyle() const { return clockStyle_.get(); }
  void SetClockStyle(TXClockStyle* value) { clockStyle_->Assign(value); }
  vl::TXSpriteCollection* Sprites() const { return sprites_.get(); }
  void SetSprites(vl::TXSpriteCollection* value) { sprites_->Assign(value); }
  vl::TXImagesBoxes* Images() const { return images_.get(); }
  void SetImages(vl::TXImagesBoxes* value) { images_->Assign(value); }
  TXSoundBox* Sound() const { return sound_.get(); }
  void SetSound(TXSoundBox* value) { sound_->Assign(value); }
  vl::TXStreamBox<>* Reminders() const { return reminders_.get(); }
  void SetReminders(vl::TXStreamBox<>* value) { reminders_->Assign(value); }

  // Every sprite takes the image box named by its ImagesName as its frames (none when there is no such box).
  void BindSpriteImages();
  // Every image object the pack holds, wherever it is.
  std::vector<vl::TXImageObject*> AllImages() const;
  // Whether every picture lies within the picture limits, by its stored size and by its file's own (a PNG's
  // header; pictures of other classes are decoded), and has a known class. False names the fault in why.
  bool CheckPictures(String* why = nullptr) const;
  // Whether the tune, when there is one, comes with a file name that may be written: a base name with a
  // sound extension (SafeMusicFileName).
  bool CheckSound(String* why = nullptr) const;
  // Both checks: a pack read from outside is used only when it passes.
  bool Check(String* why = nullptr) const { return CheckPictures(why) && CheckSound(why); }

 private:
  rtl::Owned<TXNameValueCollection> links_;
  rtl::Owned<TXClockMap> clockMap_;
  rtl::Owned<TXClockStyle> clockStyle_;
  rtl::Owned<vl::TXSpriteCollection> sprites_;
  rtl::Owned<vl::TXImagesBoxes> images_;
  rtl::Owned<TXSoundBox> sound_;
  rtl::Owned<vl::TXStreamBox<>> reminders_;
};

}  // namespace zentick
