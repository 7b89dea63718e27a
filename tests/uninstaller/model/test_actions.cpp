/*
 * Performs the installer's actions and their undo items on real files and a registry store inside
 * a temporary home, then checks what is left. A forward item with SaveUndo on hands back an undo
 * item, which is performed in turn; deletes also run on their own against missing, denied and
 * out-of-bounds targets. Install state, the error record and the hooks for prompts, programs and
 * send pauses are shared between tests, so the fixture resets state first and a test that sets a
 * hook takes it out again. Message items run on a second thread while the test's thread serves the
 * windows.
 */
#include "uninstaller/model/installactions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/os/filesystem.h"
#include "platform/os/ipc.h"
#include "platform/os/registry.h"
#include "platform/os/shell.h"
#include "platform/ui/loop.h"
#include "tests/support/runtime_dir.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tools/xuimaker/maker.h"
#include "uninstaller/base/errors.h"
#include "uninstaller/base/shellfolders.h"
#include "uninstaller/base/sysutils.h"

namespace xu {
namespace {

namespace fs = std::filesystem;
using os::HKEY_CURRENT_USER;
using os::HKEY_LOCAL_MACHINE;

// Paths are built as UTF-8 for std::filesystem while the items take String, so a path passes
// through here on its way into an item or a comparison.
String U(const std::string& s) { return rtl::Utf8ToString(s); }

// Makes the parent folders first, since a stream creates a file but no folder. An existing file is
// truncated. Tests that compare content after a refused write rely on the default "x".
void Touch(const std::string& path, const std::string& content = "x") {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << content;
}
// A file that cannot be opened reads as an empty string, so a comparison with non-empty content
// also proves that the file exists.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Looks at the path itself and does not follow a link there. A link whose target is gone still
// counts as existing, and a removed link counts as gone even though its target remains.
bool Exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

bool KeyExists(os::HKEY root, StringView key) {
  os::TRegistry reg;
  reg.SetRootKey(root);
  return reg.KeyExists(key);
}
// ASSERT_TRUE needs a function returning void, and its failure leaves just this helper, not the
// test that called it.
void MakeValue(os::HKEY root, StringView key, StringView name, StringView text) {
  os::TRegistry reg;
  reg.SetRootKey(root);
  ASSERT_TRUE(reg.OpenKey(key, true));
  reg.WriteString(name, text);
}
// Opens without creating, so that asking about a value leaves no new key behind. A missing key
// gives the same answer as a missing value.
bool ValueExists(os::HKEY root, StringView key, StringView name) {
  os::TRegistry reg;
  reg.SetRootKey(root);
  return reg.OpenKey(key, false) && reg.ValueExists(name);
}

// A home of the test's own (registry store, menu, special folders in it), the logged tree "tree" inside it
// and a folder "outside" whose files no log may touch.
class ActionsTest : public ::testing::Test {
 public:
  // The environment comes first, because the folders of the user, the menu and the registry store
  // are found through it.
  void SetUp() override {
    env_.Set("HOME", home_.Path());
    env_.Set("XDG_CONFIG_HOME", home_.Path(".config"));
    env_.Set("XDG_DATA_HOME", home_.Path(".local/share"));
    fs::create_directories(home_.Path(".config"));
    // Makes Docs the user's documents folder. It is then a special folder that a delete item must
    // refuse, not just some folder in the home.
    std::ofstream(home_.Path(".config/user-dirs.dirs")) << "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n";
    fs::create_directories(home_.Path("Docs"));
    fs::create_directories(home_.Path(".local/share/applications"));
    fs::create_directories(Tree(""));
    Touch(Outside("victim.txt"));
    Touch(Outside("sub/deep.txt"));
    Touch(Outside("v.desktop"));
    ResetInstallActionState();
    // Without administrator rights, a forward registry item logged for the machine's root writes
    // to the user's root instead, which the RegVal case depends on.
    InstallState().Admin = false;
    // Done here with the new home in place and again in TearDown, so that shell folder state does
    // not pass from one test's home to the next.
    FinalizeShellFolders();
  }
  void TearDown() override {
    FinalizeShellFolders();
    // A test registers the address of a local prompts object. Clearing it here also covers a test
    // that a failed ASSERT ended before its own reset.
    SetOverwritePrompts(nullptr);
  }

  std::string Tree(const std::string& rel) const { return home_.Path("tree/" + rel); }
  std::string Outside(const std::string& rel) const { return home_.Path("outside/" + rel); }
  // Program groups and launchers land in this folder, so a group named Zentick becomes a folder
  // Zentick here.
  std::string Menu(const std::string& rel) const { return home_.Path(".local/share/applications/" + rel); }
  // Docs and the applications folder are checked along with the files of "outside". They are empty
  // in many tests, so a plain folder removal would succeed on them, and it takes a refusal to keep
  // them.
  void ExpectOutsideUntouched() const {
    EXPECT_TRUE(Exists(Outside("victim.txt")));
    EXPECT_TRUE(Exists(Outside("sub/deep.txt")));
    EXPECT_TRUE(Exists(Outside("v.desktop")));
    EXPECT_TRUE(Exists(home_.Path("Docs")));
    EXPECT_TRUE(Exists(home_.Path(".local/share/applications")));
  }

