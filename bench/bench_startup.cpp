// The clock program on a desktop of its own (Xvfb with openbox and picom), beside a minimal Qt Widgets
// program showing one frameless 207 x 61 window that repaints once a second, both started the same way:
// start-up to the first painted window, and, once running, CPU time and resident memory over a while.
// Targets: start-up at most 2x the minimal program; idle CPU at most 1.2x; resident memory at most the
// minimal program's plus 3x the decoded skin pictures (about 0.3 MB for the built-in skin).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/xserver.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Desk {
  zt::test::TempDir home{"zt-bench-startup"};
  std::unique_ptr<zt::test::XDesktop> desktop;
  Desk() {
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    setenv("TMPDIR", home.Path().c_str(), 1);
    setenv("ZENTICK_FIXED_TIME", "2026-12-17 21:47", 1);
    // A runtime folder of its own: a clock running elsewhere for this user would make ours a second instance.
    const std::string runtime = home.Path("run");
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    desktop = std::make_unique<zt::test::XDesktop>(
        zt::test::TXDesktopOptions{.Width = 640, .Height = 480, .WindowManager = true, .Compositor = true});
  }
};

Desk& TheDesk() {
  static Desk desk;
  return desk;
}

pid_t Spawn(const char* program) {
  char* argv[] = {const_cast<char*>(program), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void End(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// Until the middle of the centred window is (painted) or is no longer (cleared) covered by something other
// than the desktop's colour.
bool WaitCentre(const zt::test::XDesktop& desktop, bool painted, std::chrono::seconds patience) {
  const int left = (640 - 207) / 2, top = (480 - 61) / 2;
  const auto deadline = Clock::now() + patience;
  while (Clock::now() < deadline) {
    auto shot = desktop.Shot();
    const double desk =
        shot ? shot->ShareNear(left + 20, top + 10, left + 180, top + 50, {0, 160, 0}, 30) : -1;
    if (painted ? desk >= 0 && desk < 0.2 : desk > 0.8) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}
bool WaitPainted(const zt::test::XDesktop& desktop) {
  return WaitCentre(desktop, true, std::chrono::seconds(20));
}

// User and system CPU time in clock ticks, and the resident set in KiB.
std::pair<long, long> CpuAndRss(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  long rss = 0;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) rss = std::stol(line.substr(6));
  return {utime + stime, rss};
}

void StartUp(benchmark::State& state, const char* program) {
  Desk& desk = TheDesk();
  if (!desk.desktop->Ready()) {
    state.SkipWithError(desk.desktop->Why().c_str());
    return;
  }
  for (auto _ : state) {
    // The compositor may still show the last run's window for a while after it ended; timing from there
    // would measure nothing.
    if (!WaitCentre(*desk.desktop, false, std::chrono::seconds(10))) {
      state.SkipWithError("the last window never went away");
      return;
    }
    const auto start = Clock::now();
    pid_t pid = Spawn(program);
    const bool painted = WaitPainted(*desk.desktop);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    End(pid);
    if (!painted) {
      state.SkipWithError("the window never showed");
      return;
    }
  }
}

void Idle(benchmark::State& state, const char* program) {
  Desk& desk = TheDesk();
  if (!desk.desktop->Ready()) {
    state.SkipWithError(desk.desktop->Why().c_str());
    return;
  }
  long cpu = 0, rss = 0;
  for (auto _ : state) {
    pid_t pid = Spawn(program);
    WaitPainted(*desk.desktop);
    const auto before = CpuAndRss(pid);
    std::this_thread::sleep_for(std::chrono::seconds(state.range(0)));
    const auto after = CpuAndRss(pid);
    cpu = after.first - before.first;
    rss = after.second;
    End(pid);
  }
  state.counters["cpu_ms"] = double(cpu) * 1000.0 / double(sysconf(_SC_CLK_TCK));
  state.counters["rss_kib"] = double(rss);
}

void BM_StartUpZentick(benchmark::State& state) { StartUp(state, ZT_ZENTICK); }
void BM_StartUpMinimal(benchmark::State& state) { StartUp(state, ZT_MINIMAL_CLOCK); }
void BM_IdleZentick(benchmark::State& state) { Idle(state, ZT_ZENTICK); }
void BM_IdleMinimal(benchmark::State& state) { Idle(state, ZT_MINIMAL_CLOCK); }
// The clock window alone: no sprites, no music.
void BM_IdleZentickBare(benchmark::State& state) {
  setenv("ZENTICK_BARE_CLOCK", "1", 1);
  Idle(state, ZT_ZENTICK);
  unsetenv("ZENTICK_BARE_CLOCK");
}

BENCHMARK(BM_StartUpZentick)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpMinimal)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
// Seconds of idling: the target speaks of 60.
BENCHMARK(BM_IdleZentick)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleZentickBare)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleMinimal)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
