/*
 * Checks how WinHttpClient saves a received body to disk, using a local test server and a fresh
 * folder. A test fetches a reply, calls WriteBodyToFile, then compares the return value, the
 * file's bytes and the folder's entries. Listing the folder matters as much as reading the file,
 * since it shows leftovers and files that should not exist.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "http/WinHttpClient.h"
#include "tests/http/HttpTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

namespace fenk {
namespace {

namespace fs = std::filesystem;
using test::Reply;
using test::Wide;

// Directory iteration has no specified order, so the names are sorted to compare reliably.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class WriteBodyToFileTest : public testing::Test {
 protected:
  WriteBodyToFileTest() {
    m_server.Serve("*", "/photo.jpg", Reply::Bytes(m_photo, "image/jpeg"));
    m_server.Serve("*", "/empty.jpg", Reply::Bytes("", "image/jpeg"));
  }

  // The client keeps the reply's body after this returns, so the tests call WriteBodyToFile on the
  // same m_client.
  bool Fetch(std::string_view target) {
    m_client.SetRequestUrl(Wide(m_server.Url(target)));
    return m_client.Send(u"GET");
  }

  // The explicit length 10 keeps the bytes from the NUL on; without it the literal would end after
  // four. The whole body is 10 + 70000 = 70010 bytes.
  const std::string m_photo =
      std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10) + std::string(70000, 'x');
  const std::string m_folder = test::MakeTempDir("photos");
  test::TestHttpServer m_server;
  WinHttpClient m_client;
};

TEST_F(WriteBodyToFileTest, WritesTheBodyAsReceivedAndLeavesNothingElse) {
  ASSERT_TRUE(Fetch("/photo.jpg"));
  const std::string path = m_folder + "/相片 1.jpg";
  test::WriteFile(path, "an older photo");
  ASSERT_TRUE(m_client.WriteBodyToFile(Wide(path)));
  EXPECT_EQ(test::ReadFile(path), m_photo);
  EXPECT_EQ(Names(m_folder), std::vector<std::string>{"相片 1.jpg"});
}

TEST_F(WriteBodyToFileTest, NoBodyOrAnEmptyOneCreatesNothing) {
  const std::string path = m_folder + "/p.jpg";
  EXPECT_FALSE(m_client.WriteBodyToFile(Wide(path)));  // nothing sent yet
  ASSERT_TRUE(Fetch("/empty.jpg"));
  EXPECT_FALSE(m_client.WriteBodyToFile(Wide(path)));
  EXPECT_TRUE(Names(m_folder).empty());
}

TEST_F(WriteBodyToFileTest, APlaceThatCannotTakeTheFileLosesNothing) {
  ASSERT_TRUE(Fetch("/photo.jpg"));
  EXPECT_FALSE(m_client.WriteBodyToFile(Wide(m_folder + "/missing/p.jpg")));
  const std::string directory = m_folder + "/taken.jpg";
  fs::create_directory(directory);
  // A file inside shows that the directory was neither replaced nor emptied.
  test::WriteFile(directory + "/inside", "kept");
  EXPECT_FALSE(m_client.WriteBodyToFile(Wide(directory)));
  EXPECT_EQ(test::ReadFile(directory + "/inside"), "kept");
  EXPECT_EQ(Names(m_folder), std::vector<std::string>{"taken.jpg"});
}

TEST_F(WriteBodyToFileTest, AWriteThatFailsPartWayLeavesTheOldFileWhole) {
  ASSERT_TRUE(Fetch("/photo.jpg"));
  const std::string path = m_folder + "/p.jpg";
  test::WriteFile(path, "an older photo");
  // A file size limit makes the write stop part way, as a full disk would.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process; ignored, it lets the oversized write return an error
  // instead.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit drops, so it can be raised again without privileges. The 70010-byte body
  // cannot fit in 4096.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked later because the limit binds the whole process, including
  // files the test framework may write.
  const bool written = m_client.WriteBodyToFile(Wide(path));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(written);
  EXPECT_EQ(test::ReadFile(path), "an older photo");
  EXPECT_EQ(Names(m_folder), std::vector<std::string>{"p.jpg"});
}

}  // namespace
}  // namespace fenk
