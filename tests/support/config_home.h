#pragma once

#include <string>
#include <string_view>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace zt::test {

// Points XDG_CONFIG_HOME (where the registry store and the autostart entries live) at a fresh temporary
// folder while it exists, and puts the old value back afterwards.
class ScopedConfigHome {
 public:
  // prefix: as for TempDir; an absolute one ("/dev/shm/zt-reg") puts the folder there.
  explicit ScopedConfigHome(std::string_view prefix = "zt-config") : dir_(prefix) {
    env_.Set("XDG_CONFIG_HOME", dir_.Path());
  }
  ScopedConfigHome(const ScopedConfigHome&) = delete;
  ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

  const std::string& Path() const { return dir_.Path(); }
  std::string Path(std::string_view rel) const { return dir_.Path(rel); }

 private:
  TempDir dir_;
  ScopedEnv env_;
};

}  // namespace zt::test
