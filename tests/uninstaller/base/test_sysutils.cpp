/*
 * Checks macro expansion, version comparison, folder removal, program starts, delayed commands and
 * messages to other programs' windows, for the most part on real files, processes and windows.
 * Timer tests move a VirtualClock by hand and then run the message loop, so they need no real
 * waiting. The window tests share a fixture with a private runtime folder and a counting
 * replacement for the pause after a send. One of them starts this same test program again as a
 * child, where ClockStandIn.Run plays the other side.
 */
#include "uninstaller/base/sysutils.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/os/filesystem.h"
#include "platform/os/named_mutex.h"
#include "platform/os/process.h"
#include "platform/ui/loop.h"
#include "tests/support/runtime_dir.h"
#include "tests/support/scoped_env.h"
#include "tests/support/self_child.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace xu {
namespace {

namespace fs = std::filesystem;
using zt::test::TempDir;

// A missing file reads as an empty text, so comparing with a non-empty text also shows that the
// file is there.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// ---- Path macros ---------------------------------------------------------------------------------------

TEST(ExpandMacros, BuiltInMacrosAreCaseSensitiveAndExenIsTheBareFileName) {
  const TXuSystemValues& v = SystemValues();
  const String program = os::ProgramPath();
  // The name starts one past the last slash: "/opt/a/prog" gives "prog". Without a slash, npos + 1
  // wraps to 0 and the whole text is the name.
  EXPECT_EQ(v.ProgramFileName, program.substr(program.rfind(u'/') + 1));
  EXPECT_EQ(ExpandMacros(u"<exen>"), v.ProgramFileName);
  // Both macros together make up the full path, so <exe> has to be the folder with its closing
  // slash.
  EXPECT_EQ(ExpandMacros(u"<exe><exen>"), program);
  EXPECT_EQ(ExpandMacros(u"<EXE>x<Tmp>"), u"<EXE>x<Tmp>");
  EXPECT_EQ(ExpandMacros(u"a<data>b"), u"ab");
  EXPECT_EQ(ExpandMacros(u"<tmp>|<win>|<sys>"), v.TempFolder + u"|/usr/|/usr/lib/");
  EXPECT_EQ(ExpandMacros(u"<user>@<com>"), v.UserName + u"@" + v.ComputerName);
}

TEST(ExpandMacros, RegisteredExpandersRunInOrderAfterTheBuiltInOneThenTheFormatMacros) {
  // Each of the two expanders replaces one occurrence. For "<up>x<one>" the first gives
  // "<up>x<two>", the second "<up>x<data>2", and the closing <up> step "X<DATA>2". Run the other
  // way round, "<two>" would be left in the text.
  TXStringFunctionHolder* first = RegisterStringFunction([](const String& s) {
    String r = s;
    if (auto at = r.find(u"<one>"); at != String::npos) r.replace(at, 5, u"<two>");
    return r;
  });
  TXStringFunctionHolder* second = RegisterStringFunction([](const String& s) {
    String r = s;
    if (auto at = r.find(u"<two>"); at != String::npos) r.replace(at, 5, u"<data>2");
    return r;
  });
  // The built-in expander has run before "<data>" appears, so it stays; "<up>" applies last.
  EXPECT_EQ(ExpandMacros(u"<up>x<one>"), u"X<DATA>2");
  UnregisterStringFunction(first);
  EXPECT_EQ(ExpandMacros(u"<one>"), u"<one>");
  UnregisterStringFunction(second);
  UnregisterStringFunction(second);  // no longer there: nothing happens
  EXPECT_EQ(ExpandMacros(u"<two>"), u"<two>");
}

// ---- Numbers and versions ------------------------------------------------------------------------------

TEST(SysUtils, VersionTextsCompareAsIntegerTuples) {
  // clang-format off
  struct Case { const char16_t* a; const char16_t* b; int sign; };
  const Case cases[] = {
      {u"1.10", u"1.9", 1},
      {u"1.9", u"1.10", -1},
      {u"2", u"1.99.99.99", 1},
      {u"1.2.3.4", u"1.2.3.4", 0},
      {u"1.2", u"1.2.0.1", -1},
      {u"1.2.3.10", u"1.2.3.9", 1},
      {u"", u"0.0.0.0", 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    const int r = CompareVersionText(c.a, c.b);
    // Reduces the result to -1, 0 or 1, because its sign is what counts, not its size.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << rtl::StringToUtf8(c.a) << " vs " << rtl::StringToUtf8(c.b);
  }
}

TEST(SysUtils, FractionOfNumberAndFileInformation) {
  // The digits of the number move behind the decimal point, so the divisor depends on their count:
  // 123 is divided by 1000, 7 by 10.
  EXPECT_DOUBLE_EQ(FractionOfNumber(123), 0.123);
  EXPECT_DOUBLE_EQ(FractionOfNumber(100), 0.1);
  EXPECT_DOUBLE_EQ(FractionOfNumber(0), 0);
  EXPECT_DOUBLE_EQ(FractionOfNumber(7), 0.7);

  TempDir dir("zt-xu-sys");
  WriteFile(dir.Path("f.bin"), "12345");
  EXPECT_EQ(GetFileSize64(dir.RtlPath("f.bin")), 5);
  // A missing file has size -1, which keeps it apart from an empty one, while its date is plain 0.
  EXPECT_EQ(GetFileSize64(dir.RtlPath("missing")), -1);
  EXPECT_EQ(GetFileDateTime(dir.RtlPath("missing")), 0);
  EXPECT_EQ(FileVersionText(dir.RtlPath("f.bin")), u"0.0.0.0");
  // Starts with non-zero parts so that the comparison below proves that a failed call clears them.
  TXVersion parts{1, 2, 3, 4};
  EXPECT_FALSE(GetFileVersionParts(dir.RtlPath("f.bin"), parts));
  EXPECT_EQ(parts, (TXVersion{0, 0, 0, 0}));

  // 2020-01-02 03:04:05 local time.
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so 120 and 0 mean January 2020. The -1 in tm_isdst
  // leaves it to mktime to find out whether summer time applies.
  t.tm_year = 120;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 3;
  t.tm_min = 4;
  t.tm_sec = 5;
  t.tm_isdst = -1;
  const time_t secs = mktime(&t);
  // The two entries are the access time and the modification time. mktime has turned local time
  // into seconds since the epoch, so GetFileDateTime must convert back to local time to give the
  // same fields.
  timespec times[2] = {{secs, 0}, {secs, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.Path("f.bin").c_str(), times, 0), 0);
  int year, month, day, hour, minute, second, ms;
  const rtl::TDateTime dt = GetFileDateTime(dir.RtlPath("f.bin"));
  rtl::DecodeDate(dt, year, month, day);
  rtl::DecodeTime(dt, hour, minute, second, ms);
  EXPECT_EQ((std::array{year, month, day, hour, minute, second}), (std::array{2020, 1, 2, 3, 4, 5}));
}

// ---- Removing folders ----------------------------------------------------------------------------------

TEST(DeleteFolderTree, RemovesTheTreeAndItsLinksButNothingTheLinksPointAt) {
  TempDir dir("zt-xu-del");
  fs::create_directories(dir.Path("outside/deep"));
  WriteFile(dir.Path("outside/keep.txt"), "keep");
  WriteFile(dir.Path("outside/deep/keep2.txt"), "keep");
  fs::create_directories(dir.Path("tree/sub/subsub"));
  WriteFile(dir.Path("tree/a.txt"), "a");
  WriteFile(dir.Path("tree/sub/b.txt"), "b");
  WriteFile(dir.Path("tree/sub/subsub/c.txt"), "c");
  // A read-only file can still be removed, as that depends on the rights of its folder. The next
  // line takes the write right from a folder that holds a file, which a user other than root must
  // get back before c.txt can go.
  chmod(dir.Path("tree/sub/b.txt").c_str(), 0444);
  chmod(dir.Path("tree/sub/subsub").c_str(), 0555);
  fs::create_directory_symlink(dir.Path("outside"), dir.Path("tree/link-to-folder"));
  fs::create_directory_symlink(dir.Path("outside"), dir.Path("tree/sub/link2"));
  fs::create_symlink(dir.Path("outside/keep.txt"), dir.Path("tree/link-to-file"));
  fs::create_symlink(dir.Path("nowhere"), dir.Path("tree/dangling"));

  EXPECT_TRUE(DeleteFolderTree(dir.RtlPath("tree"), true));
  // symlink_status looks at the name itself. A plain exists would follow a link and report one
  // with a missing target as gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.Path("tree"))));
  EXPECT_EQ(ReadAll(dir.Path("outside/keep.txt")), "keep");
  EXPECT_EQ(ReadAll(dir.Path("outside/deep/keep2.txt")), "keep");

  // A folder named by a link: the link goes, the folder it points at stays whole.
  fs::create_directory_symlink(dir.Path("outside"), dir.Path("alias"));
  // With a closing slash the system would resolve the name to the folder behind the link, so the
  // slash must not lead the removal there.
  EXPECT_TRUE(DeleteFolderTree(dir.RtlPath("alias/"), true));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.Path("alias"))));
  EXPECT_EQ(ReadAll(dir.Path("outside/deep/keep2.txt")), "keep");
}

