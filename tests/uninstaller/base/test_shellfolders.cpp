/*
 * Checks how the special folders get their values, how folder macros expand and what
 * CreateShellLink writes. The fixture points HOME and the XDG configuration at a temporary folder
 * and then calls FinalizeShellFolders, so that ShellFolders answers from the test's own settings.
 * The link tests read the written .desktop file back as text, compare single keys through Key and
 * hand the file to ExpectValid.
 */
#include "uninstaller/base/shellfolders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/filesystem.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/desktop_file_validate.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "uninstaller/base/sysutils.h"

namespace xu {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

String U(const std::string& s) { return rtl::Utf8ToString(s); }

// A home folder of the test's own with the XDG documents and desktop folders set.
class ShellFoldersTest : public ::testing::Test {
 protected:
  // The environment and user-dirs.dirs come first and FinalizeShellFolders last, so that state
  // left from earlier in the process does not outlive the change of home.
  void SetUp() override {
    env_.Set("HOME", home_.Path());
    env_.Set("XDG_CONFIG_HOME", home_.Path("cfg"));
    env_.Unset("XDG_DATA_HOME");
    fs::create_directories(home_.Path("cfg"));
    // $HOME stays literal in the file and is expanded by the code under test: the first entry
    // comes out as the home path plus "Docs/". The unnamed stream closes, and so flushes, at the
    // end of the statement.
    std::ofstream(home_.Path("cfg/user-dirs.dirs"))
        << "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n";
    FinalizeShellFolders();
  }
  void TearDown() override { FinalizeShellFolders(); }

  zt::test::TempDir home_{"zt-xu-shell"};
  zt::test::ScopedEnv env_;
};

TEST_F(ShellFoldersTest, ValuesFollowTheXdgFoldersAndTheWritabilityTestLeavesNothingBehind) {
  const std::string h = home_.Path() + "/";
  const TXShellFolders& v = ShellFolders();
  EXPECT_EQ(v.ProgramFiles, U(h + ".local/opt/"));
  EXPECT_EQ(v.MyDocuments, U(h + "Docs/"));
  EXPECT_EQ(v.AppData, U(h + "cfg/"));
  EXPECT_EQ(v.Home, U(h));
  EXPECT_EQ(v.MyMusic, U(h));  // no XDG music folder: the home folder
  EXPECT_EQ(v.WritableProgramFiles, U(h + ".local/opt/"));
  EXPECT_EQ(v.Desktop, U(h + "Desk/"));
  EXPECT_FALSE(fs::exists(h + ".local"));
}

// A file system on which no file can be made under one folder.
class ReadOnlyBelow : public os::FileSystem {
 public:
  explicit ReadOnlyBelow(std::string folder) : folder_(std::move(folder)) {}
  int Open(const std::string& path, int flags, uint32_t perms, int& fd) override {
    // The failure is a returned errno value. Opening an existing file without O_CREAT still goes
    // through to the base class.
    if ((flags & O_CREAT) && path.starts_with(folder_)) return EACCES;
    return os::FileSystem::Open(path, flags, perms, fd);
  }

