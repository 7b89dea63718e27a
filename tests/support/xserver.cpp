/*
 * Gives a test an X desktop of its own by starting a server and its helpers as child processes,
 * then reads and drives its screen. The constructor works in a fixed order (server, connection,
 * desktop colour, window manager, compositor, environment), because a step uses what the earlier
 * ones left; the first failure puts its reason in why_ and leaves ready_ false. A process that
 * finds the marker variable set connects and starts nothing. Screenshots, window queries and
 * start-up checks share one xcb connection, while pointer input goes through a separate tool
 * process.
 */
#include "tests/support/xserver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/ui/loop.h"

extern char** environ;

namespace zt::test {

namespace {

// The presence of this variable alone makes a process connect to the display it names instead of
// starting a server.
constexpr const char* kMarker = "ZT_TEST_XDESKTOP_DISPLAY";
// Both ends are tried, which gives nine candidates. The failure text in StartServer spells these
// numbers out and has to change with them.
constexpr int kFirstDisplay = 81, kLastDisplay = 89;

// xcb allocates replies with malloc and leaves them to the caller, so they must be released with
// free, not delete. A null reply is fine: unique_ptr then skips the deleter.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Waits for an outside program to reach a state: asks every 10 ms until the deadline.
bool PollFor(const std::function<bool()>& ready, int timeoutMs) {
  // The steady clock keeps the limit right when the system time is changed during the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The state is asked for before the clock is read, so one already reached gives true even with a
  // timeout of 0.
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    timespec pause{0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
  return true;
}

// Ends a child and reaps it, blocking until it is gone. The guard matters because kill with 0 or
// -1 would signal a whole group of processes; setting pid to 0 makes a second call do nothing.
void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  pid = 0;
}

// With onlyIfExists the server does not create the name, so XCB_ATOM_NONE means that no program
// has used it yet; the start-up checks rely on this. A failed request gives the same value.
xcb_atom_t Atom(xcb_connection_t* c, const char* name, bool onlyIfExists) {
  Reply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(
          c, xcb_intern_atom(c, onlyIfExists, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
      &std::free);
  return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The result points into setup data that the connection owns: it must not be freed and is valid
// only while the connection is open.
xcb_screen_t* FirstScreen(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data; }

}  // namespace

// Each channel is compared on its own and the limit is included: with tolerance 10, (10, 150, 5)
// is near (0, 160, 0), but (11, 160, 0) is not.
bool TRgb::Near(TRgb o, int t) const {
  return std::abs(R - o.R) <= t && std::abs(G - o.G) <= t && std::abs(B - o.B) <= t;
}

TScreenshot::TScreenshot(int width, int height, std::vector<uint32_t> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {}

// A point outside the picture gives black, which the caller cannot tell from a black pixel.
TRgb TScreenshot::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  // Pixels lie row by row from the top: at width 320, point (5, 2) is element 2 * 320 + 5 = 645.
  const uint32_t p = pixels_[static_cast<size_t>(y) * width_ + x];
  return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

// The division drops fractions, so channel values 10 and 11 average to 10. A rectangle with
// nothing on the screen gives black.
TRgb TScreenshot::Mean(int left, int top, int right, int bottom) const {
  // An int could overflow here: at 255 a pixel, a sum passes its range after about 8.4 million
  // pixels.
  long long r = 0, g = 0, b = 0, n = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y)
    for (int x = std::max(left, 0); x < std::min(right, width_); ++x) {
      const TRgb c = At(x, y);
      r += c.R;
      g += c.G;
      b += c.B;
      ++n;
    }
  if (n == 0) return {};
  return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

// Only pixels on the screen count in the divisor: on a screen 320 wide, a rectangle from 310 to
// 330 is judged by its 10 visible columns. One wholly outside gives 0 rather than a division by
// zero.
double TScreenshot::ShareNear(int left, int top, int right, int bottom, TRgb colour, int tolerance) const {
  long long hits = 0, n = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y)
    for (int x = std::max(left, 0); x < std::min(right, width_); ++x) {
      hits += At(x, y).Near(colour, tolerance) ? 1 : 0;
      ++n;
    }
  return n == 0 ? 0.0 : static_cast<double>(hits) / static_cast<double>(n);
}

// True only when every byte was written and the converter exited with 0. The target is created or
// emptied before the converter starts, so a failed call can leave an empty or partial file.
bool TScreenshot::SavePng(const std::string& path) const {
  // The pixels go to imagemagick on its standard input; the file is named by us, not by a shell.
  int in[2];
  if (pipe(in) != 0) return false;
  const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  // The child must not inherit the pipe's write end: while it held that open itself, it would
  // never see the end of its input.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  const std::string size = std::to_string(width_) + "x" + std::to_string(height_);
  // Raw RGB data has no header, so the size and the 8 bits a channel must be given here and match
  // the bytes written below.
  const char* argv[] = {"convert", "-size", size.c_str(), "-depth", "8", "rgb:-", "png:-", nullptr};
  pid_t pid = 0;
  const bool started =
      posix_spawn(&pid, "/usr/bin/convert", &actions, nullptr, const_cast<char**>(argv), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out);
  bool ok = started;
  std::vector<uint8_t> rgb;
  rgb.reserve(pixels_.size() * 3);
  for (uint32_t p : pixels_) {
    // The bytes go out in the order red, green, blue whatever the machine's byte order: 0x0000A000
    // becomes 0, 160, 0.
    rgb.push_back(static_cast<uint8_t>(p >> 16));
    rgb.push_back(static_cast<uint8_t>(p >> 8));
    rgb.push_back(static_cast<uint8_t>(p));
  }
  // A pipe may take only part of the data, so each round goes on from what was accepted; an error
  // clears ok and so ends the loop.
  for (size_t done = 0; ok && done < rgb.size();) {
    const ssize_t n = write(in[1], rgb.data() + done, rgb.size() - done);
    if (n <= 0) ok = false;
    done += n > 0 ? static_cast<size_t>(n) : 0;
  }
  // Closing marks the end of the input. It must come before waitpid, or the converter and this
  // process would wait for each other.
  close(in[1]);
  int status = 0;
  // waitpid stands first in the chain so that the child is reaped even when writing to it failed.
  if (started) ok = waitpid(pid, &status, 0) == pid && ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return ok;
}

// An early return still leaves an object whose destructor runs: process ids that stayed 0 and a
// null connection are skipped there, so only what was started is stopped.
XDesktop::XDesktop(const TXDesktopOptions& options) {
  if (const char* display = std::getenv(kMarker)) {
    child_ = true;
    display_ = display;
    ready_ = Connect();
    if (!ready_) why_ = "cannot reach the test's X server " + display_;
    return;
  }
  if (access("/usr/bin/Xvfb", X_OK) != 0) {
    why_ = "Xvfb is not installed (Debian package xvfb)";
    return;
  }
  if (!StartServer(options)) return;
  if (!Connect()) {
    why_ = "cannot connect to Xvfb on " + display_;
    return;
  }
  // The colour is set before the compositor starts, so that it finds the root pixmap's property
  // already there.
  if (!SetDesktopColour(options.Desktop, options.Width, options.Height)) {
    why_ = "cannot set the desktop colour";
    return;
  }
  if (options.WindowManager && !StartWindowManager()) return;
  if (options.Compositor && !StartCompositor()) return;
  // The copy of the test program finds the server through its environment.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The sanitizer option is appended after the caller's own, so that it wins over an earlier
  // setting of the same name.
  const std::pair<const char*, std::string> env[] = {
      {kMarker, display_},
      {"DISPLAY", display_},
      {"QT_QPA_PLATFORM", "xcb"},
      // The X keyboard library hands strndup a buffer without a final null, which strict string checks take
      // for an overflow.
      {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":strict_string_checks=0"}};
  for (const auto& [name, value] : env) {
    // The old value is copied before setenv, which may invalidate the pointer from getenv. An
    // empty optional marks a variable that was not set and must be removed, not emptied, at the
    // end.
    const char* old = std::getenv(name);
    savedEnv_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }
  ready_ = true;
}

XDesktop::~XDesktop() {
  for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
    if (it->second)
      setenv(it->first.c_str(), it->second->c_str(), 1);
    else
      unsetenv(it->first.c_str());
  }
  // The connection is closed while the server still runs, and the compositor and window manager
  // are stopped before the server they depend on.
  if (connection_) xcb_disconnect(connection_);
  Stop(compositor_);
  Stop(windowManager_);
  Stop(server_);
}

// Returns the child's process id, or 0 when it could not start. The caller has to reap the child.
pid_t XDesktop::Spawn(const std::vector<std::string>& args, int keep) const {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The programs run on this display and keep quiet on the test's output.
  std::vector<std::string> envStrings;
  // The window manager and compositor start before the constructor sets DISPLAY, so this process
  // may still name another display. That entry is dropped, since with two entries a program may
  // take the first.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) envStrings.emplace_back(*e);
  envStrings.push_back("DISPLAY=" + display_);
  std::vector<char*> envp;
  // Pointers are taken only once the vector is complete, because growing it would move the
  // strings.
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The actions run in the order they are added: the descriptor is copied to 3 first, and closing
  // then starts at 4 to spare it.
  if (keep >= 0) posix_spawn_file_actions_adddup2(&actions, keep, 3);
  posix_spawn_file_actions_addclosefrom_np(&actions, keep >= 0 ? 4 : 3);
  pid_t pid = 0;
  // After a failed spawn the value of pid is not defined, so it is set to the 0 that callers test
  // for.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Each candidate server writes its display number to descriptor 3 once it accepts clients, so a
// matching answer also means it is ready. For :81 the answer must be "81"; a server that gives up
// closes the pipe, the answer stays empty, and it is reaped before :82 is tried.
bool XDesktop::StartServer(const TXDesktopOptions& options) {
  const std::string screen = std::to_string(options.Width) + "x" + std::to_string(options.Height) + "x24";
  // A display in use makes Xvfb give up at once; the first one that answers on the pipe is ours.
  for (int number = kFirstDisplay; number <= kLastDisplay; ++number) {
    int fds[2];
    if (pipe(fds) != 0) break;
    const std::string display = ":" + std::to_string(number);
    const char* argv[] = {"Xvfb",         display.c_str(), "-displayfd", "3",         "-screen", "0",
                          screen.c_str(), "+extension",    "Composite",  "-nolisten", "tcp",     nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/usr/bin/Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
      pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    // Our copy of the write end must go, or the read below would not see the end of the pipe when
    // the server dies.
    close(fds[1]);
    std::string answer;
    pollfd p{fds[0], POLLIN, 0};
    // Reading stops at the newline, at the end of the pipe, or when ten seconds pass without a
    // byte.
    char c;
    while (pid && poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') answer += c;
    close(fds[0]);
    if (pid && answer == std::to_string(number)) {
      server_ = pid;
      display_ = display;
      return true;
    }
    Stop(pid);
  }
  why_ = "no free X display from :81 to :89 (or Xvfb did not start)";
  return false;
}

// xcb_connect gives an object even on failure, and that too must be released with xcb_disconnect.
// The null left behind tells Shot, FrameOrigin and the destructor that there is no connection.
bool XDesktop::Connect() {
  connection_ = xcb_connect(display_.c_str(), nullptr);
  if (xcb_connection_has_error(connection_)) {
    xcb_disconnect(connection_);
    connection_ = nullptr;
    return false;
  }
  return true;
}

bool XDesktop::SetDesktopColour(TRgb colour, int width, int height) {
  xcb_connection_t* c = connection_;
  xcb_screen_t* screen = FirstScreen(c);
  // A pixmap that a compositor paints as the desktop (it reads _XROOTPMAP_ID), and the root's own background
  // when none runs. It outlives this connection, as xsetroot's does.
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, static_cast<uint16_t>(width),
                    static_cast<uint16_t>(height));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  // The default colour (0, 160, 0) becomes 160 << 8 = 0x00A000.
  const uint32_t pixel = static_cast<uint32_t>(colour.R << 16 | colour.G << 8 | colour.B);
  xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &pixel);
  const xcb_rectangle_t all{0, 0, static_cast<uint16_t>(width), static_cast<uint16_t>(height)};
  xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);
  xcb_free_gc(c, gc);
  xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
  // A new background is not painted by itself; clearing the root shows it. Width and height 0 mean
  // up to the window's edges.
  xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
  for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, Atom(c, name, false), XCB_ATOM_PIXMAP, 32, 1,
                        &pixmap);
  xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
  // The requests above are only queued. Waiting for any reply sends them and returns after the
  // server has handled them in order; no reply means the connection is lost.
  Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr),
                                          &std::free);
  return sync != nullptr;
}