TEST(DeleteFolderTree, WithoutRecursionKeepsSubfoldersAndFails) {
  TempDir dir("zt-xu-del");
  fs::create_directories(dir.Path("tree/sub"));
  WriteFile(dir.Path("tree/a.txt"), "a");
  WriteFile(dir.Path("tree/sub/b.txt"), "b");
  // The folder's own file goes, but the subfolder keeps the folder from being empty, hence false.
  // The result speaks of the whole folder, so false does not mean that nothing was removed.
  EXPECT_FALSE(DeleteFolderTree(dir.RtlPath("tree"), false));
  EXPECT_FALSE(fs::exists(dir.Path("tree/a.txt")));
  EXPECT_TRUE(fs::exists(dir.Path("tree/sub/b.txt")));
  EXPECT_FALSE(DeleteFolderTree(dir.RtlPath("missing"), true));
  WriteFile(dir.Path("file"), "x");
  // The name of a plain file is refused and the file stays.
  EXPECT_FALSE(DeleteFolderTree(dir.RtlPath("file"), true));
  EXPECT_TRUE(fs::exists(dir.Path("file")));
}

// A file system on which removing one file fails.
class StubbornFile : public os::FileSystem {
 public:
  explicit StubbornFile(std::string path) : path_(std::move(path)) {}
  int RemoveFile(const std::string& path) override {
    // Zero means success for these calls and an errno value means failure. The path is compared as
    // text, so DeleteFolderTree has to build it in the same spelling as the test.
    return path == path_ ? EACCES : os::FileSystem::RemoveFile(path);
  }

