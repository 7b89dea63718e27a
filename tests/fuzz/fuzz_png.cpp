// The TPngImage reader.
#include "tests/fuzz/picture_fuzz.h"

// Only the picture class is chosen here; FuzzPicture does the rest.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzPicture<ui::TPngImage>(data, size);
}
