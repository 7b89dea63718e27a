/*
 * Exercises the application layer: command-line switches, version numbers, the core and
 * user-interface application objects, path macros and file helpers. Tests that read the time
 * install a clock with set values, and those that take instance mutexes also enter a private
 * runtime folder, so the order of set-up and tear-down matters. The command line, the time source,
 * the pending quit request, the registered macro expanders and the delete-retry sleep are
 * process-wide, and a test or fixture that changes one resets it. File tests work in a temporary
 * folder, apart from a few cases that use /proc for places where writing or deleting is refused.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/core/app.h"
#include "framework/core/io.h"
#include "framework/core/strings_x.h"
#include "platform/os/files.h"
#include "platform/os/named_mutex.h"
#include "platform/os/process.h"
#include "platform/rtl/datetime.h"
#include "tests/support/runtime_dir.h"
#include "tests/support/temp_dir.h"

namespace vl {
namespace {

namespace fs = std::filesystem;

// Stands in for the system clock with values that a test sets by hand. SetTimeSource receives a
// plain pointer to it, so the object has to stay alive for as long as it is installed.
class FixedTime : public rtl::TimeSource {
 public:
  // Day numbers whose fraction is the time of day, so 45000.75 means 18:00 on day 45000.
  rtl::TDateTime now = 0, utc = 0;
  // Held in 64 bits, which lets a test place the count just below the point where its low 32 bits
  // wrap.
  uint64_t ticks = 0;
  rtl::TDateTime Now() const override { return now; }
  rtl::TDateTime UtcNow() const override { return utc; }
  uint64_t TickCount() const override { return ticks; }
};

// Installs the clock before each test and takes it out afterwards. As clock_ is a member, it is
// still alive when TearDown detaches it.
class TimeFixture : public ::testing::Test {
 protected:
  void SetUp() override { rtl::SetTimeSource(&clock_); }
  void TearDown() override { rtl::SetTimeSource(nullptr); }
  FixedTime clock_;
};

// A private runtime folder, so instance mutexes of the tests meet no one else's.
class RuntimeFixture : public TimeFixture {
 protected:
  // A fatal failure in here skips the test body, but gtest still calls TearDown, which therefore
  // has to cope with a folder that was not entered.
  void SetUp() override {
    TimeFixture::SetUp();
    ASSERT_TRUE(runtime_.Enter("/tmp/zt-app-run-XXXXXX"));
  }
  void TearDown() override {
    // Undone in reverse: the folder was entered last and is left first, and the clock goes last.
    runtime_.Leave();
    // A terminated application leaves its quit request to the loop; take it here.
    if (ui::PendingQuit()) ui::Run();
    TimeFixture::TearDown();
  }
  // Entered for each test separately, so a mutex name taken in one test cannot block the next.
  zt::test::PrivateRuntimeDir runtime_;
};

// ---- Command line
// ------------------------------------------------------------------------------------------

TEST(CommandLine, SwitchesMatchWithoutRegardToCase) {
  const char* argv[] = {"zentick", "/A", "/LG:12", "/demo", "/file:/tmp/x.xui", "/lgx"};
  os::SetCommandLine(6, argv);
  auto params = rtl::MakeOwned<TXVLParams>();
  // The parameters took their own copy while being constructed, as the count of 6 below shows, so
  // the global command line can be cleared at once and does not reach other tests.
  os::SetCommandLine(0, nullptr);
  ASSERT_EQ(params->Params()->Count(), 6);
  // Entry 0 is compared with the real program path, not with the "zentick" passed above, and the
  // switches therefore start at index 1.
  EXPECT_EQ(params->Params()->Get(0), os::ProgramPath());

  struct Case {
    const char16_t* sw;
    int index;
  };
  // A switch that contains a colon matches the start of an argument, so "/lg:1" finds "/LG:12" at
  // 2. One without a colon has to equal the whole argument, so "/lg" finds neither "/LG:12" nor
  // "/lgx". A switch that is not found gives -1.
  const Case cases[] = {
      // clang-format off
      {u"/a", 1},       {u"/A", 1},      {u"/lg:", 2},  {u"/Lg:", 2},     {u"/lg", -1},  // whole arguments only
      {u"/lgx", 5},     {u"/demo", 3},   {u"/de", -1},  {u"/FILE:", 4},   {u"/start:", -1},
      {u"/lg:12", 2},   {u"/lg:1", 2},   {u"/a:", -1},
      // clang-format on
  };
  for (const auto& c : cases) EXPECT_EQ(params->IndexOfSwitch(c.sw), c.index) << rtl::StringToUtf8(c.sw);
  EXPECT_TRUE(params->IsAutoStart());
  EXPECT_TRUE(params->HasSwitch(u"/DEMO"));
  int i = params->IndexOfSwitch(u"/lg:");
  EXPECT_EQ(params->Params()->Get(i).substr(4), u"12");  // the value is the rest of the argument
}

// The search includes entry 0, where the program path is found by a whole match. Its first two
// characters plus a colon are searched as a prefix and fail, and a lone "/" has no colon, so it
// does not match although an absolute path starts with it.
TEST(CommandLine, TheProgramPathTakesPartInTheSearch) {
  const char* argv[] = {"zentick"};
  os::SetCommandLine(1, argv);
  auto params = rtl::MakeOwned<TXVLParams>();
  os::SetCommandLine(0, nullptr);
  EXPECT_FALSE(params->IsAutoStart());
  EXPECT_EQ(params->IndexOfSwitch(os::ProgramPath()), 0);
  EXPECT_EQ(params->IndexOfSwitch(os::ProgramPath().substr(0, 2) + u":"),
            -1);  // no colon in the path's start
  EXPECT_EQ(params->IndexOfSwitch(u"/"), -1);
}

// ---- Versions
// ----------------------------------------------------------------------------------------------

TEST(Versions, ParseFormatAndCompare) {
  struct Case {
    const char16_t* text;
    TXVersionNumber v;
  };
  // Each part is read on its own, and a bad one becomes 0 without stopping the rest: "1.x.3" gives
  // 1, 0, 3, 0. Parts after the fourth are dropped and blanks round a number are ignored. A part
  // has to fit 32 unsigned bits, so 4294967295 is kept while 4294967296 and -1 give 0.
  const Case cases[] = {
      {u"1.2", {1, 2, 0, 0}},   {u"1.2.3.4", {1, 2, 3, 4}},
      {u"", {0, 0, 0, 0}},      {u"a.b", {0, 0, 0, 0}},
      {u"1.x.3", {1, 0, 3, 0}}, {u"1.2.3.4.5", {1, 2, 3, 4}},
      {u" 7 .8", {7, 8, 0, 0}}, {u"4294967295.4294967296", {4294967295u, 0, 0, 0}},
      {u"-1.2", {0, 2, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseVersion(c.text), c.v) << rtl::StringToUtf8(c.text);
  EXPECT_EQ(FormatVersion({1, 20, 300, 4000}), u"1.20.300.4000");
  EXPECT_EQ(FormatVersion(ParseVersion(u"")), u"0.0.0.0");

  // The fourth numbers count first.
  EXPECT_GT(CompareVersion(ParseVersion(u"1.0.0.5"), ParseVersion(u"2.0.0.4")), 0);
  // Once the fourth numbers are equal, the first three decide in the usual order. Both versions
  // here have a fourth number of 0, and both in the next line have 1.
  EXPECT_LT(CompareVersion(ParseVersion(u"1.0.0"), ParseVersion(u"1.0.1")), 0);
  EXPECT_LT(CompareVersion(ParseVersion(u"1.9.9.1"), ParseVersion(u"2.0.0.1")), 0);
  EXPECT_EQ(CompareVersion(ParseVersion(u"3.1"), ParseVersion(u"3.1.0.0")), 0);
  // The required version itself is enough; a higher one is not needed.
  EXPECT_TRUE(VersionAtLeast(ParseVersion(u"3.1"), ParseVersion(u"3.1")));
  EXPECT_FALSE(VersionAtLeast(ParseVersion(u"3.0"), ParseVersion(u"3.1")));
  EXPECT_EQ(VLVersion().Compare(ParseVersion(u"1.0.0.5"), ParseVersion(u"2.0.0.4")), 1);
}

// Only the program's own path yields a version, taken from os::ProgramVersionText. An executable
// such as /bin/sh and a path that does not exist both count as having none.
TEST(Versions, OnlyTheRunningProgramHasAFileVersion) {
  // Starts with nines so that a call which left v untouched would show up.
  TXVersionNumber v{9, 9, 9, 9};
  ASSERT_TRUE(GetFileVersion(os::ProgramPath(), v));
  EXPECT_EQ(v, ParseVersion(os::ProgramVersionText()));
  EXPECT_EQ(FileVersionText(os::ProgramPath()), FormatVersion(ParseVersion(os::ProgramVersionText())));
  // A failed lookup also clears v, which still held the program's version from the call above, so
  // a caller cannot go on with an old result.
  EXPECT_FALSE(GetFileVersion(u"/bin/sh", v));
  EXPECT_EQ(v, TXVersionNumber{});
  EXPECT_EQ(FileVersionText(u"/no/such/file"), u"0.0.0.0");
}

// ---- Core application ----------------------------------------------------------------------------------

TEST_F(TimeFixture, ClockServicesComeFromTheTimeSource) {
  auto app = rtl::MakeOwned<TXVLCoreApp>();
  clock_.now = 45000.75;
  clock_.utc = 45000.5;
  // Date and Time split the same value into whole days and fraction: 45000.75 gives 45000 and
  // 0.75.
  EXPECT_DOUBLE_EQ(app->Now(), 45000.75);
  EXPECT_DOUBLE_EQ(app->UtcNow(), 45000.5);
  EXPECT_DOUBLE_EQ(app->Date(), 45000);
  EXPECT_DOUBLE_EQ(app->Time(), 0.75);

  clock_.ticks = 0x1FFFFFFF0ull;  // the low 32 bits are close to the wrap
  uint32_t start = 0;
  // The tick count is cut to 32 bits, so 0x1FFFFFFF0 becomes 0xFFFFFFF0. StartTicks returns this
  // value and also stores it in its argument.
  EXPECT_EQ(app->StartTicks(start), 0xFFFFFFF0u);
  EXPECT_EQ(start, 0xFFFFFFF0u);
  // The count is now 0x200000015, whose low half 0x15 is smaller than start. Unsigned subtraction
  // wraps, and 0x15 - 0xFFFFFFF0 still gives the true distance of 0x25.
  clock_.ticks += 0x25;
  EXPECT_EQ(app->ElapsedTicks(start), 0x25u);
  // Measuring leaves start as it was, so one start value serves for several measurements.
  EXPECT_EQ(start, 0xFFFFFFF0u);
}

// Two application objects in one process play two running instances, which works because a name is
// refused even when its holder is in the same process.
TEST_F(RuntimeFixture, ASecondInstanceIsRefusedUntilTheFirstTerminates) {
  auto first = rtl::MakeOwned<TXVLCoreApp>();
  auto second = rtl::MakeOwned<TXVLCoreApp>();
  EXPECT_TRUE(first->AcquireInstanceMutex(u"Zentick"));
  ASSERT_NE(first->InstanceMutex(), nullptr);
  // The mutex carries a "Local\" prefix that the caller did not give, so whoever looks it up by
  // name has to use the full form.
  EXPECT_EQ(first->InstanceMutex()->Name(), u"Local\\Zentick");
  EXPECT_TRUE(os::NamedMutexExists(u"Local\\Zentick"));  // what the uninstaller watches

  EXPECT_FALSE(second->AcquireInstanceMutex(u"Zentick"));
  EXPECT_EQ(second->InstanceMutex(), nullptr);
  // A refusal does not spoil the object: it can still take another name.
  EXPECT_TRUE(second->AcquireInstanceMutex(u"Drovan"));

  // Terminating gives up the mutex and leaves a quit request for the message loop, which the
  // fixture's TearDown takes out again.
  first->Terminate();
  EXPECT_TRUE(first->Terminating());
  EXPECT_EQ(first->InstanceMutex(), nullptr);
  EXPECT_FALSE(os::NamedMutexExists(u"Local\\Zentick"));
  EXPECT_TRUE(ui::PendingQuit().has_value());
  EXPECT_FALSE(first->AcquireInstanceMutex(u"Zentick"));  // never while terminating
  first->Terminate();                                     // runs once
  EXPECT_TRUE(second->AcquireInstanceMutex(u"Zentick"));
}

// Writes down what the engine calls in a single list, so that a comparison checks the order of the
// calls as well as their presence.
struct EngineProbe {
  std::vector<std::string> seen;
  void Hook1(ui::TMessage& m) { seen.push_back("hook1:" + std::to_string(m.Msg)); }
  void Hook2(ui::TMessage& m) { seen.push_back("hook2:" + std::to_string(m.Msg)); }
  void TimeChanged(IXNotification* n) {
    // AspectOf gives null unless the notification carries that aspect, so a different one would be
    // logged as "other".
    seen.push_back(AspectOf<TXSystemTimeChangedAspect>(n) ? "time changed" : "other");
  }
};

TEST_F(RuntimeFixture, TheApplicationEngineRunsHooksAndHandlesSystemMessages) {
  auto app = rtl::MakeOwned<TXVLCoreApp>();
  TXAppEngine* engine = app->Engine();
  ASSERT_NE(engine, nullptr);
  ASSERT_NE(engine->GetHandle(), 0u);
  EngineProbe probe;
  engine->Hooks().Add(TXWindowMethod::Of<&EngineProbe::Hook1>(&probe));
  engine->Hooks().Add(TXWindowMethod::Of<&EngineProbe::Hook2>(&probe));
  engine->Attach<TXSystemTimeChangedAspect>(TXNotificationMethod::Of<&EngineProbe::TimeChanged>(&probe));

  // SendMessage delivers before it returns, so the list can be checked at once. The hooks run
  // first, in the order they were added, and then the engine handles the message itself and
  // notifies its observers. The 30 is the numeric value of WM_TIMECHANGE.
  ui::SendMessage(engine->GetHandle(), ui::WM_TIMECHANGE);
  EXPECT_EQ(probe.seen, (std::vector<std::string>{"hook1:30", "hook2:30", "time changed"}));

  probe.seen.clear();
  // The method value is built anew, so a hook is found by comparing object and function, not by a
  // handle kept from Add.
  engine->Hooks().Remove(TXWindowMethod::Of<&EngineProbe::Hook1>(&probe));
  // WM_QUIT, numerically 18, still passes the remaining hook before the engine terminates the
  // application.
  ui::SendMessage(engine->GetHandle(), ui::WM_QUIT);
  EXPECT_EQ(probe.seen, (std::vector<std::string>{"hook2:18"}));
  EXPECT_TRUE(app->Terminating());
}

// ---- User-interface application and path macros ----------------------------------------------------------

class CountingApp : public TXVLApp {
 public:
  // Counts calls, not real changes of the list: in the test below two adds of one component give 2
  // and two removes bring it to 4, although only one of each alters the list.
  int changes = 0;
  void ComponentsChanged() override { ++changes; }
};

TEST(UiApp, FoldersComponentsAndVersion) {
  auto app = rtl::MakeOwned<CountingApp>();
  EXPECT_EQ(app->ExeName(), os::ProgramPath());
  EXPECT_EQ(app->ExeFolder(), os::ExtractFilePath(os::ProgramPath()));
  // The folder keeps its trailing slash, so a file name can be appended directly, as the path
  // macro test does.
  EXPECT_EQ(app->ExeFolder().back(), u'/');
  EXPECT_EQ(app->DataFolder(), u"");
  EXPECT_EQ(app->GetVersion(), FileVersionText(os::ProgramPath()));

  auto c = rtl::MakeOwned<rtl::TComponent>(nullptr);
  app->AddComponent(c.get());
  app->AddComponent(c.get());  // once only
  EXPECT_EQ(app->Components()->Count(), 1);
  EXPECT_EQ(app->changes, 2);
  app->RemoveComponent(c.get());
  EXPECT_EQ(app->Components()->Count(), 0);
  app->RemoveComponent(c.get());
  EXPECT_EQ(app->changes, 4);

  // A tracked component that is freed elsewhere leaves the list; the list never frees it.
  {
    auto other = rtl::MakeOwned<rtl::TComponent>(nullptr);
    app->AddComponent(other.get());
  }
  EXPECT_EQ(app->Components()->Count(), 0);
}

// The application registers an expander for its own tags while it lives, and destroying it takes
// the expander away. These tags are matched with regard to case, so <EXE> stays, and a tag that no
// one expands is left in the text.
TEST(PathMacros, TheApplicationExpanderComesAndGoesWithTheObject) {
  auto app = rtl::MakeOwned<TXVLApp>();
  app->SetDataFolder(u"/data/");
  EXPECT_EQ(ExpandPathMacros(u"<exe>x|<exen>|<data>zentick.ini|<EXE>"),
            app->ExeFolder() + u"x|" + app->ExeName() + u"|/data/zentick.ini|<EXE>");
  app.reset();
  EXPECT_EQ(ExpandPathMacros(u"<data>zentick.ini"), u"<data>zentick.ini");
}

// Two replacements that feed each other: the output of First is the input of Second. The final
// text therefore tells which of them ran first.
struct Expanders {
  String First(const String& s) const { return ReplaceAll(u"[a]", u"[b]", s); }
  String Second(const String& s) const { return ReplaceAll(u"[b]", u"[c]", s); }
};

TEST(PathMacros, ExpandersRunInRegistrationOrder) {
  Expanders e;
  auto first = TXConstMonadicFunction::Of<&Expanders::First>(&e);
  auto second = TXConstMonadicFunction::Of<&Expanders::Second>(&e);
  // With this order "[a][b]" becomes "[a][c]" and then "[b][c]". Each expander runs once, so the
  // new [b] is not picked up again.
  RegisterPathMacroExpander(second);
  RegisterPathMacroExpander(first);
  EXPECT_EQ(ExpandPathMacros(u"[a][b]"), u"[b][c]");  // second ran before first
  // Registering again puts it at the end, so "[a][b]" now becomes "[b][b]" and then "[c][c]".
  UnregisterPathMacroExpander(second);
  RegisterPathMacroExpander(second);
  EXPECT_EQ(ExpandPathMacros(u"[a][b]"), u"[c][c]");
  // Both refer to the local e while the registration is global, so they have to be gone before the
  // test ends.
  UnregisterPathMacroExpander(first);
  UnregisterPathMacroExpander(second);
  EXPECT_EQ(ExpandPathMacros(u"[a]"), u"[a]");
}

TEST_F(TimeFixture, BuiltInMacros) {
  clock_.now = 45123.25;
  struct Case {
    String in, out;
  };
  // <up> and <low> change their whole line, also the text before the tag, so "AbC<low>D" gives
  // "abcd". <reg> turns slash, backslash and é into underscores but keeps a space. <now> is
  // written with four decimals, and a bracket that starts no known tag is left alone.
  const Case cases[] = {
      {u"<up>abc", u"ABC"},
      {u"x<reg>a/b", u"xa_b"},
      {u"AbC<low>D", u"abcd"},
      {u"<low>a<up>b", u"AB"},  // lower first, then upper
      {u"no tags", u"no tags"},
      {u"a < b", u"a < b"},
      {u"<unknown>", u"<unknown>"},
      {u"f<now>.log", u"f45123.2500.log"},
      {u"<now>|<now>", u"45123.2500|45123.2500"},
      {u"<short>/some/Long Path", u"/some/Long Path"},
      // Per line; untouched lines stay, the lines are joined with CR LF and the whole is trimmed.
      {u"  key<reg>a\\b c\r\nplain/x\n<reg>\u00E9\n", u"keya_b c\r\nplain/x\r\n_"},
      {u"p<short> /x \r\n", u"p /x"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandPathMacros(c.in), c.out) << rtl::StringToUtf8(c.in);

  clock_.now = 45123.00005;  // less than a ten-thousandth
  // The four decimals give way to a plain ".0" here, so code that reads such names cannot count on
  // a set width.
  EXPECT_EQ(ExpandPathMacros(u"<now>"), u"45123.0");
}

// ---- Files
// -------------------------------------------------------------------------------------------------

class Files : public ::testing::Test {
 protected:
  // Runs even if an assertion ended the test early, so CountSleep and its own expectation never
  // reach another test.
  void TearDown() override { SetDeleteRetrySleep(nullptr); }
  String P(const std::string& rel) const { return rtl::Utf8ToString(root_ + "/" + rel); }
  // The stream is a temporary, so the file is written and closed by the end of the statement.
  void Touch(const std::string& rel) const { std::ofstream(root_ + "/" + rel) << "x"; }
  // Has to stand before root_, because members are initialised in order of declaration and root_
  // reads its path.
  zt::test::TempDir tmp_{"zt-app-files"};
  std::string root_ = tmp_.Path();
};

// Numbers are tried from 1 until a name is free. The file itself is not created: the test can
// still make a folder under the returned name2.txt.
TEST_F(Files, UniqueFileNameNumbersBeforeTheExtension) {
  EXPECT_EQ(UniqueFileName(P("name.txt")), P("name.txt"));
  Touch("name.txt");
  Touch("name1.txt");
  EXPECT_EQ(UniqueFileName(P("name.txt")), P("name2.txt"));
  fs::create_directory(root_ + "/name2.txt");  // a folder of that name counts as taken
  EXPECT_EQ(UniqueFileName(P("name.txt")), P("name3.txt"));
  Touch("plain");
  // Without an extension the number simply goes at the end.
  EXPECT_EQ(UniqueFileName(P("plain")), P("plain1"));
  // The name's folder is created on the way.
  EXPECT_EQ(UniqueFileName(P("new/sub/f.dat")), P("new/sub/f.dat"));
  EXPECT_TRUE(os::DirectoryExists(P("new/sub")));
}

TEST_F(Files, SaveFileAtomicallyReplacesTheFileOrLeavesItAsItWas) {
  auto read = [&](const std::string& rel) {
    std::ifstream in(root_ + "/" + rel);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // Builds a writer that stores the text and reports success. The inner lambda captures the text
  // by value, since the parameter is gone by the time the writer runs.
  auto writing = [](std::string text) {
    return [text](rtl::TStream& s) {
      s.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
      return true;
    };
  };
  Touch("a.dat");
  EXPECT_TRUE(SaveFileAtomically(P("a.dat"), writing("new content")));
  EXPECT_EQ(read("a.dat"), "new content");
  // Writing nothing is still a success and leaves an empty file.
  EXPECT_TRUE(SaveFileAtomically(P("fresh.dat"), writing("")));
  EXPECT_TRUE(fs::exists(root_ + "/fresh.dat"));

  // A writer that fails or raises half-way (its exception reaching the caller), or a folder that does not
  // exist: the old bytes stay.
  EXPECT_FALSE(SaveFileAtomically(P("a.dat"), [](rtl::TStream& s) {
    s.WriteBuffer("par", 3);
    return false;
  }));
  EXPECT_THROW(SaveFileAtomically(P("a.dat"),
                                  [](rtl::TStream& s) -> bool {
                                    s.WriteBuffer("par", 3);
                                    throw rtl::EWriteError(u"disk full");
                                  }),
               rtl::EWriteError);
  // The missing folder is reported as a failure and not created, unlike in UniqueFileName.
  EXPECT_FALSE(SaveFileAtomically(P("missing/a.dat"), writing("x")));
  EXPECT_EQ(read("a.dat"), "new content");
  // No temporary file is left behind.
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(root_)) ++files;
  // These are a.dat and fresh.dat; a temporary file left by one of the three failed saves would
  // raise the count.
  EXPECT_EQ(files, 2);
}

TEST_F(Files, FolderFunctions) {
  EXPECT_TRUE(ForceFolder(P("a/b")));
  EXPECT_TRUE(FileOrFolderExists(P("a/b")));
  Touch("file");
  EXPECT_TRUE(FileOrFolderExists(P("file")));
  EXPECT_FALSE(FileOrFolderExists(P("missing")));
  // A plain file in the middle of the path cannot serve as a folder.
  EXPECT_FALSE(ForceFolder(P("file/sub")));

  // The check creates the missing folder first and then tries to write in it, so asking the
  // question can leave new folders behind.
  EXPECT_TRUE(IsFolderWritable(P("w/x")));
  EXPECT_TRUE(fs::is_empty(root_ + "/w/x"));  // the probe file is gone again
  Touch("w/x/tmp.tmp");
  EXPECT_TRUE(IsFolderWritable(P("w/x")));  // a probe of that name already there: another name is used
  EXPECT_TRUE(fs::exists(root_ + "/w/x/tmp.tmp"));
  EXPECT_FALSE(fs::exists(root_ + "/w/x/tmp1.tmp"));
  EXPECT_FALSE(IsFolderWritable(P("file/sub")));
  // This folder exists, but no file can be created in it, whoever runs the test.
  EXPECT_FALSE(IsFolderWritable(u"/proc/self"));
}

TEST_F(Files, DeleteFileForcedClearsReadOnly) {
  // A file that is already gone counts as deleted, so callers need not look first.
  EXPECT_TRUE(DeleteFileForced(P("missing")));
  Touch("ro");
  ASSERT_EQ(chmod((root_ + "/ro").c_str(), 0444), 0);
  EXPECT_TRUE(DeleteFileForced(P("ro")));
  EXPECT_FALSE(fs::exists(root_ + "/ro"));
  // A file the system refuses to delete, even to root.
  EXPECT_FALSE(DeleteFileForced(u"/proc/self/status"));
}

int g_sleeps = 0;
// Takes the place of the real wait, which would cost 100 times 100 ms, or ten seconds, in the
// failing case, and checks the length asked for each time.
void CountSleep(uint32_t ms) {
  EXPECT_EQ(ms, 100u);
  ++g_sleeps;
}

// The waits are counted, not the attempts: 101 attempts have 100 waits between them and none after
// the last. A delete that succeeds at once, or finds no file, does not wait.
TEST_F(Files, DeleteFileRetryTriesOneHundredAndOneTimes) {
  SetDeleteRetrySleep(&CountSleep);
  g_sleeps = 0;
  Touch("f");
  EXPECT_TRUE(DeleteFileRetry(P("f")));
  EXPECT_TRUE(DeleteFileRetry(P("f")));  // absent counts as done
  EXPECT_EQ(g_sleeps, 0);
  EXPECT_FALSE(DeleteFileRetry(u"/proc/self/status"));
  EXPECT_EQ(g_sleeps, 100);
}

}  // namespace
}  // namespace vl
