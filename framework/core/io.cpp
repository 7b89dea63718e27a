#include "framework/core/io.h"

#include <cmath>
#include <cstdio>

#include "framework/core/app.h"
#include "framework/core/collections.h"
#include "framework/core/strings_x.h"
#include "platform/os/files.h"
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

// A new file beside the target, made exclusively: never one that someone else placed there.
String CreateTemporaryBeside(StringView fileName) {
  const String stem = String(fileName) + u".~tmp";
  for (int i = 0; i < 100; ++i) {
    String name = i == 0 ? stem : stem + rtl::IntToStr(i);
    if (os::CreateNewFile(name)) return name;
  }
  return {};
}

}  // namespace

bool SaveFileAtomically(StringView fileName, const std::function<bool(rtl::TStream&)>& write) {
  String temporary;
  bool ok = false;
  try {
    temporary = CreateTemporaryBeside(fileName);
    if (!temporary.empty()) {
      auto stream = rtl::MakeOwned<rtl::TFileStream>(temporary, rtl::fmCreate | rtl::fmShareExclusive);
      ok = write(*stream) && stream->FlushToDisk();
      stream.reset();
      ok = ok && std::rename(rtl::StringToUtf8(temporary).c_str(), rtl::StringToUtf8(fileName).c_str()) == 0;
    }
  } catch (...) {
    ok = false;
  }
  if (!ok && !temporary.empty()) os::DeleteFile(temporary);
  return ok;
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
