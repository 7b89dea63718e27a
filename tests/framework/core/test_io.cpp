#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/core/io.h"
#include "platform/os/filesystem.h"
#include "tests/support/temp_dir.h"

namespace vl {
namespace {

namespace fs = std::filesystem;

std::function<bool(rtl::TStream&)> Writing(std::string text) {
  return [text](rtl::TStream& s) {
    s.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    return true;
  };
}

class AtomicSave : public ::testing::Test {
 protected:
  std::string Read(const std::string& rel) const {
    std::ifstream in(dir_.Path(rel));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Put(const std::string& rel, const std::string& text) const { std::ofstream(dir_.Path(rel)) << text; }
  void Age(const std::string& rel, std::chrono::seconds by) const {
    fs::last_write_time(dir_.Path(rel), fs::file_time_type::clock::now() - by);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.Path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  uint32_t Permissions(const std::string& rel) const {
    struct stat st {};
    EXPECT_EQ(stat(dir_.Path(rel).c_str(), &st), 0);
    return st.st_mode & 07777;
  }
  zt::test::TempDir dir_{"zt-io"};
};

TEST_F(AtomicSave, InterruptedSavesLeftoversAreClearedAndNeverStopASave) {
  // Left by saves of a.dat that never finished, long ago: removed.
  for (const char* stale : {"a.dat.~tmp", "a.dat.~tmp7", "a.dat.~tmp1f2e-3-0a1b2c3d"}) {
    Put(stale, "half");
    Age(stale, std::chrono::minutes(2));
  }
  // Not to be touched: another file's, a name that only looks alike, a folder, and a fresh one (a save that
  // may be running in another process).
  for (const char* other : {"b.dat.~tmp", "a.dat.~tmpnotes", "a.dat.~tmp99"}) Put(other, "keep");
  fs::create_directory(dir_.Path("a.dat.~tmp5"));
  for (const char* old : {"b.dat.~tmp", "a.dat.~tmpnotes", "a.dat.~tmp5"}) Age(old, std::chrono::minutes(2));

  ASSERT_TRUE(SaveFileAtomically(dir_.RtlPath("a.dat"), Writing("new")));
  EXPECT_EQ(Read("a.dat"), "new");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.dat", "a.dat.~tmp5", "a.dat.~tmp99", "a.dat.~tmpnotes",
                                               "b.dat.~tmp"}));

  // However many fresh leftovers stand beside the file, a save finds a name of its own.
  for (int i = 0; i < 150; ++i) Put("c.dat.~tmp" + (i ? std::to_string(i) : ""), "x");
  EXPECT_TRUE(SaveFileAtomically(dir_.RtlPath("c.dat"), Writing("c")));
  EXPECT_EQ(Read("c.dat"), "c");
}

TEST_F(AtomicSave, TheFileKeepsItsPermissionBitsAndANewOneFollowsTheUmask) {
  Put("private.dat", "old");
  ASSERT_EQ(chmod(dir_.Path("private.dat").c_str(), 0600), 0);
  Put("shared.dat", "old");
  ASSERT_EQ(chmod(dir_.Path("shared.dat").c_str(), 0664), 0);
  const mode_t saved = umask(027);
  EXPECT_TRUE(SaveFileAtomically(dir_.RtlPath("private.dat"), Writing("new")));
  EXPECT_TRUE(SaveFileAtomically(dir_.RtlPath("shared.dat"), Writing("new")));
  EXPECT_TRUE(SaveFileAtomically(dir_.RtlPath("fresh.dat"), Writing("new")));
  umask(saved);
  EXPECT_EQ(Permissions("private.dat"), 0600u);
  EXPECT_EQ(Permissions("shared.dat"), 0664u);
  EXPECT_EQ(Permissions("fresh.dat"), 0640u);

  // A copy made anew is as private as its source; over an existing file, that file's bits stay.
  EXPECT_TRUE(CopyFileAtomically(dir_.RtlPath("private.dat"), dir_.RtlPath("private.bak")));
  EXPECT_EQ(Read("private.bak"), "new");
  EXPECT_EQ(Permissions("private.bak"), 0600u);
  EXPECT_TRUE(CopyFileAtomically(dir_.RtlPath("fresh.dat"), dir_.RtlPath("shared.dat")));
  EXPECT_EQ(Permissions("shared.dat"), 0664u);
  EXPECT_FALSE(CopyFileAtomically(dir_.RtlPath("missing"), dir_.RtlPath("x")));
  EXPECT_FALSE(fs::exists(dir_.Path("x")));
}

// Records the order of renames and folder openings, and refuses what it is told to.
class Recording : public os::FileSystem {
 public:
  int renameError = 0;
  int openError = 0;
  std::vector<std::string> calls;
  int Open(const std::string& p, int flags, uint32_t perms, int& fd) override {
    calls.push_back((flags & O_DIRECTORY) ? "sync folder" : "open");
    return openError ? openError : FileSystem::Open(p, flags, perms, fd);
  }
  int Rename(const std::string& f, const std::string& t) override {
    calls.push_back("rename");
    return renameError ? renameError : FileSystem::Rename(f, t);
  }
};

TEST_F(AtomicSave, AFailingFileSystemLeavesTheOldFileAndNoTemporary) {
  Put("a.dat", "old");
  Recording fs;
  os::ScopedFileSystem scope(fs);
  EXPECT_TRUE(SaveFileAtomically(dir_.RtlPath("a.dat"), Writing("new")));
  // The folder is synced once the new file has its name.
  EXPECT_EQ(fs.calls, (std::vector<std::string>{"open", "rename", "sync folder"}));

  fs.renameError = EACCES;
  EXPECT_FALSE(SaveFileAtomically(dir_.RtlPath("a.dat"), Writing("lost")));
  fs.renameError = 0;
  fs.openError = ENOSPC;
  EXPECT_FALSE(SaveFileAtomically(dir_.RtlPath("a.dat"), Writing("lost")));
  EXPECT_EQ(Read("a.dat"), "new");
  EXPECT_EQ(Names(), std::vector<std::string>{"a.dat"});
}

}  // namespace
}  // namespace vl
