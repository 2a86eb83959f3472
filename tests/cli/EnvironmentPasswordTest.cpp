// fenk-cli's proxy password from the environment: taken out of it, and the process kept out of
// core dumps while it holds one.
#include "cli/EnvironmentPassword.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <cstdlib>
#include <cstring>

#include "platform/SecretMemory.h"

namespace fenk {
namespace {

constexpr const char* kVariable = EnvironmentPassword::kVariable;

TEST(EnvironmentPasswordTest, ThePasswordLeavesTheEnvironmentAndItsTextIsWiped) {
  ASSERT_EQ(::setenv(kVariable, "pässwörd", 1), 0);
  const char* held = std::getenv(kVariable);
  const size_t length = std::strlen(held);
  ASSERT_EQ(::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);  // as a process starts
  {
    const EnvironmentPassword password;
    EXPECT_EQ(password.Text(), u"pässwörd");
    EXPECT_EQ(std::getenv(kVariable), nullptr) << "a child process would see it";
    // setenv's copy is never freed, so where the environment kept the text can still be read.
    EXPECT_EQ(std::string(held, length), std::string(length, '\0'));
    EXPECT_TRUE(IsKeptOutOfCoreDumps());
  }
}

TEST(EnvironmentPasswordTest, NoPasswordLeavesTheProcessAsItWas) {
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    if (value == nullptr) {
      ::unsetenv(kVariable);
    } else {
      ::setenv(kVariable, value, 1);
    }
    ASSERT_EQ(::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);
    const EnvironmentPassword password;
    EXPECT_EQ(password.Text(), u"");
    EXPECT_FALSE(IsKeptOutOfCoreDumps());
    EXPECT_EQ(std::getenv(kVariable), nullptr);
  }
}

}  // namespace
}  // namespace fenk
