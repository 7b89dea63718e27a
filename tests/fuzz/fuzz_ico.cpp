// The TIcon reader: any input ends in a picture within the limits or in EInvalidGraphic.
#include <cstddef>
#include <cstdint>

#include <QImage>

#include "platform/ui/widgets/pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rtl::TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  auto picture = rtl::MakeOwned<ui::TIcon>();
  try {
    picture->LoadFromStream(stream);
    (void)picture->Pixels();
  } catch (const ui::EInvalidGraphic&) {
  }
  return 0;
}
