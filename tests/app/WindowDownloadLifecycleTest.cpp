// A download's life in the window: starts refused while one runs, a start in the moment
// between an album's end and its stop's report, the stop button, and the window closed in the
// middle of a download.
#include <chrono>
#include <filesystem>
#include <thread>

#include <QLabel>

#include "app/DownloadQueue.h"
#include "app/WindowNotifyTarget.h"
#include "tests/app/DownloadFixture.h"

namespace fenk {
namespace {

using test::HookedFrame;
using test::Q;
using test::SiteAlbum;
using test::WaitUntil;
using namespace std::chrono_literals;

class WindowDownloadLifecycleTest : public test::DownloadFixture {
 protected:
  static QStringList Without(QStringList lines, const QString& line) {
    lines.removeAll(line);
    return lines;
  }

  // The photo lines among the pane's lines: a photo shows its address.
  int PhotoLines() {
    int count = 0;
    for (const QString& line : Lines()) {
      count += line.startsWith(QLatin1String("http://")) ? 1 : 0;
    }
    return count;
  }
};

// An address entered while an album downloads joins the queue instead of being refused, and
// downloads once the album before it has ended; the one in flight is not queued again.
TEST_F(WindowDownloadLifecycleTest, AnAddressEnteredWhileOneRunsJoinsTheQueue) {
  HookedFrame& frame = OpenWindow();
  m_server.SetLatency(50ms);
  const SiteAlbum& first = m_site->AlbumOfKind(1);
  const SiteAlbum& second = m_site->AlbumOfKind(2);
  bool entered = false;
  frame.afterNotification = [&](const Notification& n) {
    if (n.message == WMU_DOWNLOAD_LOG && !entered) {
      entered = true;
      EXPECT_TRUE(Box().isEnabled());
      // The album in flight again, and a new one: only the new one joins.
      Box().setText(Q(first.Address() + " " + second.Address()));
      frame.Command(ID_ADDRESS_BOX)->trigger();
      EXPECT_EQ(frame.PendingAddresses(), QStringList{Q(second.Address())});
      EXPECT_EQ(Box().text(), QString());
    }
  };
  StartDownload(first.Address());
  ASSERT_TRUE(
      WaitUntil([&] { return StoredAlbums().size() == 2u && frame.PendingAddresses().isEmpty(); }));
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(Lines().count(Q(BusyLine())), 0);
  EXPECT_EQ(Lines(), AlbumLines(first) << Completion(6) << AlbumLines(second) << Completion(6));
  ASSERT_EQ(frame.Queue().Size(), 2);
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(frame.Queue().Row(row).state, QueueState::Complete) << row;
    EXPECT_EQ(frame.Queue().Row(row).saved, 6) << row;
    EXPECT_EQ(frame.Queue().Row(row).found, 6) << row;
  }
  EXPECT_EQ(frame.Queue().Row(0).name, Q(*first.title));
  EXPECT_EQ(frame.Queue().Row(1).name, Q(*second.title));
}

// A stop pauses the queue: an album entered then still waits for the stopped one to end, and
// starts only because Start (with its address) asked for it.
TEST_F(WindowDownloadLifecycleTest, AnAddressEnteredWhileAStopIsUnderwayStartsAfterTheAlbumEnded) {
  HookedFrame& frame = OpenWindow();
  m_server.SetLatency(50ms);
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  bool stopped = false;
  frame.afterNotification = [&](const Notification& n) {
    if (n.message == WMU_DOWNLOAD_LOG && !stopped) {
      stopped = true;
      // The stop is asked for and returns at once, yet the album is still being walked.
      frame.OnStopDownload();
      EXPECT_EQ(frame.GetDownloadState(), CMainFrame::DownloadState::Downloading);
      Box().setText(Q(m_site->AlbumOfKind(2).Address()));
      frame.OnStartDownload();
      EXPECT_EQ(frame.PendingAddresses(), QStringList{Q(m_site->AlbumOfKind(2).Address())});
    }
  };
  StartDownload(album.Address());
  ASSERT_TRUE(WaitUntil([&] { return StoredAlbums().size() == 2u; }));
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(Lines().count(Q(BusyLine())), 0);
  ASSERT_EQ(StoredAlbums().size(), 2u);
  EXPECT_EQ(StoredAlbums()[0].Name, Utf8ToUtf16(*album.title));
  EXPECT_EQ(frame.Queue().Row(0).state, QueueState::Stopped);
  EXPECT_EQ(frame.Queue().Row(1).state, QueueState::Complete);
}

// A download started the moment the album's end has been handled is a download of its own: no
// report of the album before reaches it.
TEST_F(WindowDownloadLifecycleTest, ADownloadStartedAsTheAlbumBeforeEndsRunsToItsEnd) {
  HookedFrame& frame = OpenWindow();
  const SiteAlbum& first = m_site->AlbumOfKind(1);
  const SiteAlbum& second = m_site->AlbumOfKind(2);
  bool started = false;
  frame.afterNotification = [&](const Notification& n) {
    if (n.message == WMU_DOWNLOAD_FINISHED && !started) {
      started = true;
      EXPECT_EQ(frame.GetDownloadState(), CMainFrame::DownloadState::Idle);
      StartDownload(second.Address());
      EXPECT_EQ(frame.GetDownloadState(), CMainFrame::DownloadState::Downloading);
    }
  };
  StartDownload(first.Address());
  ASSERT_TRUE(WaitUntil([&] { return started; }));
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(Lines(), AlbumLines(second) << Completion(6));
  const std::vector<AlbumInfo> stored = StoredAlbums();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1].Name, Utf8ToUtf16(*second.title));
  EXPECT_EQ(stored[1].RefURLs.size(), 2u);
  EXPECT_EQ(ShownPhotos(), PhotoNames(second));
}

