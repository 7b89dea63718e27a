/*
 * Shows the desktop entry files of the autostart folder as pairs of a name and a Windows command
 * line, and turns such pairs back into files. Reading undoes the key file's escapes, splits Exec
 * into arguments and sets them beside the stored command line. Writing goes the other way: the
 * command line is split, quoted for Exec, then escaped for the key file. Each quoting function has
 * a splitting or unescaping counterpart, and the two must change together or written entries no
 * longer read back. Writing and deleting hold the store lock while they list and change files;
 * listing alone takes no lock.
 */
#include "platform/os/autostart.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/os/filesystem.h"
#include "platform/os/registry.h"
#include "platform/os/registry_store.h"

namespace os {

namespace {

using rtl::String;
using rtl::StringView;

constexpr std::string_view kGroup = "[Desktop Entry]";
constexpr std::string_view kSuffix = ".desktop";
constexpr std::string_view kNameKey = "X-Velmora-Run-Name";
constexpr std::string_view kDataKey = "X-Velmora-Run-Data";
// Desktop entries are small; a bigger file in the folder is not one to read.
constexpr uint64_t kMaxEntryFileSize = 1u << 20;

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// ---- Key file values --------------------------------------------------------------------------------------

// The escapes of a key file's string values; other backslash pairs stay as they are (Exec has its own).
std::string UnescapeValue(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    // A backslash at the very end has no partner and is kept. The single pass matters too: two
    // backslashes and an s give a backslash and an s, not a blank, because the second backslash is
    // already used up.
    if (v[i] != '\\' || i + 1 == v.size()) {
      out.push_back(v[i]);
      continue;
    }
    switch (v[i + 1]) {
      case 's': out.push_back(' '); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case '\\': out.push_back('\\'); break;
      default: out.append(v.substr(i, 2)); break;
    }
    ++i;
  }
  return out;
}

// False for a character that no string value can hold.
bool EscapeValue(std::string_view v, std::string& out) {
  out.clear();
  for (size_t i = 0; i < v.size(); ++i) {
    // Unsigned, so that the bytes of multi-byte UTF-8 characters (0x80 and up) are not taken for
    // control characters below.
    unsigned char c = static_cast<unsigned char>(v[i]);
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) return false;
    // Blanks at either end would be taken for the blanks around "=" or at the end of the line.
    const bool edge = i == 0 || v.find_first_not_of(' ', i) == std::string_view::npos;
    // Of two leading blanks just the first is escaped, since the second then follows \s and no
    // longer starts the value; trailing blanks are each escaped. Blanks between other characters
    // stay plain.
    if (c == ' ' && edge)
      out += "\\s";
    else
      out.push_back(static_cast<char>(c));
  }
  return true;
}

// An unset member means that the key was absent, which is not the same as a key with an empty
// value.
struct EntryFile {
  std::optional<std::string> type, exec, hidden, runName, runData;
};

EntryFile ReadEntryKeys(std::string_view text) {
  EntryFile e;
  bool inGroup = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // For a last line without a line feed, end is the text's size, so pos lands beyond it and the
    // loop stops.
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      if (inGroup) break;  // only the first group counts
      // Groups ahead of the wanted one leave this false, so their keys are passed over.
      inGroup = line == kGroup;
      continue;
    }
    if (!inGroup) continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = line.substr(0, eq);
    while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
    std::string_view value = line.substr(eq + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    std::optional<std::string>* slot = key == "Type"     ? &e.type
                                       : key == "Exec"   ? &e.exec
                                       : key == "Hidden" ? &e.hidden
                                       : key == kNameKey ? &e.runName
                                       : key == kDataKey ? &e.runData
                                                         : nullptr;
    // The first line of a repeated key wins, even when its value is empty.
    if (slot && !*slot) *slot = UnescapeValue(value);
  }
  return e;
}

// The entry of one file, when it shows as a value.
std::optional<TAutostartEntry> ReadEntry(const std::string& folder, const std::string& fileName) {
  std::string bytes;
  // A file that cannot be read is left out like one that is no entry, so it does not stop the
  // listing of the others.
  if (reg::ReadWholeFile(folder + "/" + fileName, kMaxEntryFileSize, bytes) != 0) return std::nullopt;
  return ReadAutostartEntryText(bytes, folder, fileName);
}

}  // namespace

