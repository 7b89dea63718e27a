#include "platform/os/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace os {

namespace {

// A name with a NUL in it names no file: passed on, it would stop short and name a different one.
bool Native(rtl::StringView path, std::string& out) {
  if (path.empty() || path.find(u'\0') != rtl::StringView::npos) return false;
  out = rtl::StringToUtf8(path);
  return true;
}

size_t NamePartStart(rtl::StringView path) {
  size_t slash = path.rfind(kPathDelim);
  return slash == rtl::StringView::npos ? 0 : slash + 1;
}

}  // namespace

bool FileExists(rtl::StringView path) {
  std::string p;
  struct stat st {};
  return Native(path, p) && stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(rtl::StringView path) {
  std::string p;
  struct stat st {};
  return Native(path, p) && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(rtl::StringView path) {
  std::string p;
  if (!Native(ExcludeTrailingPathDelimiter(path), p)) return false;
  if (DirectoryExists(path)) return true;
  // Create from the top down; a component that exists as a file makes mkdir fail below it.
  for (size_t pos = p.find('/', 1);; pos = p.find('/', pos + 1)) {
    std::string part = p.substr(0, pos);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (pos == std::string::npos) break;
  }
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateNewFile(rtl::StringView path) {
  std::string p;
  if (!Native(path, p)) return false;
  int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  return close(fd) == 0;
}

bool DeleteFile(rtl::StringView path) {
  std::string p;
  struct stat st {};
  if (!Native(path, p) || lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(p.c_str()) == 0;
}

bool IsReadOnly(rtl::StringView path) {
  std::string p;
  struct stat st {};
  return Native(path, p) && stat(p.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
}

bool ClearReadOnly(rtl::StringView path) {
  std::string p;
  struct stat st {};
  // Only a regular file: a symbolic link would pass the change on to whatever it points at.
  if (!Native(path, p) || lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_mode & S_IWUSR) return true;
  return chmod(p.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

rtl::String ShortPathName(rtl::StringView path) { return rtl::String(path); }

rtl::String ExtractFilePath(rtl::StringView path) { return rtl::String(path.substr(0, NamePartStart(path))); }

rtl::String ExtractFileName(rtl::StringView path) { return rtl::String(path.substr(NamePartStart(path))); }

rtl::String ExtractFileExt(rtl::StringView path) {
  size_t start = NamePartStart(path);
  size_t dot = path.rfind(u'.');
  if (dot == rtl::StringView::npos || dot < start) return {};
  return rtl::String(path.substr(dot));
}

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
