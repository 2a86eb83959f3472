// Downloads from the window: the start commands, the lines of the pane, the album in the
// catalogue, the list and the view, known and invalid addresses, and the proxy setting.
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidgetItem>
#include <filesystem>

#include "app/DownloadProgress.h"
#include "tests/app/DownloadFixture.h"
#include "ui/OptionPropertySheet.h"

namespace fenk {
namespace {

using test::HookedFrame;
using test::Q;
using test::SiteAlbum;
using test::WaitUntil;
namespace fs = std::filesystem;

// Opens the main window against a local test server and checks what a download leaves in the
// output pane, the progress text, the catalogue, the album list and the photo view. A test starts
// a download from the address box or through the fixture, waits until the window is idle, and
// compares the result with lines, names and bytes derived from the site's album. The server's
// request log shows whether anything was sent and in what form. Settings are changed either
// directly or through the settings dialog, which a modal runner clicks through without blocking
// the test, and they take effect with the download started next.
class WindowDownloadTest : public test::DownloadFixture {
 protected:
  QAction& StartButton() { return *Window().Command(ID_START_DOWNLOAD); }
  QAction& StopButton() { return *Window().Command(ID_STOP_DOWNLOAD); }

  // Start, stop and the box as a running download (or none) leaves them: the box and Start stay
  // open, as what is entered joins the queue.
  void ExpectControls(bool downloading) {
    EXPECT_TRUE(Box().isEnabled());
    EXPECT_TRUE(StartButton().isEnabled());
    EXPECT_EQ(StopButton().isEnabled(), downloading);
    // The progress pane is shown for the length of a download and hidden again afterwards, so its
    // visibility follows the same flag as Stop.
    EXPECT_EQ(Window().Progress().isVisible(), downloading);
  }
};

TEST_F(WindowDownloadTest, TheAddressBoxCommandAsksForAnAddressWhenEmptyAndStartsWithText) {
  HookedFrame& frame = OpenWindow();
  ExpectControls(false);
  // A line already in the pane tells the two outcomes apart: the prompt for an address is appended
  // below it, while a real start clears the pane.
  frame.Output().AppendLine(QStringLiteral("an earlier line"));
  Box().clear();
  QTest::keyClick(&Box(), Qt::Key_Return);
  EXPECT_EQ(Lines(), (QStringList{"an earlier line", QString::fromUtf16(u"请输入相册地址.")}));
  // An empty box must not get as far as the engine: no state change, no busy worker and no
  // request.
  EXPECT_EQ(frame.GetDownloadState(), CMainFrame::DownloadState::Idle);
  EXPECT_TRUE(frame.Worker().IsIdle());
  EXPECT_EQ(m_server.RequestCount(), 0u);

  const SiteAlbum& album = m_site->AlbumOfKind(1);
  Box().setText(Q(album.Address()));
  QTest::keyClick(&Box(), Qt::Key_Return);
  // No wait stands between the key press and these checks, so they see what the start itself does:
  // the pane loses both old lines at once, and the progress text already names the address.
  EXPECT_EQ(Lines(), QStringList()) << "emptied before the first engine line";
  EXPECT_EQ(frame.GetDownloadState(), CMainFrame::DownloadState::Downloading);
  ExpectControls(true);
  EXPECT_TRUE(frame.Progress().text().contains(Q(album.Address())));
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(Lines(), AlbumLines(album) << Completion(6));
  ExpectControls(false);
}

TEST_F(WindowDownloadTest, ATwoPageAlbumIsShownListedAndCatalogued) {
  HookedFrame& frame = OpenWindow();
  const SiteAlbum& album = m_site->AlbumOfKind(2);
  QStringList progress;
  // The progress text is sampled while notifications arrive, because the pane is hidden again by
  // the time Download returns. The text is taken without the speed, which would differ from run to
  // run.
  frame.afterNotification = [&](const Notification&) {
    if (frame.Progress().isVisible()) {
      progress << frame.Progress().TextWithoutSpeed();
    }
  };
  ASSERT_TRUE(Download(album.Address()));

  // Every photo line, the next-page line, then the album's end and the worker's stop.
  EXPECT_EQ(Lines(), AlbumLines(album) << Completion(6));
  // The title is optional, as the site also has an untitled album, so it may be dereferenced only
  // for an album known to have one.
  const QString title = Q(*album.title);
  ASSERT_FALSE(progress.isEmpty());
  // The last sample is the state at the album's end: two pages of three photos each, so page 2
  // with 3 + 3 = 6 saved and none failed.
  EXPECT_EQ(progress.back(),
            QString::fromUtf16(u"正在下载: %1 | 第 2 页 | 已保存 6 张 | 失败 0 张").arg(title));
  // The first page's final state, 3 saved, lies somewhere in the middle of the samples, hence a
  // search and not a fixed position.
  EXPECT_TRUE(progress.contains(
      QString::fromUtf16(u"正在下载: %1 | 第 1 页 | 已保存 3 张 | 失败 0 张").arg(title)));

  const std::vector<AlbumInfo> stored = StoredAlbums();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].Name, Utf8ToUtf16(*album.title));
  EXPECT_EQ(stored[0].Folder, Utf8ToUtf16(AlbumFolder(album)));
  // Both page addresses are stored with the one album. This is what lets a later download
  // recognise the album by its second page.
  EXPECT_EQ(stored[0].RefURLs, (std::vector<std::u16string>{Utf8ToUtf16(album.pageAddresses[0]),
                                                            Utf8ToUtf16(album.pageAddresses[1])}));
  EXPECT_EQ(ListedAlbums(), QStringList{title});
  // The list item carries a pointer to the entry the album manager owns, not to a copy, so the two
  // addresses must be equal.
  EXPECT_EQ(CAlbumListView::AlbumOf(frame.AlbumView().RootItem()->child(0)),
            frame.AlbumManager().Albums()[0].get());
  EXPECT_EQ(frame.View()->Folder(), Q(AlbumFolder(album)));
  EXPECT_EQ(ShownPhotos(), PhotoNames(album));
  for (size_t page = 0; page < 2; ++page) {
    for (size_t i = 0; i < 3; ++i) {
      // Comparing the bytes per page and position also catches a photo saved under its neighbour's
      // name, which a check of the names would miss.
      EXPECT_EQ(test::ReadFile(AlbumFolder(album) + "/" + album.photoNames[page][i]),
                m_site->PhotoBytes(album.photoAddresses[page][i]));
    }
  }
  EXPECT_TRUE(frame.Worker().IsIdle());
}

