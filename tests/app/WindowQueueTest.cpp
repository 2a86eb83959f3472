// The window's download queue: albums and collections entered at once download one after
// another, each once; waiting albums can be removed and moved; Stop pauses and Start resumes;
// what waits outlives the window; albums of the catalogue are queued to be brought up to date.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <chrono>
#include <filesystem>

#include "app/DownloadQueue.h"
#include "app/DownloadQueuePane.h"
#include "engine/QueueFile.h"
#include "tests/app/DownloadFixture.h"
#include "tests/support/SiteCollections.h"

namespace fenk::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Hands albums and collection pages to the window's queue and checks the order of the rows, their
// states and what the server was asked for. SetUp adds the collection pages to the site; a test
// then opens the window, enters addresses, waits for the queue to run dry and compares. The
// server's request log is the proof that something was fetched once or not at all. Added latency
// keeps an album in flight while a test removes, moves or stops. The final test works on
// CDownloadQueue alone, without a window.
class WindowQueueTest : public DownloadFixture {
 protected:
  void SetUp() override {
    // The base has to go first: it sets up the site to which the collection pages are then added.
    DownloadFixture::SetUp();
    m_collections = AddCollectionPages(*m_site);
  }

  CDownloadQueue& Queue() { return Window().Queue(); }

  QStringList QueuedAddresses() {
    QStringList addresses;
    for (int row = 0; row < Queue().Size(); ++row) {
      addresses << Queue().Row(row).address;
    }
    return addresses;
  }

  std::vector<QueueState> States() {
    std::vector<QueueState> states;
    for (int row = 0; row < Queue().Size(); ++row) {
      states.push_back(Queue().Row(row).state);
    }
    return states;
  }

  // Until nothing waits, nothing is listed and no album downloads.
  bool WaitForQueue(int ms = 60000) {
    return WaitUntil(
        [this] {
          // No single condition is enough: the window can be idle between two albums, or while an
          // address is still to be listed. InFlight is negative when no row is downloading.
          return Window().PendingAddresses().isEmpty() && Queue().InFlight() < 0 &&
                 Window().GetDownloadState() == CMainFrame::DownloadState::Idle &&
                 Window().Worker().IsIdle();
        },
        ms);
  }

  size_t Requests(const std::string& address) const {
    std::string host;
    std::string target;
    SplitAddress(address, host, target);
    size_t count = 0;
    for (const SeenRequest& request : m_server.Requests()) {
      // Host and target must both match exactly, so two pages of one album are counted apart.
      count += request.host == host && request.target == target ? 1 : 0;
    }
    return count;
  }

  const SiteAlbum& AlbumAt(const std::string& address) const {
    for (const SiteAlbum& album : m_site->Albums()) {
      if (album.Address() == address) {
        return album;
      }
    }
    // An unknown address fails the test but still returns an album, because the function must give
    // back a valid reference. The checks that follow then run against the wrong album, so this
    // failure is the one to read first.
    ADD_FAILURE() << address;
    return m_site->Albums().front();
  }

  // Each page and each photo of the album was asked for once.
  void ExpectDownloadedOnce(const std::string& address) const {
    const SiteAlbum& album = AlbumAt(address);
    for (const std::string& page : album.pageAddresses) {
      EXPECT_EQ(Requests(page), 1u) << page;
    }
    for (const auto& photos : album.photoAddresses) {
      for (const std::string& photo : photos) {
        EXPECT_EQ(Requests(photo), 1u) << photo;
      }
    }
  }

