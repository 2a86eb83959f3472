/*
 * Runs the GoogleTest suite under one QApplication, which is gone again before the test
 * environment is torn down.
 */
#include <gtest/gtest.h>
#include <QApplication>

#include "tests/support/TestEnvironment.h"

int main(int argc, char** argv) {
  fenk::test::SetUpTestEnvironment();  // selects the offscreen platform before Qt starts
  testing::InitGoogleTest(&argc, argv);
  int status = 0;
  {
    QApplication app(argc, argv);
    status = RUN_ALL_TESTS();
  }
  fenk::test::TearDownTestEnvironment();
  return status;
}
