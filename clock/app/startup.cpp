#include "clock/app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "clock/app/scope.h"
#include "clock/app/uniq.h"
#include "clock/core/clocksource.h"
#include "clock/core/zentickini.h"
#include "clock/skin/clockform.h"
#include "clock/skin/musicfile.h"
#include "framework/core/app.h"
#include "framework/visual/appwizard.h"
#include "framework/visual/windowutils.h"
#include "platform/os/sessionend.h"
#include "platform/os/shell.h"
#include "platform/ui/loop.h"
#include "platform/ui/startup.h"
#include "platform/ui/widgets/forms.h"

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
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!platform || !*platform || std::string_view(platform).starts_with("xcb")) {
    if (!ui::XDisplayAnswers()) {
      std::fprintf(stderr,
                   "zentick: no X display was found (DISPLAY is %s). The clock needs an X server; in a "
                   "Wayland-only session, start XWayland.\n",
                   std::getenv("DISPLAY") ? "set, but no X server answers there" : "not set");
      return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  // A session that ends (a terminal's interrupt, a closed terminal) ends the program as its close request
  // does, with the music file removed. Made before any other thread starts.
  os::TSessionEndWatch sessionEnd;
  ui::InstallWidgetsApplication();
  ui::StartApplication(argc, argv, ui::TApplicationKind::Widgets);

  // Outlives the scope, which puts the real clock back at its end.
  std::unique_ptr<TFixedTimeSource> fixed;
  if (const char* text = std::getenv(kFixedTimeVariable)) {
    if (auto t = ParseFixedTime(text)) {
      fixed = std::make_unique<TFixedTimeSource>(*t);
      rtl::SetTimeSource(fixed.get());
    } else {
      std::fprintf(stderr, "zentick: %s is not a time (YYYY-MM-DD HH:MM): ignored\n", kFixedTimeVariable);
    }
  }
  TZentickScope scope;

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
    RemoveMusicLeftovers();
    // 4. The clock window is the main form but shows only when the program says so.
    app->SetShowMainForm(false);
    rtl::Owned<TUniQ> uniq = rtl::MakeOwned<TUniQ>(nullptr);
    rtl::Owned<TClockForm> clockForm = rtl::MakeOwned<TClockForm>(nullptr);
    app->SetMainForm(clockForm.get());
    // 5-7.
    uniq->BindClockEngine(clockForm.get());
    vl::SetDataRoot(os::SpecialFolderPath(os::CSIDL_APPDATA) + u"Velmora/Zentick/");
    uniq->AppWiz->StartApp();
    const ui::HWND wizard = uniq->AppWiz->Handle();
    sessionEnd.Start(
        [wizard] { ui::PostMessage(wizard, ui::RegisterWindowMessage(u"VLMActivateApplication"), 2, 0); });
    // 8.
    app->Run();
    sessionEnd.Stop();
    // The module first: its engine draws into the window and removes the music file.
    uniq.reset();
    clockForm.reset();
  }
  return code;
}

}  // namespace zentick