 private:
  std::string path_;
};

TEST(DeleteFolderTree, AFileThatCannotGoMakesItFailWithTheRestRemoved) {
  TempDir dir("zt-xu-del");
  fs::create_directories(dir.Path("tree/sub"));
  WriteFile(dir.Path("tree/a.txt"), "a");
  WriteFile(dir.Path("tree/sub/b.txt"), "b");
  StubbornFile stubborn(dir.Path("tree/sub/b.txt"));
  // Locals are destroyed in reverse order: the scope ends first, then stubborn, and dir last, so
  // the scope is over by the time the temporary folder object goes.
  os::ScopedFileSystem scope(stubborn);
  EXPECT_FALSE(DeleteFolderTree(dir.RtlPath("tree"), true));
  // One failure does not end the work: the file beside the failing subfolder is removed all the
  // same.
  EXPECT_FALSE(fs::exists(dir.Path("tree/a.txt")));
  EXPECT_TRUE(fs::exists(dir.Path("tree/sub/b.txt")));
}

TEST(DeleteFolderTree, RefusesTheRootTheHomeFolderAndTheSpecialFolders) {
  TempDir dir("zt-xu-home");
  zt::test::ScopedEnv env;
  env.Set("HOME", dir.Path());
  env.Set("XDG_CONFIG_HOME", dir.Path(".config"));
  fs::create_directories(dir.Path(".config"));
  fs::create_directories(dir.Path("Docs"));
  fs::create_directories(dir.Path("mine"));
  WriteFile(dir.Path(".config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
  WriteFile(dir.Path("Docs/d.txt"), "d");
  WriteFile(dir.Path("mine/m.txt"), "m");
  // A link is judged by its target. This one leads to the home folder and is refused below, while
  // "alias" in the first removal test leads to an ordinary folder and is removed.
  fs::create_directory_symlink(dir.Path(), dir.Path("mine/home-link"));

  // Several spellings lead to the same folders: a closing slash, a way through "..", and a link.
  // Comparing the names as plain text would miss these.
  for (const std::string& f : {std::string("/"), dir.Path(), dir.Path() + "/", dir.Path("Docs"),
                               dir.Path("Docs/../Docs"), dir.Path(".config"), dir.Path("mine/home-link")}) {
    EXPECT_TRUE(IsProtectedFolder(rtl::Utf8ToString(f))) << f;
    EXPECT_FALSE(DeleteFolderTree(rtl::Utf8ToString(f), true)) << f;
  }
  // An empty name counts as protected too, though it names no folder.
  EXPECT_TRUE(IsProtectedFolder(u""));
  EXPECT_EQ(ReadAll(dir.Path("Docs/d.txt")), "d");

  // "mine" is no special folder; it is this call that makes the removal below refuse it.
  ProtectFolder(rtl::Utf8ToString(dir.Path("mine")));
  EXPECT_FALSE(DeleteFolderTree(rtl::Utf8ToString(dir.Path("mine")), true));
  EXPECT_EQ(ReadAll(dir.Path("mine/m.txt")), "m");
}

// ---- Programs ------------------------------------------------------------------------------------------

TEST(RunProgram, StartsInTheProgramsOwnFolderAndWaitsForItsEnd) {
  TempDir dir("zt-xu-run");
  fs::create_directories(dir.Path("bin"));
  fs::create_directories(dir.Path("work"));
  const std::string script = dir.Path("bin/where.sh");
  // The script writes its working folder and a line end to the file named by its first argument,
  // then adds the second argument without a line end. The file thus shows both where it ran and
  // how its arguments arrived.
  WriteFile(script, "#!/bin/sh\npwd > \"$1\"\nprintf '%s' \"$2\" >> \"$1\"\n");
  chmod(script.c_str(), 0755);
  int error = -1;
  // The empty folder argument makes the program start in its own folder, "bin". "a b" has to
  // arrive as one argument, not split at the space. The output is read right after the call, so
  // the call must wait for the program's end.
  ASSERT_TRUE(RunProgram(rtl::Utf8ToString(script), {rtl::Utf8ToString(dir.Path("out1")), u"a b"}, u"", error,
                         false, true, true));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(ReadAll(dir.Path("out1")), dir.Path("bin") + "\na b");

  // Here a working folder is given and wins over the program's own. The empty second argument
  // leaves nothing after the line end.
  ASSERT_TRUE(RunProgram(rtl::Utf8ToString(script), {rtl::Utf8ToString(dir.Path("out2")), u""},
                         rtl::Utf8ToString(dir.Path("work")), error, false, false, true));
  EXPECT_EQ(ReadAll(dir.Path("out2")), dir.Path("work") + "\n");

  // A program that cannot be started gives false, with the system's error number in error.
  EXPECT_FALSE(RunProgram(rtl::Utf8ToString(dir.Path("bin/none")), {}, u"", error));
  EXPECT_EQ(error, ENOENT);
}

// ---- Timers --------------------------------------------------------------------------------------------

TEST(Timers, StartOnceAndPostIntCommandFireOnceWithTheirArguments) {
  // Time stands still until Advance is called; RunUntilIdle then handles what has come due.
  ui::VirtualClock clock;
  int runs = 0;
  StartOnce(50, [&](rtl::TObject*) { ++runs; });
  std::vector<std::string> got;
  PostIntCommand(
      20,
      [&](int32_t command, uint8_t flag, const String& text, int32_t value, const String& args) {
        got.push_back(std::to_string(command) + " " + std::to_string(flag) + " " + rtl::StringToUtf8(text) +
                      " " + std::to_string(value) + " " + rtl::StringToUtf8(args));
      },
      104, 1, u"text", -7, u"args");
  // At 20 ms the command is due and the 50 ms timer is not, so runs is still 0.
  clock.Advance(20);
  ui::RunUntilIdle();
  EXPECT_EQ(got, std::vector<std::string>{"104 1 text -7 args"});
  EXPECT_EQ(runs, 0);
  clock.Advance(100);
  ui::RunUntilIdle();
  // Goes on for more than another full period, which would show a timer that fires again.
  clock.Advance(100);
  ui::RunUntilIdle();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(got.size(), 1u);
}

TEST(ScreenValues, SizesAreScaledAndTheBoldMessageFontIsTenPoints) {
  const TXuScreenValues& v = ScreenValues();
  // Compared with ScaleByDpi and not with fixed numbers, because the sizes depend on the screen's
  // resolution.
  EXPECT_EQ(v.Scaled16, ScaleByDpi(16));
  EXPECT_EQ(v.Scaled100, ScaleByDpi(100));
  EXPECT_GT(v.CaptionWidth, 0);
  EXPECT_EQ(v.MessageFontBold->Size(), 10);
  EXPECT_TRUE(v.MessageFontBold->Style().Contains(ui::fsBold));
  EXPECT_EQ(v.MessageFont->Name(), v.CaptionFont->Name());
}

// A command component that logs its hook.
class TProbeCommands : public TXCommandComponent {
 public:
  explicit TProbeCommands(rtl::TComponent* owner) : TXCommandComponent(owner) {}
  // Must be set before the first command arrives, as DoIntCommand uses it without a check. The
  // list belongs to the test and has to outlive the component.
  std::vector<std::string>* log = nullptr;
  // Does not call the base class, and the OnCommand event still comes: the event does not depend
  // on what the hook does.
  void DoIntCommand(int32_t command, uint8_t, const String& text, int32_t, const String&) override {
    log->push_back("hook " + std::to_string(command) + " " + rtl::StringToUtf8(text));
  }
};

TEST(Timers, PostCommandReachesTheHookThenTheEventAndNothingOnceTheComponentIsGone) {
  ui::VirtualClock clock;
  std::vector<std::string> log;
  auto* c = rtl::New<TProbeCommands>(nullptr);
  c->log = &log;
  c->SetOnCommand([&](int32_t command, uint8_t, const String&, int32_t, const String&) {
    log.push_back("event " + std::to_string(command));
  });
  PostCommand(c, 104, 0, u"t", 0, u"");
  clock.Advance(20);
  ui::RunUntilIdle();
  // Hook and event come at different times: after 20 ms just the hook has run, and the event has
  // followed by 50 ms.
  EXPECT_EQ(log, std::vector<std::string>{"hook 104 t"});
  clock.Advance(30);
  ui::RunUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"hook 104 t", "event 104"}));

  PostCommand(c, 105, 0, u"", 0, u"");
  // Frees the component while command 105 is still waiting. The command has to be dropped, or it
  // would reach a freed object; the log keeps its two entries.
  rtl::Free(c);
  clock.Advance(100);
  ui::RunUntilIdle();
  EXPECT_EQ(log.size(), 2u);

  auto* h = rtl::New<TXHandleComponent>(nullptr);
  // The window belongs to the component: it exists once Handle has been asked for and is destroyed
  // by Free.
  const ui::HWND window = h->Handle();
  EXPECT_TRUE(ui::IsWindow(window));
  rtl::Free(h);
  EXPECT_FALSE(ui::IsWindow(window));
}

