/*
 * Checks that hot keys are refused without an X display, how virtual keys map to X key symbols,
 * and how a registration behaves as a key grab on a real server. The last test starts a private
 * Xvfb, hands its display over in environment variables and runs the checks in a copy of the test
 * program. The copy finds the marker variable set and so starts no second server. There a separate
 * xcb connection plays the other program and competes with RegisterHotKey for the same keys.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#ifdef ZT_HAVE_XTEST
#include <xcb/xtest.h>
#endif

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/loop.h"
#include "platform/ui/types.h"
#include "platform/ui/widgets/hotkeys.h"
#include "tests/support/fresh_process.h"

extern char** environ;

namespace ui {
namespace {

TEST(HotKeys, WithoutAnXDisplayEveryHotKeyIsRefused) {
  HWND w = AllocateHWnd([](TMessage&) {});
  EXPECT_FALSE(RegisterHotKey(w, 1, MOD_CONTROL | MOD_ALT, 'K'));
  EXPECT_FALSE(UnregisterHotKey(w, 1));
  EXPECT_FALSE(RegisterHotKey(0, 1, MOD_CONTROL, 'K'));
  DeallocateHWnd(w);
}

TEST(HotKeys, VirtualKeysMapToXKeySymbols) {
  // clang-format off
  const struct { UINT vk; uint32_t sym; } cases[] = {
      {'A', 'a'}, {'Z', 'z'}, {'0', '0'}, {'9', '9'}, {VK_SPACE, ' '}, {VK_F1, 0xFFBE}, {VK_F24, 0xFFD5},
      {VK_NUMPAD0 + 3, 0xFFB3}, {VK_DELETE, 0xFFFF}, {VK_ESCAPE, 0xFF1B}, {VK_LEFT, 0xFF51},
      {0x07, 0}, {0x5B, 0}, {0xFF, 0},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(detail::KeySymOfVirtualKey(c.vk), c.sym) << "vk " << c.vk;
}

// An X server of the test's own, on a display number that it picks itself.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    // The server writes its display number to descriptor 3 and inherits nothing else of ours.
    const char* argv[] = {"Xvfb",       "-displayfd", "3",   "-screen", "0",
                          "320x240x24", "-nolisten",  "tcp", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy to 3 must come before everything from 4 up is closed, since the pipe's write end
    // may itself be numbered above 3.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // posix_spawn returns an error number and leaves the pid unspecified on failure. Zero marks
    // that there is no server and keeps the destructor from calling kill(0), which would signal
    // the test's own process group.
    if (posix_spawn(&pid_, "/usr/bin/Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
      pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    // With this copy of the write end open, a server that exits early would never give end of
    // file, and the loop below would wait out its ten seconds.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (pid_ && poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (!pid_) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::optional<std::string>& Display() const { return display_; }

 private:
  pid_t pid_ = 0;
  std::optional<std::string> display_;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied because setenv may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

constexpr uint16_t kControlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

bool GrabByOtherProgram(xcb_connection_t* c, xcb_window_t root, uint8_t keyCode) {
  // The check waits for the server's answer: no error means the grab was granted. A combination
  // already grabbed by another client gives an error, which the caller has to free.
  xcb_generic_error_t* e = xcb_request_check(
      c, xcb_grab_key_checked(c, 0, root, kControlAlt, keyCode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  const bool held = e == nullptr;
  std::free(e);
  return held;
}

TEST(HotKeys, OnAnXServerAHotKeyIsAGrabThatAnotherProgramCanHoldOrTakeAfterwards) {
  // The copy of the test program that runs the checks uses the server that this test started.
  constexpr const char* kServer = "ZT_TEST_HOTKEY_DISPLAY";
  std::optional<Xvfb> server;
  std::string display;
  if (const char* d = std::getenv(kServer)) {
    display = d;
  } else {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
    server.emplace();
    if (!server->Display()) GTEST_SKIP() << "Xvfb did not start";
    display = *server->Display();
  }
  ScopedEnv marker(kServer, display);
  ScopedEnv screen("DISPLAY", display);
  ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
  // The X keyboard library hands strndup a buffer without a final null, which strict string checks take
  // for an overflow: the copy runs without them.
  const char* asan = std::getenv("ASAN_OPTIONS");
  ScopedEnv sanitizer("ASAN_OPTIONS", std::string(asan ? asan : "") + ":strict_string_checks=0");
  // The copy of the test program makes its application object on that server.
  zt::test::InFreshProcess([] {
    // Null takes the display from DISPLAY, set above. xcb_connect does not return null on failure,
    // hence the separate error check.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    const uint8_t k = detail::KeyCodeOfKeySym(other, 'k'), j = detail::KeyCodeOfKeySym(other, 'j');
    // Key code 0 is no key, and in a grab request it would mean any key.
    ASSERT_NE(k, 0);
    ASSERT_NE(j, 0);

    std::vector<std::pair<WPARAM, LPARAM>> got;
    HWND w = AllocateHWnd([&](TMessage& m) {
      if (m.Msg == WM_HOTKEY) got.emplace_back(m.WParam, m.LParam);
    });
    ASSERT_TRUE(GrabByOtherProgram(other, root, k));
    EXPECT_FALSE(RegisterHotKey(w, 1, MOD_CONTROL | MOD_ALT, 'K'));  // held by the other program

    ASSERT_TRUE(RegisterHotKey(w, 2, MOD_CONTROL | MOD_ALT, 'J'));
    EXPECT_FALSE(GrabByOtherProgram(other, root, j));
    EXPECT_FALSE(RegisterHotKey(w, 3, MOD_CONTROL | MOD_ALT, 'J'));  // ours already, under id 2

#ifdef ZT_HAVE_XTEST
    const uint8_t control = detail::KeyCodeOfKeySym(other, 0xFFE3),
                  alt = detail::KeyCodeOfKeySym(other, 0xFFE9);
    // The modifiers go down before J and come up after it, so that the server sees both held at
    // the press and no key stays down.
    for (auto [type, key] : {std::pair{XCB_KEY_PRESS, control},
                             {XCB_KEY_PRESS, alt},
                             {XCB_KEY_PRESS, j},
                             {XCB_KEY_RELEASE, j},
                             {XCB_KEY_RELEASE, alt},
                             {XCB_KEY_RELEASE, control}})
      xcb_test_fake_input(other, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(other);
    EXPECT_TRUE(RunUntil([&] { return !got.empty(); }, 5000));
    // The id travels in WParam, the modifiers in the low word of LParam and the key in the high
    // word.
    EXPECT_EQ(got, (std::vector<std::pair<WPARAM, LPARAM>>{{2, MakeLParam(MOD_CONTROL | MOD_ALT, 'J')}}));
#endif

    EXPECT_TRUE(UnregisterHotKey(w, 2));
    EXPECT_FALSE(UnregisterHotKey(w, 2));
    EXPECT_TRUE(GrabByOtherProgram(other, root, j));
    xcb_disconnect(other);
    DeallocateHWnd(w);
  });
}

}  // namespace
}  // namespace ui
