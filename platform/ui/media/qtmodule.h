// The interface between the media player and its Qt Multimedia module (zt_qtmedia). The player opens the
// module with dlopen the first time a sound file other than MIDI is played on a sound device: a clock whose
// skin plays MIDI, or which has no sound device, never maps Qt Multimedia nor the libraries it brings along
// (network, sound servers, decoders).
#pragma once

#include "platform/ui/media/backend.h"

namespace ui::media {
// What the module's entry point did.
enum class QtMediaResult : int { Opened = 0, NoDevice = 1, Refused = 2 };
}  // namespace ui::media

// The entry point's name carries the version of this interface: a module built for another version has no
// entry of this name and is refused instead of being called wrongly.
#define ZT_QTMEDIA_ENTRY "zt_qtmedia_open_v1"

extern "C" {
// Opens the sound file at `path` (UTF-8) for the machine's sound device and returns a QtMediaResult.
// Opened: *backend is the player, which the caller owns and frees while the module is loaded. NoDevice: Qt
// finds no sound device. Refused: *error says why, in a text that lives as long as the module. Never throws.
using ZtQtMediaOpen = int (*)(const char* path, ui::media::Backend** backend, const char** error);
}
