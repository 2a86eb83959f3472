#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"

namespace {

class SealedEnvironment : public testing::Environment {
 public:
  void TearDown() override { fenk::test::TearDownTestEnvironment(); }
};

}  // namespace

int main(int argc, char** argv) {
  fenk::test::SetUpTestEnvironment();
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new SealedEnvironment);
  return RUN_ALL_TESTS();
}
