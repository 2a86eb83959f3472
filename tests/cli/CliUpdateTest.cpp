// fenk-cli --update: the albums of the catalogue checked for new photos.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <tuple>

#include "tests/cli/ChildProcess.h"
#include "tests/support/AlbumSite.h"
#include "tests/support/AlbumSiteServer.h"
#include "tests/support/SiteCollections.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

namespace fenk {
namespace {

namespace fs = std::filesystem;
using test::CliRun;

// Which file the catalogue's path names, and as written when: every save puts a new file there.
using Stamp = std::tuple<ino_t, int64_t, int64_t>;

// Each test first fills the catalogue with an ordinary download, clears the server's request log,
// then runs the update and judges it by three things: the output, the requests the server saw and
// the files on disk. The site's albums hold two pages of three photos, six in all, which is where
// the photo totals in the tests come from.
class CliUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    test::AlbumSiteOptions options = test::TwoPagesOfThreeSmallPhotos();
    options.albumsPerKind = 2;
    m_site = std::make_shared<test::AlbumSite>(options);
    m_collections = test::AddCollectionPages(*m_site);
    test::ServeAlbumSite(m_server, m_site);
    m_home = test::MakeTempDir("home");
    m_storage = test::MakeTempDir("storage");
  }

  // An empty `storage` means the fixture's own folder. FENK_HOME is the same for every call, so
  // the catalogue written by one run is the one the next run updates, even when the storage folder
  // differs.
  CliRun Run(const std::vector<std::string>& more, const std::string& storage = {}) {
    std::vector<std::string> arguments{"-d", storage.empty() ? m_storage : storage, "--proxy",
                                       m_server.ProxyText()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return test::RunToEnd(FENK_CLI_PATH, arguments, {"FENK_HOME=" + m_home});
  }

  // Counts exact matches of host and target since the log was last cleared. An album's address is
  // its first page, so for an album this tells how often the walk over its pages was started.
  size_t Requests(const std::string& address) const {
    std::string host;
    std::string target;
    test::SplitAddress(address, host, target);
    size_t count = 0;
    for (const test::SeenRequest& request : m_server.Requests()) {
      count += request.host == host && request.target == target ? 1 : 0;
    }
    return count;
  }

  // The photos asked of the image host, in order.
  std::vector<std::string> PhotoRequests() const {
    std::vector<std::string> photos;
    for (const test::SeenRequest& request : m_server.Requests()) {
      if (request.host == test::AlbumSite::kPhotoHost) {
        // The address is put together again from host and target so that it can be compared with
        // the full photo addresses the site object gives out.
        photos.push_back("http://" + request.host + request.target);
      }
    }
    return photos;
  }

  // The first pages asked for, in order, among `albums`.
  std::vector<std::string> FirstPagesWalked(const std::vector<std::string>& albums) const {
    std::vector<std::string> walked;
    // The request log is the outer loop, so the result follows the order of the requests, not that
    // of `albums`. An album asked for twice appears twice, which is why comparing with the list
    // itself checks order and single visits at once.
    for (const test::SeenRequest& request : m_server.Requests()) {
      for (const std::string& album : albums) {
        std::string host;
        std::string target;
        test::SplitAddress(album, host, target);
        if (request.host == host && request.target == target) {
          walked.push_back(album);
        }
      }
    }
    return walked;
  }

  Stamp CatalogueStamp() const {
    struct stat info {};
    // Without a catalogue file the stamp is all zeros.
    if (::stat((m_home + "/Fenk.album").c_str(), &info) != 0) {
      return {};
    }
    // The time is joined into one number of nanoseconds: 2 seconds and 5 nanoseconds become
    // 2000000005. The LL suffix makes the multiplication at least 64 bits wide.
    return {info.st_ino, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec, info.st_size};
  }

  // Always under m_storage, also for a run that was given another storage folder. The album must
  // have a title, since it is dereferenced unchecked.
  std::string FolderOf(const test::SiteAlbum& album) const {
    return m_storage + "/" + *album.title;
  }

  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  test::TestHttpServer m_server;
  std::shared_ptr<test::AlbumSite> m_site;
  test::SiteCollections m_collections;
  std::string m_home;
  std::string m_storage;
};

TEST_F(CliUpdateTest, FetchesOnlyThePhotosTheSiteAddedIntoTheFoldersTheCatalogueKnows) {
  const test::SiteAlbum& first = m_site->AlbumOfKind(1);
  const test::SiteAlbum& grown = m_site->AlbumOfKind(2);
  const test::SiteAlbum& third = m_site->AlbumOfKind(3);
  // The order given here becomes the catalogue's order, and the later comparison with
  // FirstPagesWalked relies on it.
  const std::vector<std::string> albums{first.Address(), grown.Address(), third.Address()};
  ASSERT_EQ(Run(albums).status, 0);
  // Taken after the first download and before the updates, so any later save of the catalogue
  // would show as a different stamp.
  const Stamp saved = CatalogueStamp();
  const std::vector<std::string> added = m_site->Grow(grown.Address(), 2);
  // A title changed on the site since: the album stays in its folder, under its name.
  m_site->Retitle(first, "改过的名字");
  // Another storage folder for this run: the albums of the catalogue stay where they are.
  const std::string elsewhere = test::MakeTempDir("elsewhere");
  m_server.ClearRequests();

  const CliRun run = Run({"--update"}, elsewhere);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.lines.back(), "共 3 个相册: 完成 3 个, 未完成 0 个, 新下载 2 张图片.");
  // Each new photo once, in whatever order the parallel transfers sent them.
  std::vector<std::string> asked = PhotoRequests();
  std::sort(asked.begin(), asked.end());
  // Only the requested addresses are sorted, so Grow has to return its addresses in ascending
  // order for this to match.
  EXPECT_EQ(asked, added);
  EXPECT_EQ(FirstPagesWalked(albums), albums);  // catalogue order, each once
  for (const std::string& photo : added) {
    EXPECT_TRUE(fs::exists(FolderOf(grown) + "/" + photo.substr(photo.rfind('/') + 1))) << photo;
  }
  // The run was given this folder with `-d`, yet the new photos went to the folder the catalogue
  // holds.
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_FALSE(fs::exists(m_storage + "/改过的名字"));
  // Same folders, same pages: the catalogue file was not written again.
  EXPECT_EQ(CatalogueStamp(), saved);

