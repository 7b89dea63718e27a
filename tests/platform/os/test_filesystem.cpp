/*
 * Checks the replaceable file system layer and the file functions built on it. Refusing is a real
 * file system with one operation that fails with a chosen errno value, and ScopedFileSystem makes
 * it the current one until the scope ends. The tests cover that nesting, then the real operations
 * with their errno results, and last the file functions, which must turn a refusal into false. A
 * replacement is used by address, so it has to outlive its scope object.
 */
#include "platform/os/filesystem.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>

#include "platform/os/files.h"
#include "tests/support/fifo.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

// Refuses one operation with an errno value, as a file system can where the tests (root) cannot make it.
class Refusing : public FileSystem {
 public:
  enum Op { kOpen, kRename, kRemoveFile, kMakeFolder, kAttributes, kSetPermissions, kList };
  // One object refuses a single operation, with the same error for every path.
  Refusing(Op op, int err) : op_(op), err_(err) {}
  int Open(const std::string& p, int flags, uint32_t perms, int& fd) override {
    // A refusal returns before anything happens, so fd keeps its old value and no file is touched;
    // otherwise the real operation runs.
    return op_ == kOpen ? err_ : FileSystem::Open(p, flags, perms, fd);
  }
  int Rename(const std::string& f, const std::string& t) override {
    return op_ == kRename ? err_ : FileSystem::Rename(f, t);
  }
  int RemoveFile(const std::string& p) override {
    return op_ == kRemoveFile ? err_ : FileSystem::RemoveFile(p);
  }
  int MakeFolder(const std::string& p, uint32_t perms) override {
    return op_ == kMakeFolder ? err_ : FileSystem::MakeFolder(p, perms);
  }
  int Attributes(const std::string& p, bool follow, FileAttributes& out) override {
    return op_ == kAttributes ? err_ : FileSystem::Attributes(p, follow, out);
  }
  int SetPermissions(const std::string& p, uint32_t perms) override {
    return op_ == kSetPermissions ? err_ : FileSystem::SetPermissions(p, perms);
  }
  int List(const std::string& p, std::vector<std::string>& names) override {
    return op_ == kList ? err_ : FileSystem::List(p, names);
  }

 private:
  Op op_;
  int err_;
};

class FileSystemTest : public ::testing::Test {
 protected:
  void Touch(const std::string& rel, const std::string& text = "x") const {
    std::ofstream(dir_.Path(rel)) << text;
  }
  zt::test::TempDir dir_{"zt-os-fs"};
};

TEST_F(FileSystemTest, AScopedReplacementHoldsForItsScopeAndNests) {
  FileSystem& real = CurrentFileSystem();
  Refusing denyOpen(Refusing::kOpen, EACCES);
  {
    ScopedFileSystem outer(denyOpen);
    EXPECT_EQ(&CurrentFileSystem(), &denyOpen);
    // Creating a file goes through Open, so it fails here. The same name succeeds at the end of
    // the test, which shows that nothing was left behind.
    EXPECT_FALSE(CreateNewFile(dir_.RtlPath("a")));
    Refusing denyRename(Refusing::kRename, EXDEV);
    {
      ScopedFileSystem inner(denyRename);
      EXPECT_EQ(&CurrentFileSystem(), &denyRename);
    }
    // Leaving the inner scope brings back the outer replacement, not the real file system.
    EXPECT_EQ(&CurrentFileSystem(), &denyOpen);
  }
  EXPECT_EQ(&CurrentFileSystem(), &real);
  EXPECT_TRUE(CreateNewFile(dir_.RtlPath("a")));
}

TEST_F(FileSystemTest, RealOperations) {
  FileSystem& fs = CurrentFileSystem();
  Touch("f", "12345");
  ASSERT_EQ(chmod(dir_.Path("f").c_str(), 0640), 0);
  // The target is relative and resolves against the link's own folder.
  ASSERT_EQ(symlink("f", dir_.Path("link").c_str()), 0);

  FileAttributes a;
  ASSERT_EQ(fs.Attributes(dir_.Path("f"), true, a), 0);
  EXPECT_EQ(a.kind, FileKind::Regular);
  EXPECT_EQ(a.size, 5u);
  EXPECT_EQ(a.permissions, 0640u);
  // A wide margin in either direction, since file times and the system clock need not agree
  // exactly.
  EXPECT_LT(std::chrono::abs(std::chrono::system_clock::now() - a.modified), std::chrono::minutes(5));
  // Without following, the link itself is described; with it, the file behind it.
  ASSERT_EQ(fs.Attributes(dir_.Path("link"), false, a), 0);
  EXPECT_EQ(a.kind, FileKind::SymbolicLink);
  ASSERT_EQ(fs.Attributes(dir_.Path("link"), true, a), 0);
  EXPECT_EQ(a.kind, FileKind::Regular);
  EXPECT_EQ(fs.Attributes(dir_.Path("missing"), true, a), ENOENT);

  EXPECT_EQ(fs.MakeFolder(dir_.Path("sub"), 0700), 0);
  EXPECT_EQ(fs.MakeFolder(dir_.Path("sub"), 0700), EEXIST);
  ASSERT_EQ(fs.Attributes(dir_.Path("sub"), true, a), 0);
  EXPECT_EQ(a.kind, FileKind::Folder);
  EXPECT_EQ(fs.SetPermissions(dir_.Path("f"), 0600), 0);
  ASSERT_EQ(fs.Attributes(dir_.Path("f"), true, a), 0);
  EXPECT_EQ(a.permissions, 0600u);

  std::vector<std::string> names;
  ASSERT_EQ(fs.List(dir_.Path(), names), 0);
  // A folder is listed in no fixed order. The expected names also show that "." and ".." are left
  // out.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"f", "link", "sub"}));
  EXPECT_EQ(fs.List(dir_.Path("f"), names), ENOTDIR);
  EXPECT_EQ(fs.List(dir_.Path("missing"), names), ENOENT);

  Touch("g", "new");
  EXPECT_EQ(fs.Rename(dir_.Path("g"), dir_.Path("f")), 0);  // replaces
  ASSERT_EQ(fs.Attributes(dir_.Path("f"), true, a), 0);
  // The size went from 5 to 3, so the old file was really replaced.
  EXPECT_EQ(a.size, 3u);
  EXPECT_EQ(fs.RemoveFile(dir_.Path("sub")), EISDIR);
  EXPECT_EQ(fs.RemoveFile(dir_.Path("link")), 0);  // the link, not what it points at
  // The target must survive the removal of its link.
  EXPECT_EQ(fs.Attributes(dir_.Path("f"), true, a), 0);
  EXPECT_EQ(fs.RemoveFolder(dir_.Path("sub")), 0);
  EXPECT_EQ(fs.RemoveFolder(dir_.Path("sub")), ENOENT);
}

