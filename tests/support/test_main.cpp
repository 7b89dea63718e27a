#include <gtest/gtest.h>

#include "platform/ui/startup.h"
#include "tests/support/registration.h"

namespace zt::test {
// The tests of windows define their own, which installs the widgets kind first.
__attribute__((weak)) ui::TApplicationKind TestApplicationKind() { return ui::TApplicationKind::Core; }
}  // namespace zt::test

int main(int argc, char** argv) {
  ui::StartApplication(argc, argv, zt::test::TestApplicationKind());
  ::testing::InitGoogleTest(&argc, argv);
  std::shared_ptr<void> scope = zt::test::StartTestScope();
  const int result = RUN_ALL_TESTS();
  scope.reset();
  return result;
}