// A title full of control characters: the status bar stays one line and the list shows spaces,
// while the catalogue keeps the title as the page gave it and the folder has "_" in their place.
TEST_F(WindowDownloadTest, ControlCharactersOfATitleAreShownAsSpacesOnOneLine) {
  HookedFrame& frame = OpenWindow();
  const SiteAlbum& album = m_site->AlbumOfKind(2);
  // The literal is split before "end" because a hex escape takes in all hex digits that follow:
  // the "e" would otherwise become part of \xa8. The last two sequences are the UTF-8 forms of
  // U+0085 and U+2028, line breaks outside ASCII.
  const std::string title =
      "two\nlines\x1b[7m\x07\tand\r\xc2\x85more\xe2\x80\xa8"
      "end";
  // One space stands for each character replaced, with no merging: the bell and the tab give two
  // spaces before "and", the carriage return and U+0085 two before "more". The "[7m" after the
  // escape character is plain text and stays.
  const QString shown = QString::fromUtf8("two lines [7m  and  more end");
  m_site->Retitle(album, title);

  // The height of the progress pane's text on one line, as a label of its kind gives it.
  const QString expected =
      QString::fromUtf16(u"正在下载: %1 | 第 2 页 | 已保存 6 张 | 失败 0 张").arg(shown);
  QLabel oneLine;
  oneLine.setFont(frame.Progress().font());
  oneLine.setContentsMargins(frame.Progress().contentsMargins());
  oneLine.setText(expected);
  QStringList progress;
  int tallest = 0;
  frame.afterNotification = [&](const Notification&) {
    if (frame.Progress().isVisible()) {
      progress << frame.Progress().TextWithoutSpeed();
      // The maximum over all samples is kept, so a single moment with a second line of text is
      // enough to fail the comparison with the one-line label.
      tallest = std::max(tallest, frame.Progress().sizeHint().height());
    }
  };
  ASSERT_TRUE(Download(album.Address()));

  ASSERT_FALSE(progress.isEmpty());
  EXPECT_EQ(progress.back(), expected);
  EXPECT_EQ(tallest, oneLine.sizeHint().height());
  EXPECT_EQ(ListedAlbums(), QStringList{shown});
  const std::vector<AlbumInfo> stored = StoredAlbums();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].Name, Utf8ToUtf16(title));
  // Seven characters of the title are special and six become "_", one for one; U+2028 is kept in
  // the folder name although the list shows it as a space. The split literal is needed here for
  // the same reason as in the title.
  const std::string folder = m_storage +
                             "/two_lines_[7m__and__more\xe2\x80\xa8"
                             "end";
  EXPECT_EQ(stored[0].Folder, Utf8ToUtf16(folder));
  EXPECT_EQ(ShownPhotos(), PhotoNames(album));
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(WindowDownloadTest, PickingAnAlbumInTheListShowsItsPhotos) {
  HookedFrame& frame = OpenWindow();
  const SiteAlbum& first = m_site->AlbumOfKind(1);
  const SiteAlbum& second = m_site->AlbumOfKind(3);
  ASSERT_TRUE(Download(first.Address()));
  ASSERT_TRUE(Download(second.Address()));
  EXPECT_EQ(ListedAlbums(), (QStringList{Q(*first.title), Q(*second.title)}));
  QTreeWidgetItem* root = frame.AlbumView().RootItem();
  CViewTree& tree = frame.AlbumView().Tree();
  EXPECT_EQ(frame.View()->Folder(), Q(AlbumFolder(second)));
  // The download moves the list's current item to its own album. The picks below rely on this
  // starting point, as they have to change the current item to have an effect.
  EXPECT_EQ(tree.currentItem(), root->child(1)) << "the list marks the album shown";
  tree.setCurrentItem(root->child(0));
  // The view is checked straight after the pick with no events processed in between, so the list
  // has to tell the window directly and not through a posted event.
  EXPECT_EQ(frame.View()->Folder(), Q(AlbumFolder(first))) << "shown at once";
  EXPECT_EQ(ShownPhotos(), PhotoNames(first));
  tree.setCurrentItem(root);
  EXPECT_EQ(frame.View()->Folder(), Q(AlbumFolder(first))) << "the root is no album";

  // A download shows its album; picking the album the list marked before shows it again.
  tree.setCurrentItem(root->child(0));
  const SiteAlbum& untitled = m_site->UntitledAlbum();
  ASSERT_TRUE(Download(untitled.Address()));
  EXPECT_EQ(frame.View()->Folder(), Q(AlbumFolder(untitled)));
  // An album without a title is listed under the fixed name "No Title".
  EXPECT_EQ(ListedAlbums(), (QStringList{Q(*first.title), Q(*second.title), "No Title"}));
  EXPECT_EQ(tree.currentItem(), root->child(2));
  // Qt reports no change when the item set is already the current one. This pick therefore works
  // only because the download before it moved the mark to child 2; with the mark still on child 0
  // the view would stay on the untitled album.
  tree.setCurrentItem(root->child(0));
  EXPECT_EQ(frame.View()->Folder(), Q(AlbumFolder(first)));
}

