// The file and registry operations of the install actions, and the bounds of log-named deletes.
#include <cerrno>
#include <charconv>

#include "framework/core/io.h"
#include "platform/os/files.h"
#include "platform/os/filesystem.h"
#include "platform/os/shell.h"
#include "uninstaller/base/errors.h"
#include "uninstaller/base/language.h"
#include "uninstaller/base/shellfolders.h"
#include "uninstaller/base/sysutils.h"
#include "uninstaller/model/installactions.h"

namespace xu {

namespace {

using os::FileKind;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The non-empty parts of the text between separators, each without surrounding blanks when trim is on.
std::vector<StringView> Parts(StringView text, char16_t separator, bool trim) {
  // The parts are views into text and stay valid only as long as its buffer does, which is why
  // both callers copy them into Strings before they return.
  std::vector<StringView> parts;
  size_t start = 0;
  // Start reaches text.size() when the text ends in a separator, and the empty part found there is
  // dropped below. "a;;b;" gives "a" and "b"; an empty text gives no parts.
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == StringView::npos) end = text.size();
    StringView part = text.substr(start, end - start);
    while (trim && !part.empty() && IsBlank(part.front())) part.remove_prefix(1);
    while (trim && !part.empty() && IsBlank(part.back())) part.remove_suffix(1);
    if (!part.empty()) parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// Folds only the ASCII letters a to z; any other letter has to match exactly, so "é" and "É" stay
// different.
char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// The lstat kind of a native path; false when there is nothing (or it cannot be read: errorCode says which).
bool KindOf(const std::string& native, FileKind& kind, int& errorCode, uint32_t* permissions = nullptr) {
  os::FileAttributes a;
  errorCode = os::CurrentFileSystem().Attributes(native, false, a);
  // Kind is assigned even when the call failed, so callers may use it only after a true result.
  kind = a.kind;
  if (permissions) *permissions = a.permissions;
  return errorCode == 0;
}

}  // namespace

bool RemoveLoggedFolder(StringView folder) {
  std::string native;
  // The trailing delimiter has to go before the lstat: with "/" at its end the path of a link
  // would be resolved to the folder behind it, and the check for FileKind::Folder would let the
  // link through.
  if (!IsDeletableFolder(folder) || !os::NativePath(os::ExcludeTrailingPathDelimiter(folder), native))
    return false;
  FileKind kind;
  int err;
  // A folder that is already gone counts as removed; any other error means its kind is unknown, so
  // nothing is removed.
  if (!KindOf(native, kind, err)) return err == ENOENT || err == ENOTDIR;
  if (kind != FileKind::Folder) return false;  // a link or a file where the folder was: not ours to remove
  const int r = os::CurrentFileSystem().RemoveFolder(native);
  return r == 0 || r == ENOENT;
}

namespace {

String Joined(StringView folder, StringView name) {
  return os::IncludeTrailingPathDelimiter(folder) + String(name);
}

// The entries of a folder with their lstat kinds; false when it cannot be listed (errorCode says why).
struct Entry {
  std::string name;
  FileKind kind;
};
bool ListFolder(StringView folder, std::vector<Entry>& entries, int& errorCode) {
  entries.clear();
  std::string native;
  if (!os::NativePath(os::ExcludeTrailingPathDelimiter(folder), native)) {
    // A name with no native form is reported like a missing folder, so WalkMatches treats it as
    // nothing to do, not as a failure.
    errorCode = ENOENT;
    return false;
  }
  std::vector<std::string> names;
  os::FileSystem& fs = os::CurrentFileSystem();
  errorCode = fs.List(native, names);
  if (errorCode != 0) return false;
  for (std::string& n : names) {
    os::FileAttributes a;
    // An entry whose attributes cannot be read stays in the list as Other: the walk does not enter
    // it and copy and rename pass over it, while a delete still tries it by name. The name is
    // moved into the entry only after this line has used it.
    const FileKind kind = fs.Attributes(native + "/" + n, false, a) == 0 ? a.kind : FileKind::Other;
    entries.push_back({std::move(n), kind});
  }
  return true;
}

// The "files" walk: the folder's subfolders first when recurse is on (subfolder(name); a link is never
// entered), then for pattern number i every entry matching it (match(name, kind, i)). True when every call
// succeeded; a folder that is not there has nothing to do.
template <class Subfolder, class Match>
bool WalkMatches(StringView folder, const std::vector<String>& patterns, bool recurse, Subfolder&& subfolder,
                 Match&& match) {
  std::vector<Entry> entries;
  int err;
  // The listing is complete before the first callback runs, so callbacks may delete or rename
  // entries without disturbing the loops below.
  if (!ListFolder(folder, entries, err)) return err == ENOENT || err == ENOTDIR;
  bool ok = true;
  if (recurse)
    for (const Entry& e : entries)
      if (e.kind == FileKind::Folder) ok = subfolder(rtl::Utf8ToString(e.name)) && ok;
  for (size_t i = 0; i < patterns.size(); ++i)
    for (const Entry& e : entries) {
      const String name = rtl::Utf8ToString(e.name);
      // The callback stands left of "&& ok" so that it still runs after an earlier failure: one
      // bad file makes the result false but does not stop the rest. An entry that matches two
      // patterns is passed to match twice.
      if (MatchesPattern(name, patterns[i])) ok = match(name, e.kind, i) && ok;
    }
  return ok;
}

// Not owned; whoever sets it must keep the object alive until it is replaced. While it is null,
// the questions in CheckOverwrite count as refused.
TXOverwritePrompts* g_prompts = nullptr;

// Time 0 stands for "unknown" and is shown as empty text, not as a date.
String TimeText(rtl::TDateTime t) {
  return t == 0 ? String() : rtl::FormatDateTime(u"yyyy-mm-dd hh:nn:ss", t);
}

// A version equal to a default TXVersion counts as no version information, and CheckOverwrite then
// falls back to the file times.
bool IsZeroVersion(StringView v) { return ParseVersion(v) == TXVersion{}; }

}  // namespace

// ---- Bounds
// ------------------------------------------------------------------------------------------------

bool IsBoundedPath(StringView path) {
  // Only absolute paths pass. A NUL is refused because a native call would end the path there and
  // act on a shorter one than was checked.
  if (path.empty() || path.front() != os::kPathDelim || path.find(u'\0') != StringView::npos) return false;
  // Every file item passes here: no allocation.
  for (size_t at = path.find(u"/."); at != StringView::npos; at = path.find(u"/.", at + 1)) {
    // Looks at no more than two characters after "/.", enough to tell a "." or ".." part from a
    // name that begins with a dot. "/a/../b" leaves "./" and is refused, "/a/." leaves nothing and
    // is refused, "/a/.cfg" leaves "cf" and passes.
    const size_t rest = path.size() - at - 2;
    const StringView tail = path.substr(at + 2, rest > 1 ? 2 : rest);
    if (tail.empty() || tail[0] == os::kPathDelim ||
        (tail[0] == u'.' && (tail.size() == 1 || tail[1] == os::kPathDelim)))
      return false;
  }
  return true;
}

bool IsDeletableFolder(StringView folder) {
  if (!IsBoundedPath(folder)) return false;
  if (IsProtectedFolder(folder)) return false;
  // Only the programs menu folder itself is refused here, with or without a trailing delimiter; a
  // group folder below it passes. When the menu's path is unknown there is nothing to compare.
  const String menu = SpecialFolder(os::CSIDL_PROGRAMS);
  return menu.empty() ||
         os::ExcludeTrailingPathDelimiter(menu) != os::ExcludeTrailingPathDelimiter(String(folder));
}

std::vector<String> KeyLevels(StringView key) {
  const std::vector<StringView> parts = Parts(key, u'\\', true);
  return std::vector<String>(parts.begin(), parts.end());
}

bool IsDeletableKey(StringView key) {
  const std::vector<String> levels = KeyLevels(key);
  // A single level such as "Software" is a whole branch shared by many programs, so deletion needs
  // two levels at least.
  if (levels.size() < 2) return false;
  // The class branch, and the run branch with the keys above it.
  static const std::vector<std::vector<StringView>> kBranchRoots = {
      {u"Software", u"Classes"},
      {u"Software", u"Microsoft"},
      {u"Software", u"Microsoft", u"Windows"},
      {u"Software", u"Microsoft", u"Windows", u"CurrentVersion"},
      {u"Software", u"Microsoft", u"Windows", u"CurrentVersion", u"Run"},
  };
  for (const auto& root : kBranchRoots) {
    // Only a key of exactly the same depth is compared, so the branch roots are refused while keys
    // below them pass: "software\classes" is refused, "Software\Classes\.abc" is not.
    if (root.size() != levels.size()) continue;
    bool same = true;
    for (size_t i = 0; same && i < root.size(); ++i) same = rtl::SameText(levels[i], root[i]);
    if (same) return false;
  }
  return true;
}

// ---- Files ---------------------------------------------------------------------------------------------

String SpecialFolder(int32_t folderID) { return GetSpecialFolderPath(folderID); }

bool DeleteLoggedFile(StringView name) {
  if (!IsBoundedPath(name)) return false;
  // A help file takes its two side files with it. Their extensions differ from ".hlp", so the
  // recursion ends after one step, and their results are ignored: only the named file decides the
  // outcome.
  if (rtl::SameText(os::ExtractFileExt(name), u".hlp")) {
    DeleteLoggedFile(os::ChangeFileExt(name, u".GID"));
    DeleteLoggedFile(os::ChangeFileExt(name, u".FTS"));
  }
  std::string native;
  if (!os::NativePath(name, native)) return false;
  // Straight to the removal, which never takes a folder and takes a link itself: a log of many files costs
  // little more than removing them. What is there is looked at only when that fails.
  os::FileSystem& fs = os::CurrentFileSystem();
  int r = fs.RemoveFile(native);
  // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist either; an
  // absent file is a success.
  if (r == 0 || r == ENOENT || r == ENOTDIR) return true;
  FileKind kind;
  int err;
  uint32_t permissions = 0;
  if (!KindOf(native, kind, err, &permissions)) return err == ENOENT || err == ENOTDIR;
  if (kind == FileKind::Folder) return true;  // no file of that name: a folder is not this item's to delete
  // One more try, only for a regular file without the owner's write bit (0200) and only if the
  // flag could be cleared. Otherwise r still holds the first error and the result is false.
  if (kind == FileKind::Regular && (permissions & 0200) == 0 && os::ClearReadOnly(name))
    r = fs.RemoveFile(native);
  return r == 0 || r == ENOENT;
}

std::vector<String> FilterPatterns(StringView filter) {
  // Blanks are kept, unlike in KeyLevels, because they can belong to a file name: "*.txt; *.log"
  // gives a second pattern that begins with a blank.
  const std::vector<StringView> parts = Parts(filter, u';', false);
  return std::vector<String>(parts.begin(), parts.end());
}

bool MatchesPattern(StringView name, StringView pattern) {
  // "*.*" has to match names without a dot as well.
  if (pattern == u"*.*") pattern = u"*";
  // Iterative matching with one back-tracking point for the last "*".
  size_t n = 0, p = 0, starP = StringView::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || Fold(pattern[p]) == Fold(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      // Remembers the star and the place in the name where it began, and first lets it match
      // nothing.
      starP = p++;
      starN = n;
    } else if (starP != StringView::npos) {
      // On a mismatch the last star takes one more character and matching resumes just after it.
      // With "*.bak" and "a.bak.bak" the first ".bak" uses up the pattern too early, so the star
      // grows until the last ".bak" ends both.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

// Deletes files but leaves the folders. The bounds are checked again at each level of the
// recursion, so a protected subfolder is refused and makes the result false while its siblings are
// still worked through. A subfolder whose name matches a pattern is no failure, since
// DeleteLoggedFile returns true for folders.
bool DeleteMatchingFiles(StringView folder, const std::vector<String>& patterns, bool recurse) {
  if (!IsDeletableFolder(folder)) return false;
  return WalkMatches(
      folder, patterns, recurse,
      [&](const String& sub) { return DeleteMatchingFiles(Joined(folder, sub), patterns, true); },
      [&](const String& name, FileKind, size_t) { return DeleteLoggedFile(Joined(folder, name)); });
}

void SetOverwritePrompts(TXOverwritePrompts* prompts) { g_prompts = prompts; }

// Decides whether target may be written; target is also an output, since optfRename can replace it
// with a new name in the same folder. Callers must use the changed value afterwards.
bool CheckOverwrite(TXUIFileOptions policy, String& target, StringView sourceVersion,
                    rtl::TDateTime sourceTime) {
  if (!os::FileExists(target)) return true;
  const rtl::TDateTime targetTime = GetFileDateTime(target);
  const String targetVersion = FileVersionText(target);
  // Both start false, so optfFailIfExists, which sets neither, refuses an existing file without a
  // question.
  bool allowed = false, ask = false;
  switch (policy) {
    case optfNone: allowed = true; break;
    case optfFailIfExists: break;
    case optfConfirmOverwrite:
    case optfRename: ask = true; break;
    case optfIfNewer:
    case optfConfirmIfOlder: {
      // Versions decide when both are known, else the times when both are known; with neither, the
      // source counts as newer. Equal counts as newer too: source 1.2 over target 1.2 is allowed.
      bool newer = true;
      if (!IsZeroVersion(sourceVersion) && !IsZeroVersion(targetVersion))
        newer = CompareVersionText(sourceVersion, targetVersion) >= 0;
      else if (sourceTime != 0 && targetTime != 0)
        newer = sourceTime >= targetTime;
      allowed = newer;
      ask = !newer && policy == optfConfirmIfOlder;
      break;
    }
  }
  if (ask) {
    TXuLg& lg = CurrentXuLg();
    const String second =
        FormatTextOf(lg.GetMessage(u"ymkwqhinodpo"), String(sourceVersion), TimeText(sourceTime));
    if (policy == optfRename) {
      const String text =
          FormatTextOf(lg.GetMessage(u"ymsansydlynh"), target, targetVersion, TimeText(targetTime)) + u"\n" +
          second;
      const auto answer = g_prompts ? g_prompts->AskRename(lg.GetMessage(u"ycktcwmsmeqw"), text)
                                    : TXOverwritePrompts::Answer::Cancel;
      if (answer == TXOverwritePrompts::Answer::Overwrite) {
        allowed = true;
      } else if (answer == TXOverwritePrompts::Answer::Rename) {
        const String folder = os::ExtractFilePath(target);
        String name = os::ExtractFileName(target);
        bool confirmed;
        // Asks again until the name is non-empty and free, or the user cancels. A prompt object
        // must exist here, since without one the answer above was Cancel.
        do {
          confirmed =
              g_prompts->AskNewName(lg.GetCaption(u"ycplrnlljwwi"), lg.GetText(u"ytvrbeeotamm"), name);
          // The answer names a file of the target's folder, never a path elsewhere.
          name = os::ExtractFileName(name);
        } while (confirmed && (name.empty() || FileOrFolderExists(folder + name)));
        if (confirmed) target = folder + name;
        allowed = confirmed;
      }
    } else {
      const String text =
          FormatTextOf(lg.GetMessage(u"ymfjmpghekjk"), target, targetVersion, TimeText(targetTime)) + u"\n" +
          second;
      allowed = g_prompts && g_prompts->AskYesNo(lg.GetCaption(u"ycthcsxidylz"), text);
    }
  }
  // Clears the read-only flag so that the caller's write can succeed; after a rename the new
  // target does not exist yet and is left alone.
  if (allowed && os::FileExists(target)) os::ClearReadOnly(target);
  return allowed;
}

bool CheckOverwriteByFile(TXUIFileOptions policy, String& target, StringView source) {
  return CheckOverwrite(policy, target, FileVersionText(source), GetFileDateTime(source));
}

bool WriteStreamFile(TXUIFileOptions policy, String& name, TXuStreamObject& data) {
  if (!CheckOverwrite(policy, name, data.Version(), data.TimeStamp())) return false;
  // CheckOverwrite has already agreed, and name may have been changed by it, so this removes the
  // file at the final name.
  if (os::FileExists(name)) DeleteLoggedFile(name);
  rtl::TMemoryStream* s = data.DataStream();
  const std::string_view bytes(reinterpret_cast<const char*>(s->Memory()), static_cast<size_t>(s->Size()));
  if (!WriteTextToFile(name, bytes)) {
    XError().SetError(xeWriteFile, 0, false, name);
    return false;
  }
  return true;
}

bool WriteTextFile(TXUIFileOptions policy, String& name, StringView text) {
  // There is no version or time to pass for plain text; time 0 counts as unknown, so the dates
  // never decide here.
  if (!CheckOverwrite(policy, name, {}, 0)) return false;
  if (!WriteTextToFile(name, rtl::StringToUtf8(text))) {
    XError().SetError(xeWriteFile, 0, false, name);
    return false;
  }
  return true;
}

bool CopyFileChecked(TXUIFileOptions policy, String& target, StringView source) {
  if (!CheckOverwriteByFile(policy, target, source)) return false;
  return vl::CopyFileAtomically(source, target);
}

bool RenameFileChecked(TXUIFileOptions policy, String& target, StringView source) {
  if (!CheckOverwriteByFile(policy, target, source)) return false;
  if (os::FileExists(target)) DeleteLoggedFile(target);
  return os::RenameFile(source, target);
}

bool CopyMatchingFiles(TXUIFileOptions policy, StringView targetFolder, StringView sourceFolder, bool recurse,
                       const std::vector<String>& patterns) {
  // Per folder: each level of the recursion has its own flag, and the target folder is made only
  // when the first regular file matches. Source folders without a match leave no empty folder
  // behind.
  bool made = false;
  return WalkMatches(
      sourceFolder, patterns, recurse,
      [&](const String& sub) {
        return CopyMatchingFiles(policy, Joined(targetFolder, sub), Joined(sourceFolder, sub), true,
                                 patterns);
      },
      [&](const String& name, FileKind kind, size_t) {
        // Links, folders and other kinds are passed over and count as success.
        if (kind != FileKind::Regular) return true;
        if (!made) made = ForceFolder(targetFolder);
        String target = Joined(targetFolder, name);
        return made && CopyFileChecked(policy, target, Joined(sourceFolder, name));
      });
}

bool RenameMatchingFiles(TXUIFileOptions policy, StringView folder, const std::vector<String>& sourcePatterns,
                         const std::vector<String>& targetPatterns, bool recurse) {
  // Source pattern i takes its new extension from target pattern i, so a shorter target list would
  // be read past its end.
  if (targetPatterns.size() < sourcePatterns.size()) return false;
  return WalkMatches(
      folder, sourcePatterns, recurse,
      [&](const String& sub) {
        return RenameMatchingFiles(policy, Joined(folder, sub), sourcePatterns, targetPatterns, true);
      },
      [&](const String& name, FileKind kind, size_t i) {
        if (kind != FileKind::Regular) return true;
        // Only the extension of the target pattern is used: "setup.tx_" with target "*.txt"
        // becomes "setup.txt".
        String target = Joined(folder, os::ChangeFileExt(name, os::ExtractFileExt(targetPatterns[i])));
        return RenameFileChecked(policy, target, Joined(folder, name));
      });
}

// ---- Profiles and messages ---------------------------------------------------------------------------

bool WriteProfileEntry(TXUISysProfileType type, StringView section, StringView key, StringView file,
                       StringView value) {
  (void)type, (void)section, (void)key, (void)file, (void)value;
  return false;
}

bool SendLoggedMessage(const TXUIMessageItem& item) {
  // A message name wins over the number. Zero means that no number was given or that the name
  // could not be registered, and nothing is sent.
  const ui::UINT msg = item.MsgName().empty() ? item.WndMsg() : ui::RegisterWindowMessage(item.MsgName());
  if (msg == 0) return false;
  const String cls = item.Broadcast() ? String() : item.WndClass();
  const String title = item.Broadcast() ? String() : item.WndTitle();
  // Goes through uint32_t so that a negative value is not sign-extended when WPARAM is wider: -1
  // becomes 0xFFFFFFFF. lParam is converted without that step.
  const auto wParam = static_cast<ui::WPARAM>(static_cast<uint32_t>(item.wParam()));
  const auto lParam = static_cast<ui::LPARAM>(item.lParam());
  switch (item.Options()) {
    case optmSend: SendMessageToWindowsNow(cls, title, msg, wParam, lParam); break;
    case optmSendTimeout:
      SendMessageToWindows(cls, title, msg, wParam, lParam, SMTO_NORMAL, item.Timeout());
      break;
    case optmPost: PostMessageToWindows(cls, title, msg, wParam, lParam); break;
  }
  // True says only that the message was handed on, not that a window received it; the results of
  // the send calls are not looked at.
  return true;
}

// ---- Registry ------------------------------------------------------------------------------------------

os::HKEY EffectiveRoot(os::HKEY root) {
  // Without admin rights, machine-wide entries go to the current user's branch; the other roots
  // stay as they are.
  return !InstallState().Admin && root == os::HKEY_LOCAL_MACHINE ? os::HKEY_CURRENT_USER : root;
}

bool CreateRegistryKey(os::HKEY& root, StringView key) {
  if (rtl::Trim(key).empty()) return false;
  // The root really used goes back to the caller through the reference, even if creating the key
  // then fails. The delete functions do not redirect, so they need this root and not the one first
  // asked for.
  root = EffectiveRoot(root);
  return FailsOnException([&] {
    os::TRegistry reg;
    reg.SetRootKey(root);
    return reg.CreateKey(key);
  });
}

bool DeleteRegistryKey(os::HKEY root, StringView key) {
  if (rtl::Trim(key).empty() || !IsDeletableKey(key)) return false;
  return FailsOnException([&] {
    os::TRegistry reg;
    reg.SetRootKey(root);
    // A failed delete still counts as success when the key does not exist, so repeating the call
    // does no harm.
    return reg.DeleteKey(key) || !reg.KeyExists(key);
  });
}

bool DeleteRegistryValue(os::HKEY root, StringView key, StringView name) {
  // One level is enough here, and IsDeletableKey is not asked: a value in the "Run" key can be
  // deleted although that key itself cannot.
  if (KeyLevels(key).empty()) return false;
  return FailsOnException([&] {
    os::TRegistry reg;
    reg.SetRootKey(root);
    // Opened without creating it, so looking for a value leaves no new key behind; a key that does
    // not open counts as having no such value.
    if (!reg.OpenKey(key, false)) return true;
    return reg.DeleteValue(name) || !reg.ValueExists(name);
  });
}

double InvariantDouble(StringView text) {
  const std::string s = rtl::StringToUtf8(rtl::Trim(text));
  double value = 0;
  const char* first = s.data();
  // The parser from_chars accepts a minus sign but no plus sign, so a leading plus is skipped by
  // hand.
  if (!s.empty() && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, s.data() + s.size(), value);
  // The whole text must be a number and fit a double, else the result is 0. The decimal sign is a
  // point whatever the locale: "+2.5" gives 2.5, "1,5" gives 0.
  return ec == std::errc() && end == s.data() + s.size() ? value : 0;
}

bool WriteRegistryValue(bool failIfExists, os::HKEY& root, StringView key, TXUIRegValues type,
                        StringView text, StringView name) {
  if (rtl::Trim(key).empty()) return false;
  root = EffectiveRoot(root);
  return FailsOnException([&] {
    os::TRegistry reg;
    reg.SetRootKey(root);
    // Creates the key when it is missing, before failIfExists is looked at; that option concerns
    // the value, not the key.
    if (!reg.OpenKey(key, true)) return false;
    if (failIfExists && reg.ValueExists(name)) return false;
    switch (type) {
      case optrBoolean: reg.WriteInteger(name, StrToBoolean(text) ? 1 : 0); break;
      case optrString: reg.WriteString(name, text); break;
      // Text that is not an integer is stored as 0 and still counts as written.
      case optrInteger: reg.WriteInteger(name, rtl::StrToIntDef(rtl::Trim(text), 0)); break;
      // Dates and times are stored as floating-point numbers and must already be written as such:
      // "45292.5" is kept, while "2024-01-01" is no number and becomes 0.
      case optrFloat:
      case optrDate:
      case optrTime:
      case optrDateTime: reg.WriteFloat(name, InvariantDouble(text)); break;
    }
    return true;
  });
}

}  // namespace xu
