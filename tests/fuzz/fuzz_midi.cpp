// The MIDI chunk check that a skin's tune passes before the synthesiser reads it, and the reading of its
// events for the tune's length.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui/media/backend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  uint64_t ms = 0;
  if (ui::media::WellFormedMidi(bytes)) ui::media::MidiLengthMs(bytes, ms);
  return 0;
}
