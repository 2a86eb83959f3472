// The window downloading from the local album site, reached through the proxy setting: a
// window of its own (so a test can close it at any moment), the question box answered by the
// test, and the pane's lines, the catalogue file, the album list and the view to look at.
#pragma once

#include <QApplication>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "app/ExplorerToolBar.h"
#include "app/FenkApp.h"
#include "app/MainFrame.h"
#include "app/ToolBarButtons.h"
#include "catalogue/AlbumManager.h"
#include "engine/FrontEndTexts.h"
#include "engine/Notifications.h"
#include "http/WinHttpClient.h"
#include "platform/TextConvert.h"
#include "tests/app/AppFixture.h"
#include "tests/support/AlbumSite.h"
#include "tests/support/AlbumSiteServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "ui/AlbumListView.h"
#include "ui/FenkDoc.h"
#include "ui/FenkView.h"
#include "ui/OutputWnd.h"

namespace fenk::test {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

// A main window whose tests may act right after a notification was handled, before the next
// one is taken: the moments between two notifications that a user could hit.
class HookedFrame : public CMainFrame {
 public:
  using CMainFrame::CMainFrame;
  std::function<void(const Notification&)> afterNotification;

 protected:
  void OnNotification(const Notification& notification) override {
    CMainFrame::OnNotification(notification);
    if (afterNotification) {
      afterNotification(notification);
    }
  }
};

class DownloadFixture : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    m_site = std::make_shared<AlbumSite>(TwoPagesOfThreeSmallPhotos());
    ServeAlbumSite(m_server, m_site);
    m_storage = MakeTempDir("storage");
  }

  void TearDown() override {
    CloseWindow();
    AppFixture::TearDown();
  }

  // A window over this test's program folder, set to keep albums in the storage folder and to
  // reach the site through the proxy.
  HookedFrame& OpenWindow() {
    m_frame = std::make_unique<HookedFrame>(m_app);
    EXPECT_TRUE(m_frame->OnCreate(&m_document));
    ProgramSettings& settings = m_frame->Settings();
    settings.StorageFolder = Utf8ToUtf16(m_storage);
    settings.ProxyEnabled = true;
    settings.SetProxyServer(m_server.Port(), 0x7F000001u);
    m_frame->Worker().Parser().SetClientSetup(
        [](WinHttpClient& client) { client.SetTimeouts(0, 5000, 5000, 5000); });
    m_frame->SetQuestionBox([this](QWidget*, const QString& caption, const QString& text) {
      m_questions << caption + QLatin1Char('|') + text;
      return m_answer;
    });
    m_frame->show();
    QApplication::processEvents();
    return *m_frame;
  }

  void CloseWindow() {
    m_frame.reset();
    QApplication::processEvents();
  }

  HookedFrame& Window() { return *m_frame; }

  CToolBarEditBoxButton& Box() { return *m_frame->ToolBar().FindEditBox(ID_ADDRESS_BOX); }

  // Types the address and presses the start button.
  void StartDownload(const std::string& address) {
    Box().setText(Q(address));
    m_frame->Command(ID_START_DOWNLOAD)->trigger();
  }

  // Runs the event loop until the window is idle again: the album's end handled and the worker
  // without a job.
  bool WaitForIdle(int ms = 20000) {
    return WaitUntil(
        [this] {
          return m_frame->GetDownloadState() == CMainFrame::DownloadState::Idle &&
                 m_frame->Worker().IsIdle();
        },
        ms);
  }

  bool Download(const std::string& address) {
    StartDownload(address);
    return WaitForIdle();
  }

  QStringList Lines() const { return m_frame->Output().List().Lines(); }

  static QString Completion(int count) { return Q(CompletionLine(static_cast<uint32_t>(count))); }

  // The lines of a whole album of the site as the pane shows them, without the completion.
  static QStringList AlbumLines(const SiteAlbum& album) {
    QStringList lines;
    for (size_t page = 0; page < album.pageAddresses.size(); ++page) {
      for (const std::string& photo : album.photoAddresses[page]) {
        lines << Q(photo);
      }
      if (page + 1 < album.pageAddresses.size()) {
        // The site links odd pages relatively, even pages absolutely.
        std::string link = album.pageAddresses[page + 1];
        if (page % 2 == 1) {
          link = link.substr(link.find('/', 7));
        }
        lines << Q(">>> 翻页 | " + link);
      }
    }
    return lines;
  }

  std::string AlbumFolder(const SiteAlbum& album) const {
    return m_storage + "/" + album.title.value_or("No Title");
  }

  std::string CatalogueFile() const { return ReadFile(Home() + "/Fenk.album"); }

  // The catalogue as a new start of the program would read it.
  std::vector<AlbumInfo> StoredAlbums() const {
    ProgramSettings settings;
    CAlbumManager manager(settings);
    manager.Load();
    std::vector<AlbumInfo> albums;
    for (const auto& album : manager.Albums()) {
      albums.push_back(*album);
    }
    return albums;
  }

  QStringList ListedAlbums() {
    QStringList names;
    QTreeWidgetItem* root = m_frame->AlbumView().RootItem();
    for (int i = 0; i < root->childCount(); ++i) {
      names << root->child(i)->text(0);
    }
    return names;
  }

  // The shown album's captions once its loader has finished.
  QStringList ShownPhotos() {
    CFenkView& view = *m_frame->View();
    WaitUntil([&view] { return view.State() == CFenkView::LoaderState::Idle; });
    QApplication::processEvents();  // the tiles it posted before it ended
    QStringList names;
    for (int row = 0; row < view.Thumbs().rowCount(); ++row) {
      names << view.Thumbs().Item(row).name;
    }
    names.sort();
    return names;
  }

  // The file names of the album's photos from `firstPage` on, sorted.
  static QStringList PhotoNames(const SiteAlbum& album, size_t firstPage = 0) {
    QStringList names;
    for (size_t page = firstPage; page < album.photoNames.size(); ++page) {
      for (const std::string& name : album.photoNames[page]) {
        names << Q(name);
      }
    }
    names.sort();
    return names;
  }

  TestHttpServer m_server;
  std::shared_ptr<AlbumSite> m_site;
  std::string m_storage;
  QMessageBox::StandardButton m_answer = QMessageBox::Cancel;
  QStringList m_questions;

 private:
  CFenkApp m_app;
  CFenkDoc m_document;
  std::unique_ptr<HookedFrame> m_frame;
};

}  // namespace fenk::test
