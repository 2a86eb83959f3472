/*
 * Runs the tests in an inner scope, so that the QApplication is destroyed before the test
 * environment is torn down.
 */
#include <gtest/gtest.h>
#include <QApplication>

#include "tests/support/TestEnvironment.h"

int main(int argc, char** argv) {
  fenk::test::SetUpTestEnvironment();  // offscreen platform and private config folders first
  testing::InitGoogleTest(&argc, argv);
  int status = 0;
  {
    QApplication app(argc, argv);
    status = RUN_ALL_TESTS();
  }
  fenk::test::TearDownTestEnvironment();
  return status;
}
