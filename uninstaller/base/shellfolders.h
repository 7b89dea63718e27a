// The user's special folders as the path macros of install logs name them, and shell links.
//
// The shell-folder macros and what they name here (every folder ends with "/"; taken once, in this order, so
// later ones can fall back on earlier ones):
//   "<pf>"      the per-user program folder: ~/.local/opt/, or the prefix the install log names
//               (SetProgramFilesFolder)
//   "<mydoc>"   the documents folder of xdg-user-dirs (XDG_DOCUMENTS_DIR), else the home folder
//   "<appdata>" $XDG_CONFIG_HOME when it is an absolute path, else ~/.config/; the documents folder when
//               neither can be had
//   "<home>"    the home folder; the documents folder when there is none
//   "<mymusic>" the music folder of xdg-user-dirs (XDG_MUSIC_DIR), else the home folder; the documents folder
//               followed by "My Music/" when neither can be had
//   "<wpf>"     the per-user program folder (<pf>) when it is writable there; else the documents folder
//               followed by "Programs/". The test leaves nothing behind: folders it had to make for it go.
//   "<desk>"    the desktop folder of xdg-user-dirs (XDG_DESKTOP_DIR), else ~/Desktop/
// The macros are matched without regard to letter case (the install log's own macros are not).
//
// Shell links are desktop entries (".desktop" files) that desktop-file-validate accepts.
#pragma once

#include <vector>

#include "framework/core/system.h"
#include "platform/rtl/strings.h"

namespace xu {

using rtl::String;
using rtl::StringView;

struct TXShellFolders {
  String ProgramFiles;          // <pf>
  String MyDocuments;           // <mydoc>
  String AppData;               // <appdata>
  String Home;                  // <home>
  String MyMusic;               // <mymusic>
  String WritableProgramFiles;  // <wpf>
  String Desktop;               // <desk>
};

// A shell special folder by its Windows number, with a trailing "/"; empty when there is none here. Missing
// folders are not made: merely starting the uninstaller creates nothing.
using vl::GetSpecialFolderPath;

// Computes the values (the first call; later ones keep them), registers ExpandShellMacros with the macro
// chain and protects the folders from DeleteFolderTree.
void InitializeShellFolders();
// Unregisters the expander and clears the values.
void FinalizeShellFolders();
// The values; computed on first use when InitializeShellFolders has not run.
const TXShellFolders& ShellFolders();
// "<pf>" becomes the prefix the install log names (with "/" added); "<wpf>" follows it when it named the same
// folder.
void SetProgramFilesFolder(StringView folder);

// Replaces every "<desk>", "<mydoc>", "<mymusic>", "<appdata>", "<home>", "<pf>", "<wpf>", in this order and
// without regard to letter case.
String ExpandShellMacros(const String& text);

// The file a shell link is written to: the name with its extension (".lnk" in Windows logs) replaced by
// ".desktop".
String ShellLinkFileName(StringView linkFile);

// Writes a shell link to ShellLinkFileName(linkFile), replacing an older one, through a temporary file:
// - a target that is a program (a file that can be executed, or one that does not exist yet) gives an
//   application entry whose Exec runs it with the parameters (a Windows command line, split as the system
//   splits one) in the working folder (Path) when one is given;
// - any other target (a document, a folder) gives a link entry to its file address.
// Name is the link file's name without extension, Comment the description. Icon is the icon file when one is
// given; icon indices mean nothing to the desktop (its icons hold one picture each), so without an icon file
// the desktop's icon for the target's kind is used. The desktops notice new files in their folders
// themselves. Raises rtl::EWriteError when the link cannot be written (a target or text that a desktop entry
// cannot hold, a folder that cannot be made, a file that cannot be written).
void CreateShellLink(StringView linkFile, StringView description, StringView target, int iconIndex,
                     StringView iconFile, StringView workingFolder, StringView parameters);

}  // namespace xu
