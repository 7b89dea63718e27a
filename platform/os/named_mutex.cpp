#include "platform/os/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/os/registry_store.h"

namespace os {

namespace {

// A folder this user owns and nobody else may write to.
bool IsPrivateFolder(const std::string& path, bool ownerOnly) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
  return !(st.st_mode & (ownerOnly ? 077 : 022));
}

bool MakePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return IsPrivateFolder(path, true);
}

uint64_t Fnv1a(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string EncodeName(const std::string& utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : utf8) {
    bool plain =
        (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

struct flock WholeFile(short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  fl.l_pid = 0;
  return fl;
}

std::string TemporaryBase() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && tmp[0] == '/' ? std::string(tmp) : std::string("/tmp");
}

// When another user holds the usual fallback name, a private folder of a random name stands in; its name is
// kept in the user's own configuration folder (under a lock, as two programs may start together), so that
// all the user's programs meet in it.
std::string StandInFolder(const std::string& base) {
  const std::string home = reg::ConfigHome();
  if (home.empty() || reg::MakeFolders(home + "/zentick", 0700) != 0 ||
      !IsPrivateFolder(home + "/zentick", false))
    return {};
  int fd = open((home + "/zentick/runtime-folder").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return {};
  std::string folder;
  if (flock(fd, LOCK_EX) == 0) {
    char buf[4096];
    const ssize_t got = pread(fd, buf, sizeof buf, 0);
    const std::string prefix = base + "/" + std::to_string(getuid()) + "-zentick-";
    if (got > 0) folder.assign(buf, static_cast<size_t>(got));
    if (!folder.starts_with(prefix) || folder.find('/', prefix.size()) != std::string::npos ||
        !IsPrivateFolder(folder, true)) {
      std::string pattern = prefix + "XXXXXX";
      folder = mkdtemp(pattern.data()) ? pattern : std::string();
      if (!folder.empty() && (ftruncate(fd, 0) != 0 || pwrite(fd, folder.data(), folder.size(), 0) !=
                                                           static_cast<ssize_t>(folder.size())))
        folder.clear();
    }
  }
  close(fd);
  return folder;
}

}  // namespace

std::string RuntimeFolder() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && xdg[0] == '/' && IsPrivateFolder(xdg, false)) {
    std::string folder = std::string(xdg) + "/zentick";
    if (MakePrivateFolder(folder)) return folder;
  }
  const std::string base = TemporaryBase();
  std::string folder = base + "/" + std::to_string(getuid()) + "-zentick";
  return MakePrivateFolder(folder) ? folder : StandInFolder(base);
}

std::string NamedMutexPath(rtl::StringView name) {
  std::string folder = RuntimeFolder();
  if (folder.empty()) return {};
  // A plain name lands in the session's namespace, which "Local\" names explicitly: both are one mutex.
  constexpr rtl::StringView kLocal = u"Local\\";
  if (name.substr(0, kLocal.size()) == kLocal) name.remove_prefix(kLocal.size());
  std::string utf8 = rtl::StringToUtf8(name);
  std::string encoded = EncodeName(utf8);
  if (encoded.size() > 200) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(utf8)));
    encoded = encoded.substr(0, 200) + "~" + hash;
  }
  return folder + "/mutex-" + encoded + ".lock";
}

std::unique_ptr<TNamedMutex> TNamedMutex::Create(rtl::StringView name, bool& alreadyExists) {
  alreadyExists = false;
  std::string path = NamedMutexPath(name);
  if (path.empty()) return nullptr;
  // A holder that lets go removes the file while it still holds the lock, so a lock taken on a file that is
  // no longer the one at the path is worthless: try again on the new file.
  for (int attempt = 0; attempt < 16; ++attempt) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    struct flock fl = WholeFile(F_WRLCK);
    if (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
      int err = errno;
      close(fd);
      if (err == EAGAIN || err == EACCES) alreadyExists = true;
      return nullptr;
    }
    struct stat held {
    }, current{};
    if (fstat(fd, &held) == 0 && lstat(path.c_str(), &current) == 0 && held.st_dev == current.st_dev &&
        held.st_ino == current.st_ino)
      return std::unique_ptr<TNamedMutex>(new TNamedMutex(rtl::String(name), path, fd));
    close(fd);
  }
  return nullptr;
}

TNamedMutex::~TNamedMutex() {
  unlink(path_.c_str());
  close(fd_);
}

bool NamedMutexExists(rtl::StringView name) {
  std::string path = NamedMutexPath(name);
  if (path.empty()) return false;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // Asks without taking anything, so a test never stands in the way of a program that is starting.
  struct flock fl = WholeFile(F_WRLCK);
  bool held = fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  close(fd);
  return held;
}

}  // namespace os
