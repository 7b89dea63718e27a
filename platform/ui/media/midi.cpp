// MIDI through the FluidSynth software synthesiser and a General MIDI sound font from Debian. With a sound
// device the player advances with the samples the synthesiser renders into the device's callback. Without
// one nothing is synthesised and neither the synthesiser nor the sound font is loaded: the tune plays by the
// clock alone, for the length its tempo map and ticks give. Tests may ask for the synthesiser without a
// device, rendering as fast as it can.
#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/loop.h"
#include "platform/ui/media/backend.h"

namespace ui::media {

namespace {

constexpr const char* kSoundFonts[] = {"/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                       "/usr/share/sounds/sf2/default-GM.sf2",
                                       "/usr/share/sounds/sf2/TimGM6mb.sf2"};
constexpr int kBlockFrames = 512;

// The synthesiser's library is opened on first need: a clock without a sound device never maps it, nor the
// dozen libraries it brings along (decoders, sound servers, toolkits).
#define ZT_FLUID_FUNCTIONS(X)  \
  X(new_fluid_settings)        \
  X(delete_fluid_settings)     \
  X(fluid_settings_setint)     \
  X(fluid_settings_setstr)     \
  X(fluid_settings_getnum)     \
  X(new_fluid_synth)           \
  X(delete_fluid_synth)        \
  X(fluid_synth_sfload)        \
  X(fluid_synth_process)       \
  X(fluid_synth_all_notes_off) \
  X(fluid_synth_system_reset)  \
  X(new_fluid_player)          \
  X(delete_fluid_player)       \
  X(fluid_player_add_mem)      \
  X(fluid_player_play)         \
  X(fluid_player_stop)         \
  X(fluid_player_get_status)   \
  X(new_fluid_audio_driver2)   \
  X(delete_fluid_audio_driver) \
  X(fluid_set_log_function)

struct FluidLibrary {
#define ZT_FLUID_MEMBER(name) decltype(&::name) name = nullptr;
  ZT_FLUID_FUNCTIONS(ZT_FLUID_MEMBER)
#undef ZT_FLUID_MEMBER
  // ALSA comes with the synthesiser: only its complaints are silenced.
  decltype(&::snd_lib_error_set_handler) snd_lib_error_set_handler = nullptr;
};

// The library's functions once opened (they stay for the run); null before and when it cannot be opened.
const FluidLibrary* F = nullptr;

bool OpenFluidLibrary() {
  static const FluidLibrary* const opened = []() -> const FluidLibrary* {
    void* handle = nullptr;
    for (const char* name : {"libfluidsynth.so.3", "libfluidsynth.so"})
      if ((handle = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
    if (!handle) return nullptr;
    static FluidLibrary library;
    bool whole = true;
#define ZT_FLUID_SYMBOL(name)                                                    \
  library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name)); \
  whole = whole && library.name;
    ZT_FLUID_FUNCTIONS(ZT_FLUID_SYMBOL)
#undef ZT_FLUID_SYMBOL
    library.snd_lib_error_set_handler = reinterpret_cast<decltype(library.snd_lib_error_set_handler)>(
        dlsym(handle, "snd_lib_error_set_handler"));
    return whole ? &library : nullptr;
  }();
  F = opened;
  return F != nullptr;
}

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
void QuietFluid(int, const char*, void*) {}

// The synthesiser's and ALSA's own complaints (no device, no server) would fill the log on every start:
// the player says what matters in one line of its own.
void QuietLibraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (F->snd_lib_error_set_handler) F->snd_lib_error_set_handler(&QuietAlsa);
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
      F->fluid_set_log_function(level, &QuietFluid, nullptr);
  });
}

uint32_t Be32(const std::string& d, size_t at) {
  return (uint32_t(uint8_t(d[at])) << 24) | (uint32_t(uint8_t(d[at + 1])) << 16) |
         (uint32_t(uint8_t(d[at + 2])) << 8) | uint8_t(d[at + 3]);
}

uint16_t Be16(const std::string& d, size_t at) {
  return uint16_t((uint8_t(d[at]) << 8) | uint8_t(d[at + 1]));
}

// Whether the machine has a sound device: 0 not yet known, 1 yes, -1 no. A machine found without one stays
// so for the run.
std::atomic<int> g_device{0};

bool RuntimeFileExists(const char* name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && access((std::string(runtime) + name).c_str(), F_OK) == 0;
}