  m_server.ClearRequests();
  // Nothing was added since the last update, so the pages are checked again but no photo may be
  // requested, and the closing event counts zero new photos.
  const CliRun again = Run({"--update", "--json"});
  EXPECT_EQ(again.status, 0) << again.errors;
  EXPECT_TRUE(PhotoRequests().empty());
  const nlohmann::json end = nlohmann::json::parse(again.lines.back());
  EXPECT_EQ(end["type"], "queue_ended");
  EXPECT_EQ(end["albums"], 3);
  EXPECT_EQ(end["complete"], 3);
  EXPECT_EQ(end["new_photos"], 0);
  EXPECT_EQ(CatalogueStamp(), saved);
}

TEST_F(CliUpdateTest, AnAlbumWhoseFolderIsGoneIsReportedAndSkippedNeverMadeAgain) {
  const test::SiteAlbum& kept = m_site->AlbumOfKind(1);
  const test::SiteAlbum& gone = m_site->AlbumOfKind(2);
  // The album that will lose its folder is downloaded first, so the update meets it before the
  // other one and has to carry on past it.
  ASSERT_EQ(Run({gone.Address(), kept.Address()}).status, 0);
  const Stamp saved = CatalogueStamp();
  fs::remove_all(FolderOf(gone));
  // Both output forms are run against the same state, and the plain one also covers the short
  // option `-u`. The second round works only because the first must leave the folder missing and
  // the catalogue unchanged.
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "--json" : "lines");
    m_server.ClearRequests();
    const CliRun run = json ? Run({"--update", "--json"}) : Run({"-u"});
    EXPECT_EQ(run.status, 1) << run.errors;
    if (json) {
      bool reported = false;
      for (const std::string& line : run.lines) {
        const nlohmann::json object = nlohmann::json::parse(line);
        if (object["type"] == "folder_failed") {
          EXPECT_EQ(object["reason"], "folder_missing");
          // The JSON event gives the folder's name relative to the storage folder, while the plain
          // line further down gives the full path.
          EXPECT_EQ(object["folder"], *gone.title);
          reported = true;
        }
      }
      EXPECT_TRUE(reported);
      const nlohmann::json end = nlohmann::json::parse(run.lines.back());
      EXPECT_EQ(end["incomplete"], 1);
    } else {
      EXPECT_TRUE(Has(run.lines, "相册文件夹不存在, 跳过更新: " + FolderOf(gone)));
      EXPECT_EQ(run.lines.back(), "共 2 个相册: 完成 1 个, 未完成 1 个, 新下载 0 张图片.");
    }
    // Nothing of the skipped album is asked of the site; the other one is checked.
    EXPECT_EQ(Requests(gone.Address()), 0u);
    // One request for the first page shows that the remaining album was really checked, although
    // the run as a whole ends with status 1.
    EXPECT_EQ(Requests(kept.Address()), 1u);
    EXPECT_TRUE(PhotoRequests().empty());
    EXPECT_FALSE(fs::exists(FolderOf(gone)));
    // The album stays in the catalogue, for the day its disk is back.
    EXPECT_EQ(CatalogueStamp(), saved);
  }
}

TEST_F(CliUpdateTest, AnUpdateOfACollectionChecksItsAlbumsAndDownloadsItsNewOnes) {
  const test::SiteCollection& list = m_collections.memberAlbums;
  ASSERT_EQ(list.albums.size(), 3u);
  const std::string other = m_collections.smallSite.albums[0];
  // Puts one album of the collection and one from outside it into the catalogue, so the update has
  // an album to check, two to download and one to leave alone.
  ASSERT_EQ(Run({list.albums[0], other}).status, 0);
  m_server.ClearRequests();

  const CliRun run = Run({"--update", list.address});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(Has(run.lines, "找到 3 个相册 | URL: " + list.address));
  // Twelve is two new albums of six photos each; the album downloaded before adds none.
  EXPECT_EQ(run.lines.back(), "共 3 个相册: 完成 3 个, 未完成 0 个, 新下载 12 张图片.");
  EXPECT_EQ(FirstPagesWalked(list.albums), list.albums);
  EXPECT_EQ(Requests(other), 0u);  // in the catalogue, not in the collection
  const std::vector<std::string> photos = PhotoRequests();
  EXPECT_EQ(photos.size(), 12u);
  // The collection holds just addresses, so the site's albums are searched for the one already
  // downloaded to get its photo addresses. None of them may be asked for again.
  for (const test::SiteAlbum& album : m_site->Albums()) {
    if (album.Address() == list.albums[0]) {
      for (const auto& page : album.photoAddresses) {
        for (const std::string& photo : page) {
          EXPECT_EQ(std::count(photos.begin(), photos.end(), photo), 0) << photo;
        }
      }
    }
  }
}

}  // namespace
}  // namespace fenk