std::optional<TAutostartEntry> ReadAutostartEntryText(std::string_view text, const std::string& folder,
                                                      const std::string& fileName) {
  EntryFile e = ReadEntryKeys(text);
  std::vector<String> args;
  bool quoted = false;
  // An unset optional equals no string, so a missing Type is refused while a missing Hidden
  // passes. A valid Exec can still give no arguments, when it holds just blanks or field codes
  // such as %f.
  if (e.type != "Application" || e.hidden == "true" || !e.exec || !SplitDesktopExec(*e.exec, args, &quoted) ||
      args.empty())
    return std::nullopt;
  const bool ours = e.runName && !e.runName->empty();
  if (!ours && args[0].find(u'/') == String::npos) return std::nullopt;
  TAutostartEntry entry;
  entry.File = folder + "/" + fileName;
  // The cut counts on fileName ending in ".desktop", which ListAll checks before it reads a file:
  // "app.desktop" (11 characters less 8) shows as "app".
  entry.Name =
      ours ? rtl::Utf8ToString(*e.runName)
           : rtl::Utf8ToString(std::string_view(fileName).substr(0, fileName.size() - kSuffix.size()));
  // The command line as written, while Exec still runs what it says and quotes the program as it does.
  String written = e.runData ? rtl::Utf8ToString(*e.runData) : String();
  // Catches an Exec edited by hand after the entry was written. If both hold "/opt/a b/app" --min,
  // the stored text is returned unchanged; once Exec says --max, the argument lists differ and the
  // command line is rebuilt from Exec.
  const bool asWritten =
      e.runData && SplitWindowsCommandLine(written) == args && WindowsProgramQuoted(written) == quoted;
  entry.CommandLine = asWritten ? written : JoinWindowsCommandLine(args, quoted);
  return entry;
}

namespace {

// Every entry file with its value name (all of them, also those of one name).
std::vector<TAutostartEntry> ListAll() {
  std::vector<TAutostartEntry> entries;
  std::string folder = AutostartFolder();
  std::vector<std::string> names;
  if (folder.empty() || CurrentFileSystem().List(folder, names) != 0) return entries;
  // The file system promises no order, and sorting settles which file comes first when several
  // give the same name.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // A file called just ".desktop" would give an empty value name.
    if (!EndsWith(name, kSuffix) || name.size() == kSuffix.size()) continue;
    if (auto entry = ReadEntry(folder, name)) entries.push_back(std::move(*entry));
  }
  return entries;
}

// Builds a file name from a value name: "My App" gives "My-App". Different names can end in the
// same stem, so the caller has to look for a free file name.
std::string SafeFileStem(StringView name) {
  std::string stem;
  for (unsigned char c : rtl::StringToUtf8(name)) {
    bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
                 c == '_' || c == '.';
    // A multi-byte character becomes one "-", not one per byte.
    if (plain)
      stem.push_back(static_cast<char>(c));
    else if ((c & 0xC0) != 0x80)
      stem.push_back('-');
  }
  // For a stem of dots alone the search gives npos, so everything is erased and "entry" takes its
  // place.
  stem.erase(0, stem.find_first_not_of('.'));  // no hidden file
  // Cutting at any byte is fine here, as only ASCII characters were added. The limit leaves room
  // for a number and the suffix.
  if (stem.size() > 100) stem.resize(100);
  return stem.empty() ? std::string("entry") : stem;
}

// Interrupted writes of this folder's entries leave "<name>.desktop.tmp-..." files behind.
void RemoveLeftovers(const std::string& folder) {
  std::vector<std::string> names;
  if (CurrentFileSystem().List(folder, names) != 0) return;
  std::vector<std::string> prefixes;
  for (const std::string& n : names) {
    size_t mark = n.find(".desktop.tmp-");
    // The prefix runs through ".desktop": for "app.desktop.tmp-1" the mark is 3 and the prefix
    // "app.desktop" (3 + 8 characters).
    if (mark != std::string::npos) prefixes.push_back(n.substr(0, mark + kSuffix.size()));
  }
  if (!prefixes.empty()) reg::RemoveLeftoverTemporaries(folder, prefixes);
}

// The set includes the four characters that QuoteDesktopExec escapes, so an argument holding one
// of them is sure to be quoted, and the escape is never written outside quotes.
bool NeedsQuotes(char16_t c) {
  static constexpr std::u16string_view kReserved = u" \t\n\"'\\><~|&;$*?#()`";
  return kReserved.find(c) != std::u16string_view::npos;
}

bool IsWritableChar(char16_t c) { return c >= 0x20 ? c != 0x7F : (c == u'\t' || c == u'\n' || c == u'\r'); }

}  // namespace

std::string AutostartFolder() {
  std::string home = reg::ConfigHome();
  return home.empty() ? std::string() : home + "/autostart";
}

std::vector<TAutostartEntry> ListAutostartEntries() {
  std::vector<TAutostartEntry> all = ListAll(), shown;
  for (auto& e : all) {
    bool seen = std::any_of(shown.begin(), shown.end(),
                            [&](const TAutostartEntry& s) { return rtl::SameText(s.Name, e.Name); });
    if (!seen) shown.push_back(std::move(e));
  }
  return shown;
}

