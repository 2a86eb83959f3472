// The window as a user watches a download: the album listed and shown at once, its thumbnails
// arriving in album order while it downloads, the page bar, and what is made of the address
// the user typed or pasted.
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>

#include "app/AddressInput.h"
#include "app/DesktopNotifier.h"
#include "app/DownloadProgress.h"
#include "app/DownloadQueue.h"
#include "tests/app/DownloadFixture.h"

namespace fenk {
namespace {

using test::HookedFrame;
using test::Q;
using test::SiteAlbum;
using test::WaitUntil;
using namespace std::chrono_literals;

class WindowDownloadManagerTest : public test::DownloadFixture {
 protected:
  void TearDown() override {
    Release();  // a failed test must not leave a request held
    DownloadFixture::TearDown();
  }

  // The photo is answered only once Release is called.
  void HoldPhoto(const std::string& address) {
    m_server.Handle(std::string(test::AlbumSite::kPhotoHost), address.substr(address.find('/', 7)),
                    [this, gate = m_gate.get_future().share()](const test::SeenRequest& request) {
                      gate.wait_for(30s);
                      return test::AlbumSiteReply(*m_site, request);
                    });
  }
  void Release() {
    if (!m_bReleased) {
      m_bReleased = true;
      m_gate.set_value();
    }
  }

  // The view's captions in the order it shows them.
  QStringList ViewRows() {
    QStringList names;
    for (int row = 0; row < Window().View()->Thumbs().rowCount(); ++row) {
      names << Window().View()->Thumbs().Item(row).name;
    }
    return names;
  }

  // The window with a context menu open over it, as a user sees it ($FENK_SNAPSHOT_DIR, for
  // the README). The menu is a window of its own: it is drawn into the window's picture.
  void SaveMenuPicture(QMenu& menu, const QPoint& globalPos, const QString& name) {
    menu.popup(globalPos);
    QApplication::processEvents();
    QImage picture = Window().grab().toImage();
    QPainter painter(&picture);
    painter.drawPixmap(Window().mapFromGlobal(menu.pos()), menu.grab());
    painter.end();
    menu.hide();
    const char* pictures = std::getenv("FENK_SNAPSHOT_DIR");
    EXPECT_TRUE(picture.save(
        QString::fromLocal8Bit(pictures != nullptr ? pictures : test::TestRoot().c_str()) + "/" +
        name));
  }

  QTreeWidgetItem* CurrentListItem() { return Window().AlbumView().Tree().currentItem(); }

