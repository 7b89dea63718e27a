/*
 * Checks how a command line is split into arguments, how addresses, files and programs become
 * launches, and where the user's special folders lie. Tests built on RecordedLaunches replace the
 * launcher with one that stores the request and reports success, so they compare argument vectors
 * and start nothing. The plain StartProgram test goes through the real launcher and listens to the
 * child over a FIFO. The SpecialFolders tests point HOME and the XDG variables at a temporary
 * folder before asking for a path.
 */
#include "platform/os/shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

namespace fs = std::filesystem;
using Argv = std::vector<std::string>;

// Records every launch in place of running it.
class RecordedLaunches : public ::testing::Test {
 protected:
  std::vector<TLaunch> launches_;
  // Declared after launches_ because members are destroyed in reverse order: the launcher that
  // writes to the vector goes first. It reports success, so a false from the functions under test
  // was decided by them and not by a failed launch.
  ScopedLauncher launcher_{[this](const TLaunch& l) {
    launches_.push_back(l);
    return true;
  }};
  zt::test::TempDir dir_{"zt-shell"};

  // The temporary stream is closed at the end of its statement, before chmod runs. Setting the
  // mode with chmod gives exactly these bits, whatever the umask of the test run is.
  std::string MakeFile(const std::string& name, uint32_t mode) {
    std::string path = dir_.Path(name);
    std::ofstream(path) << "x";
    chmod(path.c_str(), mode);
    return path;
  }
};