// Whether a driver is worth trying: a sound server that is not running costs seconds of waiting.
bool DriverMayWork(const std::string& driver) {
  if (driver != "pulseaudio") return true;
  return std::getenv("PULSE_SERVER") || RuntimeFileExists("/pulse/native");
}

fluid_audio_driver_t* OpenDriver(fluid_settings_t* settings, fluid_audio_func_t render, void* data) {
  for (const char* driver : {"pulseaudio", "alsa"}) {
    if (!DriverMayWork(driver)) continue;
    F->fluid_settings_setstr(settings, "audio.driver", driver);
    if (fluid_audio_driver_t* opened = F->new_fluid_audio_driver2(settings, render, data)) return opened;
  }
  return nullptr;
}

int RenderSilence(void*, int len, int, float*[], int nout, float* out[]) {
  for (int i = 0; i < nout; ++i)
    if (out[i]) std::memset(out[i], 0, sizeof(float) * static_cast<size_t>(len));
  return FLUID_OK;
}

// Tried once per process with a driver that plays silence, before any sound font is loaded.
bool SoundDevice() {
  if (const int known = g_device) return known > 0;
  if (!MayHaveSoundDevice() || !OpenFluidLibrary()) {
    g_device = -1;
    return false;
  }
  QuietLibraries();
  fluid_settings_t* settings = F->new_fluid_settings();
  fluid_audio_driver_t* probe = settings ? OpenDriver(settings, &RenderSilence, nullptr) : nullptr;
  if (probe) F->delete_fluid_audio_driver(probe);
  if (settings) F->delete_fluid_settings(settings);
  g_device = probe ? 1 : -1;
  return probe != nullptr;
}

const char* FindSoundFont() {
  for (const char* path : kSoundFonts)
    if (access(path, R_OK) == 0) return path;
  return nullptr;
}

class MidiBackend final : public Backend {
 public:
  MidiBackend(std::string data, Output output) : data_(std::move(data)), output_(output) {
    if (!WellFormedMidi(data_) || !MidiLengthMs(data_, lengthMs_))
      throw EMCIDeviceError(u"The MIDI file is damaged");
    if (output_ == Output::Silent) return;
    if (output_ == Output::Device && !SoundDevice()) {
      LogNoSoundDevice("music");
      return;
    }
    LoadSynthesiser();
  }
  ~MidiBackend() override { Release(); }

  void Play() override {
    if (Playing()) return;
    paused_ = false;
    if (!synth_) return StartClock();
    if (F->fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING) F->fluid_player_play(player_);
    StartOutput();
  }
  void Pause() override {
    if (AtEnd()) return;
    paused_ = true;
    if (!synth_) {
      StopClock();
      return;
    }
    StopOutput();
    F->fluid_player_stop(player_);
    F->fluid_synth_all_notes_off(synth_, -1);
  }
  void Rewind() override {
    paused_ = false;
    if (!synth_) {
      clockRunning_ = ran_ = false;
      playedMs_ = 0;
      return;
    }
    StopOutput();
    // A player that reached its end does not start again: a fresh one reads the tune anew.
    F->delete_fluid_player(player_);
    player_ = nullptr;
    F->fluid_synth_system_reset(synth_);
    frames_ = 0;
    NewPlayer();
  }
  bool Playing() const override { return (synth_ ? running_ : clockRunning_) && !AtEnd(); }
  // The synthesiser's player says "done" also when stopped by us: only a run that was not paused has
  // reached the end.
  bool AtEnd() const override {
    if (!synth_) return ran_ && ClockMs() >= lengthMs_;
    return !paused_ && player_ && F->fluid_player_get_status(player_) == FLUID_PLAYER_DONE;
  }
  void Idle() override {
    if (synth_)
      StopOutput();
    else
      StopClock();
  }
  uint64_t PositionMs() const override {
    return synth_ ? static_cast<uint64_t>(frames_.load() * 1000.0 / rate_) : ClockMs();
  }
  uint64_t LengthMs() const override { return lengthMs_; }
  std::optional<uint64_t> MsToEnd() const override {
    if (synth_) return std::nullopt;
    return lengthMs_ - ClockMs();
  }

