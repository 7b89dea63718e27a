// What the install log's items do when performed, and the operations behind them: files, registry keys and
// values, links, programs, profiles and messages.
//
// The uninstaller performs an undo log from its last item to its first, so what it runs are mostly deletes.
// A log is outside data: every delete it names is bounded here before anything is touched.
// - Files and folders: the path must be absolute and without ".." segments; the root, the home folder and
//   the special folders themselves are never removed; a symbolic link is removed itself, never followed.
// - Registry keys: a key empty after stripping "\" and blanks, a key of fewer than two levels and the roots
//   of the software, class and run branches are never deleted.
// - A delete acts on the root the log names (a machine key is never looked for among the user's), and
//   something already gone counts as deleted, so that running a log twice converges.
// A refused or failed delete returns false, so that its item stays and is reported.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/os/registry.h"
#include "platform/rtl/datetime.h"
#include "uninstaller/model/installlog.h"

namespace xu {

// Runs the action; an exception counts as a failure.
template <class F>
bool FailsOnException(F&& action) {
  try {
    return action();
  } catch (...) {
    return false;
  }
}

// ---- Install state, macros and undo items ---------------------------------------------------------------

// The macro values, flags and sets of the shared install state back to their start values (the engine's
// start; the administrator flag and the log's path are the engine's to set).
void ResetInstallActionState();

// Replaces every "<install>", "<group>", "<old>" and "<ui>", in this order and case-sensitively, by the
// install state's values.
String ExpandInstallMacros(const String& text);

// The undo items: ErrorOptions eoIgnore, SaveUndo off, the given fields, the source's Section, LgID and
// Component, Condition [cdAlways] and IsUndo on.
rtl::Owned<TXUIDelFolderItem> NewDelFolderItem(const TXUICustomItem& source, StringView folder);
rtl::Owned<TXUIDelFileItem> NewDelFileItem(const TXUICustomItem& source, StringView file);
rtl::Owned<TXUIDelFilesItem> NewDelFilesItem(const TXUICustomItem& source, StringView folder,
                                             StringView filter, bool includeSubFolders);
rtl::Owned<TXUIDelXIniItem> NewDelXIniItem(const TXUICustomItem& source, StringView file,
                                           StringView objectName, StringView objectClass,
                                           StringView valueName);
rtl::Owned<TXUIDelRegKeyItem> NewDelRegKeyItem(const TXUICustomItem& source, os::HKEY root,
                                               TXUIRegOptions options, StringView key);
rtl::Owned<TXUIDelRegValItem> NewDelRegValItem(const TXUICustomItem& source, os::HKEY root, StringView key,
                                               StringView valueName, TXUIRegOptions options);

// ---- Bounds of log-named deletes ----------------------------------------------------------------------

// An absolute path without "." or ".." segments (and not empty).
bool IsBoundedPath(StringView path);
// A bounded path that is not the root, the home folder, a special folder (or the programs menu) itself.
bool IsDeletableFolder(StringView folder);
// A key with at least two levels that is not the root of the software, class or run branch.
bool IsDeletableKey(StringView key);
// The key's levels: split at "\", each level without surrounding blanks, empty levels dropped.
std::vector<String> KeyLevels(StringView key);

// ---- Files ---------------------------------------------------------------------------------------------

// The folder of a shell special folder by its Windows number (with "/"); empty for one without a meaning.
String SpecialFolder(int32_t folderID);

// Removes the empty folder the log names; nothing there counts as removed, anything but a folder there fails.
bool RemoveLoggedFolder(StringView folder);
// Deletes the logged file: a ".hlp" file takes its ".gid" and ".fts" companions. Nothing there (or a folder
// there, which is left alone) counts as deleted; a symbolic link is removed itself, never what it points at,
// so no folder, special or not, is ever removed here.
bool DeleteLoggedFile(StringView name);
// Deletes the files of the folder that match any of the patterns (one wildcard pattern a line; "*" and "?",
// letter case ignored as the patterns were written for a system that ignores it), first in its subfolders
// when recurse is on. Never descends into a symbolic link. True when everything went; a failure does not
// stop the rest.
bool DeleteMatchingFiles(StringView folder, const std::vector<String>& patterns, bool recurse);
// A "files" item's filter: one pattern per ";"-separated part.
std::vector<String> FilterPatterns(StringView filter);
// Whether the name matches the wildcard pattern ("*.*" matches every name).
bool MatchesPattern(StringView name, StringView pattern);

// What the overwrite questions ask the user. The uninstaller's dialogs put theirs in place; with none every
// question is answered in the safe way (Cancel, No).
class TXOverwritePrompts {
 public:
  enum class Answer { Rename, Overwrite, Cancel };
  virtual ~TXOverwritePrompts() = default;
  // The Rename/Overwrite/Cancel question, Rename the default.
  virtual Answer AskRename(const String& caption, const String& text) = 0;
  // A Yes/No question, Yes the default: true for Yes.
  virtual bool AskYesNo(const String& caption, const String& text) = 0;
  // The new-name input box; false when cancelled.
  virtual bool AskNewName(const String& caption, const String& prompt, String& name) = 0;
};
// Not owned; nullptr restores the safe answers.
void SetOverwritePrompts(TXOverwritePrompts* prompts);

// Whether a file may be written to target, by the policy, the source's version text and modification time;
// the Rename answer may change target. Versions compare as integer tuples ("1.2.3" is 1.2.3.0, and 1.10 is
// newer than 1.9). When allowed, an existing target's read-only flag is cleared.
bool CheckOverwrite(TXUIFileOptions policy, String& target, StringView sourceVersion,
                    rtl::TDateTime sourceTime);
// The same with the source file's version and modification time.
bool CheckOverwriteByFile(TXUIFileOptions policy, String& target, StringView source);

bool WriteStreamFile(TXUIFileOptions policy, String& name, TXuStreamObject& data);
bool WriteTextFile(TXUIFileOptions policy, String& name, StringView text);
bool CopyFileChecked(TXUIFileOptions policy, String& target, StringView source);
bool RenameFileChecked(TXUIFileOptions policy, String& target, StringView source);
bool CopyMatchingFiles(TXUIFileOptions policy, StringView targetFolder, StringView sourceFolder, bool recurse,
                       const std::vector<String>& patterns);
// Match number i of the source patterns gets the extension of target pattern number i; fewer target patterns
// than source patterns fail.
bool RenameMatchingFiles(TXUIFileOptions policy, StringView folder, const std::vector<String>& sourcePatterns,
                         const std::vector<String>& targetPatterns, bool recurse);

// ---- Programs, profiles and messages
// ---------------------------------------------------------------------------

// How a program item runs its program: started with the arguments as they are (no shell reads them) in the
// working folder (empty: the program's own), waiting for its end; true when it started. Replaceable for
// tests; an empty one restores the real start.
using TXProgramRunner = std::function<bool(StringView fileName, const std::vector<String>& args,
                                           StringView workingFolder, bool minimised)>;
void SetProgramRunner(TXProgramRunner runner);

// Settings profiles (the system's and private ones) have no store on this system: the write fails, and
// always when a part the type requires is empty.
bool WriteProfileEntry(TXUISysProfileType type, StringView section, StringView key, StringView file,
                       StringView value);
// The item's message (WndMsg, or the registered message MsgName when one is named) sent, sent with its
// time-out or posted, to every window of the user's programs when Broadcast is on, else to those of class
// WndClass titled WndTitle. False only when the message number is 0.
bool SendLoggedMessage(const TXUIMessageItem& item);

// ---- Registry ------------------------------------------------------------------------------------------

// The root a key is created or written under: without administrator rights the machine root becomes the
// user's. Deletes never change the root.
os::HKEY EffectiveRoot(os::HKEY root);
// Create and write store the root they used back into root. An empty key (after trimming blanks) fails all
// four without touching the registry.
bool CreateRegistryKey(os::HKEY& root, StringView key);
bool DeleteRegistryKey(os::HKEY root, StringView key);
bool DeleteRegistryValue(os::HKEY root, StringView key, StringView name);
bool WriteRegistryValue(bool failIfExists, os::HKEY& root, StringView key, TXUIRegValues type,
                        StringView text, StringView name);
// A float, date, time or date-and-time text as a number: the whole text (blanks around it aside) read with
// "." as the decimal point whatever the locale; 0 when it is not one.
double InvariantDouble(StringView text);

}  // namespace xu
