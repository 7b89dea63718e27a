// Sprites on an X desktop with a compositor (Xvfb, openbox, picom, started here): the process CPU time of
// three 128 x 128 sprites animating at 20 frames a second for 30 s (ZT_BENCH_SPRITE_SECONDS to change it),
// against a minimal Qt program that repaints three translucent windows of the same size with the same frames
// at the same rate for as long. Both run as programs of their own (bench_sprites_child), one after the other.
// Target: ours at most 1.5x the reference.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/xserver.h"

extern char** environ;

namespace {

// The CPU time, user and system, of one run of the child program; negative when it failed.
double ChildCpuSeconds(const std::string& mode, int seconds) {
  const std::string child = std::string(BENCH_SPRITES_CHILD);
  const std::string duration = std::to_string(seconds);
  const char* argv[] = {child.c_str(), mode.c_str(), duration.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, child.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  auto seconds_of = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
}

void BM_SpritesCpu(benchmark::State& state) {
  zt::test::XDesktop desktop({.Width = 640, .Height = 240, .Compositor = true});
  if (!desktop.Ready()) {
    state.SkipWithError(desktop.Why().c_str());
    return;
  }
  const char* env = std::getenv("ZT_BENCH_SPRITE_SECONDS");
  const int seconds = env ? std::max(1, std::atoi(env)) : 30;
  for (auto _ : state) {
    const double ours = ChildCpuSeconds("ours", seconds);
    const double reference = ChildCpuSeconds("reference", seconds);
    if (ours < 0 || reference < 0) {
      state.SkipWithError("a sprite program failed");
      return;
    }
    state.counters["ours_cpu_s"] = ours;
    state.counters["reference_cpu_s"] = reference;
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
  }
}
BENCHMARK(BM_SpritesCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
