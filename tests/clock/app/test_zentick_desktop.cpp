// The clock program on a desktop of the test's own: Xvfb with openbox, picom and tint2 as tray host. The
// clock shows the time of a fixed time source, its tray icon shows, a second start ends at once and the
// close request ends the first cleanly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/ipc.h"
#include "platform/ui/loop.h"
#include "platform/ui/types.h"
#include "tests/support/runtime_dir.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "tests/support/xserver.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using zt::test::TRgb;

pid_t Spawn(const std::vector<std::string>& args, const std::string& log) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  pid_t pid = 0;
  int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return err == 0 ? pid : 0;
}

// The exit status when the process ends within the limit; -1 otherwise.
int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (WaitExit(pid, std::chrono::seconds(3)) == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A panel at the bottom with nothing but the tray.
void WriteTint2Config(const std::string& path) {
  std::ofstream(path) << "panel_items = S\npanel_position = bottom right horizontal\npanel_size = 120 28\n"
                         "panel_background_id = 0\nsystray_padding = 2 2 4\nsystray_icon_size = 22\n";
}

TEST(ZentickOnTheDesktop, ShowsTheClockAndItsTrayIconRunsOnceAndClosesOnRequest) {
  if (access(ZT_ZENTICK, X_OK) != 0) GTEST_SKIP() << "the program is not built";
  zt::test::TempDir home("zt-zentick-home");
  zt::test::ScopedEnv env;
  zt::test::PrivateRuntimeDir runtime;
  ASSERT_TRUE(runtime.Enter("/tmp/zt-zentick-run-XXXXXX"));
  env.Set("HOME", home.Path());
  env.Set("XDG_CONFIG_HOME", home.Path("config"));
  env.Set("TMPDIR", home.Path());
  env.Set("ZENTICK_FIXED_TIME", "2026-12-17 21:47");
  env.Unset("QT_QPA_PLATFORM");
  fs::create_directories(home.Path("config"));

  zt::test::XDesktop desktop({.Width = 640, .Height = 480, .WindowManager = true, .Compositor = true});
  if (!desktop.Ready()) {
    runtime.Leave();
    GTEST_SKIP() << desktop.Why();
  }
  const std::string log = home.Path("zentick.log");
  WriteTint2Config(home.Path("tint2rc"));
  pid_t tray = Spawn({"tint2", "-c", home.Path("tint2rc")}, home.Path("tint2.log"));
  // The tray host says so once it holds the tray's selection.
  ASSERT_TRUE(zt::test::WaitFor(
      [&] { return ReadFile(home.Path("tint2.log")).find("systray started") != std::string::npos; }));

  // What a killed run left in its music folder goes at the next start.
  const pid_t killed = fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) _exit(0);
  ASSERT_EQ(waitpid(killed, nullptr, 0), killed);
  const std::string leftover = home.Path("zentick-" + std::to_string(killed) + "-0123456789abcdef");
  fs::create_directory(leftover);
  std::ofstream(leftover + "/tune.mid") << "MThd";

  pid_t clock = Spawn({ZT_ZENTICK}, log);
  ASSERT_GT(clock, 0);
  // The window (207 x 61) is centred in the work area (the screen above the panel): its face shows once the
  // skin is applied.
  const TRgb green{0, 160, 0};
  const int left = (640 - 207) / 2, top = (480 - 28 - 61) / 2;
  std::optional<zt::test::TScreenshot> shot;
  for (int i = 0; i < 200; ++i) {
    shot = desktop.Shot();
    if (shot && shot->ShareNear(left + 10, top + 10, left + 190, top + 50, green, 30) < 0.2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(shot);
  shot->SavePng(std::string(ZT_SCREENSHOT_DIR) + "/zentick-desktop.png");
  EXPECT_LT(shot->ShareNear(left + 10, top + 10, left + 190, top + 50, green, 30), 0.2);
  // The corners of the rounded window let the desktop through; inside, the face is dark.
  bool cornerSeen = false;
  for (int dx = -2; dx <= 2; ++dx)
    for (int dy = -2; dy <= 2; ++dy) cornerSeen |= shot->At(left + 1 + dx, top + 1 + dy).Near(green, 40);
  EXPECT_TRUE(cornerSeen);
  const TRgb face = shot->Mean(left + 20, top + 10, left + 120, top + 40);
  EXPECT_LT(face.G, 120);
  // The tray holds an icon: the panel is no longer one flat colour.
  auto trayShows = [&] {
    std::optional<zt::test::TScreenshot> s = desktop.Shot();
    return s && s->ShareNear(640 - 120, 480 - 28, 640, 480, s->At(640 - 118, 480 - 2), 20) < 0.95;
  };
  EXPECT_TRUE(zt::test::WaitFor(trayShows, std::chrono::seconds(5)));
  EXPECT_EQ(ReadFile(log).find("no tray"), std::string::npos) << ReadFile(log);
  EXPECT_FALSE(fs::exists(leftover));

  // A second start ends at once, showing nothing.
  pid_t second = Spawn({ZT_ZENTICK}, home.Path("second.log"));
  EXPECT_EQ(WaitExit(second, std::chrono::seconds(10)), 0);

  // The uninstaller's close request ends the first.
  std::vector<os::TRemoteWindow> found;
  for (int i = 0; i < 100 && found.empty(); ++i) {
    found = os::FindWindows(ui::kUtilWindowClass, u"Velmora Zentick");
    if (found.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(os::PostWindowMessage(found[0], ui::RegisterWindowMessage(u"VLMActivateApplication"), 2, 0));
  EXPECT_EQ(WaitExit(clock, std::chrono::seconds(10)), 0) << ReadFile(log);
  // Cleanly: the settings are on disk and no music file is left behind.
  bool settings = false, music = false;
  for (auto& e : fs::recursive_directory_iterator(home.Path())) {
    settings |= e.path().filename() == "zentick.ini";
    music |= e.path().extension() == ".mid";
  }
  EXPECT_TRUE(settings);
  EXPECT_FALSE(music);
  Stop(tray);
  runtime.Leave();
}

// Without an X server the clock says what is missing and ends with an error, not with an abort.
TEST(ZentickOnTheDesktop, WithoutAnXDisplayItSaysSoAndEnds) {
  if (access(ZT_ZENTICK, X_OK) != 0) GTEST_SKIP() << "the program is not built";
  zt::test::TempDir home("zt-zentick-home");
  zt::test::ScopedEnv env;
  zt::test::PrivateRuntimeDir runtime;
  ASSERT_TRUE(runtime.Enter("/tmp/zt-zentick-run-XXXXXX"));
  env.Set("HOME", home.Path());
  env.Set("XDG_CONFIG_HOME", home.Path("config"));
  env.Unset("QT_QPA_PLATFORM");
  env.Unset("WAYLAND_DISPLAY");
  // A display where no X server answers: the first number without a server socket or lock.
  std::string unused;
  for (int n = 77; n < 200 && unused.empty(); ++n)
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
        !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
      unused = ":" + std::to_string(n);
  ASSERT_FALSE(unused.empty());
  for (const std::string& display : {std::string(), unused}) {  // none set; one where no X server answers
    SCOPED_TRACE(display);
    if (!display.empty())
      env.Set("DISPLAY", display);
    else
      env.Unset("DISPLAY");
    const std::string log = home.Path("zentick.log");
    fs::remove(log);
    pid_t clock = Spawn({ZT_ZENTICK}, log);
    ASSERT_GT(clock, 0);
    EXPECT_EQ(WaitExit(clock, std::chrono::seconds(30)), 1) << ReadFile(log);
    EXPECT_NE(ReadFile(log).find("no X display"), std::string::npos) << ReadFile(log);
    EXPECT_NE(ReadFile(log).find("XWayland"), std::string::npos);
  }
  runtime.Leave();
}

}  // namespace
