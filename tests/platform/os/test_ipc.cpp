#include "platform/os/ipc.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/named_mutex.h"
#include "platform/rtl/sync.h"
#include "tests/support/runtime_dir.h"
#include "tests/support/self_child.h"

extern char** environ;

namespace os {
namespace {

namespace fs = std::filesystem;
using ui::HWND;
using ui::LPARAM;
using ui::LRESULT;
using ui::UINT;
using ui::WPARAM;

constexpr rtl::StringView kClass = u"TPUtilWindow";
constexpr rtl::StringView kTitle = u"Zentick IPC test";

// ---- Text of WM_COPYDATA -------------------------------------------------------------------------------

TEST(CopyDataText, StopsAtTheFirstNulWithinTheDeclaredWholeUnits) {
  // clang-format off
  struct Case { const char* what; std::u16string data; uint32_t cbData; bool nullData; const char16_t* text; };
  const Case cases[] = {
      {"no bytes",                 u"abc",            0,  false, u""},
      {"null data",                u"",               8,  true,  u""},
      {"terminated",               {u"abc\0", 4},     8,  false, u"abc"},
      {"unterminated",             u"abcd",           8,  false, u"abcd"},
      {"NUL inside",               {u"ab\0cd", 5},    10, false, u"ab"},
      {"declared short of it",     u"abcdef",         4,  false, u"ab"},
      {"odd count floored",        u"abcd",           7,  false, u"abc"},
      {"a single byte",            u"a",              1,  false, u""},
  };
  // clang-format on
  for (const Case& c : cases) {
    ui::COPYDATASTRUCT cds;
    cds.dwData = 1;
    cds.cbData = c.cbData;
    cds.lpData = c.nullData ? nullptr : c.data.data();
    rtl::String text = u"stale";
    EXPECT_TRUE(CopyDataText(&cds, text)) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
  }
  rtl::String text = u"stale";
  EXPECT_TRUE(CopyDataText(nullptr, text));
  EXPECT_EQ(text, u"");
}

TEST(CopyDataText, ReadsAnUnalignedBufferAndRefusesMoreThanTheLimit) {
  std::vector<unsigned char> bytes(kMaxCopyDataBytes + 2, 0);
  const char16_t hi[] = u"hi";
  std::memcpy(bytes.data() + 1, hi, sizeof hi);
  ui::COPYDATASTRUCT cds;
  cds.lpData = bytes.data() + 1;
  cds.cbData = sizeof hi;
  rtl::String text;
  EXPECT_TRUE(CopyDataText(&cds, text));
  EXPECT_EQ(text, u"hi");

  cds.lpData = bytes.data();
  cds.cbData = kMaxCopyDataBytes;
  EXPECT_TRUE(CopyDataText(&cds, text));
  cds.cbData = kMaxCopyDataBytes + 2;
  text = u"stale";
  EXPECT_FALSE(CopyDataText(&cds, text));
  EXPECT_EQ(text, u"");
}

// ---- Windows of this process ---------------------------------------------------------------------------

struct Delivery {
  UINT msg;
  WPARAM w;
  LPARAM l;
  uintptr_t dwData;
  rtl::String text;
  bool onMainThread;
};

// A message window of the main thread that records what reaches it.
class RecordingWindow {
 public:
  RecordingWindow() {
    hwnd = ui::CreateMessageWindow(
        [this](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
          Delivery d{msg, w, l, 0, {}, rtl::IsMainThread()};
          if (msg == ui::WM_COPYDATA) {
            auto* cds = reinterpret_cast<const ui::COPYDATASTRUCT*>(l);
            d.dwData = cds->dwData;
            CopyDataText(cds, d.text);
          }
          log.push_back(d);
          return onMessage ? onMessage(msg, w, l) : 0;
        },
        kClass, kTitle);
  }
  ~RecordingWindow() { ui::DestroyWindow(hwnd); }

