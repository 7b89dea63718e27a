/*
 * Works out the user's standard folders, expands folder macros in texts and writes desktop entry
 * files as shell links. The folders are computed on first use and cached; the macro expander and
 * the program folder setter both work on that cache. InitializeShellFolders protects the folders
 * and hooks the expander in as a string function, and FinalizeShellFolders unhooks it and drops
 * the cache. Link writing does not use the cache and reports failure by exception.
 */
#include "uninstaller/base/shellfolders.h"

#include <cctype>
#include <optional>
#include <string>

#include "framework/core/io.h"
#include "platform/os/autostart.h"
#include "platform/os/files.h"
#include "platform/os/filesystem.h"
#include "platform/os/shell.h"
#include "platform/rtl/exceptions.h"
#include "uninstaller/base/sysutils.h"
#include "uninstaller/base/texts.h"

namespace xu {

namespace {

String Folder(const String& path) { return path.empty() ? path : os::IncludeTrailingPathDelimiter(path); }

// Whether a file can be made in the folder; the folders made for the test are removed again.
bool CanWriteIn(const String& folder) {
  // Missing folders are noted before the test, deepest first. For "/home/u/.local/opt/" with only
  // "/home/u" present, the list is ".local/opt", then ".local", so removal takes the child before
  // its parent.
  std::vector<String> made;
  for (String f = os::ExcludeTrailingPathDelimiter(folder);
       !f.empty() && f != u"/" && !os::DirectoryExists(f);
       f = os::ExcludeTrailingPathDelimiter(os::ExtractFilePath(f)))
    made.push_back(f);
  const bool writable = vl::IsFolderWritable(folder);
  for (const String& f : made) {
    std::string native;
    if (os::NativePath(f, native)) os::CurrentFileSystem().RemoveFolder(native);
  }
  return writable;
}

// MyDocuments is set early because several later folders fall back on it. A home of "/home/u"
// gives "/home/u/.local/opt/" for programs; if that cannot be written to, the writable folder
// becomes "Programs/" under MyDocuments.
TXShellFolders Compute() {
  TXShellFolders v;
  const String home = Folder(rtl::Utf8ToString(os::HomeFolder()));
  v.ProgramFiles = home.empty() ? os::SpecialFolderPath(os::CSIDL_PROGRAM_FILES) : home + u".local/opt/";
  v.MyDocuments = os::SpecialFolderPath(os::CSIDL_PERSONAL);
  v.AppData = os::SpecialFolderPath(os::CSIDL_APPDATA);
  if (v.AppData.empty()) v.AppData = v.MyDocuments;
  v.Home = home.empty() ? v.MyDocuments : home;
  v.MyMusic = os::SpecialFolderPath(os::CSIDL_MYMUSIC);
  if (v.MyMusic.empty()) v.MyMusic = v.MyDocuments + u"My Music/";
  v.WritableProgramFiles = v.ProgramFiles;
  if (v.WritableProgramFiles.empty() || !CanWriteIn(v.WritableProgramFiles))
    v.WritableProgramFiles = v.MyDocuments + u"Programs/";
  v.Desktop = os::SpecialFolderPath(os::CSIDL_DESKTOPDIRECTORY);
  return v;
}

std::optional<TXShellFolders>& Values() {
  static std::optional<TXShellFolders> values;
  return values;
}

TXStringFunctionHolder* g_expander = nullptr;

}  // namespace

// The reference is valid until FinalizeShellFolders resets the cache; a later call computes
// everything again, including the write test on disk.
const TXShellFolders& ShellFolders() {
  if (!Values()) Values() = Compute();
  return *Values();
}

void InitializeShellFolders() {
  const TXShellFolders& v = ShellFolders();
  for (const String* f : {&v.ProgramFiles, &v.MyDocuments, &v.AppData, &v.Home, &v.MyMusic,
                          &v.WritableProgramFiles, &v.Desktop})
    ProtectFolder(*f);
  // Registered once, however often this function is called.
  if (!g_expander) g_expander = RegisterStringFunction(&ExpandShellMacros);
}

void FinalizeShellFolders() {
  if (g_expander) UnregisterStringFunction(std::exchange(g_expander, nullptr));
  Values().reset();
}

void SetProgramFilesFolder(StringView folder) {
  // Fills the cache, which the next line dereferences.
  ShellFolders();
  TXShellFolders& v = *Values();
  // Compared before the change: if both folders were the same, both follow the new value,
  // otherwise the separate writable folder stays. The new folder is not tested for writing.
  const bool same = v.WritableProgramFiles == v.ProgramFiles;
  v.ProgramFiles = Folder(String(folder));
  if (same) v.WritableProgramFiles = v.ProgramFiles;
}

// Text without "<" returns before the folders are computed. The opening bracket is part of each
// macro, so "<pf>" does not match inside "<wpf>".
String ExpandShellMacros(const String& text) {
  if (text.find(u'<') == String::npos) return text;
  const TXShellFolders& v = ShellFolders();
  const std::pair<StringView, const String*> macros[] = {{u"<desk>", &v.Desktop},
                                                         {u"<mydoc>", &v.MyDocuments},
                                                         {u"<mymusic>", &v.MyMusic},
                                                         {u"<appdata>", &v.AppData},
                                                         {u"<home>", &v.Home},
                                                         {u"<pf>", &v.ProgramFiles},
                                                         {u"<wpf>", &v.WritableProgramFiles}};
  String r = text;
  for (const auto& [macro, value] : macros) r = ReplaceText(macro, *value, r, false);
  return r;
}

String ShellLinkFileName(StringView linkFile) {
  if (rtl::SameText(os::ExtractFileExt(linkFile), u".desktop")) return String(linkFile);
  return os::ChangeFileExt(linkFile, u".desktop");
}

namespace {

[[noreturn]] void Fail(StringView what) {
  throw rtl::EWriteError(u"Cannot write the shell link: " + String(what));
}

std::string Escaped(const String& value) {
  std::string out;
  if (!os::EscapeDesktopValue(rtl::StringToUtf8(value), out)) Fail(value);
  return out;
}

// A file address of an absolute path: everything but unreserved characters and "/" percent-encoded.
std::string FileAddress(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string r = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      r.push_back(static_cast<char>(c));
    } else {
      r.push_back('%');
      r.push_back(hex[c >> 4]);
      r.push_back(hex[c & 15]);
    }
  }
  return r;
}

}  // namespace