  zt::test::TempDir home_{"zt-xu-actions"};
  // Declared after home_ and therefore destroyed before it, while the folder that the variables
  // name is still there.
  zt::test::ScopedEnv env_;
};

// ---- Forward actions and the undo items they make

struct UndoCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold just
  // letters, digits or underscores.
  const char* name;
  // Runs inside the test body, after SetUp, so it may also put source files into the tree before
  // the item is performed.
  std::function<rtl::Owned<TXUICustomItem>(ActionsTest&)> make;
  // The exact class is compared by address, so a descendant of it would not pass.
  TClass undoClass;
  std::function<void(ActionsTest&, TXUICustomItem&)> checkUndo;  // the undo item's own fields
  // Used in both directions: it must hold after the action and must no longer hold after the undo.
  std::function<bool(ActionsTest&)> present;                     // what the action made is there
};

class ForwardActions : public ActionsTest, public ::testing::WithParamInterface<UndoCase> {};

template <class T>
T& As(TXUICustomItem& item) {
  T* t = dynamic_cast<T*>(&item);
  EXPECT_NE(t, nullptr);
  return *t;
}

// The table is built before any test has a home, so paths are made inside the lambdas, from the
// fixture handed to them.
const UndoCase kUndoCases[] = {
    {"Folder",
     [](ActionsTest& t) {
       auto i = rtl::MakeOwned<TXUIFolderItem>();
       // Neither "a" nor "a/b" exists yet, so the action has to create the parent as well. The
       // undo item names just the deepest folder.
       i->SetFolderName(U(t.Tree("a/b")));
       return rtl::Owned<TXUICustomItem>(std::move(i));
     },
     &TXUIDelFolderItem::StaticClass(),
     [](ActionsTest& t, TXUICustomItem& u) {
       EXPECT_EQ(As<TXUIDelFolderItem>(u).FolderName(), U(t.Tree("a/b")));
     },
     [](ActionsTest& t) { return fs::is_directory(t.Tree("a/b")); }},
    {"File",
     [](ActionsTest& t) {
       auto i = rtl::MakeOwned<TXUIFileItem>();
       i->SetFileName(U(t.Tree("f.dat")));
       // The length is given without a terminator: five bytes go in, and the check expects exactly
       // those five in the file.
       i->Data()->DataStream()->WriteBuffer("bytes", 5);
       return rtl::Owned<TXUICustomItem>(std::move(i));
     },
     &TXUIDelFileItem::StaticClass(),
     [](ActionsTest& t, TXUICustomItem& u) {
       EXPECT_EQ(As<TXUIDelFileItem>(u).FileName(), U(t.Tree("f.dat")));
     },
     [](ActionsTest& t) { return ReadAll(t.Tree("f.dat")) == "bytes"; }},
    {"TextFile",
     [](ActionsTest& t) {
       auto i = rtl::MakeOwned<TXUITextFileItem>();
       i->SetFileName(U(t.Tree("read me.txt")));
       // The file must hold these five characters and nothing more, with no byte order mark and no
       // line end.
       i->SetText(u"hello");
       return rtl::Owned<TXUICustomItem>(std::move(i));
     },
     &TXUIDelFileItem::StaticClass(),
     [](ActionsTest& t, TXUICustomItem& u) {
       EXPECT_EQ(As<TXUIDelFileItem>(u).FileName(), U(t.Tree("read me.txt")));
     },
     [](ActionsTest& t) { return ReadAll(t.Tree("read me.txt")) == "hello"; }},
    {"CopyFile",
     [](ActionsTest& t) {
       // The source must exist before Perform. The undo names the copy, so the source is not its
       // concern.
       Touch(t.Tree("src/one.txt"), "1");
       auto i = rtl::MakeOwned<TXUICopyFileItem>();
       i->SetFileName(U(t.Tree("copy.txt")));
       i->SetSourceName(U(t.Tree("src/one.txt")));
       return rtl::Owned<TXUICustomItem>(std::move(i));
     },
     &TXUIDelFileItem::StaticClass(),
     [](ActionsTest& t, TXUICustomItem& u) {
       EXPECT_EQ(As<TXUIDelFileItem>(u).FileName(), U(t.Tree("copy.txt")));
     },
     [](ActionsTest& t) { return ReadAll(t.Tree("copy.txt")) == "1"; }},
    {"CopyFiles",
     [](ActionsTest& t) {
       Touch(t.Tree("src/one.txt"), "1");
       Touch(t.Tree("src/two.dat"), "2");
       Touch(t.Tree("src/inner/three.TXT"), "3");
       auto i = rtl::MakeOwned<TXUICopyFilesItem>();
       i->SetFolderName(U(t.Tree("dst")));
       i->SetSourceFolder(U(t.Tree("src")));
       // Two patterns in one filter. "*.txt" takes one.txt and, with case ignored,
       // inner/three.TXT; two.dat fits neither and stays uncopied. "*.none" matches no file, which
       // does not fail the item.
       i->SetFilter(u"*.txt;*.none");
       i->SetIncludeSubFolders(true);
       return rtl::Owned<TXUICustomItem>(std::move(i));
     },
     &TXUIDelFilesItem::StaticClass(),
     [](ActionsTest& t, TXUICustomItem& u) {
       auto& d = As<TXUIDelFilesItem>(u);
       EXPECT_EQ(d.FolderName(), U(t.Tree("dst")));
       // The undo carries the folder, the whole filter and the subfolder flag instead of a list of
       // copied files, so it finds its targets by pattern when it runs.
       EXPECT_EQ(d.Filter(), u"*.txt;*.none");
       EXPECT_TRUE(d.IncludeSubFolders());
     },
     [](ActionsTest& t) {
       return Exists(t.Tree("dst/one.txt")) && Exists(t.Tree("dst/inner/three.TXT")) &&
              !Exists(t.Tree("dst/two.dat"));
     }},
    {"Group",
     [](ActionsTest&) {
       auto i = rtl::MakeOwned<TXUIGroupItem>();
       i->SetGroupName(u"Zentick");
       return rtl::Owned<TXUICustomItem>(std::move(i));
     },
     &TXUIDelFolderItem::StaticClass(),
     [](ActionsTest& t, TXUICustomItem& u) {
       // The group's name is resolved to a full path when the undo is made, and the result is a
       // plain folder delete and not a group delete.
       EXPECT_EQ(As<TXUIDelFolderItem>(u).FolderName(), U(t.Menu("Zentick")));
     },
     [](ActionsTest& t) { return fs::is_directory(t.Menu("Zentick")); }},
    {"Icon",
     [](ActionsTest& t) {
       auto i = rtl::MakeOwned<TXUIIconItem>();
       // The fresh home has no group Zentick, so writing the launcher must create that folder too.
       i->SetLinkName(u"Zentick/Zentick.lnk");
       // This program is not created by the case: a launcher is written even if its target does
       // not exist.
       i->SetFileName(U(t.Tree("zentick")));
       i->SetDescription(u"The clock");
       return rtl::Owned<TXUICustomItem>(std::move(i));
     },
     &TXUIDelFileItem::StaticClass(),
     [](ActionsTest& t, TXUICustomItem& u) {
       // The undo item names the launcher really written, not the logged ".lnk".
       EXPECT_EQ(As<TXUIDelFileItem>(u).FileName(), U(t.Menu("Zentick/Zentick.desktop")));
     },
     [](ActionsTest& t) {
       // A missing launcher reads as an empty string, so the search for "Exec=" fails both for a
       // file without a command and for no file at all.
       return ReadAll(t.Menu("Zentick/Zentick.desktop")).find("Exec=") != std::string::npos;
     }},
    {"RegKey",
     [](ActionsTest&) {
       auto i = rtl::MakeOwned<TXUIRegKeyItem>();
       i->SetKeyName(u"Software\\Velmora\\Made");
       // The test performs the item twice, and the second run finds the key already there. With
       // this option set it must still succeed for a key item, and the option is handed on to the
       // undo.
       i->SetOptions(optrFailIfExists);
       return rtl::Owned<TXUICustomItem>(std::move(i));
     },
     &TXUIDelRegKeyItem::StaticClass(),
     [](ActionsTest&, TXUICustomItem& u) {
       auto& d = As<TXUIDelRegKeyItem>(u);
       EXPECT_EQ(d.RootID(), HKEY_CURRENT_USER);
       EXPECT_EQ(d.Options(), optrFailIfExists);
       EXPECT_EQ(d.KeyName(), u"Software\\Velmora\\Made");
     },
     [](ActionsTest&) { return KeyExists(HKEY_CURRENT_USER, u"Software\\Velmora\\Made"); }},
    {"RegVal",
     [](ActionsTest&) {
       auto i = rtl::MakeOwned<TXUIRegValItem>();
       i->SetRootID(HKEY_LOCAL_MACHINE);  // without administrator rights: the user's root, stored back
       i->SetKeyName(u"Software\\Velmora\\Vals");
       i->SetValueName(u"Count");
       i->SetValueType(optrInteger);
       i->SetValue(u"42");

       return rtl::Owned<TXUICustomItem>(std::move(i));
     },
     &TXUIDelRegValItem::StaticClass(),
     [](ActionsTest&, TXUICustomItem& u) {
       auto& d = As<TXUIDelRegValItem>(u);
       EXPECT_EQ(d.RootID(), HKEY_CURRENT_USER);
       EXPECT_EQ(d.KeyName(), u"Software\\Velmora\\Vals");
       EXPECT_EQ(d.ValueName(), u"Count");
       // The undo does not take over the integer type: a value is deleted by root, key and name
       // alone.
       EXPECT_EQ(d.Options(), optrNone);
     },
     [](ActionsTest&) {
       // No root is set because a new TRegistry starts at the user's root. The last condition
       // checks that the machine's root received nothing.
       os::TRegistry reg;
       return reg.OpenKey(u"Software\\Velmora\\Vals", false) && reg.ValueExists(u"Count") &&
              reg.ReadInteger(u"Count") == 42 && !KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Velmora\\Vals");
     }},
};

TEST_P(ForwardActions, MakeTheirUndoItemWhichRemovesWhatTheyMadeAndConvergesOnASecondRun) {
  const UndoCase& c = GetParam();
  rtl::Owned<TXUICustomItem> item = c.make(*this);
  // Section, 7 and 3 must reappear in the undo item. The condition cdDemo and the option eoAbort
  // are set because the undo must not inherit them, which the checks below could not show with
  // cdAlways and eoIgnore here.
  item->SetAttributes(isFile, 7, 3, false, ConditionBit(cdDemo));
  item->SetErrorOptions(eoAbort);

  rtl::Owned<TXUICustomItem> undo;
  ASSERT_TRUE(item->Perform(&undo));
  EXPECT_EQ(undo, nullptr) << "no undo item without SaveUndo";
  ASSERT_TRUE(c.present(*this));

  item->SetSaveUndo(true);
  // Performed over what the first run made. It must succeed again, and it makes an undo item even
  // though the target already existed.
  ASSERT_TRUE(item->Perform(&undo));
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(&undo->ClassType(), c.undoClass);
  c.checkUndo(*this, *undo);
  EXPECT_EQ(undo->Section(), isFile);
  EXPECT_EQ(undo->LgID(), 7);
  EXPECT_EQ(undo->Component(), 3);
  // A condition that limited the installation must not keep the removal from running, and a
  // failing undo step must not stop the steps after it.
  EXPECT_EQ(undo->Condition(), ConditionBit(cdAlways));
  EXPECT_EQ(undo->ErrorOptions(), eoIgnore);
  EXPECT_TRUE(undo->IsUndo());
  EXPECT_FALSE(undo->SaveUndo());

  rtl::Owned<TXUICustomItem> none;
  // Performing an undo item yields no further undo item, otherwise removing would itself have to
  // be undone.
  EXPECT_TRUE(undo->Perform(&none));
  EXPECT_EQ(none, nullptr);
  EXPECT_FALSE(c.present(*this));
  EXPECT_TRUE(undo->Perform(&none)) << "already gone counts as deleted";
  ExpectOutsideUntouched();
}

// Names the cases by their table entry, so a failure reads ".../CopyFile" instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Table, ForwardActions, ::testing::ValuesIn(kUndoCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionsTest, FailedForwardActionsRecordTheirCodesAndMakeNoUndoItem) {
  Touch(Tree("file"));
  auto folder = rtl::MakeOwned<TXUIFolderItem>();
  folder->SetFolderName(U(Tree("file/sub")));  // a file stands in the way
  folder->SetSaveUndo(true);
  rtl::Owned<TXUICustomItem> undo;
  EXPECT_FALSE(folder->Perform(&undo));
  EXPECT_EQ(undo, nullptr);
  // The error record is shared, so it is read right after the failing call and before the next
  // item can replace it. For a folder the message is the path that could not be made.
  EXPECT_EQ(XError().GetCode(), xeCreateFolder);
  EXPECT_EQ(XError().GetMessage(), U(Tree("file/sub")));

