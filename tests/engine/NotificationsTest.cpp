#include "engine/Notifications.h"

#include <gtest/gtest.h>

namespace fenk {
namespace {

TEST(NotificationsTest, FinishWords) {
  struct Case {
    int32_t count;
    uint32_t albumEnd;
    uint32_t stop;
  } cases[] = {
      {0, 0x40000000u, 0xC0000000u},
      {25, 0x00000019u, 0x80000019u},
      {1, 0x00000001u, 0x80000001u},
      {16777216, 0x00000000u, 0x80000000u},  // modulo 2^24, not empty
      {16777217, 0x00000001u, 0x80000001u},
      {-1, 0x00FFFFFFu, 0xC0FFFFFFu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AlbumFinishWord(c.count), c.albumEnd) << c.count;
    EXPECT_EQ(StopFinishWord(c.count), c.stop) << c.count;
  }
}

TEST(NotificationsTest, TextsAreCutToTheirCapacity) {
  const std::u16string long_text(2000, u'x');
  EXPECT_EQ(MakeTextNotification(WMU_DOWNLOAD_LOG, long_text, kLogLineCapacity).Text()->size(),
            1023u);
  EXPECT_EQ(MakeTextNotification(WMU_ALBUM_TITLE, long_text, kTitleCapacity).Text()->size(), 511u);
  EXPECT_EQ(*MakeTextNotification(WMU_PAGE_DONE, u"", kPageAddressCapacity).Text(), u"");
  EXPECT_EQ(CutToCapacity(std::u16string(u"ab\0cd", 5), 10), u"ab");

  // A surrogate pair straddling the cut is dropped whole.
  std::u16string pair = std::u16string(510, u'a') + u"\U0001F4F7";
  EXPECT_EQ(CutToCapacity(pair, kTitleCapacity), std::u16string(510, u'a'));
}

TEST(NotificationsTest, AlbumFolderRecordCarriesBothTexts) {
  const Notification n = MakeAlbumFolderNotification(u"No Title", u"/photos/No Title");
  EXPECT_EQ(n.message, WMU_ALBUM_FOLDER);
  ASSERT_NE(n.Folder(), nullptr);
  EXPECT_EQ(n.Folder()->title, u"No Title");
  EXPECT_EQ(n.Folder()->folder, u"/photos/No Title");
  EXPECT_EQ(n.Text(), nullptr);
}

}  // namespace
}  // namespace fenk
