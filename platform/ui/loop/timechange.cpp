// The system clock being set is seen through a cancelable real-time timerfd; a new time zone through an
// inotify watch on the folder of /etc/localtime (the file is usually a symbolic link replaced by rename).
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/ui/loop.h"
#include "platform/ui/loop/internal.h"

namespace ui::detail {

namespace {

class TimeChangeWatch : public QObject {
 public:
  TimeChangeWatch() {
    clockFd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (clockFd_ >= 0 && ArmClock()) {
      auto* n = new QSocketNotifier(clockFd_, QSocketNotifier::Read, this);
      QObject::connect(n, &QSocketNotifier::activated, this, [this] { OnClock(); });
    }
    zoneFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (zoneFd_ >= 0) {
      auto* n = new QSocketNotifier(zoneFd_, QSocketNotifier::Read, this);
      QObject::connect(n, &QSocketNotifier::activated, this, [this] { OnZone(); });
      Watch("/etc", "localtime");
      Watch("/etc", "timezone");
    }
  }

  bool Watch(const std::string& folder, const std::string& name) {
    if (zoneFd_ < 0) return false;
    int wd = ::inotify_add_watch(zoneFd_, folder.c_str(),
                                 IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ATTRIB);
    if (wd < 0) return false;
    watched_.push_back({wd, name});
    return true;
  }

 private:
  struct Watched {
    int wd;
    std::string name;
  };

  // An expiry far ahead; the timer is there only to be cancelled when the clock is set.
  bool ArmClock() {
    itimerspec spec{};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    spec.it_value.tv_sec = now.tv_sec + 365L * 24 * 3600;
    return ::timerfd_settime(clockFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
  }

  void OnClock() {
    uint64_t expirations = 0;
    ssize_t n = ::read(clockFd_, &expirations, sizeof expirations);
    bool changed = n < 0 && errno == ECANCELED;
    ArmClock();
    if (changed) BroadcastMessage(WM_TIMECHANGE);
  }

  void OnZone() {
    alignas(inotify_event) char buf[4096];
    bool changed = false;
    for (;;) {
      ssize_t n = ::read(zoneFd_, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t off = 0; off < n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
        std::string name = ev->len ? std::string(ev->name) : std::string();
        for (const Watched& w : watched_)
          if (w.wd == ev->wd && w.name == name) changed = true;
        off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      }
    }
    if (changed) {
      ::tzset();
      BroadcastMessage(WM_TIMECHANGE);
    }
  }

  int clockFd_ = -1;
  int zoneFd_ = -1;
  std::vector<Watched> watched_;
};

TimeChangeWatch* g_watch = nullptr;  // main thread only; lives to the end of the process

}  // namespace

void StartTimeChangeWatch() {
  if (!g_watch) g_watch = new TimeChangeWatch;
}

bool WatchTimeZoneFile(const std::string& folder, const std::string& name) {
  StartTimeChangeWatch();
  return g_watch->Watch(folder, name);
}

}  // namespace ui::detail
