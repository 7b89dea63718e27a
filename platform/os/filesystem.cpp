/*
 * Wraps the system's file calls in a class whose methods return 0 or an errno value, and keeps
 * track of which instance the program uses. CurrentFileSystem gives the real one unless a
 * ScopedFileSystem has put a replacement in its place. That choice is shared by all threads.
 */
#include "platform/os/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/rtl/filestreams.h"

namespace os {

namespace {

FileSystem& RealFileSystem() {
  static FileSystem* real = new FileSystem;  // never freed: other static objects may still touch files
  return *real;
}

std::atomic<FileSystem*> g_current{nullptr};

// The argument is the finished call's result, so errno is read before another call can change it.
int Result(int rc) { return rc == 0 ? 0 : errno; }

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Folder;
  if (S_ISLNK(mode)) return FileKind::SymbolicLink;
  return FileKind::Other;
}

}  // namespace

int FileSystem::Open(const std::string& path, int flags, uint32_t perms, int& fd) {
  fd = rtl::OpenDataFile(path, flags, perms);
  return fd < 0 ? errno : 0;
}

int FileSystem::Rename(const std::string& from, const std::string& to) {
  return Result(::rename(from.c_str(), to.c_str()));
}

int FileSystem::RemoveFile(const std::string& path) { return Result(::unlink(path.c_str())); }

int FileSystem::RemoveFolder(const std::string& path) { return Result(::rmdir(path.c_str())); }

int FileSystem::MakeFolder(const std::string& path, uint32_t perms) {
  return Result(::mkdir(path.c_str(), static_cast<mode_t>(perms)));
}

int FileSystem::Attributes(const std::string& path, bool followLinks, FileAttributes& out) {
  struct stat st {};
  // lstat describes a link itself, so FileKind::SymbolicLink can come out only when links are not
  // followed.
  if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return errno;
  out.kind = KindOf(st.st_mode);
  out.size = static_cast<uint64_t>(st.st_size);
  out.permissions = st.st_mode & 07777;
  out.modified =
      std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  return 0;
}

int FileSystem::SetPermissions(const std::string& path, uint32_t perms) {
  return Result(::chmod(path.c_str(), static_cast<mode_t>(perms & 07777)));
}

int FileSystem::List(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  int fd = rtl::OpenDataFile(folder, O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return errno;
  // On success the stream owns fd; on failure fd is still ours to close, and errno is saved first
  // because close may change it.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    int err = errno;
    ::close(fd);
    return err;
  }
  int err = 0;
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
    const dirent* e = ::readdir(dir);
    if (!e) {
      err = errno;
      break;
    }
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  ::closedir(dir);  // closes fd too
  // A listing that broke off is dropped, so callers never take part of a folder for the whole.
  if (err) names.clear();
  return err;
}

FileSystem& CurrentFileSystem() {
  FileSystem* fs = g_current.load(std::memory_order_acquire);
  return fs ? *fs : RealFileSystem();
}

// The replacement is not owned and must outlive this object. Nested scopes have to end in reverse
// order, since each puts back the pointer it found.
ScopedFileSystem::ScopedFileSystem(FileSystem& replacement)
    : previous_(g_current.exchange(&replacement, std::memory_order_acq_rel)) {}

ScopedFileSystem::~ScopedFileSystem() { g_current.store(previous_, std::memory_order_release); }

}  // namespace os
