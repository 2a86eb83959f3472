/*
 * Checks that WriteFileAtomically either replaces a file whole or leaves the old one as it was.
 * The tests provoke failures through a hook that runs between writing the temporary file and
 * renaming it, a process exit, a file size limit and folder permissions. After most of them the
 * folder must hold just the one file, which shows that no temporary file stayed behind.
 */
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "tests/support/TestEnvironment.h"

namespace fenk {
namespace {

namespace fs = std::filesystem;

size_t EntriesIn(const std::string& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// The mask 07777 drops the file type bits and keeps the permission, set-id and sticky bits.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

class AtomicFileTest : public testing::Test {
 protected:
  void SetUp() override {
    m_dir = test::MakeTempDir("atomic");
    m_path = m_dir + "/Fenk.album";
  }
  // The hook outlives the test that sets it, and one hook captures a local variable by reference,
  // so it is cleared before the next test.
  void TearDown() override { SetAtomicWriteHookForTesting({}); }
  std::string m_dir;
  std::string m_path;
};

TEST_F(AtomicFileTest, NewFileGetsTheUmasksModeAndAnOldOneKeepsItsMode) {
  // The umask is fixed so that the expected mode does not depend on the environment: 0666 without
  // 022 gives 0644.
  const mode_t saved = ::umask(022);
  ASSERT_TRUE(WriteFileAtomically(m_path, "one"));
  ::umask(saved);
  EXPECT_EQ(test::ReadFile(m_path), "one");
  EXPECT_EQ(ModeOf(m_path), 0644u);
  ::chmod(m_path.c_str(), 0600);
  ASSERT_TRUE(WriteFileAtomically(m_path, "two"));
  EXPECT_EQ(test::ReadFile(m_path), "two");
  EXPECT_EQ(ModeOf(m_path), 0600u);
  EXPECT_EQ(EntriesIn(m_dir), 1u);
}

TEST_F(AtomicFileTest, AFailureBeforeTheRenameLeavesTheOldFileAndNoLitter) {
  test::WriteFile(m_path, "old content");
  std::string seen;
  SetAtomicWriteHookForTesting([&seen](const std::string& temporaryPath) {
    seen = test::ReadFile(temporaryPath);  // written and flushed in full by now
    // Returning false from the hook makes the write fail before the rename.
    return false;
  });
  EXPECT_FALSE(WriteFileAtomically(m_path, "new content"));
  EXPECT_EQ(seen, "new content");
  EXPECT_EQ(test::ReadFile(m_path), "old content");
  EXPECT_EQ(EntriesIn(m_dir), 1u);
}

TEST_F(AtomicFileTest, ACrashBetweenWritingAndRenamingLeavesTheOldFile) {
  test::WriteFile(m_path, "old content");
  // The statement runs in a child process, so its hook and exit do not touch this one, while its
  // changes on disk remain visible here.
  EXPECT_EXIT(
      {
        SetAtomicWriteHookForTesting([](const std::string&) -> bool { ::_exit(7); });
        WriteFileAtomically(m_path, "new content");
      },
      testing::ExitedWithCode(7), "");
  EXPECT_EQ(test::ReadFile(m_path), "old content");
  // The crash leaves its temporary file behind; the next write is not disturbed by it.
  ASSERT_TRUE(WriteFileAtomically(m_path, "after"));
  EXPECT_EQ(test::ReadFile(m_path), "after");
}

// A file size limit fails the write part way, as a full disk does, even for the superuser.
TEST_F(AtomicFileTest, AFullDiskLeavesTheOldFileAndNoLitter) {
  test::WriteFile(m_path, "old content");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Of the 1000 bytes written below, at most 16 fit. The hard limit stays, so the soft one can be
  // restored.
  small.rlim_cur = 16;
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Checks wait until the limit and the signal handler are restored, as both apply to the whole
  // process.
  const bool written = WriteFileAtomically(m_path, std::string(1000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(test::ReadFile(m_path), "old content");
  EXPECT_EQ(EntriesIn(m_dir), 1u);
}

TEST_F(AtomicFileTest, AReadOnlyFolderOrAMissingOneLeavesEverythingAsItWas) {
  EXPECT_FALSE(WriteFileAtomically(m_dir + "/no/such/folder/f", "x"));
  if (::geteuid() == 0) {
    GTEST_SKIP() << "permissions do not bind the superuser";
  }
  // The old file is made first, because mode 0555 then stops new entries, such as a temporary
  // file, from being created in the folder.
  test::WriteFile(m_path, "old content");
  ::chmod(m_dir.c_str(), 0555);
  EXPECT_FALSE(WriteFileAtomically(m_path, "new content"));
  ::chmod(m_dir.c_str(), 0755);
  EXPECT_EQ(test::ReadFile(m_path), "old content");
  EXPECT_EQ(EntriesIn(m_dir), 1u);
}

}  // namespace
}  // namespace fenk
