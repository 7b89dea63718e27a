/*
 * Starts other programs, opens files and addresses through the desktop, and works out where the
 * user's folders are. StartProgram, OpenFile and OpenAddress build a TLaunch and pass it to
 * Launch, which hands it to the launcher a ScopedLauncher has installed or, failing that, to
 * Spawn, which leaves the ended child to a background thread. SpawnProgram goes straight to
 * SpawnChild, and its caller then owns the child's id until ProgramHasEnded returns true or
 * ReleaseProgram takes it. The folder queries mostly try an environment variable or user-dirs.dirs
 * first, then a default under the home folder, and keep no results between calls.
 */
#include "platform/os/shell.h"

#include "platform/os/autostart.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/os/autostart.h"
#include "platform/os/files.h"
#include "platform/os/filesystem.h"
#include "platform/os/process.h"

extern char** environ;

namespace os {

namespace {

// Held just long enough to copy or swap g_launcher, not while a launcher runs.
std::mutex g_launcherLock;
TLauncher g_launcher;  // empty: the real one

// The child's id, or -1 with the system's error number.
pid_t SpawnChild(const TLaunch& launch, int& error) {
  error = EINVAL;
  if (launch.Argv.empty() || launch.Argv[0].empty()) return -1;
  // The pointers borrow the strings of launch, which must stay unchanged until the spawn call
  // returns; the null entry at the end marks where the arguments stop.
  std::vector<char*> argv;
  for (const std::string& a : launch.Argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // The change of folder takes place in the child alone, so the current folder of this process,
  // shared by all its threads, stays as it is.
  if (!launch.Folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, launch.Folder.c_str());
  // The program starts as if from the desktop: its own session, no blocked or ignored signals of ours.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  // The mask and the default set count only when their flags are given. Without SETSIGMASK the
  // child would inherit our mask, in which TSessionEndWatch may have blocked SIGTERM, SIGINT and
  // SIGHUP.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  // A bare name such as "xdg-open" is looked up in PATH; a name with a slash is taken as a path.
  const bool searchPath = launch.Argv[0].find('/') == std::string::npos;
  int rc = searchPath ? posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ)
                      : posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number instead of setting errno, so 0 here means success.
  error = rc;
  return rc == 0 ? pid : -1;
}

// A child that has ended stays a zombie until it is waited for. The wait blocks for as long as the
// child runs, hence the detached thread; a signal that interrupts it just starts it again.
void Reap(pid_t pid) {
  std::thread([pid] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

bool Spawn(const TLaunch& launch) {
  int error = 0;
  pid_t pid = SpawnChild(launch, error);
  if (pid < 0) return false;
  Reap(pid);
  return true;
}

bool MakeLaunch(rtl::StringView program, const std::vector<rtl::String>& args, rtl::StringView folder,
                TLaunch& launch) {
  std::string native;
  if (!NativePath(program, native)) return false;
  launch.Argv.push_back(std::move(native));
  for (const rtl::String& a : args) {
    // The argument ends up as a C string, which would be cut off at an embedded null, so it is
    // refused rather than passed on shortened.
    if (a.find(u'\0') != rtl::String::npos) return false;
    launch.Argv.push_back(rtl::StringToUtf8(a));
  }
  // With no folder given launch.Folder stays empty, and the child starts in this process's current
  // folder.
  return folder.empty() || NativePath(folder, launch.Folder);
}

// Works on a copy so that the launcher is called without the lock: one that itself starts a
// program would otherwise deadlock here.
bool Launch(const TLaunch& launch) {
  TLauncher launcher;
  {
    std::lock_guard lock(g_launcherLock);
    launcher = g_launcher;
  }
  return launcher ? launcher(launch) : Spawn(launch);
}

// The target is one argument and no shell is involved, so spaces and quotes in it need no
// escaping. With the real launcher, true means that the opener was started, not that it managed to
// open the target.
bool OpenWithDesktop(const std::string& target) { return Launch(TLaunch{{"xdg-open", target}, {}}); }

bool StartsWithText(rtl::StringView text, rtl::StringView prefix) {
  return text.size() >= prefix.size() && rtl::SameText(text.substr(0, prefix.size()), prefix);
}

// Empty when the current folder cannot be had or does not fit the buffer. The root is a case of
// its own, so that "a" becomes "/a" and not "//a".
std::string AbsolutePath(const std::string& path) {
  if (path.starts_with('/')) return path;
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return {};
  std::string cwd(buf);
  return cwd == "/" ? "/" + path : cwd + "/" + path;
}

std::string ParentFolder(const std::string& absolutePath) {
  size_t slash = absolutePath.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : absolutePath.substr(0, slash);
}

bool IsDesktopEntry(const std::string& path) {
  constexpr std::string_view kExt = ".desktop";
  return path.size() > kExt.size() &&
         rtl::SameText(rtl::Utf8ToString(path.substr(path.size() - kExt.size())), rtl::S(kExt));
}

// A relative value counts as unset, so callers go on to their default.
std::string EnvPath(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] == '/' ? std::string(v) : std::string();
}

std::string ConfigHome() {
  std::string v = EnvPath("XDG_CONFIG_HOME");
  if (!v.empty()) return v;
  std::string home = HomeFolder();
  return home.empty() ? home : home + "/.config";
}

std::string DataHome() {
  std::string v = EnvPath("XDG_DATA_HOME");
  if (!v.empty()) return v;
  std::string home = HomeFolder();
  return home.empty() ? home : home + "/.local/share";
}

// The file's first bytes, at most limit; empty when it cannot be read.
std::string ReadSmallFile(const std::string& path, size_t limit) {
  int fd = -1;
  if (CurrentFileSystem().Open(path, O_RDONLY, 0, fd) != 0) return {};
  std::string data;
  char buf[4096];
  while (data.size() < limit) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  // The last read may overshoot the limit by up to 4095 bytes, since the size is checked before
  // each read.
  if (data.size() > limit) data.resize(limit);
  return data;
}

// A folder of xdg-user-dirs ("DESKTOP", "DOCUMENTS", "MUSIC"); empty when the file does not name it usably.
std::string UserDir(std::string_view key) {
  const std::string home = HomeFolder();
  const std::string config = ConfigHome();
  if (config.empty()) return {};
  const std::string text = ReadSmallFile(config + "/user-dirs.dirs", 64 * 1024);
  const std::string wanted = "XDG_" + std::string(key) + "_DIR=";
  std::string found;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.starts_with(wanted)) continue;
    line.remove_prefix(wanted.size());
    if (!line.starts_with('"')) continue;
    std::string value;
    bool closed = false;
    // Starts after the opening quote. A backslash makes the next character literal, so an escaped
    // quote does not end the value; whatever follows the closing quote is ignored.
    for (size_t i = 1; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        value.push_back(line[++i]);
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value.push_back(line[i]);
      }
    }
    if (!closed) continue;
    // The file's own rule: "$HOME/..." or an absolute path; the last line that names the key counts.
    if (value == "$HOME" || value.starts_with("$HOME/")) {
      if (home.empty()) continue;
      // Drops the five characters of "$HOME": with the home folder "/home/ann", "$HOME/Music"
      // becomes "/home/ann/Music".
      found = home + value.substr(5);
    } else if (value.starts_with('/')) {
      found = value;
    }
  }
  while (found.size() > 1 && found.back() == '/') found.pop_back();
  return found;
}

