/*
 * Expands tags in path texts and wraps the platform's file calls so that most failures come back
 * as false or an empty name. Expansion sends a text through the registered functions, each taking
 * the previous result, and then through the built-in tags. The folder test gets its probe name
 * from the unique-name search, and the retrying delete repeats the forced delete. The expander
 * list and the replaceable sleep function are state shared by the whole process.
 */
#include "framework/core/io.h"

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

#include "framework/core/collections.h"
#include "framework/core/strings_x.h"
#include "platform/os/atomicsave.h"
#include "platform/os/files.h"
#include "platform/os/filesystem.h"
#include "platform/rtl/filestreams.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/scope.h"
#include "platform/rtl/sync.h"

namespace vl {

namespace {

constexpr int64_t kUniqueFileNameLimit = 2147483647;
// 101 attempts have 100 pauses between them, so the waiting adds up to 100 x 100 ms = 10 s.
constexpr int kDeleteRetryAttempts = 101;
constexpr uint32_t kDeleteRetryPauseMs = 100;

// The comparison only tells equal from unequal, so it can find an entry for removal but gives no
// order to sort by.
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
    // Text before the tag is kept as it is. Only the first tag of a line is removed; a second one
    // reaches transform as part of its input.
    lines->Put(i, line.substr(0, at) + transform(StringView(line).substr(at + tag.size())));
  }
  // Text() ends with a line break even for a single line, and the trim takes that off too.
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
  // Text without a tag returns here unchanged, so it is not trimmed either.
  if (r.find(u'<') == String::npos) return r;

  if (r.find(u"<now>") != String::npos) {
    // The time source the application object reads too: the path functions stand below the application.
    const rtl::TDateTime now = rtl::Now();
    double day = std::trunc(rtl::DateOf(now));
    double time = rtl::TimeOf(now);
    // The fraction of the day is cut, not rounded, and gets no leading zeros: 18:00 is 0.75 and
    // gives 7500, 01:30 is 0.0625 and gives 625.
    double tenThousandths = std::trunc((time - std::trunc(time)) * 10000);
    r = ReplaceTag(r, u"<now>",
                   rtl::IntToStr(static_cast<int64_t>(day)) + u"." +
                       rtl::IntToStr(static_cast<int64_t>(std::fabs(tenThousandths))));
  }
  // Lowering runs first and leaves "<up>" findable, so a text with both tags ends in upper case:
  // "A<low>b<up>" becomes "ab<up>", then "AB".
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
  // The unique name spares a tmp.tmp that is already there: the probe is then tmp1.tmp.
  String probe = UniqueFileName(os::IncludeTrailingPathDelimiter(folder) + u"tmp.tmp");
  if (probe.empty() || !os::CreateNewFile(probe)) return false;
  // A folder where the probe can be created but not deleted counts as not writable.
  return os::DeleteFile(probe);
}

String UniqueFileName(StringView name) {
  String folder = os::ExtractFilePath(name);
  // The result is ignored, so a name comes back even when its folder could not be created.
  if (!folder.empty()) ForceFolder(folder);
  if (!FileOrFolderExists(name)) return String(name);
  const String stem = os::ChangeFileExt(name, u"");
  const String ext = os::ExtractFileExt(name);
  for (int64_t n = 1; n < kUniqueFileNameLimit; ++n) {
    // With log.txt and log1.txt taken, log.txt yields log2.txt.
    String candidate = stem + rtl::IntToStr(n) + ext;
    if (!FileOrFolderExists(candidate)) return candidate;
  }
  return {};
}

bool CopyFileAtomically(StringView source, StringView dest) {
  std::string from;
  if (!os::NativePath(source, from)) return false;
  try {
    auto in = rtl::MakeOwned<rtl::TFileStream>(String(source), rtl::fmOpenRead | rtl::fmShareDenyWrite);
    // Writers are denied while the stream is open, so the content should not change during the
    // copy.
    os::FileAttributes a;
    if (os::CurrentFileSystem().Attributes(from, true, a) != 0) return false;
    return os::SaveFileAtomically(
        dest,
        [&](rtl::TStream& out) {
          // A count of 0 makes CopyFrom rewind the source and copy all of it.
          out.CopyFrom(*in, 0);
          return true;
        },
        a.permissions);
  } catch (...) {
    return false;
  }
}

bool DeleteFileForced(StringView name) {
  // An absent file is a success, which also ends the retry loop when something else removes the
  // file between attempts.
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