  HWND hwnd = 0;
  std::vector<Delivery> log;
  std::function<LRESULT(UINT, WPARAM, LPARAM)> onMessage;
};

class IpcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registered first, so that this process's numbers differ from those of a fresh child's.
    ui::RegisterWindowMessage(u"ZtParentOnly");
    activation_ = ui::RegisterWindowMessage(u"VLMActivateApplication");
    ASSERT_TRUE(runtime_.Enter("/tmp/zt-ipc-XXXXXX"));
  }
  void TearDown() override {
    ui::RunUntilIdle();
    runtime_.Leave();
  }

  std::vector<std::string> SocketFiles() {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(RuntimeFolder()))
      if (e.path().filename().string().starts_with("window-")) r.push_back(e.path().string());
    return r;
  }

  zt::test::PrivateRuntimeDir runtime_;
  UINT activation_ = 0;
};

TEST_F(IpcTest, AListenerIsFoundByExactClassAndTitleUntilItCloses) {
  RecordingWindow win;
  auto listener = TWindowListener::Open(win.hwnd, kClass, kTitle);
  ASSERT_TRUE(listener);
  EXPECT_EQ(SocketFiles(), std::vector<std::string>{listener->Address()});
  EXPECT_EQ(fs::path(listener->Address()).parent_path(), fs::path(RuntimeFolder()));

  std::vector<TRemoteWindow> found = FindWindows(kClass, kTitle);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Address, listener->Address());
  EXPECT_EQ(found[0].ClassName, kClass);
  EXPECT_EQ(found[0].Title, kTitle);
  EXPECT_EQ(found[0].ProcessId, getpid());
  EXPECT_EQ(FindWindows(u"", u"").size(), 1u);
  EXPECT_EQ(FindWindows(kClass, u"").size(), 1u);
  EXPECT_TRUE(FindWindows(kClass, u"zentick ipc test").empty());
  EXPECT_TRUE(FindWindows(u"TPUTILWINDOW", kTitle).empty());

  listener->SetTitle(u"Renamed");
  EXPECT_TRUE(FindWindows(kClass, kTitle).empty());
  EXPECT_EQ(FindWindows(kClass, u"Renamed").size(), 1u);

  listener.reset();
  EXPECT_TRUE(SocketFiles().empty());
  EXPECT_TRUE(FindWindows(u"", u"").empty());
  EXPECT_FALSE(TWindowListener::Open(0x7FFFFFF0, kClass, kTitle));  // no such window
}

TEST_F(IpcTest, SocketsLeftByEndedProgramsAreRemovedWhenWindowsAreListed) {
  const std::string stale = RuntimeFolder() + "/window-1-0000000000000000.sock";
  const std::string other = RuntimeFolder() + "/mutex-x.lock";
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, stale.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);  // bound, never listened on: connecting is refused, as for a program that died
  std::ofstream(other) << "x";

  RecordingWindow win;
  auto listener = TWindowListener::Open(win.hwnd, kClass, kTitle);
  ASSERT_TRUE(listener);
  EXPECT_EQ(FindWindows(u"", u"").size(), 1u);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(listener->Address()));
}

// A killed program leaves its socket; the next program that listens removes it without waiting for a scan,
// and keeps what belongs to a running process or to another user.
TEST_F(IpcTest, OpeningAListenerRemovesTheSocketsOfKilledPrograms) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  auto bound = [](const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);  // never listened on, as the socket of a killed program
    return ok;
  };
  const std::string dead = "window-" + std::to_string(child) + "-";
  const std::string killed = RuntimeFolder() + "/" + dead + "0123456789abcdef.sock";
  const std::string running = RuntimeFolder() + "/window-1-0123456789abcdef.sock";  // init always runs
  const std::string others = RuntimeFolder() + "/" + dead + "fedcba9876543210.sock";
  ASSERT_TRUE(bound(killed));
  ASSERT_TRUE(bound(running));
  ASSERT_TRUE(bound(others));
  // Only root can give a socket away; otherwise it is the user's own and goes as well.
  const bool givenAway = chown(others.c_str(), 65534, 65534) == 0;  // nobody

  RecordingWindow win;
  auto listener = TWindowListener::Open(win.hwnd, kClass, kTitle);
  ASSERT_TRUE(listener);
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_EQ(fs::exists(others), givenAway);
  EXPECT_TRUE(fs::exists(listener->Address()));
}

