#include "engine/DoubanThread.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/Notifications.h"
#include "tests/support/RecordingNotifyTarget.h"

namespace fenk {
namespace {

class DoubanThreadTest : public testing::Test {
 protected:
  void SetUp() override { m_worker.Parser().SetNotifyTarget(m_target); }

  std::shared_ptr<test::RecordingNotifyTarget> m_target =
      std::make_shared<test::RecordingNotifyTarget>();
  CqDoubanThread m_worker;
};

TEST_F(DoubanThreadTest, StopOfAWorkerNeverStartedPostsNothing) {
  EXPECT_EQ(m_worker.Stop(kInfinite), 1);
  EXPECT_TRUE(m_target->Snapshot().empty());
}

TEST_F(DoubanThreadTest, StopOfAnIdleWorkerPostsAStoppedEmptyFinish) {
  ASSERT_EQ(m_worker.Start(), 0);
  EXPECT_EQ(m_worker.Stop(kInfinite), 0);
  const auto all = m_target->Snapshot();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].message, WMU_DOWNLOAD_FINISHED);
  EXPECT_EQ(all[0].wParam, 0xC0000000u);
}

TEST_F(DoubanThreadTest, AnAddressOfNoKindEndsTheAlbumEmptyAndStopAddsTheStoppedFinish) {
  ASSERT_EQ(m_worker.Start(), 0);
  m_worker.Add(u"http://www.example.com/photos/123/");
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
  m_worker.Add(static_cast<const char16_t*>(nullptr));
  m_worker.Stop(kInfinite);
  EXPECT_EQ(m_target->Messages(), std::vector<uint32_t>{WMU_DOWNLOAD_FINISHED});
}

TEST_F(DoubanThreadTest, AClosedTargetLosesNotificationsWithoutHarm) {
  ASSERT_EQ(m_worker.Start(), 0);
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
  EXPECT_EQ(parser.StorageFolder(), u"");
  EXPECT_TRUE(parser.SetStorageFolder(u"/tmp"));
  EXPECT_FALSE(parser.SetStorageFolder(u"/no/such"));
  EXPECT_EQ(parser.StorageFolder(), u"/tmp");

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

}  // namespace
}  // namespace fenk