// Builds the whole entry in memory before touching the disk, so a value that cannot be escaped
// leaves no file or folder behind.
void CreateShellLink(StringView linkFile, StringView description, StringView target, int iconIndex,
                     StringView iconFile, StringView workingFolder, StringView parameters) {
  (void)iconIndex;
  const String file = ShellLinkFileName(linkFile);
  std::string nativeTarget;
  if (!os::NativePath(target, nativeTarget) || nativeTarget.front() != '/') Fail(target);

  os::FileAttributes attrs;
  const bool exists = os::CurrentFileSystem().Attributes(nativeTarget, true, attrs) == 0;
  // A missing target is treated as a program. Otherwise one execute bit is enough: mode 0755 gives
  // an application entry, while 0644, or a folder, gives a link entry, which ignores the
  // parameters and working folder.
  const bool program = !exists || (attrs.kind == os::FileKind::Regular && (attrs.permissions & 0111) != 0);

  String name = os::ChangeFileExt(os::ExtractFileName(file), u"");
  if (name.empty()) name = os::ExtractFileName(String(target));
  std::string content = "[Desktop Entry]\nVersion=1.0\n";
  if (program) {
    std::vector<String> args = {String(target)};
    // Parameters are split so that each is quoted by itself; the finished command line is then
    // escaped once more as a desktop entry value.
    for (const String& a : os::CommandLineToArgs(parameters)) args.push_back(a);
    std::string exec;
    if (!os::QuoteDesktopExec(args, exec)) Fail(parameters);
    content +=
        "Type=Application\nName=" + Escaped(name) + "\nExec=" + Escaped(rtl::Utf8ToString(exec)) + "\n";
    if (!workingFolder.empty()) content += "Path=" + Escaped(String(workingFolder)) + "\n";
  } else {
    content += "Type=Link\nName=" + Escaped(name) + "\nURL=" + FileAddress(nativeTarget) + "\n";
  }
  if (!description.empty()) content += "Comment=" + Escaped(String(description)) + "\n";
  if (!iconFile.empty()) content += "Icon=" + Escaped(String(iconFile)) + "\n";

  const String folder = os::ExtractFilePath(file);
  if (!folder.empty() && !vl::ForceFolder(folder)) Fail(folder);
  if (!vl::SaveFileAtomically(file, [&](rtl::TStream& s) {
        s.WriteBuffer(content.data(), static_cast<int64_t>(content.size()));
        return true;
      }))
    Fail(file);
}

}  // namespace xu
