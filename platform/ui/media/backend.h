// The players behind TMediaPlayer: one per kind of sound file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
// Any other format through Qt Multimedia: silence without a sound device, else through the Qt Multimedia
// module; raises EMCIDeviceError when the file is refused or the module cannot be loaded (said once in the
// log).
std::unique_ptr<Backend> OpenQtMedia(const std::string& path, Output output);
// The same on a sound device through the module at `module`, which must be an absolute path.
std::unique_ptr<Backend> OpenQtMediaModule(const std::string& module, const std::string& path);
// Where the Qt Multimedia module of the program at the absolute path `program` may lie, in order: in the
// installed layout, `installedDir` (relative) from the program's folder under the built module's file name;
// for a program inside the build tree `buildDir`, also the built module. Nothing for a relative program path:
// the module is never looked for from the current folder.
std::vector<std::string> QtMediaModuleFiles(const std::string& program, const std::string& installedDir,
                                            const std::string& buildDir, const std::string& builtModule);
// The running program's Qt Multimedia module: the first of its QtMediaModuleFiles that exists, else the first
// (which then fails to load, naming where it was looked for).
std::string QtMediaModule();

// Whether a sound device may exist: the kernel's sound devices or a sound server's socket.
bool MayHaveSoundDevice();

// Says once per process that there is no sound device, naming the player that found out.
void LogNoSoundDevice(const char* what);

}  // namespace ui::media
