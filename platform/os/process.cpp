/*
 * Answers questions about the running process from /proc, the environment and a version fixed at
 * build time, and clears away what ended runs left behind. The arguments kept by SetCommandLine
 * are shared state behind a mutex; until they are set, readers fall back to the kernel's copy.
 * Environment lookups go through one function that rejects impossible names, and the expansion of
 * %NAME% builds on them. The cleanup takes process ids out of entry names and asks ProcessRuns
 * which of them are still alive.
 */
#include "platform/os/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#ifndef ZT_PROGRAM_VERSION
// Used when the build defines no version; it parses to four zeros.
#define ZT_PROGRAM_VERSION "0.0.0"
#endif

namespace os {

namespace {

std::mutex g_argsLock;
// Tells "captured, but empty" from "not captured yet"; only the latter falls back to the kernel.
bool g_argsCaptured = false;
std::vector<std::string> g_args;

// The kernel ends each argument with a NUL, so "a", NUL, NUL, "b", NUL gives "a", "" and "b":
// empty arguments keep their place.
std::vector<std::string> KernelCommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

// Reads up to four dot-separated decimal parts, each kept to 16 bits as a version resource holds them.
void ParseCompiledVersion(const char* text, uint16_t parts[4]) {
  // Missing parts stay 0: "1.2" gives 1, 2, 0, 0.
  for (int i = 0; i < 4; ++i) parts[i] = 0;
  int i = 0;
  uint32_t v = 0;
  for (const char* p = text; *p && i < 4; ++p) {
    if (*p == '.') {
      parts[i++] = static_cast<uint16_t>(v);
      v = 0;
    } else if (*p >= '0' && *p <= '9') {
      v = v * 10 + static_cast<uint32_t>(*p - '0');
      // Clamping after each digit keeps v * 10 + 9 well within 32 bits however long the number is;
      // "70000" becomes 65535.
      if (v > 0xFFFF) v = 0xFFFF;
    }
  }
  // The last part has no dot after it to store it. After a fourth dot i is 4, and a write would
  // fall outside the array.
  if (i < 4) parts[i] = static_cast<uint16_t>(v);
}

// No variable's name holds "=" or a NUL; with a NUL the lookup would stop short and find another variable.
const char* FindVariable(rtl::StringView name) {
  std::string key = rtl::StringToUtf8(name);
  // The explicit length 2 keeps the NUL in the set; the bare literal would end before it.
  if (key.empty() || key.find_first_of(std::string_view("=\0", 2)) != std::string::npos) return nullptr;
  return std::getenv(key.c_str());
}

}  // namespace

rtl::String ProgramPath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  // readlink cuts a long path silently and adds no terminator, so a result that fills the buffer
  // may be incomplete and is refused.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return {};
  return rtl::Utf8ToString(std::string_view(buf, static_cast<size_t>(n)));
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(::getpid()); }

bool IsSuperUser() { return ::geteuid() == 0; }

bool ProcessRuns(uint32_t pid) {
  // To kill(), 0 and negative ids mean process groups; an id above INT32_MAX would turn negative
  // in the cast.
  if (pid == 0 || pid > static_cast<uint32_t>(INT32_MAX)) return false;
  // Signal 0 only checks that the process exists. EPERM means that it does but belongs to somebody
  // else.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

void RemoveLeftoversOfEndedRuns(const std::string& folder, const std::string& prefix) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (!name.starts_with(prefix)) continue;
    const size_t dash = name.find('-', prefix.size());
    // With prefix "run-", "run-1234-x" yields "1234"; "run--x" has no digits and "run-1234" no
    // closing dash, so both are left alone.
    if (dash == prefix.size() || dash == std::string::npos) continue;
    const std::string digits = name.substr(prefix.size(), dash - prefix.size());
    // At most ten digits also means that stoull can't overflow and throw.
    if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const uint64_t pid = std::stoull(digits);
    // Capping instead of truncating keeps 4294967297 from wrapping to process 1; the cap itself is
    // out of ProcessRuns' range and counts as ended.
    if (pid == static_cast<uint64_t>(::getpid()) ||
        ProcessRuns(static_cast<uint32_t>(std::min<uint64_t>(pid, UINT32_MAX))))
      continue;
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != ::geteuid()) continue;
    if (!S_ISDIR(st.st_mode)) {
      ::unlinkat(dirFd, name.c_str(), 0);
      // A symbolic link ends here too, since the look did not follow it: the link goes, its target
      // stays.
      continue;
    }
    // Opened without following a link that took the folder's place since the look above.
    const int inner = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0) continue;
    if (DIR* sub = ::fdopendir(inner)) {
      // Goes one level deep: a subfolder can't be unlinked this way, so it stays and keeps its
      // parent from being removed.
      while (const dirent* f = ::readdir(sub))
        if (std::strcmp(f->d_name, ".") != 0 && std::strcmp(f->d_name, "..") != 0)
          ::unlinkat(inner, f->d_name, 0);
      ::closedir(sub);
    } else {
      ::close(inner);
    }
    ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
  }
  ::closedir(dir);
}