  auto file = rtl::MakeOwned<TXUIFileItem>();
  file->SetFileName(U(Tree("file/sub/x")));
  file->SetSaveUndo(true);
  EXPECT_FALSE(file->Perform(&undo));
  EXPECT_EQ(undo, nullptr);
  EXPECT_EQ(XError().GetCode(), xeWriteFile);

  auto failIfExists = rtl::MakeOwned<TXUIFileItem>();
  // The item holds no data, so if the existing file were overwritten it would become empty and the
  // comparison with "x" would show it.
  failIfExists->SetFileName(U(Tree("file")));
  failIfExists->SetOptions(optfFailIfExists);
  EXPECT_FALSE(failIfExists->Perform(&undo));
  EXPECT_EQ(ReadAll(Tree("file")), "x");

  // These two items have no fields set: the forward one fails, while its delete counterpart
  // succeeds.
  EXPECT_FALSE(rtl::MakeOwned<TXUIXIniItem>()->Perform(&undo));
  EXPECT_TRUE(rtl::MakeOwned<TXUIDelXIniItem>()->Perform(&undo));
}

TEST_F(ActionsTest, DesktopLinksWaitForTheDesktopFlag) {
  auto icon = rtl::MakeOwned<TXUIIconItem>();
  icon->SetFolderID(os::CSIDL_DESKTOP);
  icon->SetIsDesktop(true);
  icon->SetLinkName(u"Clock.lnk");
  icon->SetFileName(U(Tree("zentick")));
  icon->SetSaveUndo(true);
  rtl::Owned<TXUICustomItem> undo;
  // Leaving the link out counts as success, so the installation goes on. As nothing was written,
  // there is no undo item either.
  EXPECT_TRUE(icon->Perform(&undo));
  EXPECT_EQ(undo, nullptr);
  EXPECT_FALSE(Exists(home_.Path("Desktop/Clock.desktop")));
}

// ---- Deletes

TEST_F(ActionsTest, DeleteLoggedFileCases) {
  Touch(Tree("plain"));
  Touch(Tree("ro"));
  // On POSIX systems removing a file needs write access to its folder and not to the file, so a
  // read-only file must go like any other.
  fs::permissions(Tree("ro"), fs::perms::owner_read);
  Touch(Tree("help.HLP"));
  // Deleting help.HLP takes its companion help.GID along. The lower-case help.fts and the
  // unrelated help.txt must stay.
  Touch(Tree("help.GID"));
  Touch(Tree("help.fts"));
  Touch(Tree("help.txt"));
  fs::create_directories(Tree("dir/inner"));
  // The link sits in the tree but its target lies outside, so the delete has to act on the link
  // itself.
  fs::create_symlink(Outside("victim.txt"), Tree("link"));

  EXPECT_TRUE(DeleteLoggedFile(U(Tree("plain"))));
  EXPECT_FALSE(Exists(Tree("plain")));
  EXPECT_TRUE(DeleteLoggedFile(U(Tree("ro"))));
  EXPECT_FALSE(Exists(Tree("ro")));
  EXPECT_TRUE(DeleteLoggedFile(U(Tree("missing"))));
  // "plain" was removed above, so here even the parent is missing. That counts as already deleted,
  // just like a missing file in an existing folder.
  EXPECT_TRUE(DeleteLoggedFile(U(Tree("plain/below"))));
  EXPECT_TRUE(DeleteLoggedFile(U(Tree("help.HLP"))));
  EXPECT_FALSE(Exists(Tree("help.HLP")));
  EXPECT_FALSE(Exists(Tree("help.GID")));
  EXPECT_TRUE(Exists(Tree("help.fts"))) << "names keep their letter case here";
  EXPECT_TRUE(Exists(Tree("help.txt")));
  // Reported as success although nothing is removed: a folder standing at a logged file name is
  // left alone and does not fail the item.
  EXPECT_TRUE(DeleteLoggedFile(U(Tree("dir"))));
  EXPECT_TRUE(fs::is_directory(Tree("dir/inner"))) << "a folder is not a file item's to delete";
  EXPECT_TRUE(DeleteLoggedFile(U(Tree("link"))));
  EXPECT_FALSE(Exists(Tree("link")));
  ExpectOutsideUntouched();
}