// The window manager counts as running when the root window carries the property that names its
// check window. Its process id is kept even when the wait fails, so the destructor still stops it.
bool XDesktop::StartWindowManager() {
  if (access("/usr/bin/openbox", X_OK) != 0) {
    why_ = "openbox is not installed";
    return false;
  }
  windowManager_ = Spawn({"/usr/bin/openbox", "--sm-disable"});
  xcb_connection_t* c = connection_;
  const xcb_window_t root = FirstScreen(c)->root;
  const bool up =
      windowManager_ && PollFor(
                            [&] {
                              const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK", true);
                              if (check == XCB_ATOM_NONE) return false;
                              Reply<xcb_get_property_reply_t> r(
                                  xcb_get_property_reply(
                                      c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr),
                                  &std::free);
                              // A property that is not set also gets a reply, with length 0. One
                              // window id is 4 bytes.
                              return r && xcb_get_property_value_length(r.get()) == 4;
                            },
                            10000);
  if (!up) why_ = "openbox did not start";
  return up;
}

// A compositor claims the selection _NET_WM_CM_S0 for screen 0, so an owner shows that it runs.
bool XDesktop::StartCompositor() {
  if (access("/usr/bin/picom", X_OK) != 0) {
    why_ = "picom is not installed";
    return false;
  }
  // The renderers that came first in picom 9 leave the screen as it was under Xvfb; the newer xrender one
  // paints it. No configuration file of the user's is read.
  compositor_ =
      Spawn({"/usr/bin/picom", "--experimental-backends", "--backend", "xrender", "--config", "/dev/null"});
  xcb_connection_t* c = connection_;
  const bool up =
      compositor_ &&
      PollFor(
          [&] {
            const xcb_atom_t cm = Atom(c, "_NET_WM_CM_S0", true);
            if (cm == XCB_ATOM_NONE) return false;
            Reply<xcb_get_selection_owner_reply_t> r(
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, cm), nullptr), &std::free);
            // The atom can exist without an owner, so finding the name is not enough.
            return r && r->owner != XCB_NONE;
          },
          10000);
  if (!up) why_ = "picom did not start";
  return up;
}

