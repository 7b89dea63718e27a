// The clock pack: everything a skin holds (links for the tray menu, the window's map, the clock face's
// style, sprites and the image boxes they draw from, a tune and the sponsored reminders), and the check that
// a pack read from outside must pass before it is used.
#pragma once

#include "clock/skin/containers.h"
#include "framework/core/streamobjects.h"
#include "framework/visual/images.h"

namespace zentick {

// The most bytes a skin's object document may inflate to.
constexpr int64_t kMaxClockPackDocument = int64_t{64} << 20;

class TXClockPack : public rtl::TComponent {
  RTL_CLASS(TXClockPack, rtl::TComponent)
 public:
  explicit TXClockPack(rtl::TComponent* owner);
  ~TXClockPack() override;

  TXNameValueCollection* Links() const { return links_.get(); }
  void SetLinks(TXNameValueCollection* value) { links_->Assign(value); }
  vl::TXImagesBoxes* Images() const { return images_.get(); }
  void SetImages(vl::TXImagesBoxes* value) { images_->Assign(value); }
  TXSoundBox* Sound() const { return sound_.get(); }
  void SetSound(TXSoundBox* value) { sound_->Assign(value); }
  vl::TXStreamBox<>* Reminders() const { return reminders_.get(); }
  void SetReminders(vl::TXStreamBox<>* value) { reminders_->Assign(value); }

  // Every image object the pack holds, wherever it is.
  std::vector<vl::TXImageObject*> AllImages() const;
  // Whether the pack can be used as it is: every picture decodes within the picture limits and its class
  // is known. False names the first fault in why.
  bool CheckPictures(String* why = nullptr) const;

 private:
  rtl::Owned<TXNameValueCollection> links_;
  rtl::Owned<vl::TXImagesBoxes> images_;
  rtl::Owned<TXSoundBox> sound_;
  rtl::Owned<vl::TXStreamBox<>> reminders_;
};

}  // namespace zentick
