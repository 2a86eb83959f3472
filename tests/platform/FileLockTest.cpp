// The lock every process saving the catalogue takes: a wait for another holder is said and can
// be given up, and nothing but a plain file is ever locked.
#include "platform/FileLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "tests/support/LockHolder.h"
#include "tests/support/TestEnvironment.h"

namespace fenk {
namespace {

TEST(FileLockTest, OnlyAPlainFileIsLocked) {
  const std::string dir = test::MakeTempDir("lock");
  const std::string plain = dir + "/plain.lock";
  const std::string link = dir + "/link.lock";
  const std::string fifo = dir + "/fifo.lock";
  ASSERT_EQ(::symlink(plain.c_str(), link.c_str()), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string folder = dir + "/sub";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const struct {
    std::string path;
    FileLock::State state;
  } cases[] = {
      {plain, FileLock::State::Held},
      {link, FileLock::State::NotRegular},  // never followed, never "locked" without a lock
      {fifo, FileLock::State::NotRegular},  // and its open does not hang
      {folder, FileLock::State::NotRegular},
      {dir + "/missing/x.lock", FileLock::State::Unopened},
  };
  for (const auto& one : cases) {
    for (const bool patient : {true, false}) {
      LockWait wait;
      if (!patient) {
        wait.stopAsked = [] { return false; };
      }
      const FileLock lock(one.path, wait);
      EXPECT_EQ(lock.GetState(), one.state) << one.path << " patient " << patient;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(plain + "x"));
  struct stat info {};
  ASSERT_EQ(::lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// Held by another process: after a while the wait is said once, and a stop ends it without
// the lock; once the holder lets go, the lock is had.
TEST(FileLockTest, AWaitForAnotherHolderIsSaidAndEndsAtAStop) {
  const std::string path = test::MakeTempDir("lock") + "/held.lock";
  test::LockHolder holder(path);
  ASSERT_TRUE(holder.Holding());
  int said = 0;
  int asked = 0;
  LockWait wait;
  wait.sayAfter = std::chrono::milliseconds(100);
  wait.poll = std::chrono::milliseconds(5);
  // Stops once the wait has been said and asked about a few more times (or, when it is never
  // said, after a few seconds, so that the test fails rather than hangs).
  wait.stopAsked = [&] { return (said > 0 && ++asked > 3) || ++asked > 1000; };
  wait.waiting = [&] { ++said; };
  {
    const FileLock lock(path, wait);
    EXPECT_EQ(lock.GetState(), FileLock::State::Stopped);
    EXPECT_FALSE(lock.MayWrite());
  }
  EXPECT_EQ(said, 1);

  holder.LetGo();
  said = 0;
  wait.stopAsked = [] { return false; };
  const FileLock lock(path, wait);
  EXPECT_EQ(lock.GetState(), FileLock::State::Held);
  EXPECT_EQ(said, 0);  // not held by anyone: had at once, nothing said
}

// Two holders in one process take turns as two processes do.
TEST(FileLockTest, ASecondHolderWaitsForTheFirst) {
  const std::string path = test::MakeTempDir("lock") + "/turns.lock";
  auto first = std::make_unique<FileLock>(path);
  ASSERT_TRUE(first->Held());
  int asked = 0;
  LockWait wait;
  // Given up only when the first never lets go, so that the test fails rather than hangs.
  wait.stopAsked = [&asked] { return ++asked > 1000; };
  wait.waiting = [&] {
    first.reset();  // the first lets go while the second waits
  };
  wait.sayAfter = std::chrono::milliseconds(50);
  const FileLock second(path, wait);
  EXPECT_TRUE(second.Held());
  EXPECT_EQ(first, nullptr);
}

}  // namespace
}  // namespace fenk
