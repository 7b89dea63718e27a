#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/rtl/strings.h"

namespace zt::test {

// A fresh private folder in the system's temporary folder, removed with everything in it at destruction.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "zt-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder " + pattern);
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, without a trailing "/".
  const std::string& Path() const { return path_; }
  // A path inside the folder.
  std::string Path(std::string_view rel) const { return path_ + "/" + std::string(rel); }
  rtl::String RtlPath(std::string_view rel) const { return rtl::Utf8ToString(Path(rel)); }

 private:
  std::string path_;
};

}  // namespace zt::test
