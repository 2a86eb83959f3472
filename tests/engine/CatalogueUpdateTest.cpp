// An album of the catalogue checked for new photos through the download controller, as the
// window's update does it: its folder must be there, and is never made again.
#include <cstdlib>
#include <filesystem>

#include "catalogue/AlbumManager.h"
#include "engine/DownloadController.h"
#include "engine/FrontEndTexts.h"
#include "tests/engine/AlbumWalkFixture.h"

namespace fenk {
namespace {

using test::SiteAlbum;

class UpdateObserver : public DownloadObserver {
 public:
  void OnEvent(const DownloadEvent& event) override {
    for (const std::u16string& line : EventTexts(event)) {
      lines.push_back(Utf16ToUtf8(line));
    }
  }
  void OnAlbumEnded(const AlbumResult& result) override { results.push_back(result); }

  std::vector<std::string> lines;
  std::vector<AlbumResult> results;
};

class CatalogueUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    m_savedHome = std::getenv("FENK_HOME") != nullptr ? std::getenv("FENK_HOME") : "";
    ::setenv("FENK_HOME", test::MakeTempDir("home").c_str(), 1);
    m_site = std::make_shared<test::AlbumSite>(test::TwoPagesOfThreeSmallPhotos());
    test::ServeAlbumSite(m_server, m_site);
    m_storage = test::MakeTempDir("storage");
    m_catalogue.Load();
    m_controller.Worker().Parser().SetClientSetup(
        [](WinHttpClient& client) { client.SetTimeouts(0, 5000, 5000, 5000); });
  }
  void TearDown() override { ::setenv("FENK_HOME", m_savedHome.c_str(), 1); }

  void Download(const std::string& address, bool update) {
    DownloadSettings settings;
    settings.storageFolder = W(m_storage);
    settings.useProxy = true;
    settings.proxyServer = W(m_server.ProxyText());
    settings.update = update;
    ASSERT_EQ(m_controller.Start(W(address), settings), DownloadController::StartResult::Started);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::vector<Notification> all = m_target->Snapshot();
      for (; m_nHandled < all.size(); ++m_nHandled) {
        m_controller.Handle(all[m_nHandled]);
      }
      if (m_controller.GetState() == DownloadController::State::Idle) {
        return;
      }
      m_target->WaitFor([this](const auto& seen) { return seen.size() > m_nHandled; }, 100);
    }
    ADD_FAILURE() << "the download never ended";
  }

  std::string m_savedHome;
  test::TestHttpServer m_server;
  std::shared_ptr<test::AlbumSite> m_site;
  std::string m_storage;
  ProgramSettings m_settings;
  CAlbumManager m_catalogue{m_settings};
  std::shared_ptr<test::RecordingNotifyTarget> m_target =
      std::make_shared<test::RecordingNotifyTarget>();
  UpdateObserver m_observer;
  size_t m_nHandled = 0;
  DownloadController m_controller{m_catalogue, m_target, m_observer};
};

// The window checks albums while the catalogue is open: a folder may go after it was read. An
// address the catalogue does not know has no folder of its own to check first, so its title's
// folder must be there.
TEST_F(CatalogueUpdateTest, AnUpdateWhoseFolderIsGoneIsSkippedAndMakesNoFolder) {
  const SiteAlbum& known = m_site->AlbumOfKind(1);
  const SiteAlbum& unknown = m_site->AlbumOfKind(2);
  Download(known.Address(), false);
  const std::string knownFolder = m_storage + "/" + *known.title;
  std::filesystem::remove_all(knownFolder);
  const struct {
    const SiteAlbum& album;
    size_t pagesAsked;  // the known album's folder is looked at before anything is asked
  } cases[] = {{known, 0}, {unknown, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.album.title);
    m_server.ClearRequests();
    m_observer.lines.clear();
    Download(c.album.Address(), true);
    const std::string folder = m_storage + "/" + *c.album.title;
    ASSERT_FALSE(m_observer.results.empty());
    EXPECT_EQ(m_observer.results.back().end, AlbumEnd::Failed);
    EXPECT_FALSE(m_observer.results.back().Complete());
    EXPECT_EQ(m_server.RequestCount(), c.pagesAsked);
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_NE(std::find(m_observer.lines.begin(), m_observer.lines.end(),
                        Utf16ToUtf8(FolderMissingLine(W(folder)))),
              m_observer.lines.end());
  }
  // Nothing joined the catalogue, nothing left it.
  ASSERT_EQ(m_catalogue.Albums().size(), 1u);
  EXPECT_EQ(Utf16ToUtf8(m_catalogue.Albums()[0]->Folder), knownFolder);

  // Back in place, the album is checked again: nothing new, nothing fetched.
  std::filesystem::create_directories(knownFolder);
  m_site->Grow(known.Address(), 1);
  Download(known.Address(), true);
  EXPECT_EQ(m_observer.results.back().counts.saved, 7);
}

}  // namespace
}  // namespace fenk
