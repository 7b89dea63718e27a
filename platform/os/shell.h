// The desktop shell: opening files, folders and addresses with the desktop's opener (xdg-open), starting
// programs, and the user's special folders.
//
// Every launch is an argument vector handed to posix_spawn, never a command line for a shell, so no text can
// smuggle a command in. The openers keep outside text (links in skins, addresses in notes) from running
// programs:
// - OpenAddress takes only http, https and mailto addresses;
// - OpenFile opens an existing file or folder, but never runs a program: a file that can be executed (any
//   execute bit, or a desktop entry, which the desktop's opener would launch) is not opened; its folder is
//   opened in its place, so the user sees it and decides.
// Only StartProgram runs a program, and only the one it is given.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/strings.h"

namespace os {

// One launch: argv[0] is the program (searched in PATH when it holds no "/"), Folder the working folder
// (empty: the caller's).
struct TLaunch {
  std::vector<std::string> Argv;
  std::string Folder;
};

// Starts the launch without waiting for it; the child is reaped when it ends. False when it could not start.
using TLauncher = std::function<bool(const TLaunch&)>;

// Puts a launcher in place of the real one until destroyed (tests record what would have run). Scopes nest.
class ScopedLauncher {
 public:
  explicit ScopedLauncher(TLauncher launcher);
  ~ScopedLauncher();
  ScopedLauncher(const ScopedLauncher&) = delete;
  ScopedLauncher& operator=(const ScopedLauncher&) = delete;

 private:
  TLauncher previous_;
};

// Starts the program with the arguments (argument 0 is added: the program itself) in the working folder
// (empty: the current one). A program named without a folder is searched in PATH.
bool StartProgram(rtl::StringView program, const std::vector<rtl::String>& args, rtl::StringView folder);

// Starts the program as StartProgram does and hands its process to the caller, who must either wait for
// it (ProgramHasEnded until true) or let it go (ReleaseProgram). False, with the system's error number, when
// it could not start; the launcher scope does not apply.
bool SpawnProgram(rtl::StringView program, const std::vector<rtl::String>& args, rtl::StringView folder,
                  int& pid, int& error);
// Whether the process that SpawnProgram started has ended; it is gone from the system once this said true.
bool ProgramHasEnded(int pid);
// The process is reaped when it ends, without anyone waiting for it.
void ReleaseProgram(int pid);

// Whether the text is an address that OpenAddress takes: "http:", "https:" or "mailto:" (any letter case)
// followed by something, without control characters.
bool IsOpenableAddress(rtl::StringView text);
// Opens the address with the desktop's opener; false for any other text.
bool OpenAddress(rtl::StringView address);
// Opens an existing file or folder with the desktop's opener; a file that can be executed is not run: its
// folder is opened. A relative name is taken from the current folder. False when nothing of that name exists.
bool OpenFile(rtl::StringView path);

// The arguments of a Windows command line, split as Windows programs split theirs: blanks separate
// arguments outside double quotes; 2n backslashes before a quote give n backslashes and the quote opens or
// closes, 2n+1 give n backslashes and a literal quote; "" inside quotes is a literal quote; other
// backslashes are kept.
std::vector<rtl::String> CommandLineToArgs(rtl::StringView commandLine);

// Shell special folders by their Windows numbers.
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PROGRAMS = 0x0002;  // the programs menu
constexpr int CSIDL_PERSONAL = 0x0005;  // documents
constexpr int CSIDL_MYMUSIC = 0x000D;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;

// The folder with a trailing "/", or empty for a number without a meaning here or when it cannot be had.
// The Linux meanings:
//   desktop, desktop directory   the XDG desktop folder (user-dirs.dirs), else $HOME/Desktop
//   programs menu                the desktop's menu entries: "applications" in $XDG_DATA_HOME, else in
//                                $HOME/.local/share
//   documents, music             the XDG documents and music folders, else $HOME
//   application data             $XDG_CONFIG_HOME, else $HOME/.config (where per-user settings live)
//   local application data       $XDG_DATA_HOME, else $HOME/.local/share
//   program files                the parent of the running program's folder, else /usr/lib
// The XDG folders come from $XDG_CONFIG_HOME/user-dirs.dirs, read as xdg-user-dirs writes it ("$HOME/..." or
// an absolute path, in double quotes).
rtl::String SpecialFolderPath(int csidl);

// $HOME when it is an absolute path, else the home folder of the user's account; no trailing "/".
std::string HomeFolder();
// $TMPDIR when it is an absolute path, else /tmp; with a trailing "/".
rtl::String TempFolder();
// The host name and the user name of the account the process runs as; empty when they cannot be read.
rtl::String ComputerName();
rtl::String UserName();

}  // namespace os