TEST_F(IpcTest, MessagesToThisProcessesOwnListenerAreDeliveredDirectly) {
  RecordingWindow win;
  win.onMessage = [&](UINT msg, WPARAM w, LPARAM) -> LRESULT { return msg == activation_ ? 40 + w : 0; };
  auto listener = TWindowListener::Open(win.hwnd, kClass, kTitle);
  ASSERT_TRUE(listener);
  std::vector<TRemoteWindow> found = FindWindows(kClass, kTitle);
  ASSERT_EQ(found.size(), 1u);

  LRESULT r = 0;
  EXPECT_TRUE(SendWindowMessage(found[0], activation_, 2, 0, &r));  // the caller is the window's own thread
  EXPECT_EQ(r, 42);
  EXPECT_TRUE(SendWindowMessageTimeout(found[0], activation_, 1, 0, 1000, &r));
  EXPECT_EQ(r, 41);
  const char16_t text[] = u"note";
  ui::COPYDATASTRUCT cds{5, sizeof text, text};
  EXPECT_TRUE(SendWindowMessage(found[0], ui::WM_COPYDATA, 9, reinterpret_cast<LPARAM>(&cds), &r));
  EXPECT_TRUE(PostWindowMessage(found[0], activation_, 3, 0));
  EXPECT_FALSE(SendWindowMessage(found[0], ui::WM_USER + 1, 0, 0, &r));  // does not cross
  ui::RunUntilIdle();

  ASSERT_EQ(win.log.size(), 4u);
  EXPECT_EQ(win.log[2].msg, ui::WM_COPYDATA);
  EXPECT_EQ(win.log[2].dwData, 5u);
  EXPECT_EQ(win.log[2].text, u"note");
  EXPECT_EQ(win.log[3].msg, activation_);
  EXPECT_EQ(win.log[3].w, 3u);
}

// Programs of the user that connect and send nothing, or half a request, hold up no one else: the listener
// answers others at once.
TEST_F(IpcTest, SilentPeersDoNotDelayOthers) {
  RecordingWindow win;
  auto listener = TWindowListener::Open(win.hwnd, kClass, kTitle);
  ASSERT_TRUE(listener);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, listener->Address().c_str());
  std::vector<int> silent;
  for (int i = 0; i < 4; ++i) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Half of them send the start of a header and no more.
    if (i % 2) {
      ASSERT_EQ(send(fd, "MWTZ\x02", 5, MSG_NOSIGNAL), 5);
    }
    silent.push_back(fd);
  }
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(FindWindows(kClass, kTitle).size(), 1u);
  EXPECT_EQ(FindWindows(kClass, kTitle).size(), 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  for (int fd : silent) close(fd);
}

// A scan that meets a listener as it opens must not take it for a dead one and remove its socket.
TEST_F(IpcTest, AListenerBeingOpenedIsNotRemovedByAScan) {
  std::atomic<bool> stop{false};
  std::thread scanner([&] {
    while (!stop) FindWindows(u"", u"");
  });
  RecordingWindow win;
  int lost = 0;
  for (int i = 0; i < 600 && lost == 0; ++i) {
    auto listener = TWindowListener::Open(win.hwnd, kClass, kTitle);
    ASSERT_TRUE(listener);
    if (!fs::exists(listener->Address())) ++lost;
  }
  stop = true;
  scanner.join();
  EXPECT_EQ(lost, 0);
}

TEST_F(IpcTest, AListenerCannotBeOpenedWhereTheSocketPathWouldBeTooLong) {
  const std::string deep = runtime_.Path() + "/" + std::string(100, 'd');
  ASSERT_TRUE(fs::create_directory(deep));
  ASSERT_EQ(chmod(deep.c_str(), 0700), 0);
  setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
  RecordingWindow win;
  EXPECT_FALSE(TWindowListener::Open(win.hwnd, kClass, kTitle));
}

// ---- Another process -----------------------------------------------------------------------------------

