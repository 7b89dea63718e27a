#include "clock/app/startup.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "clock/app/programicon.h"
#include "clock/app/register.h"
#include "clock/app/uniq.h"
#include "clock/core/clocksource.h"
#include "clock/core/register.h"
#include "clock/core/zentickini.h"
#include "clock/skin/clockform.h"
#include "clock/skin/register.h"
#include "framework/core/app.h"
#include "framework/core/register.h"
#include "framework/persistence/register.h"
#include "framework/visual/appwizard.h"
#include "framework/visual/register.h"
#include "framework/visual/skins.h"
#include "framework/visual/windowutils.h"
#include "platform/os/shell.h"
#include "platform/ui/loop.h"
#include "platform/ui/media/register.h"
#include "platform/ui/startup.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/register.h"

namespace zentick {

namespace {

// A time source whose local time stands still; ticks stay real, so the clock still blinks.
class TFixedTimeSource : public rtl::TimeSource {
 public:
  explicit TFixedTimeSource(rtl::TDateTime local) : local_(local) {}
  rtl::TDateTime Now() const override { return local_; }
  rtl::TDateTime UtcNow() const override { return local_; }
  uint64_t TickCount() const override { return real_.TickCount(); }

 private:
  rtl::TDateTime local_;
  const rtl::TimeSource& real_ = rtl::CurrentTimeSource();
};

// A session that ends sends SIGTERM (a terminal SIGINT, a closed one SIGHUP): the program then ends as on
// the close request, cleanly, instead of dying with its music file left behind. The signals are taken by a
// thread of their own (they are blocked everywhere else), which hands the request to the message window.
class TSignalWatch {
 public:
  // Before any other thread starts, so that all of them inherit the mask.
  TSignalWatch() {
    sigemptyset(&set_);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set_, sig);
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
  }
  ~TSignalWatch() { Stop(); }

  void Start(ui::HWND window) {
    window_ = window;
    thread_ = std::thread([this] {
      for (;;) {
        int sig = 0;
        if (sigwait(&set_, &sig) != 0) continue;
        if (stopping_) return;
        ui::PostMessage(window_, ui::RegisterWindowMessage(u"VLMActivateApplication"), 2, 0);
      }
    });
  }
  void Stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
  }

 private:
  sigset_t set_;
  ui::HWND window_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

void RegisterClasses() {
  vl::RegisterCoreClasses();
  vl::RegisterPersistenceClasses();
  ui::RegisterWidgetClasses();
  ui::RegisterMediaClasses();
  vl::RegisterVisualClasses();
  RegisterClockCoreClasses();
  RegisterClockSkinClasses();
  RegisterClockAppClasses();
}

}  // namespace

std::optional<rtl::TDateTime> ParseFixedTime(const char* text) {
  if (!text) return std::nullopt;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char sep = 0;
  int n = std::sscanf(text, "%4d-%2d-%2d%c%2d:%2d:%2d", &y, &mo, &d, &sep, &h, &mi, &s);
  if (n < 6 || (sep != ' ' && sep != 'T')) return std::nullopt;
  rtl::TDateTime date = 0, time = 0;
  if (!rtl::TryEncodeDate(uint16_t(y), uint16_t(mo), uint16_t(d), date) ||
      !rtl::TryEncodeTime(uint16_t(h), uint16_t(mi), uint16_t(s), 0, time))
    return std::nullopt;
  return date + time;
}

int RunZentick(int argc, char** argv) {
  // Absolute placement and staying on top need X11; Qt picks Wayland otherwise where both exist.
  if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "xcb", 1);
  TSignalWatch signals;
  ui::InstallWidgetsApplication();
  ui::StartApplication(argc, argv, ui::TApplicationKind::Widgets);
  RegisterClasses();
  ui::StartWidgets();
  // The tray, the task bar and the menu entry show one icon: the one drawn with the skin.
  vl::SetIconResourceLoader(&LoadProgramIcon);

  std::unique_ptr<TFixedTimeSource> fixed;
  if (const char* text = std::getenv(kFixedTimeVariable)) {
    if (auto t = ParseFixedTime(text)) {
      fixed = std::make_unique<TFixedTimeSource>(*t);
      rtl::SetTimeSource(fixed.get());
    } else {
      std::fprintf(stderr, "zentick: %s is not a time (YYYY-MM-DD HH:MM): ignored\n", kFixedTimeVariable);
    }
  }

  // 1. The units: the application objects, the time source and the settings.
  vl::InitializeAppObjects();
  vl::InitializeWindowValues();
  InitializeVLClock();
  InitializeZentickIni();
  // 2.
  ui::TApplication* app = ui::Application();
  app->SetTitle(kZentickTitle);
  int code = 0;
  // 3. A second instance ends at once, showing nothing.
  if (!vl::CheckSingleInstance(kZentickTitle)) {
    app->Terminate();
    app->Run();
  } else {
    // 4. The clock window is the main form but shows only when the program says so.
    app->SetShowMainForm(false);
    rtl::Owned<TUniQ> uniq = rtl::MakeOwned<TUniQ>(nullptr);
    rtl::Owned<TClockForm> clockForm = rtl::MakeOwned<TClockForm>(nullptr);
    app->SetMainForm(clockForm.get());
    // 5-7.
    uniq->BindClockEngine(clockForm.get());
    vl::SetDataRoot(os::SpecialFolderPath(os::CSIDL_APPDATA) + u"Velmora/Zentick/");
    uniq->AppWiz->StartApp();
    signals.Start(uniq->AppWiz->Handle());
    // 8.
    app->Run();
    signals.Stop();
    // The module first: its engine draws into the window and removes the music file.
    uniq.reset();
    clockForm.reset();
  }
  FinalizeZentickIni();
  vl::FinalizeWindowValues();
  ui::FinishWidgets();
  vl::SetIconResourceLoader({});
  FinalizeClock();
  rtl::SetTimeSource(nullptr);
  return code;
}

}  // namespace zentick