  // The pane's context menu at a row, answered with the action of `text`.
  void ChooseFromMenu(int row, const QString& text) {
    CDownloadQueuePane& pane = Window().QueuePane();
    // Takes the place of the menu's own loop and picks by the exact text. It refers to `text`,
    // which lives just as long as this call; that suffices because the signal emitted below is
    // handled before the call returns. A null result stands for a menu closed without a choice.
    pane.SetMenuRunner([&text](QMenu& menu, const QPoint&) -> QAction* {
      for (QAction* action : menu.actions()) {
        if (action->text() == text) {
          return action;
        }
      }
      ADD_FAILURE() << text.toStdString();
      return nullptr;
    });
    QTableView& table = pane.Table();
    // The position is the middle of the row's first cell in the table's own coordinates, from
    // which the pane has to find the row again.
    const QPoint at = table.visualRect(Queue().index(row, 0)).center();
    emit table.customContextMenuRequested(at);
  }

  void KeyInQueue(int row, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTableView& table = Window().QueuePane().Table();
    // The pane's keys act on the current row, so it has to be set before the key is sent.
    table.setCurrentIndex(Queue().index(row, 0));
    QTest::keyClick(&table, key, modifiers);
  }

  SiteCollections m_collections;
};

TEST_F(WindowQueueTest, AlbumsAndCollectionsEnteredAtOnceDownloadEachAlbumOnceInOrder) {
  OpenWindow();
  const std::string empty = "http://www.douban.com/event/40404/";
  // The page links to a photo but to no album, so listing it succeeds and finds nothing.
  m_site->PutPage(empty, "<html><h1>没有相册</h1><a href=\"/photos/photo/1/\">x</a></html>");
  const SiteCollection& site = m_collections.smallSite;
  const SiteCollection& list = m_collections.memberAlbums;
  // Taken from the collection entered right after it, so the same album arrives twice: by itself
  // and through the list.
  const std::string& album = list.albums[1];
  const std::string after = m_site->AlbumOfKind(2).Address();
  // The site answers slowly: the listing must not hold the window.
  m_server.SetLatency(100ms);
  // The separators are mixed on purpose: a line break, two spaces, an empty line and one space.
  // They must yield five addresses and no empty ones.
  StartDownload(album + "\n" + list.address + "  " + empty + "\n\n" + after + " " + site.address);
  EXPECT_EQ(Queue().InFlight(), 0);
  // The album in third place of those pending needs no listing itself, yet it waits behind the two
  // pages before it. Otherwise it would overtake their albums and the order entered would be lost.
  EXPECT_EQ(Window().PendingAddresses(),
            (QStringList{Q(list.address), Q(empty), Q(after), Q(site.address)}));
  ASSERT_TRUE(WaitForQueue());

  // The expected order is built like the queue: the single album, the list's albums without that
  // one, the album entered after them, then the site's albums not yet present.
  QStringList expected{Q(album)};
  for (const std::string& listed : list.albums) {
    if (listed != album) {
      expected << Q(listed);
    }
  }
  expected << Q(after);
  for (const std::string& listed : site.albums) {
    if (!expected.contains(Q(listed))) {
      expected << Q(listed);
    }
  }
  EXPECT_EQ(QueuedAddresses(), expected);
  EXPECT_EQ(States(), std::vector<QueueState>(size_t(expected.size()), QueueState::Complete));
  for (const QString& address : expected) {
    ExpectDownloadedOnce(address.toStdString());
  }
  EXPECT_EQ(Requests(list.address), 1u);
  // The line counts the albums found on the page, including the one already queued, so it can be
  // greater than the number of rows added.
  EXPECT_TRUE(Lines().contains(
      Q("找到 " + std::to_string(list.albums.size()) + " 个相册 | URL: " + list.address)));
  EXPECT_TRUE(Lines().contains(Q("页面中没有找到相册 | URL: " + empty)));
  EXPECT_TRUE(Lines().contains(
      Q("找到 " + std::to_string(site.albums.size()) + " 个相册 | URL: " + site.address)));
  // One catalogue entry per row: an album reached by two ways is stored once.
  EXPECT_EQ(StoredAlbums().size(), size_t(expected.size()));
}

