/*
 * Fixture that runs a test without four locale variables, saving them in SetUp and putting them
 * back in TearDown.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

namespace zt::test {

// Clears LC_ALL, LC_MESSAGES and LANG for a test and restores them afterwards.
class LocaleEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : kVars) {
      const char* old = getenv(v);
      // Unset is kept apart from empty, so TearDown can unset it again.
      saved_.push_back(old ? std::optional<std::string>(old) : std::nullopt);
      unsetenv(v);
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i])
        setenv(kVars[i], saved_[i]->c_str(), 1);
      else
        unsetenv(kVars[i]);
    }
  }
  // Entry i of saved_ belongs to kVars[i].
  static constexpr const char* kVars[4] = {"LC_ALL", "LC_MESSAGES", "LC_TIME", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

}  // namespace zt::test
