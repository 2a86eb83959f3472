/*
 * Checks which notifications the download worker posts, and in what order, when it is started,
 * given an address and stopped. A recording target is set on the worker's parser, and each test
 * reads a snapshot of it after Stop, when the worker has nothing more to post. The parser tests at
 * the end use a parser of their own and start no worker.
 */
#include "engine/DoubanThread.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/Notifications.h"
#include "platform/TextConvert.h"
#include "tests/support/RecordingNotifyTarget.h"
#include "tests/support/TestEnvironment.h"

namespace fenk {
namespace {

// The target is set before a test calls Start, so the first notification is recorded too. Members
// are destroyed in reverse order, so the worker goes before the fixture lets go of the target.
class DoubanThreadTest : public testing::Test {
 protected:
  void SetUp() override { m_worker.Parser().SetNotifyTarget(m_target); }

  std::shared_ptr<test::RecordingNotifyTarget> m_target =
      std::make_shared<test::RecordingNotifyTarget>();
  CqDoubanThread m_worker;
};

TEST_F(DoubanThreadTest, StopOfAWorkerNeverStartedPostsNothing) {
  // Stop returns 1 when there is no running worker to end and 0 when it ended one, as the next
  // test shows.
  EXPECT_EQ(m_worker.Stop(kInfinite), 1);
  EXPECT_TRUE(m_target->Snapshot().empty());
}

TEST_F(DoubanThreadTest, StopOfAnIdleWorkerPostsAStoppedEmptyFinish) {
  ASSERT_EQ(m_worker.Start(), 0);
  EXPECT_EQ(m_worker.Stop(kInfinite), 0);
  const auto all = m_target->Snapshot();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].message, WMU_DOWNLOAD_FINISHED);
  // The value is 0x40000000, which an empty album's finish carries in the next test, with the top
  // bit 0x80000000 added for the stop.
  EXPECT_EQ(all[0].wParam, 0xC0000000u);
}

TEST_F(DoubanThreadTest, AnAddressOfNoKindEndsTheAlbumEmptyAndStopAddsTheStoppedFinish) {
  ASSERT_EQ(m_worker.Start(), 0);
  m_worker.Add(u"http://www.example.com/photos/123/");
  // Stop must wait until the album has ended by itself. Called earlier, it could overtake the
  // address, and the three notifications expected below would not be certain.
  ASSERT_TRUE(m_target->WaitForCount(WMU_DOWNLOAD_FINISHED, 1));
  m_worker.Stop(kInfinite);
  const auto all = m_target->Snapshot();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].message, WMU_INVALID_ALBUM_ADDRESS);
  EXPECT_EQ(all[1].message, WMU_DOWNLOAD_FINISHED);
  EXPECT_EQ(all[1].wParam, 0x40000000u);
  EXPECT_EQ(all[2].message, WMU_DOWNLOAD_FINISHED);
  EXPECT_EQ(all[2].wParam, 0xC0000000u);
}

TEST_F(DoubanThreadTest, NullAddressIsIgnored) {
  ASSERT_EQ(m_worker.Start(), 0);
  // The null adds neither an invalid address notice nor a finish of its own; the single finish
  // left comes from Stop.
  m_worker.Add(static_cast<const char16_t*>(nullptr));
  m_worker.Stop(kInfinite);
  EXPECT_EQ(m_target->Messages(), std::vector<uint32_t>{WMU_DOWNLOAD_FINISHED});
}

TEST_F(DoubanThreadTest, AClosedTargetLosesNotificationsWithoutHarm) {
  ASSERT_EQ(m_worker.Start(), 0);
  // Closed before the address is added, so the invalid address notice and both finishes all meet a
  // closed target. Stop must still return.
  m_target->Close();
  m_worker.Add(u"not an album");
  m_worker.Stop(kInfinite);
  EXPECT_TRUE(m_target->Snapshot().empty());
}

TEST(DoubanParserTest, StorageFolderMustExistAndProxyMembersFollowTheirArguments) {
  CqDoubanParser parser;
  EXPECT_FALSE(parser.SetStorageFolder(nullptr));
  EXPECT_FALSE(parser.SetStorageFolder(u""));
  EXPECT_FALSE(parser.SetStorageFolder(u"/no/such/folder/anywhere"));
  // Three refusals in a row, for null, empty and missing folders, leave the folder at its initial
  // empty value.
  EXPECT_EQ(parser.StorageFolder(), u"");
  EXPECT_TRUE(parser.SetStorageFolder(u"/tmp"));
  EXPECT_FALSE(parser.SetStorageFolder(u"/no/such"));
  EXPECT_EQ(parser.StorageFolder(), u"/tmp");

  // With a null user the password argument is not taken over, though it is not null itself.
  parser.SetProxy(u"10.0.0.1:8080", nullptr, u"ignored");
  EXPECT_EQ(parser.Proxy(), u"10.0.0.1:8080");
  EXPECT_EQ(parser.ProxyPassword(), u"");  // a password only comes with a user
  parser.SetProxy(nullptr, u"user", u"secret");
  EXPECT_EQ(parser.Proxy(), u"10.0.0.1:8080");
  EXPECT_EQ(parser.ProxyUser(), u"user");
  EXPECT_EQ(parser.ProxyPassword(), u"secret");
  parser.ClearProxy();
  EXPECT_EQ(parser.Proxy(), u"");
  EXPECT_EQ(parser.ProxyUser(), u"user");
}

TEST(DoubanParserStopTest, AStopEndsTheReadingOfAPageAndLeavesItUnreached) {
  // A page of 200,000 entries, read after a stop: it ends at once, no folder made, no line.
  const std::string storage = test::MakeTempDir("storage");
  CqDoubanParser parser;
  const std::u16string folder = Utf8ToUtf16(storage);
  ASSERT_TRUE(parser.SetStorageFolder(folder.c_str()));
  CqDoubanParser::PageFetch page = parser.PreparePage(u"http://www.douban.com/photos/album/1/");
  ASSERT_EQ(page.state, CqDoubanParser::PageFetch::State::ToFetch);
  // The test plays the part of the download: it fills in the text and sets the state, so EnterPage
  // sees a fetched page without any request being made.
  page.state = CqDoubanParser::PageFetch::State::Fetched;
  page.text = "<html><h1>many</h1>";
  for (int i = 0; i < 200000; ++i) {
    page.text += "<div class=\"photo_wrap\"><img src=\"http://o/thumb/p" + std::to_string(i) +
                 ".jpg\"></div>";
  }
  page.text += "</html>";
  CqDoubanParser::PageFetch unstopped = page;

  // Set before EnterPage is called, so the outcome does not depend on timing. The result -1 sets a
  // stopped page apart from one that was read and had no photos.
  parser.CancelEvent().Set();
  const CqDoubanParser::PageEntry entry = parser.EnterPage(page);
  EXPECT_EQ(entry.result, -1);
  EXPECT_TRUE(entry.head.empty());
  EXPECT_TRUE(entry.photos.empty());
  // This has to be checked before the second reading, which is free to make the album's folder.
  EXPECT_TRUE(std::filesystem::is_empty(storage)) << "no album folder for a page not reached";

  parser.CancelEvent().ResetEvent();
  const CqDoubanParser::PageEntry whole = parser.EnterPage(unstopped);
  EXPECT_EQ(whole.result, 0);
  EXPECT_EQ(whole.photos.size(), 200000u);
}

}  // namespace
}  // namespace fenk
