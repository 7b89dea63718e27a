#include "platform/os/atomicsave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/filesystem.h"
#include "platform/rtl/filestreams.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/scope.h"

namespace os {

namespace {

constexpr std::string_view kTemporaryMark = ".~tmp";
// A temporary file this old was left by a save that never finished: no save takes that long.
constexpr auto kStaleTemporaryAge = std::chrono::minutes(1);

// What follows the mark in the name of a temporary file of ours (digits, hex digits and dashes).
bool IsTemporarySuffix(std::string_view suffix) {
  return std::all_of(suffix.begin(), suffix.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-'; });
}

// The part of a native path before its name ("." for a bare name) and the name.
std::pair<std::string, std::string> SplitNative(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Removes the temporary files of earlier saves of the same file that were interrupted (a crash, a power
// cut): left alone they would pile up beside it for good.
void RemoveStaleTemporaries(FileSystem& fs, const std::string& folder, const std::string& name) {
  std::vector<std::string> names;
  if (fs.List(folder, names) != 0) return;
  const std::string prefix = name + std::string(kTemporaryMark);
  const auto now = std::chrono::system_clock::now();
  for (const std::string& entry : names) {
    if (entry.size() < prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) continue;
    if (!IsTemporarySuffix(std::string_view(entry).substr(prefix.size()))) continue;
    const std::string path = folder + "/" + entry;
    FileAttributes a;
    // A fresh one may belong to a save that is running now, in this process or another.
    if (fs.Attributes(path, false, a) == 0 && a.kind == FileKind::Regular &&
        now - a.modified > kStaleTemporaryAge)
      fs.RemoveFile(path);
  }
}

// A new file beside the target, made exclusively (never one that someone else placed there), with a name
// no other save of this or another process picks: process id, a counter and random bits.
int CreateTemporaryBeside(FileSystem& fs, const std::string& target, uint32_t perms, std::string& name,
                          int& fd) {
  static std::atomic<uint64_t> counter{0};
  static const uint32_t salt = std::random_device{}();
  // Only a name already taken makes it try another, and each try takes a new number: the limit is reached
  // only by a file system that answers "exists" to every name.
  for (int attempt = 0; attempt < 100000; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, "%x-%llx-%08x", static_cast<unsigned>(getpid()),
                  static_cast<unsigned long long>(counter.fetch_add(1)), salt);
    name = target + std::string(kTemporaryMark) + suffix;
    int err = fs.Open(name, O_RDWR | O_CREAT | O_EXCL, perms, fd);
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

// Makes a rename in the folder survive a power cut. Some file systems cannot sync a folder; the file's bytes
// are on the disk already, so that is no failure of the save.
void SyncFolder(FileSystem& fs, const std::string& folder) {
  int fd = -1;
  if (fs.Open(folder, O_RDONLY | O_DIRECTORY, 0, fd) != 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool SaveNative(const std::string& target, const std::function<bool(rtl::TStream&)>& write,
                std::optional<uint32_t> newFilePermissions) {
  FileSystem& fs = CurrentFileSystem();
  const auto [folder, name] = SplitNative(target);
  RemoveStaleTemporaries(fs, folder, name);

  // The file keeps its permission bits; a new one gets those asked for, or what the umask leaves of 0666.
  FileAttributes existing;
  const bool replacing = fs.Attributes(target, true, existing) == 0 && existing.kind == FileKind::Regular;
  std::string temporary;
  int fd = -1;
  // Private until it has the old file's bits: the bits that the umask would leave may show more.
  const uint32_t createPerms = replacing ? 0600 : newFilePermissions.value_or(0666);
  if (CreateTemporaryBeside(fs, target, createPerms, temporary, fd) != 0) return false;
  if (replacing) ::fchmod(fd, existing.permissions);  // at worst the new file stays private

  // Whatever ends the save early, by false or by exception, takes the temporary file with it.
  auto remove = rtl::OnScopeExit([&] { fs.RemoveFile(temporary); });
  auto stream = rtl::MakeOwned<rtl::TFileStream>(fd, rtl::Utf8ToString(temporary),
                                                 rtl::fmOpenReadWrite | rtl::fmShareExclusive);
  bool ok = write(*stream) && stream->FlushToDisk();
  stream.reset();
  if (!ok || fs.Rename(temporary, target) != 0) return false;
  remove.Dismiss();
  SyncFolder(fs, folder);
  return true;
}

}  // namespace

bool SaveFileAtomically(rtl::StringView fileName, const std::function<bool(rtl::TStream&)>& write,
                        std::optional<uint32_t> newFilePermissions) {
  std::string target;
  return NativePath(fileName, target) && SaveNative(target, write, newFilePermissions);
}

}  // namespace os