// ---- Messages to running programs ----------------------------------------------------------------------

std::atomic<int> g_pauses{0};
// Takes the place of the pause after a send, so tests count pauses and do not sleep. It may run on
// a helper thread, which is why the counter is atomic.
void CountPause(uint32_t ms) {
  EXPECT_EQ(ms, 100u);
  ++g_pauses;
}

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // If this fails, the fatal assertion leaves SetUp and the test body does not run.
    ASSERT_TRUE(runtime_.Enter("/tmp/zt-xu-run-XXXXXX"));
    g_pauses = 0;
    SetSendPause(&CountPause);
  }
  void TearDown() override {
    // The pause function is shared by the whole process, so the counting one must not stay behind
    // for later tests. Waiting messages are then handled before the private runtime folder is
    // left.
    SetSendPause(nullptr);
    ui::RunUntilIdle();
    runtime_.Leave();
  }
  zt::test::PrivateRuntimeDir runtime_;
};

TEST_F(WindowsTest, CloseProgramWindowsSendsTheCloseRequestToExactTitlesOnly) {
  std::vector<std::pair<ui::UINT, ui::WPARAM>> got;
  const ui::HWND win = ui::CreateMessageWindow(
      [&](ui::UINT msg, ui::WPARAM w, ui::LPARAM) -> ui::LRESULT {
        got.emplace_back(msg, w);
        return 0;
      },
      ui::kUtilWindowClass, u"Zentick");
  // Makes the window known under its class and title, by which the senders look for it.
  auto listener = os::TWindowListener::Open(win, ui::kUtilWindowClass, u"Zentick");
  ASSERT_TRUE(listener);

  // The sends wait on this thread's window, so they run from another thread while this one handles them.
  auto closeFromAnotherThread = [&](const String& lines) {
    std::atomic<bool> done{false};
    bool result = false;
    // result is an ordinary bool: the helper thread writes it, and this thread reads it after
    // join. The window callback runs in the loop on this thread, so got needs no lock.
    std::thread t([&] {
      result = CloseProgramWindows(lines);
      done = true;
    });
    ui::RunUntil([&] { return done.load(); }, 20000);
    t.join();
    return result;
  };

  // The text holds one title per line. The first has no window and costs no pause; the second
  // gives one message and one pause.
  EXPECT_TRUE(closeFromAnotherThread(u"Other program\r\nZentick"));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, ActivationMessage());
  // The value 2 in this message asks for closing; ClockStandIn.Run below ends on it.
  EXPECT_EQ(got[0].second, 2u);
  EXPECT_EQ(g_pauses.load(), 1);

  // Titles must match in letter case as well, and empty lines match no window.
  EXPECT_FALSE(closeFromAnotherThread(u"ZENTICK\r\nzentick\r\n\r\n"));
  EXPECT_FALSE(closeFromAnotherThread(u""));
  EXPECT_EQ(got.size(), 1u);
  EXPECT_EQ(g_pauses.load(), 1);

  // Posting does not wait for the window, so it can be done from the window's own thread. The
  // message arrives when the loop runs.
  EXPECT_TRUE(PostMessageToWindows(ui::kUtilWindowClass, u"Zentick", ActivationMessage(), 3, 4));
  ui::RunUntil([&] { return got.size() == 2; }, 5000);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].second, 3u);
  EXPECT_EQ(g_pauses.load(), 1);  // posting does not pause
  // The listener was opened on this window, so it goes first.
  listener.reset();
  ui::DestroyWindow(win);
}

