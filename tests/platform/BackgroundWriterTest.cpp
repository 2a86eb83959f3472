#include "platform/BackgroundWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TestEnvironment.h"

namespace fenk {
namespace {

// Many versions of two files handed over in a burst: after a flush each file holds its last
// version whole, and no temporary file is left beside them.
TEST(BackgroundWriterTest, AFlushLeavesTheLatestContentOfEveryPathOnTheDisk) {
  const std::string dir = test::MakeTempDir("writer");
  BackgroundWriter writer;
  for (int i = 0; i < 200; ++i) {
    writer.Write(dir + "/a.json", "a" + std::to_string(i) + std::string(5000, 'x'));
    writer.Write(dir + "/b.json", "b" + std::to_string(i));
  }
  EXPECT_TRUE(writer.Flush());
  EXPECT_EQ(test::ReadFile(dir + "/a.json"), "a199" + std::string(5000, 'x'));
  EXPECT_EQ(test::ReadFile(dir + "/b.json"), "b199");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            2);
}

// A write that fails is told by the next flush only; the writer goes on with the next ones, and
// what waits at the end is written before the writer goes.
TEST(BackgroundWriterTest, AFailedWriteIsToldByTheFlushAndTheRestStillGoOut) {
  const std::string dir = test::MakeTempDir("writer");
  {
    BackgroundWriter writer;
    writer.Write(dir + "/missing/record.json", "lost");
    EXPECT_FALSE(writer.Flush());
    writer.Write(dir + "/record.json", "kept");
    EXPECT_TRUE(writer.Flush());
    writer.Write(dir + "/last.json", "written before the writer ends");
  }
  EXPECT_EQ(test::ReadFile(dir + "/record.json"), "kept");
  EXPECT_EQ(test::ReadFile(dir + "/last.json"), "written before the writer ends");
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing"));
}

}  // namespace
}  // namespace fenk