TEST_F(FileSystemTest, OpenTakesRegularFilesAndAskedForFoldersOnly) {
  FileSystem& fs = CurrentFileSystem();
  Touch("f");
  ASSERT_TRUE(zt::test::MakeFifo(dir_.Path("fifo")));
  int fd = -1;
  // Opening a FIFO for reading normally blocks until a writer appears, so the refusal has to come
  // without that wait.
  EXPECT_TRUE(zt::test::ReturnsWithoutWaitingOnFifo(
      dir_.Path("fifo"), [&] { EXPECT_EQ(fs.Open(dir_.Path("fifo"), O_RDONLY, 0, fd), EINVAL); }));
  // A device is refused like a FIFO, even though opening it would succeed.
  EXPECT_EQ(fs.Open("/dev/null", O_WRONLY, 0, fd), EINVAL);
  // A folder opens only when O_DIRECTORY asks for one, and with that flag a regular file is
  // refused.
  EXPECT_EQ(fs.Open(dir_.Path(), O_RDONLY, 0, fd), EISDIR);
  EXPECT_EQ(fs.Open(dir_.Path("f"), O_RDONLY | O_DIRECTORY, 0, fd), ENOTDIR);
  ASSERT_EQ(fs.Open(dir_.Path(), O_RDONLY | O_DIRECTORY, 0, fd), 0);
  close(fd);
  ASSERT_EQ(fs.Open(dir_.Path("new"), O_WRONLY | O_CREAT | O_EXCL, 0600, fd), 0);
  close(fd);
  // O_EXCL makes creation fail on an existing file, the one just created.
  EXPECT_EQ(fs.Open(dir_.Path("new"), O_WRONLY | O_CREAT | O_EXCL, 0600, fd), EEXIST);
}

// The file functions report what the file system refuses.
TEST_F(FileSystemTest, FileFunctionsFailWhereTheFileSystemRefuses) {
  Touch("f");
  // Read-only, so that ClearReadOnly has a permission to change and reaches the refused operation.
  ASSERT_EQ(chmod(dir_.Path("f").c_str(), 0444), 0);
  {
    Refusing fs(Refusing::kRemoveFile, EACCES);
    ScopedFileSystem scope(fs);
    EXPECT_FALSE(DeleteFile(dir_.RtlPath("f")));
  }
  {
    Refusing fs(Refusing::kRename, EACCES);
    ScopedFileSystem scope(fs);
    EXPECT_FALSE(RenameFile(dir_.RtlPath("f"), dir_.RtlPath("g")));
  }
  {
    Refusing fs(Refusing::kMakeFolder, EACCES);
    ScopedFileSystem scope(fs);
    EXPECT_FALSE(ForceDirectories(dir_.RtlPath("a/b")));
  }
  {
    Refusing fs(Refusing::kSetPermissions, EPERM);
    ScopedFileSystem scope(fs);
    EXPECT_FALSE(ClearReadOnly(dir_.RtlPath("f")));
  }
  {
    Refusing fs(Refusing::kAttributes, EACCES);
    ScopedFileSystem scope(fs);
    EXPECT_FALSE(FileExists(dir_.RtlPath("f")));
    // An empty relative path means the temporary folder itself, which exists, so false can only
    // come from the refusal.
    EXPECT_FALSE(DirectoryExists(dir_.RtlPath("")));
  }
  // With the real one again, each works.
  EXPECT_TRUE(ClearReadOnly(dir_.RtlPath("f")));
  // These steps build on each other: the file is renamed to g and then deleted under that name.
  EXPECT_TRUE(RenameFile(dir_.RtlPath("f"), dir_.RtlPath("g")));
  EXPECT_TRUE(DeleteFile(dir_.RtlPath("g")));
  EXPECT_TRUE(ForceDirectories(dir_.RtlPath("a/b")));
  EXPECT_FALSE(RenameFile(dir_.RtlPath("missing"), dir_.RtlPath("x")));
}

}  // namespace
}  // namespace os
