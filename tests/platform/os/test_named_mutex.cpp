#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "platform/os/named_mutex.h"
#include "tests/support/config_home.h"
#include "tests/support/runtime_dir.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

namespace fs = std::filesystem;

// Points XDG_RUNTIME_DIR at a fresh private folder for the test.
class RuntimeDir : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.Enter("/tmp/zt-os-run-XXXXXX"));
    dir_ = runtime_.Path();
  }
  void TearDown() override { runtime_.Leave(); }
  zt::test::PrivateRuntimeDir runtime_;
  std::string dir_;
};

TEST_F(RuntimeDir, TheRuntimeFolderIsPrivateAndInsideXdgRuntimeDir) {
  std::string folder = RuntimeFolder();
  EXPECT_EQ(folder, dir_ + "/zentick");
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(RuntimeDir, AnOpenMissingOrRelativeXdgRuntimeDirFallsBackToTmp) {
  const std::string fallback = "/tmp/" + std::to_string(getuid()) + "-zentick";
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  EXPECT_EQ(RuntimeFolder(), fallback);
  setenv("XDG_RUNTIME_DIR", (dir_ + "/not-there").c_str(), 1);
  EXPECT_EQ(RuntimeFolder(), fallback);
  setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
  EXPECT_EQ(RuntimeFolder(), fallback);
  struct stat st {};
  ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(RuntimeDir, NamesMapToDistinctPlainFilesInTheFolder) {
  const rtl::String names[] = {u"Local\\Zentick", u"Local\\Zentick ",    u"Local/Zentick",
                               u"Local\\..",      u"Local\\%5C",         u"Local\\zentick",
                               u"Local\\\u00E9",  rtl::String(400, u'x')};
  std::set<std::string> paths;
  for (const auto& n : names) {
    std::string p = NamedMutexPath(n);
    ASSERT_EQ(p.rfind(dir_ + "/zentick/", 0), 0u) << p;
    std::string file = p.substr(dir_.size() + 9);
    EXPECT_EQ(file.find('/'), std::string::npos) << file;
    EXPECT_EQ(file.find(".."), std::string::npos) << file;
    EXPECT_LE(file.size(), 255u);
    paths.insert(p);
  }
  EXPECT_EQ(paths.size(), std::size(names));
}

TEST_F(RuntimeDir, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  const rtl::String name = u"Local\\Zentick";
  EXPECT_FALSE(NamedMutexExists(name));
  bool exists = true;
  auto first = TNamedMutex::Create(name, exists);
  ASSERT_TRUE(first);
  EXPECT_FALSE(exists);
  EXPECT_EQ(first->Name(), name);
  EXPECT_TRUE(NamedMutexExists(name));
  EXPECT_FALSE(NamedMutexExists(u"Local\\Other"));

  auto second = TNamedMutex::Create(name, exists);
  EXPECT_FALSE(second);
  EXPECT_TRUE(exists);
  EXPECT_TRUE(NamedMutexExists(name));  // the refused attempt took nothing away

  first.reset();
  EXPECT_FALSE(NamedMutexExists(name));
  EXPECT_FALSE(fs::exists(NamedMutexPath(name)));  // letting go cleans up the file
  auto third = TNamedMutex::Create(name, exists);
  EXPECT_TRUE(third);
  EXPECT_FALSE(exists);
}

// The single-instance case across processes: a second process is refused while the first holds the mutex,
// and the mutex is gone as soon as the first process is killed.
TEST_F(RuntimeDir, TheLockDiesWithItsProcess) {
  const rtl::String name = u"Local\\Zentick two-process test";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    bool exists = false;
    auto held = TNamedMutex::Create(name, exists);
    char c = held ? '1' : '0';
    if (write(ready[1], &c, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  EXPECT_EQ(c, '1');

  EXPECT_TRUE(NamedMutexExists(name));
  bool exists = false;
  EXPECT_FALSE(TNamedMutex::Create(name, exists));
  EXPECT_TRUE(exists);

  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));

  EXPECT_FALSE(NamedMutexExists(name));  // the stale file holds no lock
  auto mine = TNamedMutex::Create(name, exists);
  EXPECT_TRUE(mine);
  EXPECT_FALSE(exists);
}

// A plain name lives in the session's namespace, the one "Local\" names: an install log may name the clock's
// mutex either way. "Global\" is another namespace.
TEST_F(RuntimeDir, LocalNamesAndPlainNamesAreOneMutex) {
  bool exists = true;
  auto held = TNamedMutex::Create(u"Local\\Zentick", exists);
  ASSERT_TRUE(held);
  EXPECT_TRUE(NamedMutexExists(u"Zentick"));
  EXPECT_FALSE(NamedMutexExists(u"Global\\Zentick"));
  EXPECT_FALSE(TNamedMutex::Create(u"Zentick", exists));
  EXPECT_TRUE(exists);
  held.reset();
  EXPECT_FALSE(NamedMutexExists(u"Zentick"));
}

TEST_F(RuntimeDir, ALinkedRuntimeFolderIsNotUsed) {
  const std::string open = dir_ + "/open";
  ASSERT_TRUE(fs::create_directory(open));
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  ASSERT_EQ(symlink(open.c_str(), (dir_ + "/zentick").c_str()), 0);
  EXPECT_EQ(RuntimeFolder(), "/tmp/" + std::to_string(getuid()) + "-zentick");
  bool exists = true;
  auto held = TNamedMutex::Create(u"Local\\Zentick linked folder", exists);
  EXPECT_TRUE(held);
  EXPECT_TRUE(fs::is_empty(open));
}

// Without a private XDG_RUNTIME_DIR, a fallback folder that another user made first (or a link, or one
// others may enter) is not used: a private stand-in is, the same one for every program of the user.
TEST_F(RuntimeDir, AFallbackFolderThatIsNotOursGivesWayToAPrivateOne) {
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  zt::test::TempDir tmp("zt-os-tmp");
  zt::test::ScopedConfigHome config;
  zt::test::ScopedEnv env;
  env.Set("TMPDIR", tmp.Path());
  const std::string fallback = tmp.Path(std::to_string(getuid()) + "-zentick");
  const std::string mine = tmp.Path("mine");
  ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
  enum Kind { OtherUser, Link, OpenToOthers };
  for (Kind kind : {OtherUser, Link, OpenToOthers}) {
    SCOPED_TRACE(static_cast<int>(kind));
    fs::remove_all(fallback);
    if (kind == Link) {
      ASSERT_EQ(symlink(mine.c_str(), fallback.c_str()), 0);
    } else {
      ASSERT_EQ(mkdir(fallback.c_str(), 0700), 0);
      if (kind == OpenToOthers) {
        ASSERT_EQ(chmod(fallback.c_str(), 0755), 0);
      }
      // Only root can give a folder away; as anyone else the other user's folder cannot be staged.
      if (kind == OtherUser && chown(fallback.c_str(), 65534, 65534) != 0) continue;  // nobody
    }
    const std::string folder = RuntimeFolder();
    EXPECT_TRUE(folder.starts_with(fallback + "-")) << folder;
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(RuntimeFolder(), folder);
    bool exists = true;
    auto held = TNamedMutex::Create(u"Local\\Zentick stand-in", exists);
    ASSERT_TRUE(held);
    EXPECT_TRUE(NamedMutexPath(u"Zentick stand-in").starts_with(folder + "/"));
    EXPECT_TRUE(NamedMutexExists(u"Zentick stand-in"));
    EXPECT_TRUE(fs::is_empty(mine));
    // A stand-in that went away (or was taken over) is made anew.
    held.reset();
    fs::remove_all(folder);
    const std::string next = RuntimeFolder();
    EXPECT_TRUE(next.starts_with(fallback + "-"));
    EXPECT_TRUE(fs::is_directory(next));
  }
}

TEST_F(RuntimeDir, TheLockFileIsPrivateAndNeverALink) {
  const rtl::String name = u"Local\\Zentick lock file";
  bool exists = true;
  {
    auto held = TNamedMutex::Create(name, exists);
    ASSERT_TRUE(held);
    struct stat st {};
    ASSERT_EQ(lstat(NamedMutexPath(name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  // A link planted at the lock file's place is neither followed nor taken for a holder.
  const std::string target = dir_ + "/target";
  ASSERT_EQ(symlink(target.c_str(), NamedMutexPath(name).c_str()), 0);
  EXPECT_FALSE(NamedMutexExists(name));
  EXPECT_FALSE(TNamedMutex::Create(name, exists));
  EXPECT_FALSE(exists);
  EXPECT_FALSE(fs::exists(target));
}

// Holders that let go remove the lock file while others are opening it: a lock on a file that is no longer
// the one at the path must not count, or two processes would hold the mutex at once. How often each child
// wins depends on the machine's load, so only the overlap is judged.
TEST_F(RuntimeDir, ProcessesRacingForTheMutexNeverHoldItTogether) {
  const rtl::String name = u"Local\\Zentick race";
  void* mem =
      mmap(nullptr, 2 * sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  auto* holders = new (mem) std::atomic<int>(0);
  auto* overlaps = new (holders + 1) std::atomic<int>(0);
  std::vector<pid_t> children;
  for (int k = 0; k < 4; ++k) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
      for (int taken = 0; taken < 200 && std::chrono::steady_clock::now() < deadline;) {
        bool exists = false;
        auto held = TNamedMutex::Create(name, exists);
        if (!held) continue;
        if (holders->fetch_add(1) != 0) overlaps->fetch_add(1);
        usleep(20);
        holders->fetch_sub(1);
        ++taken;
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(overlaps->load(), 0);
  munmap(mem, 2 * sizeof(std::atomic<int>));
}

}  // namespace
}  // namespace os
