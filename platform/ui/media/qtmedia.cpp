// Sound files other than MIDI (WAV, MP3, Ogg, ...) through Qt Multimedia, which lives in a module of its own
// (qt/, see qtmodule.h) loaded on first need. Qt's players do not run without an audio sink, so a machine
// without a sound device gets a silent stand-in whose position follows the clock and which never reaches an
// end (its length is unknown without decoding); such a machine never loads the module.
#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "platform/os/process.h"
#include "platform/rtl/strings.h"
#include "platform/ui/media/backend.h"
#include "platform/ui/media/qtmodule.h"

namespace ui::media {

namespace {

class SilentBackend final : public Backend {
 public:
  void Play() override {
    if (!playing_) since_ = Clock::now();
    playing_ = true;
  }
  void Pause() override {
    played_ = Elapsed();
    playing_ = false;
  }
  void Rewind() override {
    playing_ = false;
    played_ = Ms(0);
  }
  bool Playing() const override { return playing_; }
  bool AtEnd() const override { return false; }
  uint64_t PositionMs() const override { return static_cast<uint64_t>(Elapsed().count()); }
  uint64_t LengthMs() const override { return 0; }

 private:
  using Clock = std::chrono::steady_clock;
  using Ms = std::chrono::milliseconds;
  Ms Elapsed() const {
    return playing_ ? played_ + std::chrono::duration_cast<Ms>(Clock::now() - since_) : played_;
  }
  bool playing_ = false;
  Clock::time_point since_;
  Ms played_{0};
};

constexpr char16_t kUnplayable[] = u"The sound file cannot be played";

std::atomic<bool> g_noModuleLogged{false};

void LogNoQtMedia(const std::string& why) {
  if (!g_noModuleLogged.exchange(true))
    std::fprintf(stderr, "No sound module (%s): sound files other than MIDI are refused\n", why.c_str());
}

// The module's entry point, or null with the reason in `why`. Only an absolute path is opened: a bare name
// would be looked for along the library path, a relative one in the current folder.
ZtQtMediaOpen LoadQtMedia(const std::string& module, std::string& why) {
  if (module.empty() || module[0] != '/') {
    why = "no place known for it";
    return nullptr;
  }
  // The module stays loaded for the run: the players it made live on in their owners.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = dlerror();
    why = error ? error : module + ": cannot be loaded";
    return nullptr;
  }
  auto entry = reinterpret_cast<ZtQtMediaOpen>(dlsym(handle, ZT_QTMEDIA_ENTRY));
  if (!entry) why = module + ": no entry " ZT_QTMEDIA_ENTRY;
  return entry;
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<std::string> QtMediaModuleFiles(const std::string& program, const std::string& installedDir,
                                            const std::string& buildDir, const std::string& builtModule) {
  namespace fs = std::filesystem;
  const fs::path programPath(program);
  if (!programPath.is_absolute() || !programPath.has_filename()) return {};
  std::vector<std::string> files{
      (programPath.parent_path() / installedDir / fs::path(builtModule).filename()).lexically_normal()};
  const fs::path build = fs::path(buildDir).lexically_normal();
  if (build.is_absolute()) {
    const auto rel = programPath.lexically_normal().lexically_relative(build);
    if (!rel.empty() && *rel.begin() != "..") files.push_back(builtModule);
  }
  return files;
}

std::string QtMediaModule() {
  const std::vector<std::string> files = QtMediaModuleFiles(
      rtl::StringToUtf8(os::ProgramPath()), ZT_QTMEDIA_INSTALLED_DIR, ZT_BUILD_DIR, ZT_QTMEDIA_BUILT);
  for (const std::string& file : files)
    if (IsFile(file)) return file;
  return files.empty() ? std::string() : files.front();
}

std::unique_ptr<Backend> OpenQtMediaModule(const std::string& module, const std::string& path) {
  std::string why;
  const ZtQtMediaOpen open = LoadQtMedia(module, why);
  if (!open) {
    LogNoQtMedia(why);
    throw EMCIDeviceError(kUnplayable);
  }
  Backend* backend = nullptr;
  const char* error = nullptr;
  switch (static_cast<QtMediaResult>(open(path.c_str(), &backend, &error))) {
    case QtMediaResult::Opened:
      if (backend) return std::unique_ptr<Backend>(backend);
      break;
    case QtMediaResult::NoDevice: LogNoSoundDevice("sound"); return std::make_unique<SilentBackend>();
    case QtMediaResult::Refused: break;
  }
  throw EMCIDeviceError(error ? rtl::Utf8ToString(error) : rtl::String(kUnplayable));
}

std::unique_ptr<Backend> OpenQtMedia(const std::string& path, Output output) {
  if (output != Output::Device) return std::make_unique<SilentBackend>();
  if (!MayHaveSoundDevice()) {
    LogNoSoundDevice("sound");
    return std::make_unique<SilentBackend>();
  }
  static const std::string module = QtMediaModule();
  return OpenQtMediaModule(module, path);
}

}  // namespace ui::media