 private:
  std::string folder_;
};

TEST_F(ShellFoldersTest, AProgramFolderThatCannotBeWrittenGivesTheDocumentsPrograms) {
  ReadOnlyBelow readOnly(home_.Path(".local"));
  // Puts readOnly in force for the rest of the test; readOnly is declared first so that it
  // outlives the scope.
  os::ScopedFileSystem scope(readOnly);
  EXPECT_EQ(ShellFolders().WritableProgramFiles, U(home_.Path("Docs/Programs/")));
  EXPECT_FALSE(fs::exists(home_.Path(".local")));
}

TEST_F(ShellFoldersTest, MacrosIgnoreLetterCaseAndJoinTheMacroChain) {
  const std::string h = home_.Path() + "/";
  // Folder values end in a slash, so the text after a macro needs none: "<PF>App" gives
  // ".local/opt/App" under the home folder. The bare h in the expected text stands for <mymusic>,
  // which falls back to the home folder.
  EXPECT_EQ(ExpandShellMacros(u"<PF>App|<pf>App|<Desk>x|<MYDOC><mymusic><appdata><home><wpf>"),
            U(h + ".local/opt/App|" + h + ".local/opt/App|" + h + "Desk/x|" + h + "Docs/" + h + h + "cfg/" +
              h + h + ".local/opt/"));
  EXPECT_EQ(ExpandShellMacros(u"<INSTALL>\\<pfx>"), u"<INSTALL>\\<pfx>");

  // Until InitializeShellFolders has run, ExpandMacros does not know the folder macros and leaves
  // them as they are.
  EXPECT_EQ(ExpandMacros(u"<pf>"), u"<pf>");
  InitializeShellFolders();
  // <up> works on the finished text, so the expanded path is in capitals too.
  EXPECT_EQ(ExpandMacros(u"<Pf><up>"), rtl::UpperCase(U(h + ".local/opt/")));
  EXPECT_TRUE(IsProtectedFolder(U(h + "Docs")));
  SetProgramFilesFolder(U(h + "prefix"));
  // The new folder counts at once, without another InitializeShellFolders, and gains the closing
  // slash that the call left out.
  EXPECT_EQ(ExpandMacros(u"<pf>|<wpf>"), U(h + "prefix/|" + h + "prefix/"));
  FinalizeShellFolders();
  EXPECT_EQ(ExpandMacros(u"<pf>"), u"<pf>");
}

// The value of a key of the desktop entry's main group; empty when it is not there.
std::string Key(const std::string& content, const std::string& key) {
  // Takes the first line that starts with the key and "=", so that "Name" does not match a longer
  // key. A key with an empty value looks the same as a missing one.
  std::istringstream in(content);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  return {};
}

// Without a result from ValidateDesktopFile nothing is checked here, and the test rests on its own
// comparisons.
void ExpectValid(const std::string& file) {
  if (auto r = zt::test::ValidateDesktopFile(file)) {
    EXPECT_EQ(r->exitCode, 0) << r->output;
    EXPECT_EQ(r->output.find("error"), std::string::npos) << r->output;
  }
}

TEST_F(ShellFoldersTest, ALinkToAProgramRunsItWithItsParametersInItsFolder) {
  const std::string prog = home_.Path("opt/My App/run me");
  fs::create_directories(home_.Path("opt/My App"));
  std::ofstream(prog) << "#!/bin/sh\n";
  chmod(prog.c_str(), 0755);
  CreateShellLink(U(home_.Path("Desk/My App.lnk")), u"Starts the app", U(prog), 0, u"",
                  U(home_.Path("opt/My App")), u"/x \"a b\" 100%");
  EXPECT_FALSE(fs::exists(home_.Path("Desk/My App.lnk")));
  const std::string file = home_.Path("Desk/My App.desktop");
  EXPECT_EQ(U(file), ShellLinkFileName(U(home_.Path("Desk/My App.lnk"))));
  const std::string c = ReadAll(file);
  EXPECT_TRUE(c.starts_with("[Desktop Entry]\n")) << c;
  EXPECT_EQ(Key(c, "Type"), "Application");
  EXPECT_EQ(Key(c, "Name"), "My App");
  EXPECT_EQ(Key(c, "Comment"), "Starts the app");
  // The program path holds spaces and is therefore quoted, while the parameters keep their own
  // quotes. A percent sign starts a field code in Exec, so "100%" has to be written as "100%%".
  EXPECT_EQ(Key(c, "Exec"), "\"" + prog + "\" /x \"a b\" 100%%");
  EXPECT_EQ(Key(c, "Path"), home_.Path("opt/My App"));
  EXPECT_EQ(Key(c, "Icon"), "");
  ExpectValid(file);

  // Written again with an icon file: the old link is replaced.
  CreateShellLink(U(file), u"", U(prog), 3, U(home_.Path("opt/My App/icon.png")), u"", u"");
  const std::string c2 = ReadAll(file);
  EXPECT_EQ(Key(c2, "Icon"), home_.Path("opt/My App/icon.png"));
  EXPECT_EQ(Key(c2, "Path"), "");
  EXPECT_EQ(Key(c2, "Comment"), "");
  ExpectValid(file);
}

TEST_F(ShellFoldersTest, ALinkToADocumentOrFolderIsALinkEntry) {
  fs::create_directories(home_.Path("Docs/read me"));
  std::ofstream(home_.Path("Docs/read me/notes #1.txt")) << "x";
  CreateShellLink(U(home_.Path("Desk/new/Notes.lnk")), u"", U(home_.Path("Docs/read me/notes #1.txt")), -1,
                  u"", u"", u"");
  const std::string c = ReadAll(home_.Path("Desk/new/Notes.desktop"));
  EXPECT_EQ(Key(c, "Type"), "Link");
  // The path is percent-encoded apart from its slashes: a space becomes %20 and "#" becomes %23,
  // as a bare "#" would start a fragment.
  EXPECT_EQ(Key(c, "URL"), "file://" + home_.Path("Docs/read%20me/notes%20%231.txt"));
  ExpectValid(home_.Path("Desk/new/Notes.desktop"));
  CreateShellLink(U(home_.Path("Desk/Folder.lnk")), u"", U(home_.Path("Docs")), 0, u"", u"", u"");
  EXPECT_EQ(Key(ReadAll(home_.Path("Desk/Folder.desktop")), "Type"), "Link");
}

TEST_F(ShellFoldersTest, ALinkThatCannotBeWrittenRaises) {
  // Three causes end in the same exception: a relative target, a control character in the
  // description, and a parent "folder" that is a plain file.
  EXPECT_THROW(CreateShellLink(U(home_.Path("a.lnk")), u"", u"relative/prog", 0, u"", u"", u""),
               rtl::EWriteError);
  EXPECT_THROW(CreateShellLink(U(home_.Path("b.lnk")), u"bad\x01text", u"/bin/true", 0, u"", u"", u""),
               rtl::EWriteError);
  std::ofstream(home_.Path("plain")) << "x";
  EXPECT_THROW(CreateShellLink(U(home_.Path("plain/c.lnk")), u"", u"/bin/true", 0, u"", u"", u""),
               rtl::EWriteError);
  EXPECT_FALSE(fs::exists(home_.Path("a.desktop")));
  EXPECT_FALSE(fs::exists(home_.Path("b.desktop")));
}

}  // namespace
}  // namespace xu