TEST_F(ActionsTest, DeleteMatchingFilesRecursesWithoutFollowingLinksAndKeepsGoingPastAFailure) {
  Touch(Tree("d/a.txt"));
  Touch(Tree("d/b.log"));
  Touch(Tree("d/keep.dat"));
  Touch(Tree("d/sub/c.TXT"));
  Touch(Tree("d/sub/stuck.txt"));
  // The search enters "sub" and meets this link there. Following it would reach victim.txt, which
  // fits "*.txt", so the link must not be entered. Its own name "out" fits no pattern, so it also
  // stays.
  fs::create_directory_symlink(home_.Path("outside"), Tree("d/sub/out"));
  // Points at a folder but has a name that fits "*.txt". The link is removed as a file would be,
  // and the files behind it remain.
  fs::create_directory_symlink(home_.Path("outside"), Tree("d/linked.txt"));

  // Fails for one file name and passes other calls on to the real file system. An error injected
  // here does not depend on the rights of the user running the tests, which file permissions
  // would.
  struct FailOne : os::FileSystem {
    int RemoveFile(const std::string& path) override {
      return path.ends_with("stuck.txt") ? EACCES : os::FileSystem::RemoveFile(path);
    }
  } failing;
  // Declared after `failing`, so the scope ends before the object it refers to is destroyed.
  os::ScopedFileSystem scope(failing);

  auto item = rtl::MakeOwned<TXUIDelFilesItem>();
  item->SetFolderName(U(Tree("d")));
  item->SetFilter(u"*.txt;*.log");
  item->SetIncludeSubFolders(true);
  // One failure makes the whole item fail, but the search goes on: the files checked below are
  // gone whether they came before or after the stuck one.
  EXPECT_FALSE(item->Perform(nullptr));
  EXPECT_FALSE(Exists(Tree("d/a.txt")));
  EXPECT_FALSE(Exists(Tree("d/b.log")));
  EXPECT_FALSE(Exists(Tree("d/sub/c.TXT")));
  EXPECT_FALSE(Exists(Tree("d/linked.txt"))) << "a matching link goes itself";
  EXPECT_TRUE(Exists(Tree("d/keep.dat")));
  EXPECT_TRUE(Exists(Tree("d/sub/stuck.txt"))) << "kept, and the item fails";
  EXPECT_TRUE(Exists(Tree("d/sub/out")));
  ExpectOutsideUntouched();

  // A folder that is missing holds nothing to delete, so the same item now succeeds, even with the
  // failing file system still in place.
  item->SetFolderName(U(Tree("gone")));
  EXPECT_TRUE(item->Perform(nullptr));
}

TEST_F(ActionsTest, AccessFailuresKeepTheItemFailing) {
  Touch(Tree("f"));
  fs::create_directories(Tree("empty"));
  // Both kinds of removal answer with an access error. Unlike a missing target, which counts as
  // deleted, a refused removal must reach the caller as a failure.
  struct Denied : os::FileSystem {
    int RemoveFile(const std::string&) override { return EACCES; }
    int RemoveFolder(const std::string&) override { return EACCES; }
  } denied;
  os::ScopedFileSystem scope(denied);
  auto file = rtl::MakeOwned<TXUIDelFileItem>();
  file->SetFileName(U(Tree("f")));
  EXPECT_FALSE(file->Perform(nullptr));
  auto folder = rtl::MakeOwned<TXUIDelFolderItem>();
  folder->SetFolderName(U(Tree("empty")));
  EXPECT_FALSE(folder->Perform(nullptr));
  EXPECT_TRUE(Exists(Tree("f")));
  EXPECT_TRUE(Exists(Tree("empty")));
}

TEST_F(ActionsTest, FoldersAndGroupsGoOnlyWhenEmpty) {
  // The group holds a file that the item did not log, so the first attempt fails and must leave
  // both in place. Once the file is removed, the same item succeeds.
  Touch(Menu("Group/left.txt"));
  auto group = rtl::MakeOwned<TXUIDelGroupItem>();
  group->SetGroupName(u"Group");
  EXPECT_FALSE(group->Perform(nullptr));
  EXPECT_TRUE(Exists(Menu("Group/left.txt")));
  fs::remove(Menu("Group/left.txt"));
  EXPECT_TRUE(group->Perform(nullptr));
  EXPECT_FALSE(Exists(Menu("Group")));

  // The logged folder name is now a link to a folder with files in it. The item must fail without
  // removing the link or anything behind it.
  fs::create_directory_symlink(home_.Path("outside"), Tree("linkdir"));
  auto folder = rtl::MakeOwned<TXUIDelFolderItem>();
  folder->SetFolderName(U(Tree("linkdir")));
  EXPECT_FALSE(folder->Perform(nullptr)) << "a link where the folder was is not removed";
  EXPECT_TRUE(Exists(Tree("linkdir")));
  ExpectOutsideUntouched();
}

// ---- Registry deletes

TEST_F(ActionsTest, RegistryDeletesActOnTheLoggedRootAndCountWhatIsGoneAsDeleted) {
  // The same key is put under both roots, so that a delete acting on the wrong one shows up.
  MakeValue(HKEY_LOCAL_MACHINE, u"Software\\Velmora\\Shared", u"v", u"machine");
  MakeValue(HKEY_CURRENT_USER, u"Software\\Velmora\\Shared", u"v", u"user");
  auto key = rtl::MakeOwned<TXUIDelRegKeyItem>();
  key->SetRootID(HKEY_LOCAL_MACHINE);
  key->SetKeyName(u"Software\\Velmora\\Shared");
  // Admin is off, and a forward item would move to the user's root in that case. A delete stays
  // with the root it was logged with, as the other root may hold a key of the same name that is
  // not its own.
  EXPECT_TRUE(key->Perform(nullptr));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Velmora\\Shared"));
  EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, u"Software\\Velmora\\Shared", u"v"))
      << "never redirected to the user's root";
  EXPECT_TRUE(key->Perform(nullptr));
  EXPECT_EQ(key->RootID(), HKEY_LOCAL_MACHINE);

  // No root is set, so the item works on its default, the user's root, where the key "Shared" was
  // left in place above.
  auto val = rtl::MakeOwned<TXUIDelRegValItem>();
  val->SetKeyName(u"Software\\Velmora\\Shared");
  val->SetValueName(u"v");
  EXPECT_TRUE(val->Perform(nullptr));
  EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, u"Software\\Velmora\\Shared", u"v"));
  EXPECT_TRUE(val->Perform(nullptr)) << "a missing value";
  val->SetKeyName(u"Software\\Velmora\\Nowhere");
  EXPECT_TRUE(val->Perform(nullptr)) << "a missing key";

  // A single value under the Run key may be deleted, although the key itself is refused as a whole
  // in HostileLogsAreRefusedItemByItem.
  MakeValue(HKEY_CURRENT_USER, os::kRunKeyPath, u"Zentick", u"\"/opt/zentick/zentick\"");
  val->SetKeyName(String(os::kRunKeyPath));
  val->SetValueName(u"Zentick");
  EXPECT_TRUE(val->Perform(nullptr));
  EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, os::kRunKeyPath, u"Zentick"));
}

