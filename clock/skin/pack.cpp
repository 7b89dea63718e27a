/*
 * Publishes the parts of a skin as properties, creates and owns them, and judges whether its
 * pictures and its tune can be accepted. Both checks work on what has been loaded into the pack:
 * the picture check walks the list gathered by AllImages, the sound check applies the same name
 * rule that is used when the tune is written out. Sprites find their pictures by name, so
 * BindSpriteImages has to run after loading and before they are shown.
 */
#include "clock/skin/pack.h"

#include <cstring>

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
  // The data class a sound has until loading or a caller sets another.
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
    // A sprite naming a box that the pack lacks gets null instead of keeping an earlier box. Call
    // this again if boxes or names change.
    auto* box = static_cast<vl::TXImagesBoxItem*>(boxes->FindByName(sprite->ImagesName()));
    sprite->SetImages(box ? box->Box() : nullptr);
  }
}

// The pointers still belong to the pack's collections, so the list must not outlive them or a
// change to them.
std::vector<vl::TXImageObject*> TXClockPack::AllImages() const {
  std::vector<vl::TXImageObject*> out;
  AddImages(clockMap_->Images(), out);
  AddImages(clockStyle_->Images(), out);
  vl::TXImagesBoxCollection* boxes = images_->Boxes();
  for (int i = 0; i < boxes->Count(); ++i) AddImages(boxes->GetItem(i)->Images(), out);
  return out;
}

namespace {
// A PNG's size is in its header, which is all the check needs: the pixels are decoded once, when the picture
// is first drawn, by a decoder that refuses damage by itself. Other picture classes are decoded here.
bool PictureAllowed(vl::TXImageObject* image) {
  rtl::TMemoryStream* data = image->DataStream();
  if (image->DataClass() == u"TPngImage") {
    static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const uint8_t* p = data->Memory();
    // The 24 bytes are the signature (8), the chunk length (4), "IHDR" (4), the width (4) and the
    // height (4). The size is tested first so that the comparisons and be32 stay inside the data.
    if (data->Size() < 24 || std::memcmp(p, kSignature, 8) != 0 || std::memcmp(p + 12, "IHDR", 4) != 0)
      return false;
    auto be32 = [](const uint8_t* q) {
      // Most significant byte first: 00 00 01 40 gives 320.
      return uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | q[2] << 8 | q[3];
    };
    // Held in 64 bits, so a size of 2^31 or more stays positive and reaches the limit check as it
    // is.
    const int64_t width = be32(p + 16), height = be32(p + 20);
    return width > 0 && height > 0 && ui::PictureSizeAllowed(width, height);
  }
  data->SetPosition(0);
  auto probe = rtl::MakeOwned<vl::TXImageObject>();
  const bool ok = probe->LoadFromStream(image->DataClass(), *data);
  // The stream is shared with the image, so it is rewound for its next reader; the decoded probe
  // is dropped.
  data->SetPosition(0);
  return ok;
}
}  // namespace

bool TXClockPack::CheckPictures(String* why) const {
  for (vl::TXImageObject* image : AllImages()) {
    // A picture without data counts as absent and passes.
    if (image->DataStream()->Size() == 0) continue;
    if (!ui::PictureSizeAllowed(image->Width(), image->Height()) || !PictureAllowed(image)) {
      if (why) *why = u"picture damaged or too large";
      return false;
    }
  }
  return true;
}

bool TXClockPack::CheckSound(String* why) const {
  TXSoundObject* sound = sound_->Data();
  // Data without a name passes as well, since the engine writes no music file for it and the skin
  // is just silent.
  if (sound->DataStream()->Size() == 0 || sound->FileName().empty()) return true;
  if (!SafeMusicFileName(sound->FileName()).empty()) return true;
  if (why) *why = u"music file name refused";
  return false;
}

}  // namespace zentick
