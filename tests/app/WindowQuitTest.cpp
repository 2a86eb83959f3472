// The window closed while an album downloads: the close button and Ctrl+Q ask first, SIGTERM and
// SIGINT do not; either way the album is stopped, recorded as stopped and can be resumed after a
// new start.
#include <signal.h>

#include <chrono>
#include <filesystem>

#include "app/DownloadQueue.h"
#include "app/QuitSignals.h"
#include "engine/AlbumRecord.h"
#include "engine/QueueFile.h"
#include "tests/app/DownloadFixture.h"

namespace fenk {
namespace {

using test::HookedFrame;
using test::Q;
using test::SiteAlbum;
using test::WaitUntil;
using namespace std::chrono_literals;

class WindowQuitTest : public test::DownloadFixture {
 protected:
  // The photo lines among the pane's lines: a photo shows its address.
  int PhotoLines() {
    int count = 0;
    for (const QString& line : Lines()) {
      count += line.startsWith(QLatin1String("http://")) ? 1 : 0;
    }
    return count;
  }

  // Starts the album slowly enough to be mid-way when the test acts, and waits for two photos.
  void StartMidway(HookedFrame& frame, const SiteAlbum& album) {
    frame.Settings().ParallelDownloads = 1;
    m_server.SetLatency(100ms);
    StartDownload(album.Address());
    ASSERT_TRUE(WaitUntil([&] { return PhotoLines() >= 2; }));
    ASSERT_EQ(frame.GetDownloadState(), CMainFrame::DownloadState::Downloading);
  }

  // The album is in the catalogue file as a new start reads it, stopped in its record, listed
  // as stopped after a restart, and a resume fetches what it lacks.
  void ExpectStoppedAndResumable(const SiteAlbum& album) {
    const std::vector<AlbumInfo> stored = StoredAlbums();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Name, Utf8ToUtf16(*album.title));
    EXPECT_FALSE(stored[0].RefURLs.empty());
    const std::optional<AlbumRecord> record = LoadAlbumRecord(AlbumFolder(album));
    ASSERT_TRUE(record.has_value());
    ASSERT_FALSE(record->runs.empty());
    EXPECT_EQ(record->runs.back().end, RunRecord::End::Stopped);
    const int saved = record->runs.back().saved;
    EXPECT_GE(saved, 2);
    EXPECT_LT(saved, 6);