// An unknown folder stays empty, so it cannot turn into "/".
rtl::String Folder(const std::string& path) {
  return path.empty() ? rtl::String() : IncludeTrailingPathDelimiter(rtl::Utf8ToString(path));
}

}  // namespace

// Scopes may nest, each keeping the launcher it found, so they must end in the reverse order of
// their making. An empty launcher brings back the real one for the scope's duration.
ScopedLauncher::ScopedLauncher(TLauncher launcher) {
  std::lock_guard lock(g_launcherLock);
  previous_ = std::exchange(g_launcher, std::move(launcher));
}

ScopedLauncher::~ScopedLauncher() {
  std::lock_guard lock(g_launcherLock);
  g_launcher = std::move(previous_);
}

bool StartProgram(rtl::StringView program, const std::vector<rtl::String>& args, rtl::StringView folder) {
  TLaunch launch;
  return MakeLaunch(program, args, folder, launch) && Launch(launch);
}

bool SpawnProgram(rtl::StringView program, const std::vector<rtl::String>& args, rtl::StringView folder,
                  int& pid, int& error) {
  TLaunch launch;
  // Set before anything can fail: a launch that cannot be built leaves -1 and EINVAL, while a
  // failed spawn leaves the system's own error number.
  pid = -1;
  error = EINVAL;
  if (!MakeLaunch(program, args, folder, launch)) return false;
  pid = SpawnChild(launch, error);
  return pid > 0;
}