void SetCommandLine(int argc, const char* const* argv) {
  std::lock_guard g(g_argsLock);
  g_args.clear();
  for (int i = 0; i < argc && argv; ++i) g_args.emplace_back(argv[i] ? argv[i] : "");
  g_argsCaptured = true;
}

std::vector<rtl::String> CommandLineArgs() {
  std::vector<std::string> raw;
  {
    std::lock_guard g(g_argsLock);
    raw = g_argsCaptured ? g_args : KernelCommandLine();
  }
  std::vector<rtl::String> args;
  args.reserve(raw.size() + 1);
  // Takes the place of raw[0], and is there even when raw is empty.
  args.push_back(ProgramPath());
  for (size_t i = 1; i < raw.size(); ++i) args.push_back(rtl::Utf8ToString(raw[i]));
  return args;
}

rtl::String GetEnvironmentVariable(rtl::StringView name) {
  const char* v = FindVariable(name);
  return v ? rtl::Utf8ToString(v) : rtl::String();
}

bool HasEnvironmentVariable(rtl::StringView name) { return FindVariable(name) != nullptr; }

// In "50% of %HOME%" the first pair encloses " of ", which is no set variable, so "% of " is
// copied and the second "%" opens %HOME%. Inserted values are not scanned again.
rtl::String ExpandEnvironmentStrings(rtl::StringView text) {
  rtl::String out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != u'%') {
      out.push_back(text[i++]);
      continue;
    }
    size_t close = text.find(u'%', i + 1);
    if (close == rtl::StringView::npos) {
      out.append(text.substr(i));
      break;
    }
    rtl::StringView name = text.substr(i + 1, close - i - 1);
    if (!name.empty() && HasEnvironmentVariable(name)) {
      out += GetEnvironmentVariable(name);
      i = close + 1;
    } else {
      // Not a reference: keep the first "%" and its text; the closing one may open the next reference.
      out.push_back(u'%');
      out.append(name);
      i = close;
    }
  }
  return out;
}

rtl::String ProgramVersionText() { return rtl::Utf8ToString(ZT_PROGRAM_VERSION); }

bool GetFileVersionInfo(rtl::StringView fileName, uint32_t& mostSignificant, uint32_t& leastSignificant) {
  mostSignificant = leastSignificant = 0;
  struct stat file {
  }, self{};
  if (fileName.find(u'\0') != rtl::StringView::npos) return false;
  if (stat(rtl::StringToUtf8(fileName).c_str(), &file) != 0 || stat("/proc/self/exe", &self) != 0)
    return false;
  // Compares device and inode, so a relative path or a link to the program counts as the program.
  if (file.st_dev != self.st_dev || file.st_ino != self.st_ino) return false;
  uint16_t parts[4];
  ParseCompiledVersion(ZT_PROGRAM_VERSION, parts);
  // Version "1.2.3" gives 0x00010002 here and 0x00030000 below.
  mostSignificant = (static_cast<uint32_t>(parts[0]) << 16) | parts[1];
  leastSignificant = (static_cast<uint32_t>(parts[2]) << 16) | parts[3];
  return true;
}

}  // namespace os
