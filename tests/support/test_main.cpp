#include <gtest/gtest.h>

#include "tests/support/registration.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  zt::test::RegisterAllClasses();
  return RUN_ALL_TESTS();
}