TEST_F(WindowDownloadTest, AKnownAddressAsksAndNoShowsCancelSkipsYesDownloadsAgain) {
  HookedFrame& frame = OpenWindow();
  const SiteAlbum& known = m_site->AlbumOfKind(1);
  const SiteAlbum& other = m_site->AlbumOfKind(4);
  ASSERT_TRUE(Download(known.Address()));
  ASSERT_TRUE(Download(other.Address()));
  ASSERT_TRUE(m_questions.isEmpty());
  // The pane's lines and the request count are kept as a baseline: neither No nor Cancel may clear
  // the pane or send anything.
  const QStringList otherLines = Lines();
  const size_t requests = m_server.RequestCount();

  m_answer = QMessageBox::No;
  StartDownload(known.Address());
  // Asserted, not merely expected, because the first question is read right after.
  ASSERT_EQ(m_questions.size(), 1);
  EXPECT_EQ(m_questions[0], "Fenk|您已经下载过这个相册地址:\n" + Q(known.Address()) +
                                "\n相册名为: " + Q(*known.title) +
                                "\n您是否需要从这个地址重新下载?\n点击\"是\":  重新下载\n"
                                "点击\"否\":  打开已经下载过的相册\n点击\"取消\":  取消这次操作");
  EXPECT_EQ(frame.View()->Folder(), Q(AlbumFolder(known)));
  EXPECT_EQ(frame.AlbumView().Tree().currentItem(), frame.AlbumView().RootItem()->child(0));
  EXPECT_EQ(Lines(), otherLines);
  EXPECT_EQ(frame.GetDownloadState(), CMainFrame::DownloadState::Idle);

  // The view is moved to the other album first. After the No above it showed the known one, so
  // without this step a Cancel that wrongly opened the album could not be told from one that did
  // nothing.
  frame.OnAlbumSelected(frame.AlbumManager().Albums()[1].get());
  m_answer = QMessageBox::Cancel;
  StartDownload(known.Address());
  EXPECT_EQ(m_questions.size(), 2);
  EXPECT_EQ(frame.View()->Folder(), Q(AlbumFolder(other)));
  EXPECT_EQ(Lines(), otherLines);
  EXPECT_EQ(frame.GetDownloadState(), CMainFrame::DownloadState::Idle);
  // Queued events get a turn before the count is compared, so that a request started late would
  // still show.
  QApplication::processEvents();
  EXPECT_EQ(m_server.RequestCount(), requests);

  // Any page of the album counts as its address.
  m_answer = QMessageBox::Yes;
  // With the folder gone, the photos on disk at the end can come only from the second download.
  fs::remove_all(AlbumFolder(known));
  StartDownload(known.pageAddresses[1]);
  EXPECT_EQ(m_questions.size(), 3);
  ASSERT_TRUE(WaitForIdle());
  QStringList secondPage;
  for (const std::string& photo : known.photoAddresses[1]) {
    secondPage << Q(photo);
  }
  // Starting at the second page fetches from there on: three photos of page 2 and a completion
  // count of 3, not the 6 of the whole album. The view below accordingly shows the names of that
  // page alone.
  EXPECT_EQ(Lines(), secondPage << Completion(3));
  EXPECT_GT(m_server.RequestCount(), requests);
  EXPECT_EQ(ListedAlbums().size(), 2);
  EXPECT_EQ(StoredAlbums().size(), 2u) << "no second entry";
  EXPECT_EQ(frame.View()->Folder(), Q(AlbumFolder(known)));
  EXPECT_EQ(ShownPhotos(), PhotoNames(known, 1));
}