// Fetches the whole root window in one blocking request. Gives nothing without a connection, or
// when the picture's depth or byte count is not the expected one.
std::optional<TScreenshot> XDesktop::Shot() const {
  if (!connection_) return std::nullopt;
  xcb_connection_t* c = connection_;
  xcb_screen_t* screen = FirstScreen(c);
  const int w = screen->width_in_pixels, h = screen->height_in_pixels;
  Reply<xcb_get_image_reply_t> image(
      xcb_get_image_reply(c,
                          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                        static_cast<uint16_t>(w), static_cast<uint16_t>(h), ~0u),
                          nullptr),
      &std::free);
  // Xvfb's 24-bit screen keeps 32 bits a pixel, blue in the low byte.
  if (!image || image->depth != 24 ||
      xcb_get_image_data_length(image.get()) != static_cast<int>(static_cast<size_t>(w) * h * 4))
    return std::nullopt;
  // The size check above keeps the copy within the reply: 320 by 240 must come as 307200 bytes.
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  std::memcpy(pixels.data(), xcb_get_image_data(image.get()), pixels.size() * 4);
  // The top byte carries no colour and is cleared, so that pixels match the 0x00RRGGBB form
  // TScreenshot expects.
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  return TScreenshot(w, h, std::move(pixels));
}

