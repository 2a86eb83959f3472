// The window's queue kept between two runs: written whole, read back as it was, and a damaged
// file read as far as it can be, never more.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/QueueFile.h"
#include "tests/support/TestEnvironment.h"

namespace fenk {
namespace {

namespace fs = std::filesystem;

// Saves and loads queue files on disk, checking both the returned values and what is left in the
// folder. A load gives a queue and a separate damaged flag, because a damaged file can still yield
// entries. A missing file reads as an empty, undamaged queue, so saving an empty queue can simply
// remove the file. Setting a damaged file aside is its own call, which frees the path for the next
// save.
TEST(QueueFileTest, WhatIsWrittenIsReadBackAndAnEmptyQueueLeavesNoFile) {
  const std::string path = test::MakeTempDir("queue") + "/Fenk.queue";
  StoredQueue queue;
  // The first title has quotes, a line break and non-ASCII text, so it comes back equal only if
  // escaping and encoding both round-trip. The second has an empty title and the opposite flag.
  queue.albums = {{u"https://www.douban.com/photos/album/1/", u"旅行 \"二\"\n", false},
                  {u"http://site.douban.com/widget/public_album/2/", u"", true}};
  queue.unlisted = {u"https://www.douban.com/people/someone/photos", u"https://x/album/3/"};
  queue.paused = true;
  ASSERT_TRUE(SaveQueueFile(path, queue));
  QueueFileRead read = LoadQueueFile(path);
  EXPECT_FALSE(read.damaged);
  EXPECT_EQ(read.queue, queue);
  // No temporary file is left beside it.
  EXPECT_EQ(
      std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()),
      1);

  // The earlier save left a file here, so this checks that it is removed, not merely that none is
  // created.
  ASSERT_TRUE(SaveQueueFile(path, StoredQueue{}));
  EXPECT_FALSE(fs::exists(path));
  read = LoadQueueFile(path);
  EXPECT_FALSE(read.damaged);
  EXPECT_TRUE(read.queue.Empty());
  EXPECT_TRUE(SaveQueueFile(path, StoredQueue{})) << "nothing to remove is no failure";
}

TEST(QueueFileTest, ADamagedFileGivesWhatCanBeReadAndSaysSo) {
  const std::string path = test::MakeTempDir("queue") + "/Fenk.queue";
  // Bad entries are dropped one by one: of the six albums in the mixed case, the number, the one
  // without an address, the empty address and the numeric address go, leaving 2. Text cut short
  // gives 0, even though its first entry was whole.
  const struct {
    // A std::string built with an explicit length of 4 keeps the case that begins with a zero
    // byte; a plain C string would end there.
    std::string content;
    size_t albums;  // read in spite of the damage
    size_t unlisted;
  } cases[] = {
      {"", 0, 0},
      {"not a queue at all", 0, 0},
      {std::string("\0\xff\xfe{", 4), 0, 0},
      {"[1, 2]", 0, 0},
      {"{\"albums\": 5}", 0, 0},
      {"{\"version\": 1, \"albums\": [{\"address\": \"https://a/album/1/\"}", 0, 0},  // cut short
      {"{\"albums\": [{\"address\": \"https://a/album/1/\", \"update\": true}, 7, {\"name\": "
       "\"x\"},"
       " {\"address\": \"\"}, {\"address\": 3}, {\"address\": \"https://a/album/2/\"}]}",
       2, 0},
      {"{\"albums\": [], \"unlisted\": [\"https://a/event/1/\", null, \"\"]}", 0, 1},
      {"{\"albums\": [], \"unlisted\": \"https://a/event/1/\"}", 0, 0},
      {"{\"albums\": [{\"address\": \"\\ud800\"}]}", 0, 0},  // not text
  };
  for (const auto& c : cases) {
    test::WriteFile(path, c.content);
    const QueueFileRead read = LoadQueueFile(path);
    EXPECT_TRUE(read.damaged) << c.content;
    EXPECT_EQ(read.queue.albums.size(), c.albums) << c.content;
    EXPECT_EQ(read.queue.unlisted.size(), c.unlisted) << c.content;
    EXPECT_FALSE(read.queue.paused) << c.content;
  }
  // Nothing was written at this path: a missing file is not damaged, while the empty file in the
  // first case is.
  const QueueFileRead partial = LoadQueueFile(path + "-none");
  EXPECT_FALSE(partial.damaged);

  // The second-to-last case in full: the entries that were whole, as they were.
  test::WriteFile(path, cases[6].content);
  const QueueFileRead read = LoadQueueFile(path);
  // Stops the test here if the count is wrong, since the lines below index both entries.
  ASSERT_EQ(read.queue.albums.size(), 2u);
  EXPECT_EQ(read.queue.albums[0], (QueuedAlbum{u"https://a/album/1/", u"", true}));
  EXPECT_EQ(read.queue.albums[1], (QueuedAlbum{u"https://a/album/2/", u"", false}));
}

TEST(QueueFileTest, ADamagedFileIsSetAsideNotWrittenOver) {
  const std::string folder = test::MakeTempDir("queue");
  const std::string path = folder + "/Fenk.queue";
  test::WriteFile(path, "garbage that was once a queue");
  const std::string aside = SetAsideDamagedQueueFile(path);
  EXPECT_EQ(aside, path + ".damaged");
  EXPECT_EQ(test::ReadFile(aside), "garbage that was once a queue");
  EXPECT_FALSE(fs::exists(path));
  // The path is widened one char at a time, which matches only while it is plain ASCII.
  EXPECT_EQ(QueueFileDamagedLine(aside), u"下载队列文件已损坏, 读不出的部分已略过 | " +
                                             std::u16string(aside.begin(), aside.end()));
}

TEST(QueueFileTest, AFolderThatCannotBeWrittenFailsAndKeepsTheOldFile) {
  // Root bypasses permission bits, so the chmod below would not make the save fail.
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root writes anywhere";
  }
  const std::string folder = test::MakeTempDir("queue");
  const std::string path = folder + "/Fenk.queue";
  StoredQueue queue;
  queue.albums = {{u"https://a/album/1/", u"", false}};
  ASSERT_TRUE(SaveQueueFile(path, queue));
  ::chmod(folder.c_str(), 0500);
  queue.albums.push_back({u"https://a/album/2/", u"", false});
  // Mode 0500 lets the folder be read and entered, but no entry can be created, renamed or removed
  // in it.
  EXPECT_FALSE(SaveQueueFile(path, queue));
  ::chmod(folder.c_str(), 0700);
  // One album, not two: the second was only added in memory, so the file still holds the first
  // save.
  EXPECT_EQ(LoadQueueFile(path).queue.albums.size(), 1u);
}

}  // namespace
}  // namespace fenk
