// The MIDI chunk check that a skin's tune passes before the synthesiser reads it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui/media/backend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ui::media::WellFormedMidi(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
