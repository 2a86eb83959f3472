// Saving while another process holds the catalogue: the wait is said, a stop gives it up with
// nothing lost, and a lock file that is not a plain file refuses the save.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileLock.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/support/LockHolder.h"

namespace fenk::test {
namespace {

using CatalogueLockTest = CatalogueFixture;

TEST_F(CatalogueLockTest, ASaveWaitingForAnotherProgramIsSaidAndAStopKeepsTheChanges) {
  auto loaded = LoadCatalogue();
  CAlbumManager& manager = loaded->manager;
  LockHolder holder(CataloguePath() + ".lock");
  ASSERT_TRUE(holder.Holding());
  int said = 0;
  LockWait wait;
  wait.sayAfter = std::chrono::milliseconds(50);
  wait.stopAsked = [&said] { return said > 0; };  // the user stops once told
  wait.waiting = [&said] { ++said; };
  manager.SetLockWait(wait);
  manager.Add(
      MakeAlbum(u"Kept", MakeAlbumFolder("kept"), {u"http://www.douban.com/photos/album/7/"}));
  EXPECT_FALSE(manager.Save());
  EXPECT_EQ(said, 1);
  ASSERT_TRUE(manager.LastSaveFailure());
  EXPECT_EQ(manager.LastSaveFailure()->reason, kStoppedWaitingReason);
  EXPECT_FALSE(std::filesystem::exists(CataloguePath())) << "nothing written while it was held";

  // The album is still this process's change: the next save, once the lock is free, has it.
  holder.LetGo();
  said = 0;
  EXPECT_TRUE(manager.Save());
  EXPECT_EQ(said, 0);
  EXPECT_EQ(Names(LoadCatalogue()->manager), std::vector<std::u16string>{u"Kept"});
}

TEST_F(CatalogueLockTest, ALockFileThatIsNoPlainFileRefusesTheSave) {
  {
    auto first = LoadCatalogue();
    first->manager.Add(MakeAlbum(u"First", MakeAlbumFolder("first")));
    ASSERT_TRUE(first->manager.Save());
  }
  const std::string before = Catalogue();
  const std::string lock = CataloguePath() + ".lock";
  const std::string elsewhere = MakeTempDir("elsewhere") + "/target";
  for (const bool fifo : {false, true}) {
    std::filesystem::remove(lock);
    ASSERT_EQ(fifo ? ::mkfifo(lock.c_str(), 0644) : ::symlink(elsewhere.c_str(), lock.c_str()), 0);
    auto loaded = LoadCatalogue();
    loaded->manager.Add(MakeAlbum(u"Second", MakeAlbumFolder("second")));
    EXPECT_FALSE(loaded->manager.Save()) << "fifo " << fifo;
    ASSERT_TRUE(loaded->manager.LastSaveFailure());
    EXPECT_EQ(loaded->manager.LastSaveFailure()->file, Utf8ToUtf16(lock));
    EXPECT_EQ(Catalogue(), before) << "the catalogue is left as it was";
    EXPECT_FALSE(std::filesystem::exists(elsewhere)) << "the link is not followed";
  }
}

}  // namespace
}  // namespace fenk::test