TEST_F(WindowQueueTest, SeveralAddressesPastedIntoTheBoxAllJoin) {
  OpenWindow();
  const std::string a = m_site->AlbumOfKind(1).Address();
  const std::string b = m_site->AlbumOfKind(2).Address();
  const std::string c = m_site->AlbumOfKind(3).Address();
  // Line breaks and a tab come from the clipboard into a box of one line; they have to survive as
  // separators or the three addresses would run together.
  QApplication::clipboard()->setText(Q("  " + a + "\n\n" + b + "\t " + c + "\n"));
  Box().clear();
  Box().setFocus();
  QTest::keyClick(&Box(), Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(&Box(), Qt::Key_Return);
  // The rows are there right after the key press, before any download has finished, and the box is
  // emptied for the next entry.
  EXPECT_EQ(QueuedAddresses(), (QStringList{Q(a), Q(b), Q(c)}));
  EXPECT_EQ(Box().text(), QString());
  ASSERT_TRUE(WaitForQueue());
  EXPECT_EQ(States(), std::vector<QueueState>(3, QueueState::Complete));
  for (const std::string& address : {a, b, c}) {
    ExpectDownloadedOnce(address);
  }
}

TEST_F(WindowQueueTest, WaitingAlbumsCanBeRemovedAndMovedButNotTheOneInFlight) {
  HookedFrame& frame = OpenWindow();
  // One photo at a time from a slow server keeps the first album downloading during the steps
  // below, which depend on row 0 being in flight.
  frame.Settings().ParallelDownloads = 1;
  m_server.SetLatency(60ms);
  QStringList addresses;
  for (const int kind : {1, 2, 3, 4}) {
    addresses << Q(m_site->AlbumOfKind(kind).Address());
  }
  frame.TakeAddresses(addresses);
  ASSERT_EQ(Queue().InFlight(), 0);
  const QStringList before = QueuedAddresses();

  // The album downloading stays where it is and in the queue.
  KeyInQueue(0, Qt::Key_Delete);
  KeyInQueue(0, Qt::Key_Down, Qt::ControlModifier);
  // Row 1 is itself waiting, but moving it up would push it before the album in flight, so this
  // has to be refused as well.
  KeyInQueue(1, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(QueuedAddresses(), before);

  // Ctrl+Up and the menu's "下移" move a waiting album; Delete and the menu remove one.
  KeyInQueue(2, Qt::Key_Up, Qt::ControlModifier);  // 1 3 2 4
  EXPECT_EQ(QueuedAddresses(),
            (QStringList{addresses[0], addresses[2], addresses[1], addresses[3]}));
  EXPECT_EQ(Window().QueuePane().CurrentRow(), 1) << "the keyboard follows the album moved";
  ChooseFromMenu(1, QString::fromUtf16(u"下移"));  // 1 2 3 4
  EXPECT_EQ(QueuedAddresses(), addresses);
  KeyInQueue(3, Qt::Key_Down, Qt::ControlModifier);  // the last goes no further
  EXPECT_EQ(QueuedAddresses(), addresses);
  ChooseFromMenu(3, QString::fromUtf16(u"上移"));  // 1 2 4 3
  // Row 1 is the second album here, so the order 1 2 4 3 becomes 1 4 3; in the next step row 2 is
  // the third album.
  KeyInQueue(1, Qt::Key_Delete);                   // 1 4 3
  EXPECT_EQ(QueuedAddresses(), (QStringList{addresses[0], addresses[3], addresses[2]}));
  ChooseFromMenu(2, QString::fromUtf16(u"从队列中移除"));  // 1 4
  EXPECT_EQ(QueuedAddresses(), (QStringList{addresses[0], addresses[3]}));

  ASSERT_TRUE(WaitForQueue());
  EXPECT_EQ(States(), std::vector<QueueState>(2, QueueState::Complete));
  // The albums removed were never asked for; the others downloaded in the order left.
  for (const int kind : {2, 3}) {
    EXPECT_EQ(Requests(m_site->AlbumOfKind(kind).pageAddresses[0]), 0u) << kind;
  }
  const std::vector<AlbumInfo> stored = StoredAlbums();
  // The catalogue is filled in the order of download, so its entries show that album 1 came before
  // album 4.
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].Name, Utf8ToUtf16(*m_site->AlbumOfKind(1).title));
  EXPECT_EQ(stored[1].Name, Utf8ToUtf16(*m_site->AlbumOfKind(4).title));
}

