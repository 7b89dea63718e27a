/*
 * Plays one sound file through a backend picked by the file's first bytes, and finds the end of
 * playback with a window timer. Play starts the timer, WndProc passes its ticks to CheckEnd, and
 * CheckEnd stops it and calls the handler once the backend reports the end. Open has to succeed
 * before Play, Pause or Stop, which otherwise throw; Close may be called at any time.
 */
#include "platform/ui/media/mediaplayer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <utility>

#include "platform/ui/media/backend.h"

namespace ui {

namespace media {
namespace {
std::atomic<Output> g_output{Output::Device};
std::atomic<bool> g_noDeviceLogged{false};
}  // namespace

void SetOutput(Output output) { g_output = output; }
Output CurrentOutput() { return g_output; }

void LogNoSoundDevice(const char* what) {
  // The exchange returns the old value, so even with several threads just the first caller prints.
  if (!g_noDeviceLogged.exchange(true)) std::fprintf(stderr, "No sound device: %s plays silently\n", what);
}

bool IsMidi(const std::string& head) { return head.size() >= 4 && head.compare(0, 4, "MThd") == 0; }

namespace {
// The whole file, when it is a regular file within the size limit.
bool ReadSoundFile(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok =
      fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= kMaxSoundFileSize;
  if (ok) {
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (ok && done < out.size()) {
      ssize_t n = ::read(fd, out.data() + done, out.size() - done);
      // A read may return less than asked, hence the loop; an end of file before the expected size
      // counts as failure.
      if (n <= 0)
        ok = false;
      else
        done += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  return ok;
}
}  // namespace
}  // namespace media

namespace {
constexpr uintptr_t kWatchTimer = 1;
// How often a playing player looks for its end: the repeat of a tune follows within this.
constexpr uint32_t kWatchMs = 50;
constexpr uint64_t kLongestWaitMs = 3600 * 1000;
}  // namespace

RTL_DEFINE_CLASS(TMediaPlayer) {
  b.Text(u"FileName", &TMediaPlayer::FileName, &TMediaPlayer::SetFileName);
  b.Boolean(u"Enabled", &TMediaPlayer::Enabled, &TMediaPlayer::SetEnabled, true);
  b.Boolean(u"Notify", &TMediaPlayer::Notify, &TMediaPlayer::SetNotify, false);
  b.Event(u"OnNotify", &TMediaPlayer::OnNotify, &TMediaPlayer::SetOnNotify);
}

TMediaPlayer::TMediaPlayer(rtl::TComponent* owner) : rtl::TComponent(owner) {}

TMediaPlayer::~TMediaPlayer() {
  StopWatch();
  backend_.reset();
}

void TMediaPlayer::BeforeDestruction() {
  StopWatch();
  backend_.reset();
  rtl::TComponent::BeforeDestruction();
}

void TMediaPlayer::Open() {
  // The old backend goes first, so a failed Open leaves the player not open.
  Close();
  const std::string path = rtl::StringToUtf8(fileName_);
  std::string data;
  if (path.empty() || !media::ReadSoundFile(path, data))
    throw EMCIDeviceError(u"Cannot open the sound file " + fileName_);
  if (media::IsMidi(data))
    backend_ = media::OpenMidi(std::move(data), media::CurrentOutput());
  else
    backend_ = media::OpenQtMedia(path, media::CurrentOutput());
}

void TMediaPlayer::Play() {
  if (!backend_) throw EMCIDeviceError(u"The media player is not open");
  if (backend_->AtEnd()) backend_->Rewind();
  backend_->Play();
  StartWatch();
}

void TMediaPlayer::Pause() {
  if (!backend_) throw EMCIDeviceError(u"The media player is not open");
  backend_->Pause();
  StopWatch();
}

void TMediaPlayer::Stop() {
  if (!backend_) throw EMCIDeviceError(u"The media player is not open");
  backend_->Pause();
  backend_->Rewind();
  StopWatch();
}

void TMediaPlayer::Close() {
  StopWatch();
  backend_.reset();
}

TMPModes TMediaPlayer::Mode() const {
  if (!backend_) return mpNotReady;
  if (backend_->Playing()) return mpPlaying;
  // A player paused at 0 ms therefore reports mpStopped, not mpPaused.
  if (backend_->AtEnd() || backend_->PositionMs() == 0) return mpStopped;
  return mpPaused;
}

uint64_t TMediaPlayer::Position() const { return backend_ ? backend_->PositionMs() : 0; }
uint64_t TMediaPlayer::Length() const { return backend_ ? backend_->LengthMs() : 0; }

void TMediaPlayer::StartWatch() {
  if (!window_) window_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
  // A player that knows when it ends is woken then, not every few milliseconds; a long wait is split.
  uint32_t wait = kWatchMs;
  // A remaining time of 0 becomes 1 ms. With 5,400,000 ms left the first wait is 3,600,000, and
  // CheckEnd then sets another for the 1,800,000 that remain.
  if (std::optional<uint64_t> left = backend_->MsToEnd())
    wait = static_cast<uint32_t>(std::clamp<uint64_t>(*left, 1, kLongestWaitMs));
  SetTimer(window_, kWatchTimer, wait);
  watching_ = true;
}

void TMediaPlayer::StopWatch() {
  watching_ = false;
  // The handle is zeroed before the window is freed, so a second call does nothing and the next
  // StartWatch allocates a new window.
  if (HWND h = std::exchange(window_, 0)) DeallocateHWnd(h);
}

void TMediaPlayer::WndProc(TMessage& m) {
  if (m.Msg == WM_TIMER && m.WParam == kWatchTimer)
    CheckEnd();
  else
    m.Result = DefWindowProc(window_, m.Msg, m.WParam, m.LParam);
}

void TMediaPlayer::CheckEnd() {
  if (!backend_) return;
  if (!backend_->AtEnd()) {
    // Woken before the end: a known remaining time is measured again, while the 50 ms timer simply
    // keeps ticking.
    if (backend_->MsToEnd()) StartWatch();
    return;
  }
  // Only the timer ends here; the window stays, as this call comes from its own message procedure.
  if (window_) KillTimer(window_, kWatchTimer);
  watching_ = false;
  backend_->Idle();
  // The request is cleared before the handler runs, so a handler that sets Notify again keeps its
  // new request.
  if (!std::exchange(notify_, false)) return;
  notifyValue_ = nvSuccessful;
  // The handler may play again (and so restart the watch) or free the player: nothing is touched after it.
  if (TNotifyEvent handler = onNotify_) handler(this);
}

}  // namespace ui