TEST_F(WindowsTest, IsAnyMutexOpenSkipsEmptyLinesAndIgnoresTheLocalPrefix) {
  EXPECT_FALSE(IsAnyMutexOpen(u""));
  EXPECT_FALSE(IsAnyMutexOpen(u"ZtXuNobody"));
  bool exists = false;
  // The name is found with or without "Local\" in the query. Once the holder is reset, the name no
  // longer counts as open.
  auto held = os::TNamedMutex::Create(u"Local\\ZtXuHeld", exists);
  ASSERT_TRUE(held);
  EXPECT_TRUE(IsAnyMutexOpen(u"\r\nZtXuHeld"));
  EXPECT_TRUE(IsAnyMutexOpen(u"ZtXuNobody\r\nLocal\\ZtXuHeld\r\n"));
  held.reset();
  EXPECT_FALSE(IsAnyMutexOpen(u"ZtXuHeld"));
}

// A stand-in of the clock program in a process of its own: it holds its lock and answers the close request
// on its message window, as the clock does, by ending.
pid_t StartClockStandIn(const std::string& logFile) {
  // Runs this test program again for the one test ClockStandIn.Run; the variable tells that test
  // that it is the child.
  return zt::test::StartSelfAsChild("ClockStandIn.Run", {"ZT_XU_CLOCK_CHILD=1"}, logFile);
}

