#include "clock/skin/pack.h"

#include "clock/skin/musicfile.h"

namespace zentick {

RTL_DEFINE_CLASS(TXClockMap) {
  b.Integer(u"ClockX", &TXClockMap::ClockX, &TXClockMap::SetClockX, 0);
  b.Integer(u"ClockY", &TXClockMap::ClockY, &TXClockMap::SetClockY, 0);
}

bool TXClockMap::DoAssign(rtl::TPersistent* source) {
  if (auto* map = dynamic_cast<TXClockMap*>(source)) {
    clockX_ = map->clockX_;
    clockY_ = map->clockY_;
  }
  return vl::TXMapDataObject::DoAssign(source);
}

RTL_DEFINE_CLASS(TXClockPack) {
  b.Object(u"Links", &TXClockPack::Links, &TXClockPack::SetLinks);
  b.Object(u"ClockMap", &TXClockPack::ClockMap, &TXClockPack::SetClockMap);
  b.Object(u"ClockStyle", &TXClockPack::ClockStyle, &TXClockPack::SetClockStyle);
  b.Object(u"Sprites", &TXClockPack::Sprites, &TXClockPack::SetSprites);
  b.Object(u"Images", &TXClockPack::Images, &TXClockPack::SetImages);
  b.Object(u"Sound", &TXClockPack::Sound, &TXClockPack::SetSound);
  b.Object(u"Reminders", &TXClockPack::Reminders, &TXClockPack::SetReminders);
}

TXClockPack::TXClockPack(rtl::TComponent* owner)
    : rtl::TComponent(owner),
      links_(rtl::MakeOwned<TXNameValueCollection>(this)),
      clockMap_(rtl::MakeOwned<TXClockMap>()),
      clockStyle_(rtl::MakeOwned<TXClockStyle>(nullptr)),
      sprites_(rtl::MakeOwned<vl::TXSpriteCollection>(this)),
      images_(rtl::MakeOwned<vl::TXImagesBoxes>(nullptr)),
      sound_(rtl::MakeOwned<TXSoundBox>(nullptr)),
      reminders_(rtl::MakeOwned<vl::TXStreamBox<>>(nullptr)) {
  clockStyle_->SetName(u"ClockStyle");
  images_->SetName(u"Images");
  sound_->SetName(u"Sound");
  reminders_->SetName(u"Reminders");
  sound_->Data()->SetDataClass(u".mid");
  reminders_->Data()->SetDataClass(u".dat");
}

TXClockPack::~TXClockPack() {
  // The sprites' windows show pictures of the image boxes: they go first.
  sprites_.reset();
}

namespace {
void AddImages(vl::TXImageCollection* images, std::vector<vl::TXImageObject*>& out) {
  if (!images) return;
  for (int i = 0; i < images->Count(); ++i)
    if (vl::TXImageObject* data = images->GetItem(i)->Data()) out.push_back(data);
}
}  // namespace

void TXClockPack::BindSpriteImages() {
  vl::TXImagesBoxCollection* boxes = images_->Boxes();
  for (int i = 0; i < sprites_->Count(); ++i) {
    vl::TXSpriteItem* sprite = sprites_->GetItem(i);
    auto* box = static_cast<vl::TXImagesBoxItem*>(boxes->FindByName(sprite->ImagesName()));
    sprite->SetImages(box ? box->Box() : nullptr);
  }
}

std::vector<vl::TXImageObject*> TXClockPack::AllImages() const {
  std::vector<vl::TXImageObject*> out;
  AddImages(clockMap_->Images(), out);
  AddImages(clockStyle_->Images(), out);
  vl::TXImagesBoxCollection* boxes = images_->Boxes();
  for (int i = 0; i < boxes->Count(); ++i) AddImages(boxes->GetItem(i)->Images(), out);
  return out;
}

bool TXClockPack::CheckPictures(String* why) const {
  for (vl::TXImageObject* image : AllImages()) {
    rtl::TMemoryStream* data = image->DataStream();
    if (data->Size() == 0) continue;
    if (!ui::PictureSizeAllowed(image->Width(), image->Height())) {
      if (why) *why = u"picture size out of bounds";
      return false;
    }
    data->SetPosition(0);
    auto probe = rtl::MakeOwned<vl::TXImageObject>();
    bool ok = probe->LoadFromStream(image->DataClass(), *data);
    data->SetPosition(0);
    if (!ok) {
      if (why) *why = u"picture damaged or too large";
      return false;
    }
  }
  return true;
}

bool TXClockPack::CheckSound(String* why) const {
  TXSoundObject* sound = sound_->Data();
  if (sound->DataStream()->Size() == 0 || sound->FileName().empty()) return true;
  if (!SafeMusicFileName(sound->FileName()).empty()) return true;
  if (why) *why = u"music file name refused";
  return false;
}

}  // namespace zentick