// Does not block: waitpid gives 0 while the child runs. The call that sees the end also reaps the
// child, after which the system may reuse the id, so it should not be passed to ReleaseProgram
// then.
bool ProgramHasEnded(int pid) {
  int status = 0;
  pid_t r;
  while ((r = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  return r != 0;  // ended, or not a child of ours (nothing to wait for)
}

void ReleaseProgram(int pid) { Reap(pid); }

// Only these three schemes pass, and something must follow the colon: "http:" alone is refused, as
// is text with a control character.
bool IsOpenableAddress(rtl::StringView text) {
  for (char16_t c : text)
    if (c < 0x20 || c == 0x7F) return false;
  for (rtl::StringView scheme : {u"http:", u"https:", u"mailto:"})
    if (text.size() > scheme.size() && StartsWithText(text, scheme)) return true;
  return false;
}

bool OpenAddress(rtl::StringView address) {
  return IsOpenableAddress(address) && OpenWithDesktop(rtl::StringToUtf8(address));
}

bool OpenFile(rtl::StringView path) {
  std::string native;
  if (!NativePath(path, native)) return false;
  native = AbsolutePath(native);  // never begins with "-", so the opener cannot take it for an option
  FileAttributes attrs;
  if (native.empty() || CurrentFileSystem().Attributes(native, true, attrs) != 0) return false;
  if (attrs.kind == FileKind::Folder) return OpenWithDesktop(native);
  // Pipes, sockets and devices are refused.
  if (attrs.kind != FileKind::Regular) return false;
  // Any one of the three execute bits is enough: 0755 & 0111 is nonzero, 0644 & 0111 is 0. Such a
  // file, or a desktop entry, has its folder opened instead, so that the opener is not asked to
  // run it.
  if ((attrs.permissions & 0111) != 0 || IsDesktopEntry(native)) return OpenWithDesktop(ParentFolder(native));
  return OpenWithDesktop(native);
}

std::vector<rtl::String> CommandLineToArgs(rtl::StringView line) { return SplitWindowsCommandLine(line); }

namespace {
// The account of the process's user (real for the home folder, effective for the name); false when unknown.
template <class F>
bool WithAccount(uid_t uid, F use) {
  // sysconf gives -1 when the system names no size. The strings in the record point into buf, so
  // the routine passed in must copy what it wants to keep.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) != 0 || !found) return false;
  use(*found);
  return true;
}
}  // namespace

std::string HomeFolder() {
  std::string home = EnvPath("HOME");
  if (home.empty())
    WithAccount(getuid(), [&](const passwd& pw) {
      if (pw.pw_dir && pw.pw_dir[0] == '/') home = pw.pw_dir;
    });
  return home;
}

rtl::String TempFolder() {
  std::string tmp = EnvPath("TMPDIR");
  return Folder(tmp.empty() ? std::string("/tmp") : tmp);
}

rtl::String ComputerName() {
  char buf[256] = {};
  // The last byte is held back and stays zero, because a name cut to fit need not come with a
  // terminator.
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  return rtl::Utf8ToString(buf);
}

rtl::String UserName() {
  rtl::String name;
  WithAccount(geteuid(), [&](const passwd& pw) {
    if (pw.pw_name) name = rtl::Utf8ToString(pw.pw_name);
  });
  return name;
}

rtl::String SpecialFolderPath(int csidl) {
  switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: {
      std::string dir = UserDir("DESKTOP");
      // The desktop falls back to a folder of its own under home, whereas documents and music
      // below fall back to the home folder itself.
      if (dir.empty() && !HomeFolder().empty()) dir = HomeFolder() + "/Desktop";
      return Folder(dir);
    }
    case CSIDL_PERSONAL:
    case CSIDL_MYMUSIC: {
      std::string dir = UserDir(csidl == CSIDL_PERSONAL ? "DOCUMENTS" : "MUSIC");
      return Folder(dir.empty() ? HomeFolder() : dir);
    }
    case CSIDL_PROGRAMS: {
      const std::string data = DataHome();
      return data.empty() ? rtl::String() : Folder(data + "/applications");
    }
    case CSIDL_APPDATA: return Folder(ConfigHome());
    case CSIDL_LOCAL_APPDATA: return Folder(DataHome());
    case CSIDL_PROGRAM_FILES: {
      // The folder around the program's own: "/opt/app/run" gives "/opt/". A program directly
      // under the root, or with no known path, has none, so a fixed folder is returned.
      rtl::String exeFolder = ExcludeTrailingPathDelimiter(ExtractFilePath(ProgramPath()));
      if (exeFolder.empty() || exeFolder == u"/") return u"/usr/lib/";
      return ExtractFilePath(exeFolder);
    }
    default: return {};
  }
}

}  // namespace os