TEST_F(WindowsTest, ARunningClockIsSeenByItsLockAndEndsOnTheCloseRequest) {
  // Undoes the counting pause that SetUp installed, as this test talks to a real second process.
  SetSendPause(nullptr);
  const std::string log = runtime_.Path() + "/clock.log";
  const pid_t child = StartClockStandIn(log);
  ASSERT_GT(child, 0);
  // Ready when its window can be found: it takes the lock before it opens the window.
  std::vector<os::TRemoteWindow> found;
  zt::test::WaitFor(
      [&] {
        // waitpid with WNOHANG gives 0 while the child runs, so a child that ended early stops the
        // wait at once and not after 60 seconds. The size check below then fails and shows the
        // log.
        return FindTopWindows(ui::kUtilWindowClass, u"Zentick stand-in", found) ||
               waitpid(child, nullptr, WNOHANG) != 0;
      },
      std::chrono::seconds(60));
  ASSERT_EQ(found.size(), 1u) << ReadAll(log);
  EXPECT_EQ(found[0].ProcessId, child);

  EXPECT_TRUE(IsAnyMutexOpen(u"\r\nZentick stand-in lock"));
  // The window belongs to the child, which runs its own message loop, so no helper thread is
  // needed here.
  EXPECT_TRUE(CloseProgramWindows(u"Zentick stand-in"));
  // The request reaches the window within its time-out; ending may take a loaded machine a while longer.
  int status = 0;
  // The wait also collects the child's exit status, so it must not be waited for again after
  // success.
  if (!zt::test::WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; },
                         std::chrono::seconds(60))) {
    // Ends the child by force and collects it, so that no process is left behind by a failed test.
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the stand-in did not end: " << ReadAll(log);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(log);
  EXPECT_FALSE(IsAnyMutexOpen(u"Zentick stand-in lock"));
  EXPECT_FALSE(CloseProgramWindows(u"Zentick stand-in"));
}