TEST_F(WindowDownloadTest, AnInvalidAddressShowsTwoLinesAndLeavesTheCatalogueAlone) {
  HookedFrame& frame = OpenWindow();
  // A valid album is downloaded first so that there is a catalogue with content to compare; its
  // text must be identical after the invalid address.
  ASSERT_TRUE(Download(m_site->AlbumOfKind(2).Address()));
  const std::string before = CatalogueFile();
  ASSERT_FALSE(before.empty());
  const size_t requests = m_server.RequestCount();
  // Download reports that the window became idle again, not that an album was fetched, so it holds
  // for a refused address too.
  ASSERT_TRUE(Download("http://www.example.com/photos/1/"));
  EXPECT_EQ(Lines(),
            (QStringList{"检测到无效的相册地址(URL). | URL: http://www.example.com/photos/1/",
                         "如遇到无法下载的相册地址,请到fenk小组反馈问题. "
                         "http://www.douban.com/group/fenk/"}));
  EXPECT_EQ(CatalogueFile(), before);
  EXPECT_EQ(ListedAlbums().size(), 1);
  EXPECT_EQ(m_server.RequestCount(), requests);
  EXPECT_TRUE(frame.Worker().IsIdle());
  ExpectControls(false);
}

TEST_F(WindowDownloadTest, AProxySwitchedOffInTheSettingsIsNotUsedThoughItsCredentialsStay) {
  HookedFrame& frame = OpenWindow();
  // From here on the server wants credentials from whoever uses it as a proxy. The first download
  // proves that they are sent, which gives the later check for an absent header its meaning.
  m_server.RequireProxyCredentials("alice", "s3cret");
  frame.Settings().ProxyUser = u"alice";
  frame.Settings().ProxyPassword = u"s3cret";
  ASSERT_TRUE(Download(m_site->AlbumOfKind(1).Address()));
  EXPECT_EQ(Lines().back(), Completion(6)) << "the proxy with its credentials";

  // The runner takes the place of the dialog's own event loop: it clicks as a user would and
  // returns the dialog's result. The cast to a reference throws if a different dialog is opened.
  frame.SetModalRunner([](QDialog& dialog) {
    auto& sheet = dynamic_cast<COptionProertySheet&>(dialog);
    sheet.SetActivePage(1);
    sheet.ConnectionPage().NoProxyButton().click();
    sheet.OkButton().click();
    return sheet.result();
  });
  frame.Command(ID_SETTINGS)->trigger();
  // Triggering the command runs the dialog to its end, so the new settings can be read on the next
  // line.
  ASSERT_FALSE(frame.Settings().ProxyEnabled);
  EXPECT_EQ(frame.Settings().ProxyUser, u"alice");

  // The address names the test server itself as its host, since a request sent without a proxy has
  // to reach it directly.
  const std::string target = "/douban.com/photos/album/9/";
  m_server.Handle("127.0.0.1", target, [](const test::SeenRequest&) {
    return test::Reply::Html("<html><h1>Direct</h1></html>");
  });
  // The requests of the proxied download are dropped, so the single one counted below is the
  // direct one.
  m_server.ClearRequests();
  ASSERT_TRUE(Download(m_server.Url(target)));
  const auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // A request to a proxy carries the full address in its request line, a direct one just the path.
  // That form shows the route taken, whatever the settings claim.
  EXPECT_FALSE(requests[0].proxyForm);
  EXPECT_EQ(requests[0].Header("Proxy-Authorization"), "");
  EXPECT_EQ(requests[0].status, 200);
  // An empty proxy address is what switches the proxy off in the parser; the user name is still
  // handed over and has no effect by itself.
  EXPECT_EQ(frame.Worker().Parser().Proxy(), u"");
  EXPECT_EQ(frame.Worker().Parser().ProxyUser(), u"alice");
}

