/*
 * Carries out file operations and path splitting on UTF-16 paths. Functions that touch the disk
 * first turn the path into its native form with NativePath, then ask the current file system, and
 * reduce its errno values to true or false. WriteNewFile alone takes a native path and hands the
 * errno value on; its bytes go straight to the descriptor. The path functions at the end work on
 * the text alone and never look at the disk.
 */
#include "platform/os/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/os/filesystem.h"

namespace os {

namespace {

size_t NamePartStart(rtl::StringView path) {
  size_t slash = path.rfind(kPathDelim);
  return slash == rtl::StringView::npos ? 0 : slash + 1;
}

// Any failure gives false, not just a missing file, and leaves kind unset, so callers test the
// result before they read kind.
bool KindOf(const std::string& path, bool followLinks, FileKind& kind) {
  FileAttributes a;
  if (CurrentFileSystem().Attributes(path, followLinks, a) != 0) return false;
  kind = a.kind;
  return true;
}

// 0 or an errno value.
int WriteAll(int fd, const uint8_t* data, int64_t size) {
  // A write may take fewer bytes than asked, so the loop moves on by what was written. An
  // interrupted call is repeated, and a result of 0 becomes EIO, as the loop might otherwise never
  // end.
  while (size > 0) {
    ssize_t n = ::write(fd, data, static_cast<size_t>(std::min<int64_t>(size, 1 << 20)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    data += n;
    size -= n;
  }
  return 0;
}

}  // namespace

int WriteNewFile(const std::string& nativePath, const uint8_t* data, int64_t size) {
  FileSystem& fs = CurrentFileSystem();
  int fd = -1;
  if (const int err = fs.Open(nativePath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600, fd))
    return err;
  int failure = WriteAll(fd, data, size);
  // A close can report a late write error, so it counts as a failure, but an earlier error is the
  // one returned.
  if (::close(fd) != 0 && failure == 0) failure = errno;
  // O_EXCL guarantees that this call made the file, so the removal never hits one that was there
  // before.
  if (failure != 0) fs.RemoveFile(nativePath);
  return failure;
}

bool NativePath(rtl::StringView path, std::string& out) {
  // Passed on, a NUL would stop the name short and name a different file.
  if (path.empty() || path.find(u'\0') != rtl::StringView::npos) return false;
  out = rtl::StringToUtf8(path);
  return true;
}

bool FileExists(rtl::StringView path) {
  std::string p;
  FileKind kind;
  return NativePath(path, p) && KindOf(p, true, kind) && kind != FileKind::Folder;
}

bool DirectoryExists(rtl::StringView path) {
  std::string p;
  FileKind kind;
  return NativePath(path, p) && KindOf(p, true, kind) && kind == FileKind::Folder;
}

bool ForceDirectories(rtl::StringView path) {
  std::string p;
  if (!NativePath(ExcludeTrailingPathDelimiter(path), p)) return false;
  if (DirectoryExists(path)) return true;
  FileSystem& fs = CurrentFileSystem();
  // Create from the top down; a component that exists as a file makes mkdir fail below it.
  for (size_t pos = p.find('/', 1);; pos = p.find('/', pos + 1)) {
    int err = fs.MakeFolder(p.substr(0, pos), 0777);
    if (err != 0 && err != EEXIST) return false;
    if (pos == std::string::npos) break;
  }
  FileKind kind;
  // EEXIST was let through above, also for a plain file of that name, so the last component is
  // checked to be a folder.
  return KindOf(p, true, kind) && kind == FileKind::Folder;
}

bool CreateNewFile(rtl::StringView path) {
  std::string p;
  int fd = -1;
  if (!NativePath(path, p) || CurrentFileSystem().Open(p, O_WRONLY | O_CREAT | O_EXCL, 0666, fd) != 0)
    return false;
  return close(fd) == 0;
}

bool DeleteFile(rtl::StringView path) {
  std::string p;
  FileKind kind;
  // Links are not followed, so a link to a folder is itself removed and the folder stays.
  if (!NativePath(path, p) || !KindOf(p, false, kind) || kind == FileKind::Folder) return false;
  return CurrentFileSystem().RemoveFile(p) == 0;
}

bool RenameFile(rtl::StringView from, rtl::StringView to) {
  std::string f, t;
  return NativePath(from, f) && NativePath(to, t) && CurrentFileSystem().Rename(f, t) == 0;
}

// Follows links, unlike ClearReadOnly. A file whose attributes cannot be read is reported as not
// read-only.
bool IsReadOnly(rtl::StringView path) {
  std::string p;
  FileAttributes a;
  return NativePath(path, p) && CurrentFileSystem().Attributes(p, true, a) == 0 && !(a.permissions & S_IWUSR);
}

bool ClearReadOnly(rtl::StringView path) {
  std::string p;
  FileAttributes a;
  FileSystem& fs = CurrentFileSystem();
  // Only a regular file: a symbolic link would pass the change on to whatever it points at.
  if (!NativePath(path, p) || fs.Attributes(p, false, a) != 0 || a.kind != FileKind::Regular) return false;
  if (a.permissions & S_IWUSR) return true;
  return fs.SetPermissions(p, a.permissions | S_IWUSR) == 0;
}

rtl::String ShortPathName(rtl::StringView path) { return rtl::String(path); }

rtl::String ExtractFilePath(rtl::StringView path) { return rtl::String(path.substr(0, NamePartStart(path))); }

rtl::String ExtractFileName(rtl::StringView path) { return rtl::String(path.substr(NamePartStart(path))); }

rtl::String ExtractFileExt(rtl::StringView path) {
  size_t start = NamePartStart(path);
  size_t dot = path.rfind(u'.');
  // A dot before the name part belongs to a folder: "/a.b/c" has no extension, while
  // "/a.b/c.tar.gz" gives ".gz".
  if (dot == rtl::StringView::npos || dot < start) return {};
  return rtl::String(path.substr(dot));
}

// ext brings its own dot: "a.txt" with ".bak" gives "a.bak", and an empty ext just removes the old
// one.
rtl::String ChangeFileExt(rtl::StringView path, rtl::StringView ext) {
  size_t start = NamePartStart(path);
  size_t dot = path.rfind(u'.');
  size_t end = (dot == rtl::StringView::npos || dot < start) ? path.size() : dot;
  return rtl::String(path.substr(0, end)) + rtl::String(ext);
}

rtl::String IncludeTrailingPathDelimiter(rtl::StringView path) {
  rtl::String r(path);
  if (r.empty() || r.back() != kPathDelim) r.push_back(kPathDelim);
  return r;
}

rtl::String ExcludeTrailingPathDelimiter(rtl::StringView path) {
  rtl::String r(path);
  // The root keeps its delimiter: without it the name would be empty, which is no folder at all.
  while (r.size() > 1 && r.back() == kPathDelim) r.pop_back();
  return r;
}

}  // namespace os
