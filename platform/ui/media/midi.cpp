// MIDI through the FluidSynth software synthesiser and a General MIDI sound font from Debian. The player
// advances with the samples the synthesiser renders, so one render path serves both outputs: the sound
// device's callback, or a thread of ours that renders into nothing (paced in real time, or as fast as it
// can).
#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ui/media/backend.h"

namespace ui::media {

namespace {

constexpr const char* kSoundFonts[] = {"/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                       "/usr/share/sounds/sf2/default-GM.sf2",
                                       "/usr/share/sounds/sf2/TimGM6mb.sf2"};
constexpr int kBlockFrames = 512;

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
void QuietFluid(int, const char*, void*) {}

// The synthesiser's and ALSA's own complaints (no device, no server) would fill the log on every start:
// the player says what matters in one line of its own.
void QuietLibraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    snd_lib_error_set_handler(&QuietAlsa);
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
      fluid_set_log_function(level, &QuietFluid, nullptr);
  });
}

uint32_t Be32(const std::string& d, size_t at) {
  return (uint32_t(uint8_t(d[at])) << 24) | (uint32_t(uint8_t(d[at + 1])) << 16) |
         (uint32_t(uint8_t(d[at + 2])) << 8) | uint8_t(d[at + 3]);
}

// Whether a driver is worth trying: a sound server that is not running costs seconds of waiting, and a
// machine found without a device stays so for the run.
std::atomic<bool> g_noDevice{false};
bool DriverMayWork(const std::string& driver) {
  if (g_noDevice) return false;
  if (driver != "pulseaudio") return true;
  if (std::getenv("PULSE_SERVER")) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && access((std::string(runtime) + "/pulse/native").c_str(), F_OK) == 0;
}

const char* FindSoundFont() {
  for (const char* path : kSoundFonts)
    if (access(path, R_OK) == 0) return path;
  return nullptr;
}

class MidiBackend final : public Backend {
 public:
  MidiBackend(std::string data, Output output) : data_(std::move(data)), output_(output) {
    QuietLibraries();
    const char* font = FindSoundFont();
    if (!font) throw EMCIDeviceError(u"No General MIDI sound font is installed");
    settings_ = new_fluid_settings();
    // Only the instruments a tune uses are loaded: the whole font is over a hundred megabytes.
    fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
    fluid_settings_setstr(settings_, "player.timing-source", "sample");
    fluid_settings_setint(settings_, "synth.threadsafe-api", 1);
    fluid_settings_getnum(settings_, "synth.sample-rate", &rate_);
    synth_ = new_fluid_synth(settings_);
    if (!synth_ || fluid_synth_sfload(synth_, font, 1) == FLUID_FAILED) {
      Release();
      throw EMCIDeviceError(u"The sound font cannot be loaded");
    }
    if (!WellFormedMidi(data_) || !NewPlayer()) {
      Release();
      throw EMCIDeviceError(u"The MIDI file is damaged");
    }
  }
  ~MidiBackend() override { Release(); }

  void Play() override {
    if (Playing()) return;
    paused_ = false;
    if (fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING) fluid_player_play(player_);
    StartOutput();
  }
  void Pause() override {
    if (AtEnd()) return;
    paused_ = true;
    StopOutput();
    fluid_player_stop(player_);
    fluid_synth_all_notes_off(synth_, -1);
  }
  void Rewind() override {
    StopOutput();
    // A player that reached its end does not start again: a fresh one reads the tune anew.
    delete_fluid_player(player_);
    player_ = nullptr;
    fluid_synth_system_reset(synth_);
    frames_ = 0;
    paused_ = false;
    NewPlayer();
  }
  bool Playing() const override { return running_ && !AtEnd(); }
  // The player says "done" also when stopped by us: only a run that was not paused has reached the end.
  bool AtEnd() const override {
    return !paused_ && player_ && fluid_player_get_status(player_) == FLUID_PLAYER_DONE;
  }
  void Idle() override { StopOutput(); }
  uint64_t PositionMs() const override { return static_cast<uint64_t>(frames_.load() * 1000.0 / rate_); }
  // The synthesiser reads the tune only as it plays: its length is not known beforehand.
  uint64_t LengthMs() const override { return 0; }

 private:
  bool NewPlayer() {
    player_ = new_fluid_player(synth_);
    return player_ && fluid_player_add_mem(player_, data_.data(), data_.size()) == FLUID_OK;
  }

  static int Render(void* self, int len, int nfx, float* fx[], int nout, float* out[]) {
    auto* me = static_cast<MidiBackend*>(self);
    int r = fluid_synth_process(me->synth_, len, nfx, fx, nout, out);
    me->frames_ += len;
    return r;
  }

  void StartOutput() {
    if (running_) return;
    running_ = true;
    if (output_ == Output::Device) {
      for (const char* driver : {"pulseaudio", "alsa"}) {
        if (!DriverMayWork(driver)) continue;
        fluid_settings_setstr(settings_, "audio.driver", driver);
        driver_ = new_fluid_audio_driver2(settings_, &MidiBackend::Render, this);
        if (driver_) return;
      }
      g_noDevice = true;
      LogNoSoundDevice("music");
    }
    stop_ = false;
    thread_ = std::thread([this] { RenderIntoNothing(); });
  }

  void StopOutput() {
    if (driver_) delete_fluid_audio_driver(driver_);
    driver_ = nullptr;
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    running_ = false;
  }

  void RenderIntoNothing() {
    float left[kBlockFrames], right[kBlockFrames];
    float* outs[2] = {left, right};
    const bool paced = output_ != Output::SilentFast;
    const auto start = std::chrono::steady_clock::now();
    const uint64_t startFrames = frames_;
    while (!stop_ && fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING) {
      Render(this, kBlockFrames, 0, nullptr, 2, outs);
      if (paced) {
        const auto due =
            start + std::chrono::microseconds(static_cast<int64_t>((frames_ - startFrames) * 1e6 / rate_));
        std::this_thread::sleep_until(due);
      }
    }
  }

  void Release() {
    StopOutput();
    if (player_) delete_fluid_player(player_);
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
    player_ = nullptr;
    synth_ = nullptr;
    settings_ = nullptr;
  }

  std::string data_;
  Output output_;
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
};

}  // namespace

// The chunk structure of a standard MIDI file: a header of six bytes (format 0 to 2, at least one track, a
// time division) and as many track chunks as it announces, each inside the file. The synthesiser reads the
// events only while it plays; a file refused here never starts.
bool WellFormedMidi(const std::string& d) {
  if (d.size() < 14 || d.compare(0, 4, "MThd") != 0 || Be32(d, 4) != 6) return false;
  const unsigned format = (uint8_t(d[8]) << 8) | uint8_t(d[9]);
  const unsigned tracks = (uint8_t(d[10]) << 8) | uint8_t(d[11]);
  const unsigned division = (uint8_t(d[12]) << 8) | uint8_t(d[13]);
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

std::unique_ptr<Backend> OpenMidi(std::string data, Output output) {
  return std::make_unique<MidiBackend>(std::move(data), output);
}

}  // namespace ui::media