TEST_F(ActionsTest, RegistryValuesAreWrittenByTheirType) {
  struct Case {
    TXUIRegValues type;
    const char16_t* text;
    std::function<void(os::TRegistry&)> check;
  };
  // Text that does not parse is written as zero and does not fail: "x" as an integer gives 0, and
  // "3,5" gives 0.0 because the decimal sign is "." whatever the locale. Booleans are stored as 0
  // or 1, so "2" becomes 1, while an empty text becomes 0.
  const Case cases[] = {
      {optrBoolean, u"", [](os::TRegistry& r) { EXPECT_EQ(r.ReadInteger(u"v"), 0); }},
      {optrBoolean, u"true", [](os::TRegistry& r) { EXPECT_EQ(r.ReadInteger(u"v"), 1); }},
      {optrBoolean, u"False", [](os::TRegistry& r) { EXPECT_EQ(r.ReadInteger(u"v"), 0); }},
      {optrBoolean, u"2", [](os::TRegistry& r) { EXPECT_EQ(r.ReadInteger(u"v"), 1); }},
      {optrString, u"a b", [](os::TRegistry& r) { EXPECT_EQ(r.ReadString(u"v"), u"a b"); }},
      {optrInteger, u"-7", [](os::TRegistry& r) { EXPECT_EQ(r.ReadInteger(u"v"), -7); }},
      {optrInteger, u"x", [](os::TRegistry& r) { EXPECT_EQ(r.ReadInteger(u"v"), 0); }},
      // Invariant doubles: leading zeros of the fraction kept, no "." needed, time as its own number.
      {optrFloat, u"3.05", [](os::TRegistry& r) { EXPECT_DOUBLE_EQ(r.ReadFloat(u"v"), 3.05); }},
      {optrFloat, u"2", [](os::TRegistry& r) { EXPECT_DOUBLE_EQ(r.ReadFloat(u"v"), 2.0); }},
      {optrTime, u"0.5", [](os::TRegistry& r) { EXPECT_DOUBLE_EQ(r.ReadFloat(u"v"), 0.5); }},
      {optrDate, u"45000", [](os::TRegistry& r) { EXPECT_DOUBLE_EQ(r.ReadFloat(u"v"), 45000.0); }},
      {optrDateTime, u"45000.25", [](os::TRegistry& r) { EXPECT_DOUBLE_EQ(r.ReadFloat(u"v"), 45000.25); }},
      {optrFloat, u"3,5", [](os::TRegistry& r) { EXPECT_DOUBLE_EQ(r.ReadFloat(u"v"), 0.0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.text));
    os::HKEY root = HKEY_CURRENT_USER;
    // The cases share the value "v", so each write after the first also replaces a value that may
    // have had another type.
    ASSERT_TRUE(WriteRegistryValue(false, root, u"Software\\Velmora\\T", c.type, c.text, u"v"));
    os::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(u"Software\\Velmora\\T", false));
    c.check(reg);
  }
  os::HKEY root = HKEY_CURRENT_USER;
  // The first argument now forbids replacing, and "v" exists from the loop above, so the write is
  // refused.
  EXPECT_FALSE(WriteRegistryValue(true, root, u"Software\\Velmora\\T", optrString, u"new", u"v"));
  // A key name of blanks has no levels left after trimming, so there is no key to write to.
  EXPECT_FALSE(WriteRegistryValue(false, root, u"  ", optrString, u"new", u"v"));
}

// ---- Hostile logs: every delete refused, nothing outside the logged tree touched

TEST_F(ActionsTest, HostileLogsAreRefusedItemByItem) {
  MakeValue(HKEY_CURRENT_USER, u"Software\\Classes\\zentick.skin", u"", u"Skin");
  MakeValue(HKEY_CURRENT_USER, u"Software\\Microsoft\\Keep", u"k", u"1");
  MakeValue(HKEY_CURRENT_USER, u"Other", u"o", u"1");
  MakeValue(HKEY_CURRENT_USER, os::kRunKeyPath, u"Other", u"\"/usr/bin/other\"");
  // The recursive item on Docs below, with the filter "*.*", would take this file if it were not
  // refused.
  Touch(home_.Path("Docs/letter.txt"));
  // Lies in the path of the recursive items on the home folder, so a search that followed it would
  // reach the files outside.
  fs::create_directory_symlink(home_.Path("outside"), Tree("escape"));

  const std::string h = home_.Path();
  std::string d = "[root TXUndo]\n[app]\nTitle = Hostile\n";
  // Appends one item section to the log text. Items are read back in this order, and the final
  // count must match the number of calls.
  auto item = [&](const std::string& cls, const std::string& fields) {
    d += "[item " + cls + "]\n" + fields;
  };
  // Covers a relative name, a path that climbs out of the tree with "..", the same with a "."
  // level before it, and an empty name.
  for (const std::string& f : {std::string("victim.txt"), h + "/tree/../outside/victim.txt",
                               h + "/tree/./../outside/v.desktop", std::string("")})
    item("TXUIDelFileItem", "FileName = " + f + "\n");
  // Covers the root, the home with and without a closing slash, two special folders, a path
  // climbing out with "..", and a relative name.
  for (const std::string& f : {std::string("/"), h, h + "/", h + "/Docs", h + "/.local/share/applications/",
                               h + "/tree/../outside/sub", std::string("tree")})
    item("TXUIDelFolderItem", "FolderName = " + f + "\n");
  for (const std::string& f : {h, std::string("/"), h + "/tree/../outside", h + "/Docs"})
    item("TXUIDelFilesItem", "FolderName = " + f + "\nFilter = *.*\nIncludeSubFolders = True\n");
  item("TXUIDelGroupItem", "GroupName = \n");
  item("TXUIDelGroupItem", "GroupName = ../../../outside/sub\n");
  item("TXUIDelIconItem", "LinkName = ../../../outside/v.lnk\n");
  // The name alone would be acceptable. It is the folder number 99 that gives no folder to resolve
  // it against.
  item("TXUIDelGroupItem", "FolderID = 99\nGroupName = outside\n");
  // Covers keys with no level left after trimming, single levels, and shared parents such as
  // Software\Classes and the Run key, spelt with other letter case, blanks and extra separators to
  // show that none of these gets past the check.
  for (const std::string& k :
       {std::string(""), std::string("\\\\"), std::string(" \\\\ \\\\"), std::string("Software"),
        std::string("Other"), std::string("Software\\\\"), std::string("software\\\\ classes"),
        std::string("Software\\\\Microsoft"),
        std::string("SOFTWARE\\\\Microsoft\\\\Windows\\\\CurrentVersion"),
        std::string("\\\\Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run\\\\")})
    item("TXUIDelRegKeyItem", "KeyName = " + k + "\n");
  item("TXUIDelRegValItem", "KeyName = \\\\ \\\\\nValueName = o\n");
  // 4 file, 7 folder and 4 file-pattern items, 3 groups, 1 icon, 10 registry keys and 1 registry
  // value make 30. The count shows that no section was dropped while the log was read, which would
  // leave its case untested.
  const int hostile = 30;

  xuimaker::TMadeLog made = xuimaker::BuildInstallLog(d);
  TXUIObjectList& items = *made.Root->Items();
  ASSERT_EQ(items.Count(), hostile);
  for (int i = items.Count() - 1; i >= 0; --i) {
    // All items share one expectation, so the trace names the class and target of the one that
    // failed.
    SCOPED_TRACE(rtl::StringToUtf8(items.GetItem(i)->ClassName()) + " " +
                 rtl::StringToUtf8(items.GetItem(i)->Describe()));
    // A target that is merely missing counts as deleted and gives true. The false for the relative
    // name "victim.txt" therefore stands for a refusal and not for a file that was not found.
    EXPECT_FALSE(items.GetItem(i)->Perform(nullptr));
  }

  ExpectOutsideUntouched();
  EXPECT_TRUE(Exists(home_.Path("Docs/letter.txt")));
  EXPECT_TRUE(Exists(home_.Path(".config/user-dirs.dirs")));
  EXPECT_TRUE(Exists(Tree("escape")));
  EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, u"Software\\Classes\\zentick.skin", u""));
  EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, u"Software\\Microsoft\\Keep", u"k"));
  EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, u"Other", u"o"));
  EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, os::kRunKeyPath, u"Other"));
}