TEST_F(WindowDownloadLifecycleTest, StopAfterSomePhotosStoresAndShowsThePartialAlbum) {
  HookedFrame& frame = OpenWindow();
  // One photo at a time, so the stop finds the first page still downloading.
  frame.Settings().ParallelDownloads = 1;
  m_server.SetLatency(100ms);
  const SiteAlbum& album = m_site->AlbumOfKind(3);
  bool stopped = false;
  frame.afterNotification = [&](const Notification& n) {
    if (n.message == WMU_DOWNLOAD_LOG && !stopped) {
      stopped = true;
      frame.Command(ID_STOP_DOWNLOAD)->trigger();
      EXPECT_TRUE(Box().isEnabled()) << "open for the next address all along";
      const QLabel* progress = frame.findChild<QLabel*>(QStringLiteral("download-progress"));
      ASSERT_NE(progress, nullptr);
      EXPECT_EQ(progress->text(), QString::fromUtf16(u"正在停止…"));
    }
  };
  StartDownload(album.Address());
  ASSERT_TRUE(WaitForIdle());

  // The photo in flight when the stop came is cut; the page's next-page line still shows.
  const int photos = PhotoLines();
  ASSERT_LE(photos, 3);
  QStringList expected;
  for (int i = 0; i < photos; ++i) {
    expected << Q(album.photoAddresses[0][size_t(i)]);
  }
  expected << Q(">>> 翻页 | " + album.pageAddresses[1])
           << Q("下载已停止. Fenk 为您下载了 " + std::to_string(photos) + " 张图片.");
  EXPECT_EQ(Lines(), expected);

  const std::vector<AlbumInfo> stored = StoredAlbums();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].RefURLs, std::vector<std::u16string>{Utf8ToUtf16(album.pageAddresses[0])});
  EXPECT_EQ(frame.View()->Folder(), Q(AlbumFolder(album)));
  EXPECT_EQ(ShownPhotos().size(), photos);
  EXPECT_FALSE(Window().Command(ID_STOP_DOWNLOAD)->isEnabled());
  EXPECT_EQ(ListedAlbums(), QStringList{Q(*album.title + " (已停止)")});

  // Downloaded again (是): only what the folder lacks is fetched, and the album is complete.
  frame.afterNotification = nullptr;
  m_server.SetLatency(0ms);
  m_server.ClearRequests();
  m_answer = QMessageBox::Yes;
  StartDownload(album.Address());
  ASSERT_TRUE(WaitForIdle());
  size_t photoRequests = 0;
  for (const test::SeenRequest& request : m_server.Requests()) {
    photoRequests += request.target.find("/view/photo/") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(photoRequests, 6u - size_t(photos));
  EXPECT_EQ(Lines().mid(Lines().size() - 2),
            (QStringList{Q("已有 " + std::to_string(photos) + " 张图片, 未重新下载."),
                         Completion(6 - photos)}));
  EXPECT_EQ(ListedAlbums(), QStringList{Q(*album.title)});
  EXPECT_EQ(StoredAlbums().size(), 1u);
  EXPECT_EQ(ShownPhotos(), PhotoNames(album));
}

TEST_F(WindowDownloadLifecycleTest, ClosingTheWindowMidDownloadSavesTheCatalogueAndLosesNothing) {
  const int live = CNotificationEvent::LiveCount();
  OpenWindow();
  m_server.SetLatency(50ms);
  StartDownload(m_site->AlbumOfKind(1).Address());
  ASSERT_TRUE(WaitUntil([&] { return PhotoLines() >= 2; }));
  // Listed from its first page on, so that even a kill would leave it in the catalogue.
  ASSERT_TRUE(std::filesystem::exists(Home() + "/Fenk.album"));
  CloseWindow();
  EXPECT_EQ(CNotificationEvent::LiveCount(), live) << "queued notifications released";
  EXPECT_TRUE(std::filesystem::exists(Home() + "/Fenk.album"));
  // Stopped by the window's end, the album is recorded as far as it came.
  ASSERT_EQ(StoredAlbums().size(), 1u);
  EXPECT_EQ(StoredAlbums()[0].Name, Utf8ToUtf16(*m_site->AlbumOfKind(1).title));
}

// The photo in flight never ends by itself: the window's wait expires, the transfer is cut, and
// nothing the worker uses is gone before it has ended.
TEST_F(WindowDownloadLifecycleTest, ClosingWhileAPhotoHangsCutsItAfterTheWait) {
  const int live = CNotificationEvent::LiveCount();
  HookedFrame& frame = OpenWindow();
  frame.Worker().Parser().SetClientSetup(
      [](WinHttpClient& client) { client.SetTimeouts(0, 60000, 60000, 60000); });
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  const std::string& hanging = album.photoAddresses[0][1];
  std::string host;
  std::string target;
  ASSERT_TRUE(test::SplitAddress(hanging, host, target));
  const std::string bytes = m_site->PhotoBytes(hanging);
  m_server.Handle(host, target, [bytes](const test::SeenRequest&) {
    test::Reply reply = test::Reply::Bytes(bytes, "image/jpeg");
    reply.stallAt = 100;
    reply.stallFor = 120s;
    return reply;
  });
  StartDownload(album.Address());
  ASSERT_TRUE(WaitUntil([&] {
    for (const test::SeenRequest& request : m_server.Requests()) {
      if (request.target == target) {
        return true;
      }
    }
    return false;
  }));
  CloseWindow();
  EXPECT_EQ(CNotificationEvent::LiveCount(), live);
  EXPECT_TRUE(std::filesystem::exists(Home() + "/Fenk.album"));
}

}  // namespace
}  // namespace fenk