  std::promise<void> m_gate;
  bool m_bReleased = false;
};

TEST_F(WindowDownloadManagerTest, TheAlbumIsListedShownAndFilledInAlbumOrderWhileItDownloads) {
  HookedFrame& frame = OpenWindow();
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  const QString title = Q(*album.title);
  HoldPhoto(album.photoAddresses[1][2]);     // the album's last photo
  std::vector<std::pair<int, int>> pageBar;  // value and maximum, after each notification
  frame.afterNotification = [&](const Notification&) {
    const QProgressBar& bar = frame.Progress().PageBar();
    if (!bar.isHidden()) {
      pageBar.emplace_back(bar.value(), bar.maximum());
    }
  };

  StartDownload(album.Address());
  EXPECT_EQ(ListedAlbums(), QStringList{Q(album.Address()) + QString::fromUtf16(u" (正在下载)")})
      << "listed before the first page has come";

  // Everything but the held photo arrives: the view, turned to the album, shows it.
  ASSERT_TRUE(WaitUntil([&] {
    return ViewRows().size() == 5 && frame.View()->State() == CFenkView::LoaderState::Idle;
  }));
  EXPECT_EQ(frame.GetDownloadState(), CMainFrame::DownloadState::Downloading);
  EXPECT_EQ(frame.View()->Folder(), Q(AlbumFolder(album)));
  EXPECT_EQ(ViewRows(), (QStringList{Q(album.photoNames[0][0]), Q(album.photoNames[0][1]),
                                     Q(album.photoNames[0][2]), Q(album.photoNames[1][0]),
                                     Q(album.photoNames[1][1])}));
  EXPECT_EQ(ListedAlbums(), QStringList{title + QString::fromUtf16(u" (正在下载)")});
  EXPECT_EQ(CurrentListItem(), frame.AlbumView().DownloadingItem());
  EXPECT_TRUE(frame.Progress().TextWithoutSpeed().endsWith(
      QString::fromUtf16(u"| 第 2 页 | 已保存 5 张 | 失败 0 张")));
  EXPECT_TRUE(frame.Progress().text().contains(QString::fromUtf16(u" | 速度 ")));
  // The picture of a download in progress ($FENK_SNAPSHOT_DIR, for the README).
  const char* pictures = std::getenv("FENK_SNAPSHOT_DIR");
  EXPECT_TRUE(frame.grab().save(
      QString::fromLocal8Bit(pictures != nullptr ? pictures : test::TestRoot().c_str()) +
      QStringLiteral("/window-downloading.png")));

  Release();
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(ListedAlbums(), QStringList{title});
  EXPECT_EQ(CAlbumListView::AlbumOf(CurrentListItem()), frame.AlbumManager().Albums()[0].get());
  EXPECT_EQ(ShownPhotos(), PhotoNames(album));
  // Each page's bar counts that page's three photos from none to all.
  EXPECT_NE(std::find(pageBar.begin(), pageBar.end(), std::make_pair(3, 3)), pageBar.end());
  EXPECT_EQ(pageBar.back(), std::make_pair(3, 3));
  EXPECT_TRUE(std::all_of(pageBar.begin(), pageBar.end(),
                          [](const auto& bar) { return bar.second == 3 && bar.first <= 3; }));
  EXPECT_TRUE(frame.Progress().PageBar().isHidden());
}

// An album downloaded again carries the mark on its own item; no second item appears.
TEST_F(WindowDownloadManagerTest, AnAlbumDownloadedAgainIsMarkedInItsOwnPlace) {
  HookedFrame& frame = OpenWindow();
  const SiteAlbum& album = m_site->AlbumOfKind(2);
  ASSERT_TRUE(Download(album.Address()));
  const QString title = Q(*album.title);
  ASSERT_EQ(ListedAlbums(), QStringList{title});
  m_answer = QMessageBox::Yes;
  StartDownload(album.Address());
  EXPECT_EQ(ListedAlbums(), QStringList{title + QString::fromUtf16(u" (正在下载)")});
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(ListedAlbums(), QStringList{title});
  EXPECT_EQ(frame.AlbumManager().Albums().size(), 1u);
}

// What users paste: blanks around an address, the box's own "http://", nothing at all.
TEST_F(WindowDownloadManagerTest, ABoxWithoutAnAddressAsksForOneAndSendsNothing) {
  HookedFrame& frame = OpenWindow();
  for (const QString& typed : {QString(), QStringLiteral("http://"), QStringLiteral("  https:// "),
                               QString::fromUtf16(u" \u3000\n")}) {
    frame.Output().ClearLines();
    Box().setText(typed);
    QTest::keyClick(&Box(), Qt::Key_Return);
    EXPECT_EQ(Lines(), QStringList{QString::fromUtf16(kEnterAddressLine)}) << typed.toStdString();
    EXPECT_EQ(frame.GetDownloadState(), CMainFrame::DownloadState::Idle) << typed.toStdString();
  }
  EXPECT_EQ(m_server.RequestCount(), 0u);

  const SiteAlbum& album = m_site->AlbumOfKind(1);
  ASSERT_TRUE(Download("  " + album.Address() + " \n"));
  // The address downloaded, tidied, is the one the queue lists; the box is ready for the next.
  ASSERT_EQ(Window().Queue().Size(), 1);
  EXPECT_EQ(Window().Queue().Row(0).address, Q(album.Address()));
  EXPECT_EQ(Box().text(), QString());
  EXPECT_EQ(Lines(), AlbumLines(album) << Completion(6));
}

// The keys work from anywhere in the window: Ctrl+Enter starts what the box holds, Esc stops.
TEST_F(WindowDownloadManagerTest, CtrlEnterStartsAndEscapeStopsFromAnywhereInTheWindow) {
  HookedFrame& frame = OpenWindow();
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  HoldPhoto(album.photoAddresses[0][0]);
  Box().setText(Q(album.Address()));
  frame.View()->setFocus();
  QTest::keyClick(frame.windowHandle(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(frame.GetDownloadState(), CMainFrame::DownloadState::Downloading);
  ASSERT_TRUE(WaitUntil([this] { return m_server.RequestCount() >= 2; }));  // the photo is asked
  frame.AlbumView().Tree().setFocus();
  QTest::keyClick(frame.windowHandle(), Qt::Key_Escape);
  EXPECT_EQ(frame.Progress().text(), QString::fromUtf16(u"正在停止…"));
  Release();
  ASSERT_TRUE(WaitForIdle());
  EXPECT_TRUE(Lines().last().startsWith(QString::fromUtf16(u"下载已停止.")))
      << Lines().join(QLatin1Char('\n')).toStdString();
}

// From the album's menu: resume fetches only what the folder lacks, without the question;
// remove asks, then takes the album out of the list and the catalogue, its photos left alone.
TEST_F(WindowDownloadManagerTest, TheAlbumMenuResumesWhatIsMissingAndRemovesWithoutDeleting) {
  HookedFrame& frame = OpenWindow();
  const SiteAlbum& album = m_site->AlbumOfKind(2);
  ASSERT_TRUE(Download(album.Address()));
  QString choice;
  bool pictured = false;
  frame.AlbumView().SetMenuRunner([&](QMenu& menu, const QPoint& at) -> QAction* {
    if (!pictured) {
      pictured = true;
      SaveMenuPicture(menu, at, QStringLiteral("window-album-menu.png"));
    }
    for (QAction* action : menu.actions()) {
      if (action->text() == choice) {
        return action;
      }
    }
    return nullptr;
  });
  auto rightClickAlbum = [&](const QString& pick) {
    choice = pick;
    CViewTree& tree = frame.AlbumView().Tree();
    const QPoint at = tree.visualItemRect(frame.AlbumView().RootItem()->child(0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree.viewport(), &event);
  };

  ASSERT_EQ(ShownPhotos(), PhotoNames(album));  // every tile made, for the picture
  rightClickAlbum(QString());                   // the menu, pictured, and nothing chosen
  ASSERT_TRUE(pictured);
  EXPECT_EQ(frame.GetDownloadState(), CMainFrame::DownloadState::Idle);

  const std::string folder = AlbumFolder(album);
  const std::string missing = folder + "/" + album.photoNames[1][1];
  ASSERT_TRUE(std::filesystem::remove(missing));
  m_server.ClearRequests();
  rightClickAlbum(QString::fromUtf16(u"重新下载未完成的图片"));
  ASSERT_TRUE(WaitForIdle());
  EXPECT_TRUE(m_questions.isEmpty());
  size_t photoRequests = 0;
  for (const test::SeenRequest& request : m_server.Requests()) {
    photoRequests += request.host == test::AlbumSite::kPhotoHost ? 1 : 0;
  }
  EXPECT_EQ(photoRequests, 1u);
  EXPECT_TRUE(std::filesystem::exists(missing));
  EXPECT_EQ(ListedAlbums(), QStringList{Q(*album.title)});

  m_answer = QMessageBox::No;
  rightClickAlbum(QString::fromUtf16(u"从列表中移除"));
  ASSERT_EQ(m_questions.size(), 1);
  EXPECT_TRUE(m_questions[0].contains(Q(*album.title)));
  EXPECT_EQ(ListedAlbums().size(), 1);
  m_answer = QMessageBox::Yes;
  rightClickAlbum(QString::fromUtf16(u"从列表中移除"));
  EXPECT_TRUE(ListedAlbums().isEmpty());
  EXPECT_TRUE(frame.AlbumManager().Albums().empty());
  EXPECT_TRUE(StoredAlbums().empty()) << "the catalogue file no longer has it";
  EXPECT_EQ(ShownPhotos(), PhotoNames(album)) << "the photos stay";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            7)
      << "six photos and the album's record";
}

// An album that ends while the user works in another window is told to the desktop.
TEST_F(WindowDownloadManagerTest, AnAlbumThatEndsBehindAnotherWindowIsToldToTheDesktop) {
  HookedFrame& frame = OpenWindow();
  QStringList told;
  frame.SetDesktopNotify([&told](const QString& summary, const QString& body) {
    told << summary + QLatin1Char('|') + body;
  });
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  ASSERT_TRUE(Download(album.Address()));
  EXPECT_EQ(
      told,
      QStringList{
          QString::fromUtf16(u"相册下载完成|%1\n已保存 6 张, 失败 0 张").arg(Q(*album.title))});

  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  ASSERT_TRUE(Download(m_site->AlbumOfKind(2).Address()));
  EXPECT_EQ(told.size(), 1) << "the user watched it end";
}

TEST(DesktopNotifierTest, WithoutASessionBusNothingIsSentAndNothingFails) {
  EXPECT_FALSE(NotifyDesktop(QStringLiteral("summary"), QStringLiteral("body")));
}

TEST(AddressInputTest, AddressesAreTrimmedAndGetHttpsWhenTheyNameNoScheme) {
  const struct {
    const char16_t* typed;
    std::optional<QString> tidy;
  } cases[] = {
      {u"", std::nullopt},
      {u"http://", std::nullopt},
      {u"https://  ", std::nullopt},
      {u"\t\u3000", std::nullopt},
      {u" http://www.douban.com/photos/album/1/\n",
       QStringLiteral("http://www.douban.com/photos/album/1/")},
      {u"www.douban.com/photos/album/1/", QStringLiteral("https://www.douban.com/photos/album/1/")},
      {u"\u3000douban.com/online/2/album/3/ ",
       QStringLiteral("https://douban.com/online/2/album/3/")},
      {u"HTTPS://www.douban.com/photos/album/1/",
       QStringLiteral("HTTPS://www.douban.com/photos/album/1/")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TidyAlbumAddress(QString::fromUtf16(c.typed)), c.tidy)
        << QString::fromUtf16(c.typed).toStdString();
  }
}

TEST(DownloadProgressTest, SpeedsAreSaidInTheUnitThatFits) {
  EXPECT_EQ(SpeedText(0), "0 B/s");
  EXPECT_EQ(SpeedText(1023), "1023 B/s");
  EXPECT_EQ(SpeedText(1536), "1.5 KB/s");
  EXPECT_EQ(SpeedText(5.5 * 1024 * 1024), "5.5 MB/s");
}

}  // namespace
}  // namespace fenk