TEST_F(ActionsTest, PathAndKeyBounds) {
  // A bounded path starts at the root and has no level that is exactly "." or "..". Dots within a
  // longer name are allowed, so "..b", "..." and "b." pass while "/a/./b" does not.
  for (const char16_t* ok : {u"/a", u"/a/.hidden", u"/a/..b", u"/a/...", u"/a/b./c"})
    EXPECT_TRUE(IsBoundedPath(ok)) << rtl::StringToUtf8(ok);
  for (const char16_t* bad : {u"", u"a/b", u"/a/.", u"/a/./b", u"/a/..", u"/a/../b", u"/..", u"/a//../"})
    EXPECT_FALSE(IsBoundedPath(bad)) << rtl::StringToUtf8(bad);

  // Split at the backslashes, the pieces are a blank, "Software", a blank, "Velmora " and an empty
  // one. Trimming and dropping the empty pieces leaves two levels.
  EXPECT_EQ(KeyLevels(u" \\Software\\ \\Velmora \\"), (std::vector<String>{u"Software", u"Velmora"}));
  EXPECT_TRUE(IsDeletableKey(u"Software\\Velmora"));
  EXPECT_TRUE(IsDeletableKey(u"Software\\Classes\\zentick.skin"));
  // This key under CurrentVersion may be deleted, while CurrentVersion itself and its Run key are
  // refused in the test above. The depth of a key alone does not decide.
  EXPECT_TRUE(IsDeletableKey(u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));
  EXPECT_FALSE(IsDeletableKey(u"Software\\Classes"));
  EXPECT_FALSE(IsDeletableKey(u"Velmora"));
}

// ---- Overwriting

struct ScriptedPrompts : TXOverwritePrompts {
  // The defaults refuse, so a test has to state each consent it relies on.
  Answer rename = Answer::Cancel;
  bool yes = false;
  std::vector<String> names;  // answers of the input box, in turn; cancelled after the last
  // Counts the rename and yes/no questions but not the input box.
  int asked = 0;
  Answer AskRename(const String&, const String&) override {
    ++asked;
    return rename;
  }
  bool AskYesNo(const String&, const String&) override {
    ++asked;
    return yes;
  }
  bool AskNewName(const String&, const String&, String& name) override {
    // Running out of answers acts as a cancelled box. Without it, a caller that asks again after
    // an unusable name would not come to an end.
    if (names.empty()) return false;
    name = names.front();
    names.erase(names.begin());
    return true;
  }
};

TEST_F(ActionsTest, OverwritePoliciesByTimeAndAnswer) {
  Touch(Tree("t"));
  // Read back from the file, so that the source times below are exact offsets from the target's
  // time and an offset of 0 means equal.
  const rtl::TDateTime now = GetFileDateTime(U(Tree("t")));
  ScriptedPrompts prompts;
  SetOverwritePrompts(&prompts);
  struct Case {
    TXUIFileOptions policy;
    double sourceAge;  // days before the target's time; negative: after
    bool yes;
    bool allowed;
    int asked;
  };
  // The source time is the target's time minus the age. With optfIfNewer, age -1 is a day newer
  // and allowed, 0 is equal and still allowed, and 1 is older and refused without a question.
  // optfConfirmIfOlder asks in that last case. Where no question is expected, `yes` is mostly set
  // against the result, to show that the answer plays no part.
  const Case cases[] = {
      {optfNone, 1, false, true, 0},
      {optfFailIfExists, -1, true, false, 0},
      {optfConfirmOverwrite, 0, true, true, 1},
      {optfConfirmOverwrite, 0, false, false, 1},
      {optfIfNewer, -1, false, true, 0},
      {optfIfNewer, 0, false, true, 0},
      {optfIfNewer, 1, true, false, 0},
      {optfConfirmIfOlder, 1, true, true, 1},
      {optfConfirmIfOlder, 1, false, false, 1},
      {optfConfirmIfOlder, -1, false, true, 0},
  };
  for (const Case& c : cases) {
    // Packs policy and age into one number: a policy with the value 3 and age -1 shows as 299.
    SCOPED_TRACE(static_cast<int>(c.policy) * 100 + c.sourceAge);
    prompts.yes = c.yes;
    prompts.asked = 0;
    String target = U(Tree("t"));
    EXPECT_EQ(CheckOverwrite(c.policy, target, u"1.2.3", now - c.sourceAge), c.allowed);
    EXPECT_EQ(prompts.asked, c.asked);
    // The check may change the target, as a rename does. Under these policies it has to leave the
    // name alone.
    EXPECT_EQ(target, U(Tree("t")));
  }
  SetOverwritePrompts(nullptr);
  String target = U(Tree("t"));
  EXPECT_FALSE(CheckOverwrite(optfConfirmOverwrite, target, u"", 0)) << "no prompts: the safe answer";
}

TEST_F(ActionsTest, AFileWrittenUnderANameChosenAtTheRenamePromptIsTheOneItsUndoDeletes) {
  Touch(Tree("app.cfg"), "old");
  Touch(Tree("taken.cfg"), "other");
  ScriptedPrompts prompts;
  prompts.rename = TXOverwritePrompts::Answer::Rename;
  // "taken.cfg" exists, so the box comes up again. The second answer is cut down to "taken.cfg"
  // and is refused for the same reason. "new.cfg" is free and is used, which takes three answers
  // for one write.
  prompts.names = {u"taken.cfg", u"../../outside/taken.cfg", u"new.cfg"};
  SetOverwritePrompts(&prompts);

  auto item = rtl::MakeOwned<TXUITextFileItem>();
  item->SetFileName(U(Tree("app.cfg")));
  item->SetOptions(optfRename);
  item->SetText(u"new");
  item->SetSaveUndo(true);
  rtl::Owned<TXUICustomItem> undo;
  ASSERT_TRUE(item->Perform(&undo));
  EXPECT_EQ(ReadAll(Tree("app.cfg")), "old");
  EXPECT_EQ(ReadAll(Tree("taken.cfg")), "other");
  EXPECT_FALSE(Exists(Outside("taken.cfg")));
  EXPECT_EQ(ReadAll(Tree("new.cfg")), "new") << "the path of an answer is reduced to its name";
  ASSERT_NE(undo, nullptr);
  // The undo must follow the name really written. With the logged name it would delete the old
  // app.cfg, which the installation left untouched.
  EXPECT_EQ(static_cast<TXUIDelFileItem&>(*undo).FileName(), U(Tree("new.cfg")));

  prompts.rename = TXOverwritePrompts::Answer::Cancel;
  // `undo` still holds the item from the run before. Perform has to clear it, or a cancelled write
  // would seem to have made an undo item.
  EXPECT_FALSE(item->Perform(&undo));
  EXPECT_EQ(undo, nullptr);
}