TEST(ClockStandIn, Run) {
  if (!std::getenv("ZT_XU_CLOCK_CHILD")) GTEST_SKIP() << "runs only as the child of another test";
  bool exists = false;
  // Taken before the window opens, because the parent treats the visible window as the sign that
  // the lock is held too.
  auto lock = os::TNamedMutex::Create(u"Local\\Zentick stand-in lock", exists);
  ASSERT_TRUE(lock);
  // A registered message has the same number in each process that registers the name, so it
  // matches what the parent sends.
  const ui::UINT activation = ui::RegisterWindowMessage(u"VLMActivateApplication");
  const ui::HWND win = ui::CreateMessageWindow(
      [&](ui::UINT msg, ui::WPARAM w, ui::LPARAM) -> ui::LRESULT {
        // The quit message ends ui::Run below, after which the test finishes normally and the
        // child exits with 0. Other messages are answered with 0 and have no effect.
        if (msg == activation && w == 2) ui::PostQuitMessage(0);
        return 0;
      },
      ui::kUtilWindowClass, u"Zentick stand-in");
  auto listener = os::TWindowListener::Open(win, ui::kUtilWindowClass, u"Zentick stand-in");
  ASSERT_TRUE(listener);
  ui::Run();
  listener.reset();
  ui::DestroyWindow(win);
}

}  // namespace
}  // namespace xu