bool WriteAutostartEntry(StringView name, StringView commandLine) {
  std::vector<String> args = SplitWindowsCommandLine(commandLine);
  std::string exec, execLine, nameLine, dataLine;
  // Everything that the input alone can make fail is checked before the disk is touched. Exec is
  // quoted first and escaped second; reading undoes the two in the opposite order.
  if (name.empty() || args.empty() || args[0].empty() ||
      !QuoteDesktopExec(args, exec, WindowsProgramQuoted(commandLine)) || !EscapeValue(exec, execLine) ||
      !EscapeValue(rtl::StringToUtf8(name), nameLine) ||
      !EscapeValue(rtl::StringToUtf8(commandLine), dataLine))
    return false;
  std::string folder = AutostartFolder();
  if (folder.empty() || reg::MakeFolders(folder, 0700) != 0) return false;
  // Held until the return, so that no other holder of this lock changes the entries between the
  // search for a file and its replacement.
  reg::StoreLock lock(HKEY_CURRENT_USER);
  if (!lock.Held()) return false;
  RemoveLeftovers(folder);

  std::string file;
  // Looks through all files, not the list without duplicates, and takes the first match, which is
  // also the one that ListAutostartEntries shows.
  for (const auto& e : ListAll())
    if (rtl::SameText(e.Name, name)) {
      file = e.File;
      // The value keeps the spelling of its name, as the system's values do.
      if (!EscapeValue(rtl::StringToUtf8(e.Name), nameLine)) return false;
      break;
    }
  if (file.empty()) {
    // A file of that name that gives another value name (or none) is not ours to replace.
    const std::string stem = SafeFileStem(name);
    // Tries "My-App.desktop", then "My-App-2.desktop" and so on up to 999, and gives up after
    // that.
    for (int n = 1; n < 1000 && file.empty(); ++n) {
      std::string candidate =
          folder + "/" + stem + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".desktop";
      FileAttributes a;
      // Links are not followed, so a link whose target is gone still counts as taken. An error
      // other than ENOENT does not prove the name free, so the next one is tried.
      if (CurrentFileSystem().Attributes(candidate, false, a) == ENOENT) file = candidate;
    }
    if (file.empty()) return false;
  }
  // The inserted values are all escaped already, so a line feed in a name or command line cannot
  // start a new key line.
  std::string content = std::string(kGroup) + "\nType=Application\nName=" + nameLine + "\nExec=" + execLine +
                        "\n" + std::string(kNameKey) + "=" + nameLine + "\n" + std::string(kDataKey) + "=" +
                        dataLine + "\n";
  return reg::ReplaceFile(file, content, 0644) == 0;
}

bool DeleteAutostartEntry(StringView name) {
  reg::StoreLock lock(HKEY_CURRENT_USER);
  if (!lock.Held()) return false;
  bool found = false, ok = true;
  // Goes on after a failure, so that as many of the matching files as possible are removed. If one
  // were left, the value would still show, now from that file.
  for (const auto& e : ListAll())
    if (rtl::SameText(e.Name, name)) {
      found = true;
      int err = CurrentFileSystem().RemoveFile(e.File);
      // A file that vanished after the listing is gone as wanted, so it counts as removed.
      ok = ok && (err == 0 || err == ENOENT);
    }
  return found && ok;
}

// ---- Command lines ----------------------------------------------------------------------------------------