TEST_F(WindowDownloadTest, TheParallelDownloadsOfTheSettingsGoToTheNextDownload) {
  HookedFrame& frame = OpenWindow();
  EXPECT_EQ(frame.Settings().ParallelDownloads, 4);
  frame.SetModalRunner([](QDialog& dialog) {
    auto& sheet = dynamic_cast<COptionProertySheet&>(dialog);
    sheet.AlbumPage().ParallelBox().setValue(1);
    sheet.OkButton().click();
    return sheet.result();
  });
  frame.Command(ID_SETTINGS)->trigger();
  EXPECT_EQ(frame.Settings().ParallelDownloads, 1);
  // The file is read before any album is downloaded, so the value can only have been written by
  // the dialog's OK.
  EXPECT_NE(CatalogueFile().find("_Qm_Key_Parallel=1\n"), std::string::npos)
      << "saved when OK is pressed, not at the next album's end";
  const SiteAlbum& album = m_site->AlbumOfKind(2);
  ASSERT_TRUE(Download(album.Address()));
  // The parser receives the setting when a download starts, and the lines stay the same with one
  // photo at a time as with four.
  EXPECT_EQ(frame.Worker().Parser().ParallelDownloads(), 1);
  EXPECT_EQ(Lines(), AlbumLines(album) << Completion(6));
}

// fenk-cli adds an album while the window is open: the window's saves (an album's end, its
// close) keep it.
TEST_F(WindowDownloadTest, AnAlbumAddedFromOutsideWhileTheWindowIsOpenIsKept) {
  OpenWindow();
  ASSERT_TRUE(Download(m_site->AlbumOfKind(1).Address()));
  {
    // A second manager with its own settings plays the other process: it shares nothing with the
    // window but the catalogue on disk. It loads first, so that what it records is added to the
    // album already there.
    ProgramSettings settings;
    CAlbumManager outside(settings);
    outside.Load();
    auto album = std::make_unique<AlbumInfo>();
    album->Name = u"from fenk-cli";
    album->Folder = Utf8ToUtf16(test::MakeTempDir("outside"));
    album->RefURLs = {u"http://www.douban.com/photos/album/777/"};
    ASSERT_NE(outside.RecordDownload(std::move(album)), nullptr);
  }
  // The wait also fixes the order checked at the end: the outside album is in the window's list
  // before the next download adds its own.
  EXPECT_TRUE(WaitUntil([this] { return ListedAlbums().contains("from fenk-cli"); }))
      << "the list takes in what another process added";
  ASSERT_TRUE(Download(m_site->AlbumOfKind(2).Address()));
  // Closing saves once more, so the catalogue is read after it. A window writing back just what it
  // had downloaded itself would lose the middle of the three names.
  CloseWindow();
  std::vector<std::u16string> names;
  for (const AlbumInfo& album : StoredAlbums()) {
    names.push_back(album.Name);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{Utf8ToUtf16(*m_site->AlbumOfKind(1).title),
                                                u"from fenk-cli",
                                                Utf8ToUtf16(*m_site->AlbumOfKind(2).title)}));
}

TEST_F(WindowDownloadTest, ACatalogueThatCannotBeSavedIsToldInAMessageBox) {
  // A directory of the file's name makes the save fail whatever rights the user running the test
  // has, which a read-only file would not.
  std::filesystem::create_directories(Home() + "/Fenk.album");  // in the way of the file
  HookedFrame& frame = OpenWindow();
  QStringList warnings;
  // The warning is recorded and not shown, as a real message box would wait for a click. Caption
  // and text are joined with a bar so that one comparison covers both.
  frame.SetWarningBox([&warnings](QWidget*, const QString& caption, const QString& text) {
    warnings << caption + QLatin1Char('|') + text;
  });
  ASSERT_TRUE(Download(m_site->AlbumOfKind(1).Address()));
  EXPECT_EQ(warnings,
            QStringList{"Fenk|相册目录保存失败: " + Q(Home()) + "/Fenk.album (Is a directory)"});
}

}  // namespace
}  // namespace fenk
