/*
 * Reduces the music file name a skin brings to a plain base name and writes the tune into a folder
 * made on first need. The folder's path in native_ is the state the methods share: Path fills it,
 * WriteNewFile goes through Path first, and Remove empties it, so a later Path makes a new folder.
 */
#include "clock/skin/musicfile.h"

#include <cerrno>
#include <random>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/filesystem.h"
#include "platform/os/process.h"
#include "platform/os/shell.h"

namespace zentick {

namespace {

// clang-format off
constexpr const char16_t* kSoundExtensions[] = {u".mid", u".midi", u".rmi", u".kar", u".wav", u".mp3", u".ogg",
                                                u".oga", u".flac", u".wma"};
// clang-format on

constexpr char kMusicFolderPrefix[] = "zentick-";

}  // namespace

void RemoveMusicLeftovers() {
  os::RemoveLeftoversOfEndedRuns(rtl::StringToUtf8(os::ExcludeTrailingPathDelimiter(os::TempFolder())),
                                 kMusicFolderPrefix);
}

bool IsSoundFileExtension(StringView ext) {
  for (const char16_t* known : kSoundExtensions)
    if (rtl::CompareText(ext, known) == 0) return true;
  return false;
}

String SafeMusicFileName(StringView name) {
  size_t cut = name.find_last_of(u"/\\");
  StringView base = cut == StringView::npos ? name : name.substr(cut + 1);
  if (base.empty() || base == u"." || base == u"..") return {};
  for (char16_t c : base)
    if (c < 0x20 || c == 0x7F || c == u':') return {};
  // The last dot decides: "tune.mid.exe" is refused for ".exe", and ".mid" alone is refused
  // because its dot is at 0 and leaves no stem.
  size_t dot = base.rfind(u'.');
  if (dot == StringView::npos || dot == 0 || !IsSoundFileExtension(base.substr(dot))) return {};
  return String(base);
}

TXPrivateFolder::~TXPrivateFolder() { Remove(); }

String TXPrivateFolder::Path() {
  if (native_.empty()) {
    std::string parent = rtl::StringToUtf8(os::TempFolder());
    std::random_device rd;
    std::mt19937_64 gen((static_cast<uint64_t>(rd()) << 32) ^ rd() ^
                        static_cast<uint64_t>(os::CurrentProcessId()));
    // Only a name already taken is worth another random number; other errors end the loop. After a
    // failure native_ stays empty, so the next call tries again.
    for (int attempt = 0; attempt < 16 && native_.empty(); ++attempt) {
      char tail[48];
      // The process id in the name lets a later start remove what a killed run left.
      std::snprintf(tail, sizeof tail, "%s%u-%016llx", kMusicFolderPrefix, os::CurrentProcessId(),
                    static_cast<unsigned long long>(gen()));
      std::string path = parent + tail;
      int err = os::CurrentFileSystem().MakeFolder(path, 0700);
      if (err == 0) {
        // The umask may have taken bits away, never added any; the folder is ours alone either way.
        native_ = path + "/";
      } else if (err != EEXIST) {
        break;
      }
    }
  }
  return rtl::Utf8ToString(native_);
}

String TXPrivateFolder::WriteNewFile(StringView baseName, const uint8_t* data, int64_t size) {
  // Path is called for its effect too: it makes the folder and fills native_, which the loop below
  // uses directly.
  if (Path().empty() || baseName.empty() || size < 0) return {};
  std::string base = rtl::StringToUtf8(String(baseName));
  size_t dot = base.rfind('.');
  std::string stem = dot == std::string::npos ? base : base.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : base.substr(dot);
  for (int i = 0; i < 1000; ++i) {
    // With "tune.mid" taken, the next names are "tune1.mid", "tune2.mid" and so on up to
    // "tune999.mid"; after that the result is empty.
    std::string path = native_ + (i == 0 ? base : stem + std::to_string(i) + ext);
    const int err = os::WriteNewFile(path, data, size);
    if (err == EEXIST) continue;
    if (err != 0) return {};
    return rtl::Utf8ToString(path);
  }
  return {};
}

void TXPrivateFolder::Remove() {
  if (native_.empty()) return;
  os::FileSystem& fs = os::CurrentFileSystem();
  std::string folder = native_.substr(0, native_.size() - 1);
  std::vector<std::string> names;
  if (fs.List(folder, names) == 0)
    for (const std::string& n : names) fs.RemoveFile(native_ + n);
  fs.RemoveFolder(folder);
  // Cleared even when a removal failed, so a second call, such as the destructor's after an
  // explicit Remove, does nothing.
  native_.clear();
}

}  // namespace zentick
