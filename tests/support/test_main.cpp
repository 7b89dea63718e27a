#include <gtest/gtest.h>

#include "platform/ui/startup.h"
#include "tests/support/registration.h"

int main(int argc, char** argv) {
  ui::StartApplication(argc, argv, ui::TApplicationKind::Core);
  ::testing::InitGoogleTest(&argc, argv);
  zt::test::RegisterAllClasses();
  return RUN_ALL_TESTS();
}