 private:
  void LoadSynthesiser() {
    if (!OpenFluidLibrary()) throw EMCIDeviceError(u"The synthesiser cannot be loaded");
    QuietLibraries();
    const char* font = FindSoundFont();
    if (!font) throw EMCIDeviceError(u"No General MIDI sound font is installed");
    settings_ = F->new_fluid_settings();
    // Only the instruments a tune uses are loaded: the whole font is over a hundred megabytes.
    F->fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
    F->fluid_settings_setstr(settings_, "player.timing-source", "sample");
    F->fluid_settings_setint(settings_, "synth.threadsafe-api", 1);
    F->fluid_settings_getnum(settings_, "synth.sample-rate", &rate_);
    synth_ = F->new_fluid_synth(settings_);
    if (!synth_ || F->fluid_synth_sfload(synth_, font, 1) == FLUID_FAILED) {
      Release();
      throw EMCIDeviceError(u"The sound font cannot be loaded");
    }
    if (!NewPlayer()) {
      Release();
      throw EMCIDeviceError(u"The MIDI file is damaged");
    }
  }

  bool NewPlayer() {
    player_ = F->new_fluid_player(synth_);
    return player_ && F->fluid_player_add_mem(player_, data_.data(), data_.size()) == FLUID_OK;
  }

  // Playing by the clock: the milliseconds played, up to the tune's length.
  uint64_t ClockMs() const {
    const uint64_t ms = playedMs_ + (clockRunning_ ? LoopClockNow() - since_ : 0);
    return std::min(ms, lengthMs_);
  }
  void StartClock() {
    ran_ = true;
    if (clockRunning_) return;
    since_ = LoopClockNow();
    clockRunning_ = true;
  }
  void StopClock() {
    playedMs_ = ClockMs();
    clockRunning_ = false;
  }

  static int Render(void* self, int len, int nfx, float* fx[], int nout, float* out[]) {
    auto* me = static_cast<MidiBackend*>(self);
    int r = F->fluid_synth_process(me->synth_, len, nfx, fx, nout, out);
    me->frames_ += len;
    return r;
  }

  void StartOutput() {
    if (running_) return;
    if (output_ == Output::Device) {
      driver_ = OpenDriver(settings_, &MidiBackend::Render, this);
      if (!driver_) {
        // The device went away since it was found: the rest of the tune plays by the clock.
        g_device = -1;
        LogNoSoundDevice("music");
        playedMs_ = std::min(PositionMs(), lengthMs_);
        Release();
        return StartClock();
      }
      running_ = true;
      return;
    }
    running_ = true;
    stop_ = false;
    thread_ = std::thread([this] { RenderIntoNothing(); });
  }

  void StopOutput() {
    if (driver_) F->delete_fluid_audio_driver(driver_);
    driver_ = nullptr;
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    running_ = false;
  }

  // Tests only: the synthesiser without a device, as fast as it can.
  void RenderIntoNothing() {
    float left[kBlockFrames], right[kBlockFrames];
    float* outs[2] = {left, right};
    while (!stop_ && F->fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING)
      Render(this, kBlockFrames, 0, nullptr, 2, outs);
  }

  void Release() {
    StopOutput();
    if (player_) F->delete_fluid_player(player_);
    if (synth_) F->delete_fluid_synth(synth_);
    if (settings_) F->delete_fluid_settings(settings_);
    player_ = nullptr;
    synth_ = nullptr;
    settings_ = nullptr;
  }

  std::string data_;
  Output output_;
  uint64_t lengthMs_ = 0;
  double rate_ = 44100;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_player_t* player_ = nullptr;
  fluid_audio_driver_t* driver_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  bool running_ = false;
  bool paused_ = false;
  std::atomic<uint64_t> frames_{0};
  // Playing by the clock.
  bool clockRunning_ = false;
  bool ran_ = false;  // played since the last rewind
  uint64_t playedMs_ = 0;
  uint64_t since_ = 0;
};

}  // namespace

// Sound reaches a device through the kernel's sound devices or a sound server's socket: with none of them
// there is nothing to try.
bool MayHaveSoundDevice() {
  return access("/dev/snd", F_OK) == 0 || std::getenv("PULSE_SERVER") || RuntimeFileExists("/pulse/native") ||
         RuntimeFileExists("/pipewire-0");
}

// The chunk structure of a standard MIDI file: a header of six bytes (format 0 to 2, at least one track, a
// time division) and as many track chunks as it announces, each inside the file. The synthesiser reads the
// events only while it plays; a file refused here never starts.
bool WellFormedMidi(const std::string& d) {
  if (d.size() < 14 || d.compare(0, 4, "MThd") != 0 || Be32(d, 4) != 6) return false;
  const unsigned format = Be16(d, 8), tracks = Be16(d, 10), division = Be16(d, 12);
  if (format > 2 || tracks == 0 || division == 0) return false;
  size_t at = 14;
  unsigned found = 0;
  while (found < tracks && d.size() - at >= 8) {
    const uint64_t len = Be32(d, at + 4);
    if (len > d.size() - at - 8) return false;
    if (d.compare(at, 4, "MTrk") == 0) ++found;
    at += 8 + len;
  }
  return found == tracks;
}

