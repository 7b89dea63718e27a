#include "framework/core/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/app.h"
#include "framework/core/collections.h"
#include "framework/core/strings_x.h"
#include "platform/os/files.h"
#include "platform/os/filesystem.h"
#include "platform/rtl/filestreams.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/sync.h"

namespace vl {

namespace {

constexpr int64_t kUniqueFileNameLimit = 2147483647;
constexpr int kDeleteRetryAttempts = 101;
constexpr uint32_t kDeleteRetryPauseMs = 100;

TXList<TXConstMonadicFunction>& Expanders() {
  static auto* list = new TXList<TXConstMonadicFunction>(
      [](const TXConstMonadicFunction& a, const TXConstMonadicFunction& b) { return a == b ? 0 : 1; });
  return *list;  // lives until the process ends, so expanders can unregister at any time
}

void (*g_retrySleep)(uint32_t) = nullptr;

String ReplaceTag(StringView text, StringView tag, StringView value) { return ReplaceAll(tag, value, text); }

// Per line: the part after the tag's first occurrence goes through transform and the tag goes; the lines
// are joined with CR LF and the whole is trimmed.
template <class F>
String TransformTaggedLines(StringView text, StringView tag, F&& transform) {
  auto lines = rtl::MakeOwned<rtl::TStringList>();
  lines->SetText(text);
  for (int i = 0; i < lines->Count(); ++i) {
    String line = lines->Get(i);
    size_t at = line.find(tag);
    if (at == String::npos) continue;
    lines->Put(i, line.substr(0, at) + transform(StringView(line).substr(at + tag.size())));
  }
  return rtl::Trim(lines->Text());
}

}  // namespace

void RegisterPathMacroExpander(const TXConstMonadicFunction& expander) { Expanders().Add(expander); }

void UnregisterPathMacroExpander(const TXConstMonadicFunction& expander) { Expanders().Remove(expander); }

String ExpandPathMacros(StringView text) {
  String r(text);
  // A copy: an expander may register or unregister others.
  std::vector<TXConstMonadicFunction> expanders(Expanders().begin(), Expanders().end());
  for (const auto& expand : expanders) r = expand(r);
  return ExpandFormatMacros(r);
}

String ExpandFormatMacros(StringView text) {
  String r(text);
  if (r.find(u'<') == String::npos) return r;

  if (r.find(u"<now>") != String::npos) {
    TXVLCoreApp& app = VLCoreApp();
    double day = std::trunc(app.Date());
    double time = app.Time();
    double tenThousandths = std::trunc((time - std::trunc(time)) * 10000);
    r = ReplaceTag(r, u"<now>",
                   rtl::IntToStr(static_cast<int64_t>(day)) + u"." +
                       rtl::IntToStr(static_cast<int64_t>(std::fabs(tenThousandths))));
  }
  if (r.find(u"<low>") != String::npos) r = rtl::LowerCase(ReplaceTag(r, u"<low>", u""));
  if (r.find(u"<up>") != String::npos) r = rtl::UpperCase(ReplaceTag(r, u"<up>", u""));
  if (r.find(u"<short>") != String::npos)
    r = TransformTaggedLines(r, u"<short>", [](StringView path) { return os::ShortPathName(path); });
  if (r.find(u"<reg>") != String::npos)
    r = TransformTaggedLines(r, u"<reg>", [](StringView name) { return SanitizeRegistryName(name); });
  return r;
}

bool FileOrFolderExists(StringView name) { return os::FileExists(name) || os::DirectoryExists(name); }

bool ForceFolder(StringView folder) { return os::ForceDirectories(folder); }

bool IsFolderWritable(StringView folder) {
  if (!ForceFolder(folder)) return false;
  String probe = UniqueFileName(os::IncludeTrailingPathDelimiter(folder) + u"tmp.tmp");
  if (probe.empty() || !os::CreateNewFile(probe)) return false;
  return os::DeleteFile(probe);
}

String UniqueFileName(StringView name) {
  String folder = os::ExtractFilePath(name);
  if (!folder.empty()) ForceFolder(folder);
  if (!FileOrFolderExists(name)) return String(name);
  const String stem = os::ChangeFileExt(name, u"");
  const String ext = os::ExtractFileExt(name);
  for (int64_t n = 1; n < kUniqueFileNameLimit; ++n) {
    String candidate = stem + rtl::IntToStr(n) + ext;
    if (!FileOrFolderExists(candidate)) return candidate;
  }
  return {};
}

namespace {

constexpr std::string_view kTemporaryMark = ".~tmp";
// A temporary file this old was left by a save that never finished: no save takes that long.
constexpr auto kStaleTemporaryAge = std::chrono::minutes(1);

// What follows the mark in the name of a temporary file of ours (digits, hex digits and dashes).
bool IsTemporarySuffix(std::string_view suffix) {
  return std::all_of(suffix.begin(), suffix.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-'; });
}

// The part of a native path before its name ("." for a bare name) and the name.
std::pair<std::string, std::string> SplitNative(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Removes the temporary files of earlier saves of the same file that were interrupted (a crash, a power
// cut): left alone they would pile up beside it for good.
void RemoveStaleTemporaries(os::FileSystem& fs, const std::string& folder, const std::string& name) {
  std::vector<std::string> names;
  if (fs.List(folder, names) != 0) return;
  const std::string prefix = name + std::string(kTemporaryMark);
  const auto now = std::chrono::system_clock::now();
  for (const std::string& entry : names) {
    if (entry.size() < prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) continue;
    if (!IsTemporarySuffix(std::string_view(entry).substr(prefix.size()))) continue;
    const std::string path = folder + "/" + entry;
    os::FileAttributes a;
    // A fresh one may belong to a save that is running now, in this process or another.
    if (fs.Attributes(path, false, a) == 0 && a.kind == os::FileKind::Regular &&
        now - a.modified > kStaleTemporaryAge)
      fs.RemoveFile(path);
  }
}

// A new file beside the target, made exclusively (never one that someone else placed there), with a name
// no other save of this or another process picks: process id, a counter and random bits.
int CreateTemporaryBeside(os::FileSystem& fs, const std::string& target, uint32_t perms, std::string& name,
                          int& fd) {
  static std::atomic<uint64_t> counter{0};
  static const uint32_t salt = std::random_device{}();
  // Only a name already taken makes it try another, and each try takes a new number: the limit is reached
  // only by a file system that answers "exists" to every name.
  for (int attempt = 0; attempt < 100000; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, "%x-%llx-%08x", static_cast<unsigned>(getpid()),
                  static_cast<unsigned long long>(counter.fetch_add(1)), salt);
    name = target + std::string(kTemporaryMark) + suffix;
    int err = fs.Open(name, O_RDWR | O_CREAT | O_EXCL, perms, fd);
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

// Makes a rename in the folder survive a power cut. Some file systems cannot sync a folder; the file's bytes
// are on the disk already, so that is no failure of the save.
void SyncFolder(os::FileSystem& fs, const std::string& folder) {
  int fd = -1;
  if (fs.Open(folder, O_RDONLY | O_DIRECTORY, 0, fd) != 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool SaveNative(const std::string& target, const std::function<bool(rtl::TStream&)>& write,
                std::optional<uint32_t> newFilePermissions) {
  os::FileSystem& fs = os::CurrentFileSystem();
  const auto [folder, name] = SplitNative(target);
  RemoveStaleTemporaries(fs, folder, name);

  // The file keeps its permission bits; a new one gets those asked for, or what the umask leaves of 0666.
  os::FileAttributes existing;
  const bool replacing = fs.Attributes(target, true, existing) == 0 && existing.kind == os::FileKind::Regular;
  std::string temporary;
  int fd = -1;
  // Private until it has the old file's bits: the bits that the umask would leave may show more.
  const uint32_t createPerms = replacing ? 0600 : newFilePermissions.value_or(0666);
  if (CreateTemporaryBeside(fs, target, createPerms, temporary, fd) != 0) return false;
  if (replacing) ::fchmod(fd, existing.permissions);  // at worst the new file stays private

  bool ok = false;
  try {
    auto stream = rtl::MakeOwned<rtl::TFileStream>(fd, rtl::Utf8ToString(temporary),
                                                   rtl::fmOpenReadWrite | rtl::fmShareExclusive);
    ok = write(*stream) && stream->FlushToDisk();
    stream.reset();
    ok = ok && fs.Rename(temporary, target) == 0;
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    fs.RemoveFile(temporary);
    return false;
  }
  SyncFolder(fs, folder);
  return true;
}

}  // namespace

bool SaveFileAtomically(StringView fileName, const std::function<bool(rtl::TStream&)>& write) {
  std::string target;
  return os::NativePath(fileName, target) && SaveNative(target, write, std::nullopt);
}

bool CopyFileAtomically(StringView source, StringView dest) {
  std::string from, to;
  if (!os::NativePath(source, from) || !os::NativePath(dest, to)) return false;
  try {
    auto in = rtl::MakeOwned<rtl::TFileStream>(String(source), rtl::fmOpenRead | rtl::fmShareDenyWrite);
    os::FileAttributes a;
    if (os::CurrentFileSystem().Attributes(from, true, a) != 0) return false;
    return SaveNative(
        to,
        [&](rtl::TStream& out) {
          out.CopyFrom(*in, 0);
          return true;
        },
        a.permissions);
  } catch (...) {
    return false;
  }
}

bool DeleteFileForced(StringView name) {
  if (!os::FileExists(name)) return true;
  os::ClearReadOnly(name);
  return os::DeleteFile(name);
}

bool DeleteFileRetry(StringView name) {
  for (int attempt = 0; attempt < kDeleteRetryAttempts; ++attempt) {
    if (attempt > 0) (g_retrySleep ? g_retrySleep : rtl::Sleep)(kDeleteRetryPauseMs);
    if (DeleteFileForced(name)) return true;
  }
  return false;
}

void SetDeleteRetrySleep(void (*sleep)(uint32_t ms)) { g_retrySleep = sleep; }

}  // namespace vl