std::vector<String> SplitWindowsCommandLine(StringView s) {
  std::vector<String> args;
  size_t i = 0;
  const size_t n = s.size();
  for (;;) {
    while (i < n && (s[i] == u' ' || s[i] == u'\t')) ++i;
    if (i == n) break;
    String arg;
    // Kept apart from the text collected, so that "" still yields an empty argument. A group left
    // open runs to the end of the line.
    bool quoted = false;
    while (i < n) {
      char16_t c = s[i];
      if (c == u'\\') {
        size_t k = 0;
        while (i < n && s[i] == u'\\') ++k, ++i;
        // With three backslashes before a quote, k / 2 adds one and the odd one makes the quote
        // literal. With two, one is added and the quote is left for the next round, where it opens
        // or closes a group.
        if (i < n && s[i] == u'"') {
          arg.append(k / 2, u'\\');
          if (k % 2) {
            arg.push_back(u'"');
            ++i;
          }
        } else {
          arg.append(k, u'\\');
        }
      } else if (c == u'"') {
        if (quoted && i + 1 < n && s[i + 1] == u'"') {
          arg.push_back(u'"');
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else if ((c == u' ' || c == u'\t') && !quoted) {
        break;
      } else {
        arg.push_back(c);
        ++i;
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

bool WindowsProgramQuoted(StringView s) {
  const size_t first = s.find_first_not_of(u" \t");
  return first != StringView::npos && s[first] == u'"';
}

String JoinWindowsCommandLine(const std::vector<String>& args, bool quoteProgram) {
  String out;
  for (size_t a = 0; a < args.size(); ++a) {
    const String& arg = args[a];
    if (a) out.push_back(u' ');
    // Backslashes alone call for no quotes, because the splitter keeps them as they are unless a
    // quote follows.
    if ((a > 0 || !quoteProgram) && !arg.empty() && arg.find_first_of(u" \t\"") == String::npos) {
      out += arg;
      continue;
    }
    out.push_back(u'"');
    // Backslashes are held back until the next character is known. In a\"b one is pending at the
    // quote, so 1 * 2 + 1 = 3 are written before it, and the splitter turns these back into one
    // backslash and a literal quote.
    size_t backslashes = 0;
    for (char16_t c : arg) {
      if (c == u'\\') {
        ++backslashes;
        continue;
      }
      // Backslashes before a quote are doubled, and the quote itself escaped.
      out.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
      backslashes = 0;
      out.push_back(c);
    }
    out.append(backslashes * 2, u'\\');  // before the closing quote
    out.push_back(u'"');
  }
  return out;
}

bool QuoteDesktopExec(const std::vector<String>& args, std::string& exec, bool quoteProgram) {
  exec.clear();
  for (size_t a = 0; a < args.size(); ++a) {
    const String& arg = args[a];
    if (!std::all_of(arg.begin(), arg.end(), IsWritableChar)) return false;
    const bool quote =
        (a == 0 && quoteProgram) || arg.empty() || std::any_of(arg.begin(), arg.end(), NeedsQuotes);
    String q;
    if (quote) q.push_back(u'"');
    for (char16_t c : arg) {
      // The argument a$b becomes "a\$b" here, and EscapeValue later doubles that backslash for the
      // key file.
      if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\')) q.push_back(u'\\');
      q.push_back(c);
      // Doubled with or without quotes, so that 50% is written 50%% and no field code arises from
      // plain text.
      if (c == u'%') q.push_back(u'%');
    }
    if (quote) q.push_back(u'"');
    if (a) exec.push_back(' ');
    exec += rtl::StringToUtf8(q);
  }
  return true;
}

bool EscapeDesktopValue(std::string_view value, std::string& out) { return EscapeValue(value, out); }

// On false, args may already hold the words before the bad one, so a caller has to go by the
// result first.
bool SplitDesktopExec(std::string_view exec, std::vector<String>& args, bool* programQuoted) {
  args.clear();
  if (programQuoted) *programQuoted = false;
  size_t i = 0;
  const size_t n = exec.size();
  for (;;) {
    while (i < n && (exec[i] == ' ' || exec[i] == '\t' || exec[i] == '\n')) ++i;
    if (i == n) break;
    std::string arg;
    bool quoted = false, hadQuotes = false;
    // Only a quote at the very start of the word counts, as in WindowsProgramQuoted: /opt/"a b"/x
    // has quotes but does not open with one.
    const bool opensQuoted = exec[i] == '"';
    for (; i < n; ++i) {
      char c = exec[i];
      if (quoted) {
        if (c == '"') {
          quoted = false;
        } else if (c == '\\') {
          if (i + 1 == n || std::string_view("\"`$\\").find(exec[i + 1]) == std::string_view::npos)
            return false;
          arg.push_back(exec[++i]);
        } else {
          arg.push_back(c);
        }
      } else if (c == '"') {
        quoted = hadQuotes = true;
      } else if (c == ' ' || c == '\t' || c == '\n') {
        break;
      } else {
        arg.push_back(c);
      }
    }
    if (quoted) return false;
    // A field code standing alone expands to nothing when no file is given, as at the session's start.
    if (!hadQuotes && arg.size() == 2 && arg[0] == '%' && arg[1] != '%') continue;
    std::string plain;
    // Each %% is taken as a pair, so %%%% gives %%. A single % inside a longer word stays with
    // what follows it.
    for (size_t k = 0; k < arg.size(); ++k) {
      plain.push_back(arg[k]);
      if (arg[k] == '%' && k + 1 < arg.size() && arg[k + 1] == '%') ++k;
    }
    // Tested while args is still empty, so a dropped field code ahead of the program does not
    // count as the program.
    if (args.empty() && programQuoted) *programQuoted = opensQuoted;
    args.push_back(rtl::Utf8ToString(plain));
  }
  return true;
}

}  // namespace os
