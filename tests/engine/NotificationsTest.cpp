/*
 * Checks that download events survive being packed into notifications and taken out again.
 * MakeEventNotification picks the message number and the word and carries the event, with its long
 * texts cut; EventOf gives the event back, or null when the notification holds something else. The
 * finish word, which packs a photo count into 32 bits, is tested by itself first and then as the
 * word of the events that end a download.
 */
#include "engine/Notifications.h"

#include <gtest/gtest.h>

#include "engine/DownloadEvent.h"

namespace fenk {
namespace {

// The word holds the low 24 bits of the count, and a count of zero gives 0x40000000 instead. Zero
// is judged on the full count, not on the masked bits: 16777216 is 2^24, so its low bits are 0,
// yet it is not marked empty. In the same way -1 leaves 0x00FFFFFF.
TEST(NotificationsTest, FinishWords) {
  struct Case {
    int32_t count;
    uint32_t albumEnd;
  } cases[] = {
      {0, 0x40000000u},        {25, 0x00000019u},
      {1, 0x00000001u},        {16777216, 0x00000000u},  // modulo 2^24, not empty
      {16777217, 0x00000001u}, {-1, 0x00FFFFFFu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AlbumFinishWord(c.count), c.albumEnd) << c.count;
  }
}

TEST(NotificationsTest, TextsAreCutToTheirCapacity) {
  const std::u16string long_text(2000, u'x');
  // Returns the event by value, because the notification it is read from is a temporary that is
  // gone once this statement ends.
  auto carried = [](DownloadEvent event) { return *EventOf(MakeEventNotification(event)); };
  EXPECT_EQ(std::get<events::AlbumTitle>(carried(events::AlbumTitle{long_text})).title.size(),
            511u);
  const auto folder =
      std::get<events::AlbumFolder>(carried(events::AlbumFolder{long_text, long_text}));
  EXPECT_EQ(folder.title.size(), 511u);
  EXPECT_EQ(folder.folder.size(), 1023u);
  EXPECT_EQ(
      std::get<events::PhotoSaved>(carried(events::PhotoSaved{long_text, u"f", 1})).address.size(),
      1023u);
  EXPECT_EQ(std::get<events::PageDone>(carried(events::PageDone{u""})).address, u"");
  // A text also ends at its first null character, even when the capacity of 10 would hold all five
  // units.
  EXPECT_EQ(CutToCapacity(std::u16string(u"ab\0cd", 5), 10), u"ab");

  // A surrogate pair straddling the cut is dropped whole.
  std::u16string pair = std::u16string(510, u'a') + u"\U0001F4F7";
  // The text is 512 units long, 510 letters and a pair; keeping 511 would leave half of the pair,
  // so 510 remain.
  EXPECT_EQ(CutToCapacity(pair, kTitleCapacity), std::u16string(510, u'a'));
}

// Each event travels under the message number the window has always received it by; the two
// ends carry their finish words.
TEST(NotificationsTest, EventsTravelUnderTheirMessageNumbers) {
  const struct {
    DownloadEvent event;
    uint32_t message;
    // Zero except for the two ends, whose word comes from the first of their counts: {25, 20, 0,
    // 5} gives 0x19, which is 25, and counts left at zero give the empty mark.
    uint32_t word;
  } cases[] = {
      {events::InvalidAddress{u"x"}, WMU_INVALID_ALBUM_ADDRESS, 0},
      {events::PageFailed{u"x", FailureKind::HttpStatus, 500}, WMU_DOWNLOAD_LOG, 0},
      {events::AlbumTitle{u"t"}, WMU_ALBUM_TITLE, 0},
      {events::AlbumFolder{u"t", u"/s/t"}, WMU_ALBUM_FOLDER, 0},
      {events::PhotoSaved{u"a", u"/s/t/a", 3}, WMU_DOWNLOAD_LOG, 0},
      {events::PhotoFailed{u"a", FailureKind::HttpStatus, 404, u""}, WMU_DOWNLOAD_LOG, 0},
      {events::PhotoSkipped{u"a"}, WMU_DOWNLOAD_LOG, 0},
      {events::RefusalPause{u"a", 403, std::chrono::seconds(30)}, WMU_DOWNLOAD_LOG, 0},
      {events::PageTurned{u"/p2", u"http://h/p2"}, WMU_NEXT_PAGE, 0},
      {events::PageDone{u"http://h/p1"}, WMU_PAGE_DONE, 0},
      {events::PhotoKept{u"a", u"/s/t/a", 3}, WMU_DOWNLOAD_LOG, 0},
      {events::PageLoop{u"http://h/p1"}, WMU_DOWNLOAD_LOG, 0},
      {events::FolderFailed{u"/s/t", FailureKind::CannotWrite, u"Permission denied"},
       WMU_DOWNLOAD_LOG, 0},
      {events::AlbumEnded{{25, 20, 0, 5}, AlbumEnd::Complete, u"a", 1, {}, {}, {}},
       WMU_DOWNLOAD_FINISHED, 0x00000019u},
      {events::AlbumEnded{{}, AlbumEnd::Complete, u"a", 1, {}, {}, {}}, WMU_DOWNLOAD_FINISHED,
       0x40000000u},
      {events::Stopped{{25, 25, 0, 0}}, WMU_DOWNLOAD_FINISHED, 0x00000019u},
      {events::Stopped{}, WMU_DOWNLOAD_FINISHED, 0x40000000u},
  };
  for (const auto& c : cases) {
    const Notification n = MakeEventNotification(c.event);
    EXPECT_EQ(n.message, c.message) << c.event.index();
    EXPECT_EQ(n.wParam, c.word) << c.event.index();
    // Has to stop the test on null, since the next line dereferences the pointer.
    ASSERT_NE(EventOf(n), nullptr);
    EXPECT_EQ(EventOf(n)->index(), c.event.index());
  }
  // Many kinds of event share this message number, so it cannot tell what is carried; a
  // notification holding plain text must yield null rather than an event.
  EXPECT_EQ(EventOf(Notification{WMU_DOWNLOAD_LOG, 0, std::u16string(u"text")}), nullptr);
}

}  // namespace
}  // namespace fenk