TEST(CommandLineToArgs, SplitsAsWindowsProgramsDo) {
  // clang-format off
  struct Case { const char16_t* line; std::vector<rtl::String> args; };
  // An empty line gives no argument at all, while a pair of quotes gives one empty argument. The
  // shell-like line near the end is cut at its blanks and otherwise stays plain text.
  const Case cases[] = {
      {u"",                              {}},
      {u"  a  b\tc ",                    {u"a", u"b", u"c"}},
      {u"\"C:\\Program Files\\x\" /a",   {u"C:\\Program Files\\x", u"/a"}},
      {u"\"\"",                          {u""}},
      {u"a\\\\b c\\d",                   {u"a\\\\b", u"c\\d"}},         // lone backslashes stay
      {u"a\\\"b",                        {u"a\"b"}},                    // 1 backslash + quote: a quote
      {u"a\\\\\"b c\"",                  {u"a\\b c"}},                  // 2 backslashes + quote: one, quote opens
      {u"\"a\"\"b\" c",                  {u"a\"b", u"c"}},              // "" inside quotes: a quote
      {u"x\"y z\"w",                     {u"xy zw"}},
      {u"$(touch pwned); rm -rf ~",      {u"$(touch", u"pwned);", u"rm", u"-rf", u"~"}},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(CommandLineToArgs(c.line), c.args) << rtl::StringToUtf8(c.line);
}

// The scheme is matched without regard to case, yet the address is handed on exactly as written,
// so HTTPS stays in capitals.
TEST_F(RecordedLaunches, OnlyWebAndMailAddressesReachTheAddressOpener) {
  const char16_t* accepted[] = {u"http://zentick.example/a?b=c&d", u"HTTPS://zentick.example",
                                u"mailto:a@b.example"};
  // Near misses are included: a scheme with nothing after it, a line break inside, and a leading
  // blank before an otherwise good address.
  const char16_t* refused[] = {
      u"",      u"http:",       u"javascript:alert(1)", u"file:///etc/passwd",     u"ftp://zentick.example",
      u"-help", u"http://a\nb", u"/usr/bin/xterm",      u" http://zentick.example"};
  for (const char16_t* a : accepted) EXPECT_TRUE(OpenAddress(a)) << rtl::StringToUtf8(a);
  for (const char16_t* r : refused) EXPECT_FALSE(OpenAddress(r)) << rtl::StringToUtf8(r);
  // Both loops feed the same vector, so this count also shows that no refused address was
  // launched. It has to stop the test on failure, since the loop below uses the same index for
  // both lists.
  ASSERT_EQ(launches_.size(), std::size(accepted));
  for (size_t i = 0; i < launches_.size(); ++i) {
    EXPECT_EQ(launches_[i].Argv, (Argv{"xdg-open", rtl::StringToUtf8(accepted[i])}));
    EXPECT_EQ(launches_[i].Folder, "");
  }
}

TEST_F(RecordedLaunches, TheFileOpenerOpensDocumentsAndFoldersButNeverRunsAProgram) {
  const std::string doc = MakeFile("notes.txt", 0644);
  const std::string script = MakeFile("run.sh", 0755);
  // Mode 0610 gives the owner no execute right but the group has one. Any execute bit must count,
  // not just whether the current user could run the file.
  const std::string onlyGroupMayRun = MakeFile("tool", 0610);
  // No execute bit here: the extension alone must mark it, in spite of its capital letter.
  const std::string entry = MakeFile("launcher.Desktop", 0644);
  // Neither a regular file nor a folder, so it is refused outright and its folder is not opened
  // instead.
  const std::string fifo = dir_.Path("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // clang-format off
  struct Case { std::string path; std::string opened; };
  const Case cases[] = {
      {doc,              doc},
      {dir_.Path(),      dir_.Path()},
      {script,           dir_.Path()},  // executable: its folder instead
      {onlyGroupMayRun,  dir_.Path()},
      {entry,            dir_.Path()},  // a desktop entry would be launched by the opener
  };
  // clang-format on
  for (const Case& c : cases) {
    // Emptied for each case so that entry 0 below belongs to this path.
    launches_.clear();
    EXPECT_TRUE(OpenFile(rtl::Utf8ToString(c.path))) << c.path;
    ASSERT_EQ(launches_.size(), 1u) << c.path;
    EXPECT_EQ(launches_[0].Argv, (Argv{"xdg-open", c.opened})) << c.path;
  }
  launches_.clear();
  EXPECT_FALSE(OpenFile(rtl::Utf8ToString(dir_.Path("missing.txt"))));
  EXPECT_FALSE(OpenFile(rtl::Utf8ToString(fifo)));
  EXPECT_FALSE(OpenFile(u""));
  EXPECT_TRUE(launches_.empty());
}

TEST_F(RecordedLaunches, ARelativeNameIsOpenedByItsAbsolutePathSoItIsNeverAnOption) {
  MakeFile("-help", 0644);
  // The current folder belongs to the whole process. The result is kept in a variable and the old
  // folder restored before anything is asserted, so a failed check cannot leave later tests in a
  // folder that is about to go.
  const fs::path before = fs::current_path();
  fs::current_path(dir_.Path());
  const bool opened = OpenFile(u"-help");
  fs::current_path(before);
  EXPECT_TRUE(opened);
  ASSERT_EQ(launches_.size(), 1u);
  EXPECT_EQ(launches_[0].Argv, (Argv{"xdg-open", dir_.Path("-help")}));
}

TEST_F(RecordedLaunches, AProgramStartsWithItsArgumentVectorAndFolder) {
  EXPECT_TRUE(StartProgram(u"/opt/tool", {u"a b", u"$(x)", u""}, u"/srv"));
  EXPECT_TRUE(StartProgram(u"tool", {}, u""));
  // The explicit length keeps the zero inside the string. Arguments reach a program as
  // zero-terminated text, so this one would arrive as just "a"; it is refused instead of being
  // cut.
  EXPECT_FALSE(StartProgram(u"/opt/tool", {rtl::String(u"a\0b", 3)}, u""));
  EXPECT_FALSE(StartProgram(u"", {}, u""));
  ASSERT_EQ(launches_.size(), 2u);
  EXPECT_EQ(launches_[0].Argv, (Argv{"/opt/tool", "a b", "$(x)", ""}));
  EXPECT_EQ(launches_[0].Folder, "/srv");
  EXPECT_EQ(launches_[1].Argv, Argv{"tool"});
  EXPECT_EQ(launches_[1].Folder, "");
}

// The real launcher: the program gets its arguments as they are, in its working folder, and no shell ever
// reads them. The child reports through a FIFO, which also makes the handshake.
TEST(StartProgram, RunsTheProgramWithTheVectorInTheFolder) {
  zt::test::TempDir dir("zt-shell-run");
  const std::string fifo = dir.Path("report");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening the read end without blocking returns at once although nobody writes yet. It must come
  // before the start, as the child's own open for writing would otherwise wait for a reader.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // With sh -c, the first argument after the script becomes $0, here the FIFO, and the remaining
  // three become "$@". The brackets make the borders between arguments visible in the report.
  const std::string script = "exec > \"$0\"; pwd; for a in \"$@\"; do printf '[%s]' \"$a\"; done";
  ASSERT_TRUE(StartProgram(
      u"sh", {u"-c", rtl::Utf8ToString(script), rtl::Utf8ToString(fifo), u"a b", u"$(touch pwned)", u"'q'"},
      rtl::Utf8ToString(dir.Path())));
  std::string out;
  char buf[256];
  for (;;) {
    // Each round waits at most ten seconds, so a program that never starts fails the test instead
    // of hanging it.
    pollfd p{reader, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 10000), 0) << "the program never wrote";
    ssize_t n = read(reader, buf, sizeof buf);
    if (n > 0) out.append(buf, static_cast<size_t>(n));
    if (n == 0) break;  // the writer has closed
  }
  close(reader);
  // The temporary path may lead through symbolic links, so it is resolved before being compared
  // with what pwd prints.
  EXPECT_EQ(out, fs::canonical(dir.Path()).string() + "\n[a b][$(touch pwned)]['q']");
  EXPECT_FALSE(fs::exists(dir.Path("pwned")));
  // A missing program, a name not found by search and a missing folder must each come back as
  // false from the call itself.
  EXPECT_FALSE(StartProgram(u"/nonexistent/program", {}, u""));
  EXPECT_FALSE(StartProgram(u"zt-no-such-program-anywhere", {}, u""));
  EXPECT_FALSE(StartProgram(u"sh", {}, u"/nonexistent/folder"));
}

// ---- Special folders -----------------------------------------------------------------------------------

class SpecialFolders : public ::testing::Test {
 protected:
  // XDG_DATA_HOME is removed so that the tester's own setting cannot leak in. The cfg folder has
  // to exist because WriteUserDirs opens a file in it, and an output stream creates no folders.
  void SetUp() override {
    env_.Set("HOME", home_.Path());
    env_.Set("XDG_CONFIG_HOME", home_.Path("cfg"));
    env_.Unset("XDG_DATA_HOME");
    fs::create_directory(home_.Path("cfg"));
  }
  void WriteUserDirs(const std::string& text) { std::ofstream(home_.Path("cfg/user-dirs.dirs")) << text; }
  std::string Home(const std::string& rel = {}) { return rel.empty() ? home_.Path() : home_.Path(rel); }
  static std::string Folder(int csidl) { return rtl::StringToUtf8(SpecialFolderPath(csidl)); }

  zt::test::TempDir home_{"zt-home"};
  zt::test::ScopedEnv env_;
};

TEST_F(SpecialFolders, UserFoldersComeFromUserDirsAsXdgUserDirsWritesThem) {
  WriteUserDirs(
      "# written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Schreib \\\"tisch\\\"/\"\n"
      "  XDG_DOCUMENTS_DIR=\"/data/docs\"\n"
      "XDG_MUSIC_DIR=\"Music\"\n"  // neither $HOME nor absolute: not used
      "XDG_DOCUMENTS_DIR_X=\"/elsewhere\"\n"
      "XDG_MUSIC_DIR=\"$HOME\n");  // unterminated
  // $HOME is replaced, the escaped quotes lose their backslashes, and the slash already at the end
  // is not doubled.
  EXPECT_EQ(Folder(CSIDL_DESKTOP), Home("Schreib \"tisch\"") + "/");
  EXPECT_EQ(Folder(CSIDL_DESKTOPDIRECTORY), Home("Schreib \"tisch\"") + "/");
  // The indented line counts, and the later XDG_DOCUMENTS_DIR_X does not override it: the whole
  // name must match.
  EXPECT_EQ(Folder(CSIDL_PERSONAL), "/data/docs/");
  // Both music lines are unusable, so the fallback applies, which is the home folder itself.
  EXPECT_EQ(Folder(CSIDL_MYMUSIC), Home() + "/");
}

TEST_F(SpecialFolders, WithoutUserDirsTheUsualFallbacksHold) {
  EXPECT_EQ(Folder(CSIDL_DESKTOP), Home("Desktop") + "/");
  EXPECT_EQ(Folder(CSIDL_PERSONAL), Home() + "/");
  EXPECT_EQ(Folder(CSIDL_MYMUSIC), Home() + "/");
  EXPECT_EQ(Folder(CSIDL_APPDATA), Home("cfg") + "/");
  EXPECT_EQ(Folder(CSIDL_LOCAL_APPDATA), Home(".local/share") + "/");
  // Changed after the first lookups: the new values must show at once, so results may not be kept
  // from one call to the next.
  env_.Set("XDG_CONFIG_HOME", "relative/cfg");  // not absolute: ignored, as the base directory rules say
  env_.Set("XDG_DATA_HOME", "/xdg/data/");
  EXPECT_EQ(Folder(CSIDL_APPDATA), Home(".config") + "/");
  EXPECT_EQ(Folder(CSIDL_LOCAL_APPDATA), "/xdg/data/");
  // An unknown folder number gives an empty string, without the closing slash that real folders
  // get.
  EXPECT_EQ(Folder(0x7FFF), "");
}

TEST_F(SpecialFolders, ProgramFilesIsTheParentOfTheProgramsFolder) {
  // For a program at /opt/app/bin/tool this is /opt/app/bin, and the expected answer is /opt/app/.
  const std::string exeFolder = fs::path(rtl::StringToUtf8(ProgramPath())).parent_path().string();
  EXPECT_EQ(Folder(CSIDL_PROGRAM_FILES), fs::path(exeFolder).parent_path().string() + "/");
}

TEST_F(SpecialFolders, TempFolderAndNames) {
  env_.Set("TMPDIR", "/var/tmp/zt");
  EXPECT_EQ(TempFolder(), u"/var/tmp/zt/");
  env_.Set("TMPDIR", "tmp");
  EXPECT_EQ(TempFolder(), u"/tmp/");
  env_.Unset("TMPDIR");
  EXPECT_EQ(TempFolder(), u"/tmp/");
  // The zeroed array and the byte held back keep the name terminated even if gethostname has to
  // cut it.
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(ComputerName(), rtl::Utf8ToString(host));
  EXPECT_FALSE(UserName().empty());
}

}  // namespace
}  // namespace os
