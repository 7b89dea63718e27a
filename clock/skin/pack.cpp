#include "clock/skin/pack.h"

namespace zentick {

RTL_DEFINE_CLASS(TXClockPack) {
  b.Object(u"Links", &TXClockPack::Links, &TXClockPack::SetLinks);
  b.Object(u"Images", &TXClockPack::Images, &TXClockPack::SetImages);
  b.Object(u"Sound", &TXClockPack::Sound, &TXClockPack::SetSound);
  b.Object(u"Reminders", &TXClockPack::Reminders, &TXClockPack::SetReminders);
}

TXClockPack::TXClockPack(rtl::TComponent* owner)
    : rtl::TComponent(owner),
      links_(rtl::MakeOwned<TXNameValueCollection>(this)),
      images_(rtl::MakeOwned<vl::TXImagesBoxes>(nullptr)),
      sound_(rtl::MakeOwned<TXSoundBox>(nullptr)),
      reminders_(rtl::MakeOwned<vl::TXStreamBox<>>(nullptr)) {
  images_->SetName(u"Images");
  sound_->SetName(u"Sound");
  reminders_->SetName(u"Reminders");
  sound_->Data()->SetDataClass(u".mid");
  reminders_->Data()->SetDataClass(u".dat");
}

TXClockPack::~TXClockPack() = default;

namespace {
void AddImages(vl::TXImageCollection* images, std::vector<vl::TXImageObject*>& out) {
  if (!images) return;
  for (int i = 0; i < images->Count(); ++i)
    if (vl::TXImageObject* data = images->GetItem(i)->Data()) out.push_back(data);
}
}  // namespace

std::vector<vl::TXImageObject*> TXClockPack::AllImages() const {
  std::vector<vl::TXImageObject*> out;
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

}  // namespace zentick
