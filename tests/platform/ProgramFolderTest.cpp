#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fenk {
namespace {

class ProgramFolderTest : public testing::Test {
 protected:
  void SetUp() override { m_saved = std::getenv("FENK_HOME"); }
  void TearDown() override { ::setenv("FENK_HOME", m_saved.c_str(), 1); }
  std::string m_saved;
};

TEST_F(ProgramFolderTest, FenkHomeWinsAndLosesItsTrailingSlash) {
  ::setenv("FENK_HOME", "/tmp/some/place//", 1);
  EXPECT_EQ(ProgramFolder(), "/tmp/some/place");
}

TEST_F(ProgramFolderTest, WithoutFenkHomeItIsTheExecutablesFolder) {
  ::unsetenv("FENK_HOME");
  const auto exe = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(ProgramFolder(), exe.parent_path().string());
  ::setenv("FENK_HOME", "", 1);
  EXPECT_EQ(ProgramFolder(), exe.parent_path().string());
}

}  // namespace
}  // namespace fenk