// Starts a fresh copy of this test program that runs only the child side below, in the given mode, with
// its output in logFile.
pid_t StartChild(const std::string& mode, const std::vector<std::string>& env, const std::string& logFile) {
  std::vector<std::string> vars = {"ZT_IPC_CHILD=" + mode, "ZT_IPC_PARENT=" + std::to_string(getpid()),
                                   // a child that gives up its user cannot be inspected
                                   "ASAN_OPTIONS=detect_leaks=0"};
  vars.insert(vars.end(), env.begin(), env.end());
  return zt::test::StartSelfAsChild("IpcChild.Run", vars, logFile);
}

// Runs this thread's loop until the child ends; its exit code, or -1 when it had to be stopped.
int RunLoopUntilChildEnds(pid_t pid) {
  int status = 0;
  bool ended = false;
  ui::RunUntil([&] { return ended = ended || waitpid(pid, &status, WNOHANG) == pid; }, 30000);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(IpcTest, AnotherProcessOfTheUserReachesTheWindowOnItsThread) {
  const UINT hold = ui::RegisterWindowMessage(u"ZtHold");
  ui::RegisterWindowMessage(u"ZtSlow");  // known here, so that only its withdrawal keeps it away
  const UINT closeListener = ui::RegisterWindowMessage(u"ZtCloseListener");
  EXPECT_NE(activation_, ui::kFirstRegisteredMessage);  // the child's number for it is another
  const std::string fifo = runtime_.Path() + "/hold.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  RecordingWindow win;
  std::unique_ptr<TWindowListener> listener;
  win.onMessage = [&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
    if (msg == activation_) return w == 2 ? 1 : 0;
    if (msg == ui::WM_COPYDATA) return 7;
    if (msg == hold) {
      // Keeps this thread busy until the child has given up waiting for the message behind this one.
      std::ifstream(fifo).get();
      return 0;
    }
    if (msg == closeListener) {
      listener.reset();  // ends the listener from within the message it delivered
      return 5;
    }
    return 0;
  };
  listener = TWindowListener::Open(win.hwnd, kClass, kTitle);
  ASSERT_TRUE(listener);

  const std::string log = runtime_.Path() + "/child.log";
  pid_t child = StartChild("peer", {"ZT_IPC_FIFO=" + fifo}, log);
  ASSERT_GT(child, 0);
  EXPECT_EQ(RunLoopUntilChildEnds(child), 0) << ReadFile(log);

  EXPECT_FALSE(listener);
  std::vector<UINT> seen;
  for (const Delivery& d : win.log) {
    seen.push_back(d.msg);
    EXPECT_TRUE(d.onMainThread);
  }
  ASSERT_EQ(seen, (std::vector<UINT>{activation_, ui::WM_COPYDATA, activation_, hold, closeListener}));
  EXPECT_EQ(win.log[0].w, 2u);
  EXPECT_EQ(win.log[0].l, 0);
  EXPECT_EQ(win.log[1].w, 0x1234u);
  EXPECT_EQ(win.log[1].dwData, 1u);
  EXPECT_EQ(win.log[1].text, u"Hello");
  EXPECT_EQ(win.log[2].w, 3u);
  EXPECT_EQ(win.log[2].l, 4);
  EXPECT_TRUE(SocketFiles().empty());
}

TEST_F(IpcTest, AConnectionFromAnotherUserIsRefusedAndLoggedOnce) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start a process of another user";
  RecordingWindow win;
  auto listener = TWindowListener::Open(win.hwnd, kClass, kTitle);
  ASSERT_TRUE(listener);
  // Open the way to the socket for everyone, so that only the listener's own check stands in the way.
  ASSERT_EQ(chmod(runtime_.Path().c_str(), 0711), 0);
  ASSERT_EQ(chmod(RuntimeFolder().c_str(), 0711), 0);  // computed before the folder is opened up
  ASSERT_EQ(chmod(listener->Address().c_str(), 0666), 0);

  const std::string log = "/tmp/zt-ipc-foreign-" + std::to_string(getpid()) + ".log";
  testing::internal::CaptureStderr();
  pid_t child = StartChild("foreign", {"ZT_IPC_ADDRESS=" + listener->Address()}, log);
  int code = child > 0 ? RunLoopUntilChildEnds(child) : -1;
  std::string stderrText = testing::internal::GetCapturedStderr();
  std::string childLog = ReadFile(log);
  fs::remove(log);
  ASSERT_GT(child, 0);
  EXPECT_EQ(code, 0) << childLog;

  EXPECT_TRUE(win.log.empty());
  size_t lines = 0;
  for (size_t at = stderrText.find("Ignored a window message from user"); at != std::string::npos;
       at = stderrText.find("Ignored a window message from user", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << stderrText;
  chmod(runtime_.Path().c_str(), 0700);
}

// The other side of the tests above: runs only in a child that one of them started.
TEST(IpcChild, Run) {
  const char* mode = std::getenv("ZT_IPC_CHILD");
  if (!mode) GTEST_SKIP() << "runs only as the child of another test";
  const UINT activation = ui::RegisterWindowMessage(u"VLMActivateApplication");

  if (std::string(mode) == "foreign") {
    passwd* nobody = getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    ASSERT_EQ(setgroups(0, nullptr), 0);
    ASSERT_EQ(setgid(gid), 0);
    ASSERT_EQ(setuid(uid), 0);
    const std::string address = std::getenv("ZT_IPC_ADDRESS");
    // The socket can be reached...
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, address.c_str());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
    close(fd);
    // ...but the listener answers nothing and delivers nothing.
    TRemoteWindow w;
    EXPECT_FALSE(QueryWindow(address, w));
    w.Address = address;
    LRESULT r = 0;
    EXPECT_FALSE(SendWindowMessageTimeout(w, activation, 2, 0, 5000, &r));
    return;
  }

  ASSERT_EQ(std::string(mode), "peer");
  std::vector<TRemoteWindow> found = FindWindows(kClass, kTitle);
  ASSERT_EQ(found.size(), 1u);
  const TRemoteWindow w = found[0];
  EXPECT_EQ(w.ProcessId, std::atoi(std::getenv("ZT_IPC_PARENT")));
  EXPECT_TRUE(FindWindows(kClass, u"zentick ipc test").empty());

  LRESULT r = -1;
  EXPECT_TRUE(SendWindowMessageTimeout(w, activation, 2, 0, 10000, &r));
  EXPECT_EQ(r, 1);

  const char16_t text[] = u"Hello\0junk";
  ui::COPYDATASTRUCT cds{1, sizeof text - 3, text};  // an odd count, cut into the text after the NUL
  EXPECT_TRUE(SendWindowMessage(w, ui::WM_COPYDATA, 0x1234, reinterpret_cast<LPARAM>(&cds), &r));
  EXPECT_EQ(r, 7);

  EXPECT_TRUE(PostWindowMessage(w, activation, 3, 4));

  // A name the receiver never registered reaches no window there: what an unknown message is answered.
  r = -1;
  EXPECT_TRUE(SendWindowMessage(w, ui::RegisterWindowMessage(u"ZtUnknownToParent"), 0, 0, &r));
  EXPECT_EQ(r, 0);

  // Process-local numbers and posted WM_COPYDATA do not cross; neither does more than the limit.
  EXPECT_FALSE(SendWindowMessage(w, ui::WM_USER + 1, 0, 0, &r));
  EXPECT_FALSE(PostWindowMessage(w, ui::WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
  std::vector<unsigned char> big(kMaxCopyDataBytes + 2, 'x');
  ui::COPYDATASTRUCT bigData{1, static_cast<uint32_t>(big.size()), big.data()};
  EXPECT_FALSE(SendWindowMessage(w, ui::WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&bigData), &r));

  // The receiver's thread is held by the first message; the second times out here and is withdrawn there.
  EXPECT_TRUE(PostWindowMessage(w, ui::RegisterWindowMessage(u"ZtHold"), 0, 0));
  EXPECT_FALSE(SendWindowMessageTimeout(w, ui::RegisterWindowMessage(u"ZtSlow"), 0, 0, 200, &r));
  std::ofstream(std::getenv("ZT_IPC_FIFO")) << "go";

  r = -1;
  EXPECT_TRUE(SendWindowMessage(w, ui::RegisterWindowMessage(u"ZtCloseListener"), 0, 0, &r));
  EXPECT_EQ(r, 5);
  EXPECT_TRUE(FindWindows(kClass, kTitle).empty());
}

}  // namespace
}  // namespace os
