// The players behind TMediaPlayer: one per kind of sound file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/media/mediaplayer.h"

namespace ui::media {

// A player of one opened file. Every call comes from the thread that opened it.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual void Play() = 0;   // from the current position
  virtual void Pause() = 0;  // keeps the position
  virtual void Rewind() = 0;
  virtual bool Playing() const = 0;
  // The playback reached the end of the file (and stopped there).
  virtual bool AtEnd() const = 0;
  virtual uint64_t PositionMs() const = 0;
  virtual uint64_t LengthMs() const = 0;
  // The end was seen: the sound device may be let go until the next Play.
  virtual void Idle() {}
  // Milliseconds of play left until the end when the player knows them in advance, else nullopt (the end is
  // then looked for now and then).
  virtual std::optional<uint64_t> MsToEnd() const { return std::nullopt; }
};

// The largest sound file that is read: a skin's tune is a few kilobytes, a song a few megabytes.
constexpr uint64_t kMaxSoundFileSize = 64ull << 20;

// Whether the bytes start a standard MIDI file.
bool IsMidi(const std::string& head);
// Whether the chunks of a MIDI file are whole: the header and every track it announces inside the data.
bool WellFormedMidi(const std::string& data);
// The playing time of a well-formed MIDI file in milliseconds, from its time division, its tempo changes (in
// any track) and the latest end of its tracks; false when an event is damaged.
bool MidiLengthMs(const std::string& data, uint64_t& ms);
// MIDI through the synthesiser; raises EMCIDeviceError when the data is refused or no sound font exists.
std::unique_ptr<Backend> OpenMidi(std::string data, Output output);
// Any other format through Qt Multimedia.
std::unique_ptr<Backend> OpenQtMedia(const std::string& path, Output output);

// Says once per process that there is no sound device, naming the player that found out.
void LogNoSoundDevice(const char* what);

}  // namespace ui::media