namespace {

// A variable-length quantity: at most four bytes.
bool ReadVlq(const std::string& d, size_t& at, size_t end, uint32_t& v) {
  v = 0;
  for (int i = 0; i < 4 && at < end; ++i) {
    const uint8_t b = uint8_t(d[at++]);
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return false;
}

struct TempoChange {
  uint64_t tick;
  uint32_t usPerQuarter;
};

// The events of one track from `at` to `end`: the tick of its end and its tempo changes. Running status
// carries over meta and system exclusive events, as lenient readers do.
bool ReadTrack(const std::string& d, size_t at, size_t end, uint64_t& endTick,
               std::vector<TempoChange>& tempos) {
  uint64_t tick = 0;
  uint8_t running = 0;
  while (at < end) {
    uint32_t delta = 0;
    if (!ReadVlq(d, at, end, delta) || at >= end) return false;
    tick += delta;
    uint8_t status = uint8_t(d[at]);
    if (status & 0x80)
      ++at;
    else if (running)
      status = running;
    else
      return false;
    if (status < 0xF0) {
      running = status;
      const size_t bytes = (status & 0xE0) == 0xC0 ? 1 : 2;  // program change and channel pressure: one
      if (end - at < bytes) return false;
      at += bytes;
      continue;
    }
    if (status != 0xF0 && status != 0xF7 && status != 0xFF) return false;
    uint8_t type = 0;
    if (status == 0xFF) {
      if (at >= end) return false;
      type = uint8_t(d[at++]);
    }
    uint32_t len = 0;
    if (!ReadVlq(d, at, end, len) || end - at < len) return false;
    if (status == 0xFF && type == 0x51 && len == 3) {
      const uint32_t us = (uint32_t(uint8_t(d[at])) << 16) | Be16(d, at + 1);
      if (us > 0) tempos.push_back({tick, us});
    }
    at += len;
    if (status == 0xFF && type == 0x2F) break;  // end of track
  }
  endTick = tick;
  return true;
}

}  // namespace

bool MidiLengthMs(const std::string& d, uint64_t& ms) {
  ms = 0;
  if (!WellFormedMidi(d)) return false;
  const unsigned tracks = Be16(d, 10), division = Be16(d, 12);
  std::vector<TempoChange> tempos;
  uint64_t lastTick = 0;
  size_t at = 14;
  for (unsigned found = 0; found < tracks; at += 8 + Be32(d, at + 4)) {
    if (d.compare(at, 4, "MTrk") != 0) continue;
    uint64_t endTick = 0;
    if (!ReadTrack(d, at + 8, at + 8 + Be32(d, at + 4), endTick, tempos)) return false;
    lastTick = std::max(lastTick, endTick);
    ++found;
  }
  double us = 0;
  if (division & 0x8000) {
    // Frames a second and ticks a frame; the tempo does not apply. 29 stands for 29.97 (drop frame).
    const int fps = -static_cast<int8_t>(division >> 8);
    const unsigned ticksPerFrame = division & 0xFF;
    if (fps <= 0 || ticksPerFrame == 0) return false;
    us = double(lastTick) * 1e6 / ((fps == 29 ? 29.97 : fps) * ticksPerFrame);
  } else {
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    uint64_t tick = 0;
    uint32_t usPerQuarter = 500000;  // 120 beats a minute until told otherwise
    for (const TempoChange& t : tempos) {
      if (t.tick >= lastTick) break;
      us += double(t.tick - tick) * usPerQuarter / division;
      tick = t.tick;
      usPerQuarter = t.usPerQuarter;
    }
    us += double(lastTick - tick) * usPerQuarter / division;
  }
  // Ticks of 28 bits by the million: far beyond any tune, but kept inside the integer.
  ms = static_cast<uint64_t>(std::llround(std::min(us / 1000.0, 1e15)));
  return true;
}

std::unique_ptr<Backend> OpenMidi(std::string data, Output output) {
  return std::make_unique<MidiBackend>(std::move(data), output);
}

}  // namespace ui::media