TEST_F(WindowQueueTest, StopPausesTheQueueAndStartWithAnEmptyBoxResumesIt) {
  HookedFrame& frame = OpenWindow();
  frame.Settings().ParallelDownloads = 1;
  m_server.SetLatency(60ms);
  const std::string a = m_site->AlbumOfKind(1).Address();
  const std::string b = m_site->AlbumOfKind(2).Address();
  bool stopped = false;
  frame.afterNotification = [&](const Notification& n) {
    // Stopping from within the first log line guarantees that the album is in flight at that
    // moment. The flag is needed after the resume too: without it the first line of the second
    // album would stop the queue again.
    if (n.message == WMU_DOWNLOAD_LOG && !stopped) {
      stopped = true;
      frame.Command(ID_STOP_DOWNLOAD)->trigger();
    }
  };
  frame.TakeAddresses({Q(a), Q(b)});
  // Waits for the window and not for the queue, as a paused queue keeps its second album waiting.
  ASSERT_TRUE(WaitForIdle());
  QApplication::processEvents();  // the turn the next album would have taken
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(frame.QueuePaused());
  EXPECT_EQ(States(), (std::vector<QueueState>{QueueState::Stopped, QueueState::Waiting}));
  EXPECT_EQ(Requests(m_site->AlbumOfKind(2).pageAddresses[0]), 0u);
  EXPECT_EQ(Queue().data(Queue().index(0, CDownloadQueue::kStateColumn), Qt::DisplayRole),
            QString::fromUtf16(u"已停止"));

  // Start takes what is in the box first; it resumes the queue only when the box is empty.
  Box().clear();
  frame.Command(ID_START_DOWNLOAD)->trigger();
  EXPECT_FALSE(frame.QueuePaused());
  // The resume goes on with the next waiting row. The album that was stopped stays as it is, which
  // the states after the wait confirm.
  EXPECT_EQ(Queue().InFlight(), 1);
  ASSERT_TRUE(WaitForQueue());
  EXPECT_EQ(States(), (std::vector<QueueState>{QueueState::Stopped, QueueState::Complete}));
  ExpectDownloadedOnce(b);
  // With nothing waiting, an empty box asks for an address as before.
  frame.Output().ClearLines();
  frame.Command(ID_START_DOWNLOAD)->trigger();
  EXPECT_EQ(Lines(), QStringList{Q(EnterAddressLine())});
}

