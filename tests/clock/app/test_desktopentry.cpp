/*
 * Runs desktop-file-validate on the clock's menu entry in the source tree and expects exit code 0.
 */
#include <gtest/gtest.h>

#include "tests/support/desktop_file_validate.h"

namespace {

TEST(DesktopEntry, TheInstalledMenuEntryIsValid) {
  auto result =
      zt::test::ValidateDesktopFile(std::string(ZT_SOURCE_DIR) + "/clock/app/program/zentick.desktop");
  if (!result) GTEST_SKIP() << "desktop-file-validate is not installed";
  EXPECT_EQ(result->exitCode, 0) << result->output;
}

}  // namespace
