// The window on the site as it is served today: photos come as JPEG and as WebP under names that
// do not always say which, and every one of them shows in the view as it arrives.
#include "tests/app/DownloadFixture.h"
#include "tests/support/AlbumSiteToday.h"

namespace fenk {
namespace {

using test::HookedFrame;
using test::Q;
using test::TodaysAlbum;
using test::WaitUntil;
using namespace std::chrono_literals;

class WindowTodaysSiteTest : public test::DownloadFixture {
 protected:
  void SetUp() override {
    DownloadFixture::SetUp();
    // Two pages of 20: 40 photos, of every three one a JPEG, one a WebP named ".webp" and one a
    // WebP named ".jpg".
    m_today = std::make_shared<test::AlbumSiteToday>(2, 20);
    test::ServeAlbumSiteToday(m_todayServer, m_today);
  }

  HookedFrame& OpenTodaysWindow() {
    HookedFrame& frame = OpenWindow();
    frame.Settings().SetProxyServer(m_todayServer.Port(), 0x7F000001u);
    return frame;
  }

  test::TestHttpServer m_todayServer;
  std::shared_ptr<test::AlbumSiteToday> m_today;
};

TEST_F(WindowTodaysSiteTest, EveryPhotoShowsAsItArrivesAndTheEndRefreshesOnce) {
  HookedFrame& frame = OpenTodaysWindow();
  frame.Settings().ParallelDownloads = 2;
  m_todayServer.SetLatency(20ms);
  const TodaysAlbum& album = m_today->PublicAlbum();
  const CThumbModel& thumbs = frame.View()->Thumbs();
  int resets = 0;
  int rowsAtEnd = -1;
  QObject::connect(&thumbs, &QAbstractItemModel::modelReset, [&] { ++resets; });
  frame.afterNotification = [&](const Notification& n) {
    if (n.message == WMU_DOWNLOAD_FINISHED && rowsAtEnd < 0) {
      rowsAtEnd = thumbs.rowCount();
    }
  };
  StartDownload(album.Address());
  ASSERT_TRUE(WaitForIdle());
  // The album's end shows the folder again as the view's lanes read it, after the end itself.
  EXPECT_TRUE(WaitUntil([&] { return resets > 0; }));

  ASSERT_EQ(album.photoNames.size(), 40u);
  EXPECT_EQ(Lines().last(), Completion(40));
  EXPECT_EQ(rowsAtEnd, 40) << "each photo's row came with its event";
  EXPECT_EQ(resets, 1) << "the list is shown again once, at the album's end";
  QStringList expected;
  for (const std::string& name : album.photoNames) {
    expected << Q(name);
  }
  expected.sort();
  EXPECT_EQ(ShownPhotos(), expected);
  // Every tile made is the photo's own, none the fallback picture.
  ASSERT_TRUE(WaitUntil([&] { return !thumbs.TiledRows().empty(); }));
  for (const int row : thumbs.TiledRows()) {
    EXPECT_FALSE(thumbs.Item(row).failed) << thumbs.Item(row).name.toStdString();
  }
  // Once the album has ended, the list is in the album's order.
  QStringList rows;
  QStringList inAlbumOrder;
  for (int row = 0; row < thumbs.rowCount(); ++row) {
    rows << thumbs.Item(row).name;
  }
  for (const std::string& name : album.photoNames) {
    inAlbumOrder << Q(name);
  }
  EXPECT_EQ(rows, inAlbumOrder);
}

}  // namespace
}  // namespace fenk