    // The album the close stopped waits in the queue file, and the next start goes on with it
    // by itself, fetching what it lacks.
    CloseWindow();
    const QueueFileRead kept = LoadQueueFile(Home() + "/" + kQueueFileName);
    ASSERT_EQ(kept.queue.albums.size(), 1u);
    EXPECT_EQ(kept.queue.albums[0].address, Utf8ToUtf16(album.Address()));
    m_server.SetLatency(0ms);
    HookedFrame& again = OpenWindow();
    ASSERT_TRUE(WaitUntil([&] {
      return again.Queue().Size() == 1 && again.Queue().Row(0).state == QueueState::Complete;
    }));
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(ListedAlbums(), QStringList{Q(*album.title)});
    EXPECT_EQ(ShownPhotos(), PhotoNames(album));
  }
};

TEST_F(WindowQuitTest, ClosingMidAlbumAsksAndYesStopsRecordsAndCloses) {
  HookedFrame& frame = OpenWindow();
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  StartMidway(frame, album);
  m_answer = QMessageBox::Yes;
  EXPECT_FALSE(frame.close()) << "the window waits for the album to end";
  EXPECT_EQ(m_questions, QStringList{QString::fromUtf16(u"Fenk|正在下载相册 ") + Q(*album.title) +
                                     QString::fromUtf16(u". 停止下载并退出?")});
  ASSERT_TRUE(WaitUntil([&] { return !frame.isVisible(); }));
  EXPECT_EQ(frame.GetDownloadState(), CMainFrame::DownloadState::Idle);
  EXPECT_TRUE(Lines().last().startsWith(QString::fromUtf16(u"下载已停止. Fenk 为您下载了 ")))
      << Lines().last().toStdString();
  EXPECT_EQ(m_questions.size(), 1) << "asked once";
  ExpectStoppedAndResumable(album);
}

TEST_F(WindowQuitTest, ClosingMidAlbumAndAnsweringNoKeepsBothRunning) {
  HookedFrame& frame = OpenWindow();
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  StartMidway(frame, album);
  m_answer = QMessageBox::No;
  EXPECT_FALSE(frame.close());
  EXPECT_EQ(m_questions.size(), 1);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_TRUE(frame.isVisible());
  EXPECT_EQ(Lines().last(), Completion(6));
  // Idle: the window closes without a question.
  EXPECT_TRUE(frame.close());
  EXPECT_EQ(m_questions.size(), 1);
}

// SIGTERM and SIGINT: the same as answering 是, without the question.
TEST_F(WindowQuitTest, AQuitSignalStopsRecordsAndClosesWithoutAsking) {
  for (const int signalNumber : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signalNumber);
    HookedFrame& frame = OpenWindow();
    CQuitSignals quitSignals;
    ASSERT_TRUE(quitSignals.IsActive());
    QObject::connect(&quitSignals, &CQuitSignals::quitRequested, &frame,
                     &CMainFrame::QuitWithoutAsking);
    const SiteAlbum& album = m_site->AlbumOfKind(1);
    StartMidway(frame, album);
    ASSERT_EQ(::raise(signalNumber), 0);
    ASSERT_TRUE(WaitUntil([&] { return !frame.isVisible(); }));
    EXPECT_TRUE(m_questions.isEmpty());
    ExpectStoppedAndResumable(album);
    CloseWindow();
    std::filesystem::remove_all(AlbumFolder(album));
    std::filesystem::remove(Home() + "/Fenk.album");
  }
}

// A quit signal while the question is open: the question goes, and the quit goes on.
TEST_F(WindowQuitTest, AQuitSignalWhileTheQuestionIsOpenQuitsAnyway) {
  HookedFrame& frame = OpenWindow();
  CQuitSignals quitSignals;
  QObject::connect(&quitSignals, &CQuitSignals::quitRequested, &frame,
                   &CMainFrame::QuitWithoutAsking);
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  StartMidway(frame, album);
  int asked = 0;
  frame.SetQuestionBox([&](QWidget*, const QString&, const QString&) {
    ++asked;
    // The box's own event loop: the signal arrives and closes the box, which answers "否".
    bool handled = false;
    QObject::connect(&quitSignals, &CQuitSignals::quitRequested, [&handled] { handled = true; });
    EXPECT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(WaitUntil([&] { return handled; }));
    return QMessageBox::No;
  });
  EXPECT_FALSE(frame.close());
  ASSERT_TRUE(WaitUntil([&] { return !frame.isVisible(); }));
  EXPECT_EQ(asked, 1);
  ExpectStoppedAndResumable(album);
}

// The window destroyed mid-album without a close (the program ending otherwise) still records
// the album as stopped.
TEST_F(WindowQuitTest, DestroyingTheWindowMidAlbumStillRecordsIt) {
  HookedFrame& frame = OpenWindow();
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  StartMidway(frame, album);
  CloseWindow();
  ExpectStoppedAndResumable(album);
}

// The program's own set-up: SIGINT closes the idle window; once the program has ended, the
// signals' handlers are those before.
class QuitSignalsAppTest : public test::AppFixture {};

TEST_F(QuitSignalsAppTest, TheStartedProgramClosesOnSigintAndGivesTheHandlersBack) {
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGINT, nullptr, &before), 0);
  CMainFrame& frame = Start();
  ASSERT_TRUE(frame.isVisible());
  ASSERT_EQ(::raise(SIGINT), 0);
  EXPECT_TRUE(test::WaitUntil([&] { return !frame.isVisible(); }));
  Stop();
  struct sigaction after {};
  ASSERT_EQ(::sigaction(SIGINT, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace fenk