TEST_F(WindowQueueTest, WhatWaitsOutlivesTheWindowTheAlbumInFlightAmongIt) {
  HookedFrame& frame = OpenWindow();
  frame.Settings().ParallelDownloads = 1;
  m_server.SetLatency(60ms);
  QStringList addresses;
  for (const int kind : {1, 2}) {
    addresses << Q(m_site->AlbumOfKind(kind).Address());
  }
  const SiteCollection& event = m_collections.event;
  addresses << Q(event.address);
  bool saved = false;
  frame.afterNotification = [&](const Notification& n) {
    saved = saved || n.message == WMU_DOWNLOAD_LOG;
  };
  frame.TakeAddresses(addresses);
  // The first log line means that the album is partly fetched, which is the moment at which the
  // window has to be closed.
  ASSERT_TRUE(WaitUntil([&] { return saved; }));
  // Closed mid-album: the album in flight comes first of what is kept, then what waited; the
  // collection is kept as its albums, or as itself when it had not been listed yet.
  frame.afterNotification = nullptr;
  CloseWindow();
  const std::string file = Home() + "/" + kQueueFileName;
  const QueueFileRead kept = LoadQueueFile(file);
  ASSERT_FALSE(kept.damaged);
  ASSERT_GE(kept.queue.albums.size(), 2u);
  EXPECT_EQ(Q(kept.queue.albums[0].address), addresses[0]);
  EXPECT_EQ(Q(kept.queue.albums[1].address), addresses[1]);
  // If the collection was not listed yet, two albums and one address are kept, 3 in all. If it
  // was, its albums take its place, which gives 2 plus their number.
  EXPECT_EQ(kept.queue.albums.size() + kept.queue.unlisted.size(),
            kept.queue.unlisted.empty() ? 2 + event.albums.size() : 3u);
  // A close is no pause, so the next window starts on the queue by itself, as the wait after
  // OpenWindow requires.
  EXPECT_FALSE(kept.queue.paused);

  m_server.SetLatency(0ms);
  OpenWindow();
  ASSERT_TRUE(WaitForQueue());
  QStringList expected = addresses.mid(0, 2);
  for (const std::string& album : event.albums) {
    // An album of the collection that is already queued gets no second row.
    if (!expected.contains(Q(album))) {
      expected << Q(album);
    }
  }
  EXPECT_EQ(QueuedAddresses(), expected);
  EXPECT_EQ(States(), std::vector<QueueState>(size_t(expected.size()), QueueState::Complete));
  // The album stopped at the close went on: every photo of it is in its folder.
  const SiteAlbum& first = m_site->AlbumOfKind(1);
  // Part of these photos was saved before the close and the rest after it, so both pages are
  // checked in full.
  for (const auto& names : first.photoNames) {
    for (const std::string& name : names) {
      EXPECT_TRUE(fs::exists(AlbumFolder(first) + "/" + name)) << name;
    }
  }
  CloseWindow();
  EXPECT_FALSE(fs::exists(file)) << "nothing waits, so nothing is kept";
}

TEST_F(WindowQueueTest, ADamagedQueueFileGivesAnEmptyQueueAndALineAndIsKept) {
  const std::string file = Home() + "/" + kQueueFileName;
  // Counts up with each round, so each window downloads a different album. The catalogue persists
  // between rounds, and a known address would bring up the question.
  int kind = 0;
  // Three kinds of damage: JSON that breaks off, bytes that are no JSON at all, and well-formed
  // JSON with an object where the albums should be a list. The second needs its length of 10
  // given, because the zero byte would otherwise end the string after two bytes.
  for (const std::string& damage :
       {std::string("{\"albums\": [{\"address\": "), std::string("\xff\xfe\0garbage", 10),
        std::string("{\"albums\": {}}")}) {
    // Written before the window opens, as this is when the queue file is read; closing at the end
    // of the round makes room for the next one.
    WriteFile(file, damage);
    OpenWindow();
    EXPECT_EQ(Queue().Size(), 0);
    EXPECT_EQ(Lines(), QStringList{Q(QueueFileDamagedLine(file + ".damaged"))});
    // The bytes must be the same as those written, so that nothing of the user's queue is lost by
    // setting the file aside.
    EXPECT_EQ(ReadFile(file + ".damaged"), damage);
    // The window works on: an album entered now downloads.
    ASSERT_TRUE(Download(m_site->AlbumOfKind(++kind).Address()));
    EXPECT_EQ(States(), std::vector<QueueState>{QueueState::Complete});
    CloseWindow();
  }
}