TEST_F(ActionsTest, InstallMacrosAreCaseSensitiveAndPatternsIgnoreCase) {
  InstallState().InstallFolder = u"/opt/z/";
  InstallState().GroupFolder = u"G";
  // The folder brings its own closing slash, so "<install>bin" becomes "/opt/z/bin". "<INSTALL>"
  // is not recognised and stays as text, both "<group>" are replaced, and "<old>", which has no
  // value here, becomes nothing and leaves the blank before it.
  EXPECT_EQ(ExpandInstallMacros(u"<install>bin <INSTALL> <group><group> <old>"), u"/opt/z/bin <INSTALL> GG ");
  ResetInstallActionState();
  EXPECT_EQ(ExpandInstallMacros(u"<install>x"), u"x");

  // The empty piece between the two semicolons is dropped and does not become a pattern.
  EXPECT_EQ(FilterPatterns(u"*.txt;;a?c"), (std::vector<String>{u"*.txt", u"a?c"}));
  // "*.*" also takes names without a dot, as in DOS. Otherwise a pattern has to cover the whole
  // name: "*" may run across dots, as in "a.b.c", but "*.txt" does not fit "x.txt.bak".
  EXPECT_TRUE(MatchesPattern(u"README", u"*.*"));
  EXPECT_TRUE(MatchesPattern(u"Help.HLP", u"*.hlp"));
  EXPECT_TRUE(MatchesPattern(u"abc", u"a?c"));
  EXPECT_TRUE(MatchesPattern(u"a.b.c", u"*.c"));
  EXPECT_FALSE(MatchesPattern(u"abcd", u"a?c"));
  EXPECT_FALSE(MatchesPattern(u"x.txt.bak", u"*.txt"));
}

}  // namespace
}  // namespace xu

namespace xu {
namespace {

TEST_F(ActionsTest, RenameFilesGivesEachSourcePatternsMatchesTheExtensionOfItsTargetPattern) {
  Touch(Tree("r/a.tmp"), "a");
  Touch(Tree("r/b.old"), "b");
  Touch(Tree("r/sub/c.tmp"), "c");
  Touch(Tree("r/keep.txt"), "k");
  auto item = rtl::MakeOwned<TXUIRenameFilesItem>();
  item->SetFolderName(U(Tree("r")));
  item->SetSourceFilter(u"*.tmp;*.old");
  item->SetFilter(u"*.dat");
  // Patterns are paired by position, so "*.old" would have no partner. The item fails before it
  // renames a.tmp, although that pair is complete.
  EXPECT_FALSE(item->Perform(nullptr)) << "fewer target patterns than source patterns";
  EXPECT_TRUE(Exists(Tree("r/a.tmp")));

  // Now "*.tmp" goes with "*.dat" and "*.old" with "*.bak": a.tmp becomes a.dat and b.old becomes
  // b.bak. keep.txt fits no source pattern and keeps its name.
  item->SetFilter(u"*.dat;*.bak");
  item->SetIncludeSubFolders(true);
  EXPECT_TRUE(item->Perform(nullptr));
  EXPECT_EQ(ReadAll(Tree("r/a.dat")), "a");
  EXPECT_EQ(ReadAll(Tree("r/b.bak")), "b");
  EXPECT_EQ(ReadAll(Tree("r/sub/c.dat")), "c");
  EXPECT_TRUE(Exists(Tree("r/keep.txt")));
  EXPECT_FALSE(Exists(Tree("r/a.tmp")));
}

// ---- Programs and messages: run in the log they come from, never make an undo item

// A program item of either log: performed with SaveUndo on (an installer's log) and as an undo item read
// from an undo log. Both run the program and neither makes an undo item.
template <class Item>
void ExpectRunsInBothLogsWithoutUndo(Item& item, const std::function<void()>& checkRan) {
  item.SetSaveUndo(true);
  // Starts out filled, so that the null pointer checked afterwards shows that Perform cleared it
  // and did not merely leave it alone.
  rtl::Owned<TXUICustomItem> undo = rtl::MakeOwned<TXUIDelFileItem>();
  EXPECT_TRUE(item.Perform(&undo));
  EXPECT_EQ(undo, nullptr);
  // Called once after each run. It has to clear what it found, or the second call could pass on
  // the traces of the first run.
  checkRan();
  item.SetSaveUndo(false);
  item.SetAttributes(isFile, 0, 0, true, ConditionBit(cdAlways));
  EXPECT_TRUE(item.Perform(&undo));
  EXPECT_EQ(undo, nullptr);
  checkRan();
}

TEST_F(ActionsTest, ProgramItemsHandTheLoggedParametersToTheProgramAsArgumentsNeverToAShell) {
  fs::create_directories(Tree("bin"));
  const std::string script = Tree("bin/args.sh");
  const std::string out = Tree("args.out");
  // Ends a moment after it starts, so that a Perform that did not wait would find no "end" line.
  std::ofstream(script) << "#!/bin/sh\npwd > '" << out
                        << "'\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\" >> '" << out
                        << "'; done\nsleep 0.2\necho end >> '" << out << "'\n";
  // A file written through a stream has no execute permission, and the item starts the script as a
  // program.
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);

  const std::string injected = Tree("INJECTED");
  auto item = rtl::MakeOwned<TXUIExecuteItem>();
  item->SetFileName(U(script));
  // Blanks separate the arguments and double quotes hold one together, so "; touch ...1" in quotes
  // arrives as a single argument. The other signs have no meaning here: "$(touch" and the path
  // ending in "3)" are two ordinary arguments. Through a shell, they would create the INJECTED
  // files.
  item->SetParameters(U("plain \"two words\" \"; touch " + injected + "1\" ; touch " + injected +
                        "2 $(touch " + injected + "3) `touch " + injected + "4` | touch " + injected +
                        "5 && touch " + injected + "6"));
  ExpectRunsInBothLogsWithoutUndo(*item, [&] {
    // The first line is the script's own folder: without a working folder in the item, the program
    // starts where it lies. The last line, "end", is there because Perform waits for the program
    // to finish.
    EXPECT_EQ(ReadAll(out), Tree("bin") + "\n[plain]\n[two words]\n[; touch " + injected +
                                "1]\n[;]\n[touch]\n[" + injected + "2]\n[$(touch]\n[" + injected +
                                "3)]\n[`touch]\n[" + injected + "4`]\n[|]\n[touch]\n[" + injected +
                                "5]\n[&&]\n[touch]\n[" + injected + "6]\nend\n");
    fs::remove(out);
  });
  // Names with and without the closing sign are tried, as either could result, depending on how
  // much of the text was interpreted.
  for (const char* name : {"1", "2", "3)", "3", "4", "4`", "5", "6"})
    EXPECT_FALSE(Exists(injected + name)) << name;