bool XDesktop::DragLeft(int x, int y, int dx, int dy) const {
  constexpr int kSteps = 20;
  if (XDoTool({"mousemove", "--sync", std::to_string(x), std::to_string(y), "mousedown", "1"}) != 0)
    return false;
  for (int step = 1; step <= kSteps; ++step) {
    // Each point is counted from the start, multiplying before dividing, so rounding does not add
    // up: for dx = 30, step 1 moves 1 pixel, step 2 moves 3, and step 20 exactly 30.
    const std::string sx = std::to_string(x + dx * step / kSteps),
                      sy = std::to_string(y + dy * step / kSteps);
    if (XDoTool({"mousemove", "--sync", sx, sy}) != 0) return false;
  }
  return XDoTool({"mouseup", "1"}) == 0;
}

int XDesktop::XDoTool(const std::vector<std::string>& args) const {
  if (access("/usr/bin/xdotool", X_OK) != 0) return -1;
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  // The tool holds the pipe's other end until it ends: its end is seen even when someone else reaps it.
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = Spawn(argv, fds[1]);
  // Only the tool may hold the write end, or its exit would not show as the end of the pipe.
  close(fds[1]);
  if (!pid) {
    close(fds[0]);
    return -1;
  }
  // The program under test keeps answering the server while the tool runs.
  const bool ended = ui::RunUntil(
      [&] {
        // Poll with timeout 0 returns at once, so the message loop is not held up. The tool's exit
        // makes the pipe readable, and the read then gives 0.
        pollfd p{fds[0], POLLIN, 0};
        char c;
        return poll(&p, 1, 0) == 1 && read(fds[0], &c, 1) <= 0;
      },
      10000);
  close(fds[0]);
  // A tool still running at the limit is killed, so that the waitpid below cannot block for long.
  if (!ended) kill(pid, SIGKILL);
  int status = 0;
  // If something else reaped the tool, its exit code is lost; one that ended within the limit then
  // counts as a success.
  if (waitpid(pid, &status, 0) != pid) return ended ? 0 : -1;
  return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Asks the server where point (0, 0) of the given window lies on the root window. There is no
// reply, and so no result, for a window that does not exist.
std::optional<std::pair<int, int>> XDesktop::FrameOrigin(uint32_t window) const {
  if (!connection_) return std::nullopt;
  xcb_connection_t* c = connection_;
  Reply<xcb_translate_coordinates_reply_t> r(
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, FirstScreen(c)->root, 0, 0),
                                      nullptr),
      &std::free);
  if (!r) return std::nullopt;
  return std::pair<int, int>{r->dst_x, r->dst_y};
}

}  // namespace zt::test
