#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"

int main(int argc, char** argv) {
  fenk::test::SetUpTestEnvironment();
  testing::InitGoogleTest(&argc, argv);
  // Also after --gtest_list_tests, which runs no test environment, so the folder is removed
  // whatever the binary was asked to do.
  const int status = RUN_ALL_TESTS();
  fenk::test::TearDownTestEnvironment();
  return status;
}
