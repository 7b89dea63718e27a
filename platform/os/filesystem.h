// The file system as framework and program code reach it: opening data files, renaming, removing, creating
// folders, attributes and folder listings all go through the current FileSystem. A test puts its own in place
// for a scope (ScopedFileSystem) to make a failure happen that it could not cause otherwise: tests run as
// root, where permission bits stop nothing.
//
// Paths are native (UTF-8, "/" delimits). Every operation returns 0 on success or an errno value.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace os {

enum class FileKind : uint8_t { Regular, Folder, SymbolicLink, Other };

struct FileAttributes {
  FileKind kind = FileKind::Other;
  uint64_t size = 0;
  uint32_t permissions = 0;  // the mode's permission bits (07777)
  std::chrono::system_clock::time_point modified;
};

// The real file system (POSIX). A test derives from it and overrides what it wants to fail.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // open(2) flags; perms (less the umask) for a file it creates. Only a regular file opens, a folder only
  // with O_DIRECTORY; opening never blocks and the descriptor is not inherited (rtl::OpenDataFile).
  virtual int Open(const std::string& path, int flags, uint32_t perms, int& fd);
  // Replaces an existing target.
  virtual int Rename(const std::string& from, const std::string& to);
  // A file or a symbolic link, never a folder.
  virtual int RemoveFile(const std::string& path);
  // An empty folder.
  virtual int RemoveFolder(const std::string& path);
  virtual int MakeFolder(const std::string& path, uint32_t perms);
  // followLinks: the attributes of what a symbolic link points at, else of the link itself.
  virtual int Attributes(const std::string& path, bool followLinks, FileAttributes& out);
  // Follows symbolic links.
  virtual int SetPermissions(const std::string& path, uint32_t perms);
  // The names in a folder, without "." and "..", in no particular order.
  virtual int List(const std::string& folder, std::vector<std::string>& names);
};

// The file system in use: the innermost ScopedFileSystem's, else the real one.
FileSystem& CurrentFileSystem();

// Puts a file system in place until destroyed; the one before comes back then. Scopes nest.
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(FileSystem& replacement);
  ~ScopedFileSystem();
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

}  // namespace os