TEST_F(WindowQueueTest, CheckingForUpdatesQueuesTheChosenAlbumsToFetchOnlyWhatTheyLack) {
  HookedFrame& frame = OpenWindow();
  QStringList addresses;
  for (const int kind : {1, 2, 3}) {
    addresses << Q(m_site->AlbumOfKind(kind).Address());
  }
  frame.TakeAddresses(addresses);
  ASSERT_TRUE(WaitForQueue());
  ASSERT_EQ(ListedAlbums().size(), 3);
  // A photo of the third album went missing from its folder.
  const SiteAlbum& third = m_site->AlbumOfKind(3);
  fs::remove(AlbumFolder(third) + "/" + third.photoNames[1][0]);
  // Clears the log of the first downloads, so that the counts below cover the update alone.
  m_server.ClearRequests();

  // The second and the third chosen in the list; the menu of the third.
  QTreeWidgetItem* root = frame.AlbumView().RootItem();
  CViewTree& tree = frame.AlbumView().Tree();
  tree.setCurrentItem(root->child(1));
  // Setting the current item has selected the second album; this adds the third to the selection.
  // The menu is then opened on the third and must act on both.
  root->child(2)->setSelected(true);
  frame.AlbumView().SetMenuRunner([](QMenu& menu, const QPoint&) -> QAction* {
    for (QAction* action : menu.actions()) {
      if (action->text() == QString::fromUtf16(u"检查更新")) {
        return action;
      }
    }
    return nullptr;
  });
  const QPoint at = tree.visualItemRect(root->child(2)).center();
  // The event is sent to the viewport, whose coordinates visualItemRect uses, along with the same
  // point on the screen.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
  QApplication::sendEvent(tree.viewport(), &menu);
  // The three finished rows stay and two are added. An earlier finished download of the same
  // address does not keep an update out of the queue.
  ASSERT_EQ(Queue().Size(), 5);
  for (int row = 3; row < 5; ++row) {
    // Row 3 holds the second address and row 4 the third: the row number less 2 is the index.
    EXPECT_EQ(Queue().Row(row).address, addresses[row - 2]) << row;
    EXPECT_TRUE(Queue().Row(row).update) << row;
    EXPECT_FALSE(Queue().Row(row).name.isEmpty()) << "named from the catalogue at once";
  }
  ASSERT_TRUE(WaitForQueue());
  EXPECT_EQ(States(), std::vector<QueueState>(5, QueueState::Complete));
  // Only the photo missing was fetched.
  size_t photos = 0;
  for (const SeenRequest& request : m_server.Requests()) {
    // Photos are told from pages by their ending. The album pages may be read again to find what
    // is new, so they are not counted.
    photos += request.target.find(".jpg") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(photos, 1u);
  EXPECT_EQ(Requests(third.photoAddresses[1][0]), 1u);

  // "检查所有相册的更新" of the 程序 menu: every album, in catalogue order.
  frame.Command(ID_CHECK_ALL_UPDATES)->trigger();
  // Five rows and one for each of the three catalogued albums make 8, although two of them were
  // updated just before.
  ASSERT_EQ(Queue().Size(), 8);
  for (int row = 5; row < 8; ++row) {
    EXPECT_EQ(Queue().Row(row).address, addresses[row - 5]) << row;
    EXPECT_TRUE(Queue().Row(row).update) << row;
  }
  ASSERT_TRUE(WaitForQueue());
}

TEST_F(WindowQueueTest, AnAlbumWhoseFolderIsGoneIsSkippedByTheUpdateNotMadeAgain) {
  HookedFrame& frame = OpenWindow();
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  frame.TakeAddresses({Q(album.Address())});
  ASSERT_TRUE(WaitForQueue());
  ASSERT_EQ(ListedAlbums().size(), 1);
  const std::string folder = AlbumFolder(album);
  fs::remove_all(folder);
  m_server.ClearRequests();

  // The update reaches the download: a plain download would make the folder again.
  frame.Command(ID_CHECK_ALL_UPDATES)->trigger();
  // The album is still in the catalogue, so the command queues it; that the folder is gone comes
  // out when its turn arrives.
  ASSERT_EQ(Queue().Size(), 2);
  EXPECT_TRUE(Queue().Row(1).update);
  ASSERT_TRUE(WaitForQueue());
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(m_server.Requests().empty()) << "nothing is asked of the site";
  // A skipped update does not count as complete, so the row shows that this album was not brought
  // up to date.
  EXPECT_EQ(Queue().Row(1).state, QueueState::Incomplete);
  // The filter keeps the lines that contain this beginning, and exactly one must remain: the skip
  // is told once.
  EXPECT_TRUE(Lines().filter(QString::fromUtf16(u"相册文件夹不存在, 跳过更新: ")).size() == 1)
      << Lines().join('\n').toStdString();
  EXPECT_EQ(ListedAlbums().size(), 1) << "the album stays listed";
}

TEST(DownloadQueueTest, OnlyWaitingRowsMoveOrLeaveAndTheRowInFlightIsKeptAsWaiting) {
  CDownloadQueue queue;
  std::vector<QueueRow> rows(4);
  for (int i = 0; i < 4; ++i) {
    rows[size_t(i)].address = QStringLiteral("https://a/album/%1/").arg(i);
  }
  rows[3].update = true;
  queue.Append(rows);
  // The states set up the cases: row 0 is finished, row 1 in flight, rows 2 and 3 waiting. The
  // finished row and the one in flight must refuse both kinds of change.
  queue.SetState(0, QueueState::Complete);
  queue.SetState(1, QueueState::Downloading);
  queue.SetCounts(1, 3, 12);
  queue.SetName(1, QStringLiteral("旅行"));
  EXPECT_FALSE(queue.Remove(0));
  EXPECT_FALSE(queue.Remove(1));
  EXPECT_FALSE(queue.Move(1, 1));
  // The next two moves would go past the last row, 3 + 1 and 2 + 2 both being 4 in a queue of
  // four; they are refused and not cut short.
  EXPECT_FALSE(queue.Move(3, 1));
  EXPECT_FALSE(queue.Move(2, 2));
  EXPECT_FALSE(queue.Move(2, -1)) << "not before the album in flight";
  // Swaps the two waiting rows, so the order is now 0, 1, 3, 2. The checks below count rows in
  // this order.
  EXPECT_TRUE(queue.Move(3, -1));
  EXPECT_EQ(queue.Row(2).address, QStringLiteral("https://a/album/3/"));
  EXPECT_EQ(queue.InFlight(), 1);
  EXPECT_EQ(queue.NextWaiting(), 2);
  EXPECT_EQ(queue.data(queue.index(1, CDownloadQueue::kNameColumn), Qt::DisplayRole), "旅行");
  // A row without a name shows its address in the name column.
  EXPECT_EQ(queue.data(queue.index(2, CDownloadQueue::kNameColumn), Qt::DisplayRole),
            "https://a/album/3/");
  EXPECT_EQ(queue.data(queue.index(1, CDownloadQueue::kPhotosColumn), Qt::DisplayRole), "3 / 12");
  // 3 of 12 photos are 25 percent; the row below has no counts yet and gives -1, which is distinct
  // from a progress of 0.
  EXPECT_EQ(
      queue.data(queue.index(1, CDownloadQueue::kProgressColumn), CDownloadQueue::kProgressRole),
      25);
  EXPECT_EQ(
      queue.data(queue.index(3, CDownloadQueue::kProgressColumn), CDownloadQueue::kProgressRole),
      -1);
  // The finished row is left out, and the others follow in the order after the move. The album in
  // flight is kept like a waiting one, so it is taken up again after a restart, and the update
  // flag has moved along with its row.
  const std::vector<QueuedAlbum> kept = queue.Unfinished();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0], (QueuedAlbum{u"https://a/album/1/", u"旅行", false}));
  EXPECT_EQ(kept[1], (QueuedAlbum{u"https://a/album/3/", u"", true}));
  EXPECT_EQ(kept[2], (QueuedAlbum{u"https://a/album/2/", u"", false}));
  EXPECT_TRUE(queue.Remove(2));
  // A finished row still counts as present. The same address with the other flag does not, so an
  // update can join a queue that already holds the plain download.
  EXPECT_TRUE(queue.Contains(QStringLiteral("https://a/album/0/"), false));
  EXPECT_FALSE(queue.Contains(QStringLiteral("https://a/album/0/"), true));
}

}  // namespace
}  // namespace fenk::test
