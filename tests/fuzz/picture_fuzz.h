// One picture reader under the fuzzer: any input ends in a picture within the limits or in EInvalidGraphic.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>

#include "platform/ui/graphics/pictures.h"

template <class Picture>
int FuzzPicture(const uint8_t* data, size_t size) {
  rtl::TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  auto picture = rtl::MakeOwned<Picture>();
  try {
    picture->LoadFromStream(stream);
    if (!ui::PictureSizeAllowed(picture->Width(), picture->Height())) __builtin_trap();
    (void)picture->Pixels();
  } catch (const ui::EInvalidGraphic&) {
  }
  return 0;
}