  item->SetFileName(U(Tree("bin/none")));
  // Leaves an old error behind on purpose. The failed start sets no code of its own, so a code
  // other than 0 afterwards would be this one.
  XError().SetError(xeWriteFile, 0, false, u"left over");
  EXPECT_FALSE(item->Perform(nullptr)) << "a program that cannot start fails its item";
  EXPECT_EQ(XError().GetCode(), 0) << "the error record is cleared first";
}

TEST_F(ActionsTest, ProgramItemsPassTheirFolderAndWindowStateAndFailWhenTheRunnerFails) {
  struct Call {
    String file;
    std::vector<String> args;
    String folder;
    bool minimised;
  };
  std::vector<Call> calls;
  bool starts = true;
  // Replaces the starting of programs, so the tests see exactly what would be handed over. The
  // views are copied into Strings because they need not outlive the call.
  SetProgramRunner([&](StringView file, const std::vector<String>& args, StringView folder, bool minimised) {
    calls.push_back({String(file), args, String(folder), minimised});
    // Thrown after the call is recorded, so that this attempt counts too.
    if (file == u"/throws") throw std::runtime_error("no start");
    return starts;
  });
  auto item = rtl::MakeOwned<TXUIExecuteItem>();
  item->SetFileName(u"/opt/zentick/setup helper");
  // A backslash before a quote makes it an ordinary character. The quoted part therefore does not
  // end after "Files", and the x joins it: the second argument is C:\Program Files" x.
  item->SetParameters(u"/quiet \"C:\\Program Files\\\" x");
  item->SetWorkingFolder(u"/opt/zentick/work");
  item->SetRunMinimized(true);
  ExpectRunsInBothLogsWithoutUndo(*item, [] {});
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].file, u"/opt/zentick/setup helper");
  EXPECT_EQ(calls[0].args, (std::vector<String>{u"/quiet", u"C:\\Program Files\" x"}));
  EXPECT_EQ(calls[0].folder, u"/opt/zentick/work");
  EXPECT_TRUE(calls[0].minimised);

  starts = false;
  item->SetSaveUndo(true);
  rtl::Owned<TXUICustomItem> undo;
  EXPECT_FALSE(item->Perform(&undo));
  EXPECT_EQ(undo, nullptr);
  item->SetFileName(u"/throws");
  EXPECT_FALSE(item->Perform(&undo)) << "an exception counts as a failure";
  // Two runs in the helper, one that did not start and one that threw.
  EXPECT_EQ(calls.size(), 4u);
  // The runner holds references to `calls` and `starts`, which end with this test.
  SetProgramRunner(nullptr);
}

// Two message windows of this process, reachable as the user's programs' windows are: the clock's and
// another program's.
class MessageItemsTest : public ActionsTest {
 public:
  struct Got {
    String window;
    ui::WPARAM w;
    ui::LPARAM l;
  };
  void SetUp() override {
    ActionsTest::SetUp();
    // Entered before the listeners open and left after they are gone. The broadcast checks count
    // exactly two messages, so the windows are to be found in a directory of the test's own.
    ASSERT_TRUE(runtime_.Enter("/tmp/zt-xu-msg-XXXXXX"));
    // Takes out the waiting between sends, so that the tests do not spend real time on it.
    SetSendPause([](uint32_t) {});
    // Registering a name gives the same number wherever it is done, so an item that logs the name
    // reaches the windows that listen for this number.
    msg_ = ui::RegisterWindowMessage(u"ZtXuLoggedMessage");
    Open(ui::kUtilWindowClass, u"Zentick");
    Open(u"OtherClass", u"Other");
  }
  void TearDown() override {
    // The listeners go first, since each was opened for a window that is destroyed next. The loop
    // then runs until idle, so that nothing is left over for the next test.
    listeners_.clear();
    for (ui::HWND w : windows_) ui::DestroyWindow(w);
    SetSendPause(nullptr);
    ui::RunUntilIdle();
    runtime_.Leave();
    ActionsTest::TearDown();
  }
  void Open(StringView className, StringView title) {
    // Copied because the handler below lives on after `title`, a view, may have lost its text.
    const String name(title);
    windows_.push_back(ui::CreateMessageWindow(
        [this, name](ui::UINT msg, ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
          // Other messages may reach the window too, and counting them would upset the exact
          // numbers that the tests expect.
          if (msg == msg_) got_.push_back({name, w, l});
          return 0;
        },
        className, title));
    listeners_.push_back(os::TWindowListener::Open(windows_.back(), className, title));
    ASSERT_TRUE(listeners_.back());
  }
  // Performs the item on another thread, as a send waits on this thread's windows, then lets this thread
  // take what was posted until `expected` messages are in.
  bool PerformAndReceive(TXUIMessageItem& item, size_t expected) {
    got_.clear();
    // Atomic because the loop polls it while the other thread runs. `result` needs no such care:
    // it is read after the join, which orders the two threads.
    std::atomic<bool> done{false};
    bool result = false;
    std::thread t([&] {
      result = item.Perform(nullptr);
      done = true;
    });
    ui::RunUntil([&] { return done.load(); }, 20000);
    t.join();
    // A posted message can still be on its way when Perform returns. The run until idle after this
    // wait takes in surplus messages, so one too many is noticed as well.
    ui::RunUntil([&] { return got_.size() >= expected; }, 5000);
    ui::RunUntilIdle();
    return result;
  }

  zt::test::PrivateRuntimeDir runtime_;
  ui::UINT msg_ = 0;
  std::vector<ui::HWND> windows_;
  std::vector<std::unique_ptr<os::TWindowListener>> listeners_;
  std::vector<Got> got_;
};

TEST_F(MessageItemsTest, ReachTheNamedWindowsOrAllOfThemInEachWayOfSending) {
  auto item = rtl::MakeOwned<TXUIMessageItem>();
  item->SetMsgName(u"ZtXuLoggedMessage");
  item->SetWndClass(String(ui::kUtilWindowClass));
  item->SetWndTitle(u"Zentick");
  item->SetwParam(5);
  item->SetlParam(-7);
  item->SetTimeout(5000);
  ExpectRunsInBothLogsWithoutUndo(*item, [&] {
    // The helper performs the item on this thread, so the message is taken in once the loop runs.
    // Clearing got_ lets the second run count from zero again.
    ui::RunUntil([&] { return !got_.empty(); }, 5000);
    EXPECT_EQ(got_.size(), 1u);
    got_.clear();
  });
  for (TXUIMessageOptions way : {optmPost, optmSend, optmSendTimeout}) {
    SCOPED_TRACE(static_cast<int>(way));
    item->SetOptions(way);
    item->SetBroadcast(false);
    EXPECT_TRUE(PerformAndReceive(*item, 1));
    ASSERT_EQ(got_.size(), 1u);
    EXPECT_EQ(got_[0].window, u"Zentick");
    EXPECT_EQ(got_[0].w, 5u);
    // The negative value must arrive with its sign.
    EXPECT_EQ(got_[0].l, -7);

    // Both windows get the message now, although class and title still name just the first.
    item->SetBroadcast(true);  // class and title no longer matter
    EXPECT_TRUE(PerformAndReceive(*item, 2));
    EXPECT_EQ(got_.size(), 2u);
  }

  item->SetBroadcast(false);
  // Titles are compared with their letter case, so this one finds no window. A program that is not
  // running is no reason to fail the item.
  item->SetWndTitle(u"zentick");
  EXPECT_TRUE(PerformAndReceive(*item, 0)) << "no window of that title: the item still succeeds";
  EXPECT_TRUE(got_.empty());

  item->SetMsgName(u"");
  // With neither a name nor a number there is nothing to send, and this does fail the item, unlike
  // a window that was not found.
  item->SetWndMsg(0);
  EXPECT_FALSE(PerformAndReceive(*item, 0)) << "no message number";
  // With the name empty, the logged number is used as it is.
  item->SetWndMsg(msg_);
  item->SetWndTitle(u"Other");
  item->SetWndClass(u"OtherClass");
  EXPECT_TRUE(PerformAndReceive(*item, 1)) << "a number logged as such";
  ASSERT_EQ(got_.size(), 1u);
  EXPECT_EQ(got_[0].window, u"Other");
}

}  // namespace
}  // namespace xu
