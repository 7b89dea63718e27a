#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zt::test {

// Points XDG_RUNTIME_DIR at a fresh private folder and puts the old value back afterwards, so that the
// single-instance locks of a test meet no one else's.
class PrivateRuntimeDir {
 public:
  // pattern: a mkdtemp pattern such as "/tmp/zt-os-run-XXXXXX". False when no folder could be made.
  bool Enter(const std::string& pattern) {
    const char* old = getenv("XDG_RUNTIME_DIR");
    saved_ = old ? std::optional<std::string>(old) : std::nullopt;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) return false;
    path_ = name.data();
    setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    return true;
  }
  void Leave() {
    if (saved_)
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::optional<std::string> saved_;
};

}  // namespace zt::test
