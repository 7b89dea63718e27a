#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/os/registry.h"
#include "platform/os/registry_store.h"
#include "tests/support/config_home.h"

namespace os {
namespace {

namespace fs = std::filesystem;

constexpr int kWrites = 1000;

// A memory file system where there is one: there every write's flush to disk costs nothing.
std::string FastTempPrefix() {
  std::error_code ec;
  return fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0 ? "/dev/shm/zt-registry-race"
                                                                           : "zt-registry-race";
}

// The writer: waits for the go, then counts its own value up from 1 to kWrites, one write at a time. Before
// each write it reads the key afresh: its last number must still be there (a write of the other process
// that started from an older file would have put an older one back) and the other's number never goes down.
// The exit code tells how it went.
[[noreturn]] void Writer(int go, const char16_t* own, const char16_t* other) {
  char c;
  if (read(go, &c, 1) != 1) _exit(3);
  try {
    TRegistry reg;
    int seenOther = 0;
    for (int i = 1; i <= kWrites; ++i) {
      if (!reg.OpenKey(u"\\Software\\Race", true)) _exit(2);
      const int mine = reg.ValueExists(own) ? reg.ReadInteger(own) : 0;
      const int theirs = reg.ValueExists(other) ? reg.ReadInteger(other) : 0;
      if (mine != i - 1 || theirs < seenOther) _exit(4);
      seenOther = theirs;
      reg.WriteInteger(own, i);
    }
  } catch (...) {
    _exit(1);
  }
  _exit(0);
}

TEST(RegistryRace, TwoProcessesWritingOneKeyLoseNothingAndTheFileAlwaysReads) {
  zt::test::ScopedConfigHome home(FastTempPrefix());
  const std::string file = reg::StoreFile(HKEY_CURRENT_USER);
  // A value big enough that a file read while it is being written would show it cut short.
  const rtl::String padding(4000, u'p');
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(u"Software\\Race", true));
    reg.WriteString(u"Padding", padding);
  }
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = fork();
    ASSERT_GE(writers[w], 0);
    if (writers[w] == 0) {
      close(go[1]);
      Writer(go[0], w == 0 ? u"A" : u"B", w == 0 ? u"B" : u"A");
    }
  }
  close(go[0]);
  const bool started = write(go[1], "gg", 2) == 2;  // both start together
  close(go[1]);                                     // (without it they stop at once)
  EXPECT_TRUE(started);

  // Meanwhile the file, whenever it is there, reads whole.
  int reads = 0, badReads = 0, running = 2, status[2] = {};
  bool done[2] = {};
  while (running > 0) {
    std::string bytes;
    if (reg::ReadWholeFile(file, reg::kMaxStoreFileSize, bytes) == 0) {
      reg::Key root;
      size_t skipped = 0;
      ++reads;
      const reg::Key* race = nullptr;
      const reg::Value* p = nullptr;
      if (reg::ParseStore(bytes, root, &skipped) != reg::ReadResult::Read || skipped != 0 ||
          bytes.back() != '\n' || !(race = root.Find({u"Software", u"Race"})) ||
          !(p = race->FindValue(u"Padding")) || p->text != padding)
        ++badReads;
    }
    for (int w = 0; w < 2; ++w)
      if (!done[w] && waitpid(writers[w], &status[w], WNOHANG) == writers[w]) {
        done[w] = true;
        --running;
      }
  }
  for (int s : status) EXPECT_TRUE(WIFEXITED(s) && WEXITSTATUS(s) == 0) << s;
  EXPECT_GT(reads, 0);
  EXPECT_EQ(badReads, 0);

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(u"Software\\Race"));
  EXPECT_EQ(reg.ReadInteger(u"A"), kWrites);
  EXPECT_EQ(reg.ReadInteger(u"B"), kWrites);
  EXPECT_EQ(reg.ReadString(u"Padding"), padding);
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(fs::path(file).parent_path())) ++files;
  EXPECT_EQ(files, 2);  // the store and its lock: no temporary left
}

}  // namespace
}  // namespace os
