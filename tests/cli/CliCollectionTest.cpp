// fenk-cli given pages that lead to albums, and lists of addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/cli/ChildProcess.h"
#include "tests/support/AlbumSite.h"
#include "tests/support/AlbumSiteServer.h"
#include "tests/support/AlbumSiteToday.h"
#include "tests/support/SiteCollections.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

namespace fenk {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using Lines = std::vector<std::string>;

// Each test gets its own server, site, home and storage, but runs within one test share them: a
// later run finds the folders and the request log that earlier ones left, unless the test clears
// the log.
class CliCollectionTest : public testing::Test {
 protected:
  void SetUp() override {
    // Two pages of three photos make six photos an album. The totals the tests expect are
    // multiples of this, such as 18 for three albums, so changing the options changes those lines
    // too.
    test::AlbumSiteOptions options = test::TwoPagesOfThreeSmallPhotos();
    options.albumsPerKind = 2;
    m_site = std::make_shared<test::AlbumSite>(options);
    m_collections = test::AddCollectionPages(*m_site);
    test::ServeAlbumSite(m_server, m_site);
    m_home = test::MakeTempDir("home");
    m_storage = test::MakeTempDir("storage");
  }

  std::vector<std::string> Arguments(const std::vector<std::string>& more) const {
    // The site's addresses keep their own host names. Naming the test server as the proxy is what
    // brings the requests for them here.
    std::vector<std::string> arguments{"-d", m_storage, "--proxy", m_server.ProxyText()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }

  CliRun Run(const std::vector<std::string>& more) {
    return test::RunToEnd(FENK_CLI_PATH, Arguments(more), {"FENK_HOME=" + m_home});
  }

  // fenk-cli with `text` on its standard input.
  CliRun RunWithInput(const std::string& text, const std::vector<std::string>& more) {
    const std::string list = test::MakeTempDir("list") + "/input";
    test::WriteFile(list, text);
    // The shell takes the first word after the script as $0, here the program, and the rest as
    // "$@", so arguments pass through without being split again. exec replaces the shell with
    // fenk-cli, so the exit status that comes back is the program's own.
    std::vector<std::string> arguments{"-c", "exec \"$0\" \"$@\" < '" + list + "'", FENK_CLI_PATH};
    for (const std::string& argument : Arguments(more)) {
      arguments.push_back(argument);
    }
    return test::RunToEnd("/bin/sh", arguments, {"FENK_HOME=" + m_home});
  }

  // How often each page of the site was asked for, by address.
  size_t Requests(const std::string& address) const {
    size_t count = 0;
    for (const test::SeenRequest& request : m_server.Requests()) {
      std::string host;
      std::string target;
      // Host and target must both match exactly, query included, so a list's first page and its
      // "?start=16" page are counted apart.
      test::SplitAddress(address, host, target);
      count += request.host == host && request.target == target ? 1 : 0;
    }
    return count;
  }

  // Every album of `addresses` was walked exactly once, and every photo of it is in its folder.
  void ExpectEachDownloadedOnce(const std::vector<std::string>& addresses) const {
    for (const std::string& address : addresses) {
      // The pointer stays null when no album of the site has this address, which points to a
      // mistake in the test's own list. The fatal check then leaves this method only, and the
      // calling test goes on.
      const test::SiteAlbum* album = nullptr;
      for (const test::SiteAlbum& candidate : m_site->Albums()) {
        album = candidate.Address() == address ? &candidate : album;
      }
      ASSERT_NE(album, nullptr) << address;
      for (const std::string& page : album->pageAddresses) {
        EXPECT_EQ(Requests(page), 1u) << page;
      }
      for (size_t page = 0; page < album->photoNames.size(); ++page) {
        for (size_t i = 0; i < album->photoNames[page].size(); ++i) {
          EXPECT_EQ(Requests(album->photoAddresses[page][i]), 1u) << album->photoAddresses[page][i];
          bool found = false;
          // The search goes by file name through the whole storage, so it does not depend on how
          // album folders are named. It shows that the file is there and does not compare its
          // bytes.
          for (const auto& entry : fs::recursive_directory_iterator(m_storage)) {
            found = found || entry.path().filename() == album->photoNames[page][i];
          }
          EXPECT_TRUE(found) << album->photoNames[page][i];
        }
      }
    }
  }

  // The whole line must be equal; a line that merely contains the text does not count.
  static bool Has(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  test::TestHttpServer m_server;
  std::shared_ptr<test::AlbumSite> m_site;
  test::SiteCollections m_collections;
  std::string m_home;
  std::string m_storage;
};

// The list spreads three albums over its own address and a "?start=16" page. Each list page may be
// asked for once, and three albums of six photos give the 18 new ones.
TEST_F(CliCollectionTest, AMembersAlbumListOnTwoPagesDownloadsEveryAlbumOnce) {
  const test::SiteCollection& list = m_collections.memberAlbums;
  ASSERT_EQ(list.albums.size(), 3u);
  const CliRun run = Run({list.address});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(Has(run.lines, "找到 3 个相册 | URL: " + list.address));
  EXPECT_EQ(run.lines.back(), "共 3 个相册: 完成 3 个, 未完成 0 个, 新下载 18 张图片.");
  EXPECT_EQ(Requests(list.address), 1u);
  EXPECT_EQ(Requests(list.address + "?start=16"), 1u);
  ExpectEachDownloadedOnce(list.albums);
}

TEST_F(CliCollectionTest, EveryKindOfCollectionListsItsAlbums) {
  struct Case {
    const test::SiteCollection& collection;
  } cases[] = {{m_collections.memberHome},
               {m_collections.smallSite},
               {m_collections.event},
               {m_collections.online}};
  for (const Case& c : cases) {
    // The cases run one after another against the same server. Without clearing, requests made for
    // an earlier collection would be counted in the checks of the next.
    m_server.ClearRequests();
    const CliRun run = Run({c.collection.address});
    EXPECT_EQ(run.status, 0) << c.collection.address << run.errors;
    const std::string count = std::to_string(c.collection.albums.size());
    EXPECT_TRUE(Has(run.lines, "找到 " + count + " 个相册 | URL: " + c.collection.address))
        << c.collection.address;
    // The expected line is built from the size of the collection: two albums, for example, would
    // give 12 new photos.
    EXPECT_EQ(run.lines.back(), "共 " + count + " 个相册: 完成 " + count +
                                    " 个, 未完成 0 个, 新下载 " +
                                    std::to_string(6 * c.collection.albums.size()) + " 张图片.")
        << c.collection.address;
    ExpectEachDownloadedOnce(c.collection.albums);
  }
}

TEST_F(CliCollectionTest, AQueueOfAlbumsAndCollectionsWalksEachAlbumOnce) {
  // This album is queued twice, by its own address and through the collection that lists it. The
  // total is still four albums and 24 photos, and its pages are asked for only once.
  const std::string& album = m_collections.smallSite.albums[0];
  const CliRun run = Run({album, m_collections.smallSite.address, m_collections.event.address});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.lines.back(), "共 4 个相册: 完成 4 个, 未完成 0 个, 新下载 24 张图片.");
  ExpectEachDownloadedOnce(m_collections.smallSite.albums);
  ExpectEachDownloadedOnce(m_collections.event.albums);
}

TEST_F(CliCollectionTest, AddressesComeFromStandardInput) {
  // The text mixes what a list may hold: a comment, an empty line, a line ended by CR LF, one of
  // blanks only, an address with blanks around it, and an address commented out. The online
  // collection's albums and the one given directly make three in all.
  const std::string text = "# my albums\n\n" + m_collections.online.address + "\r\n   \n" + "  " +
                           m_site->AlbumOfKind(1).Address() + "  \n#" +
                           m_site->AlbumOfKind(2).Address() + "\n";
  const CliRun run = RunWithInput(text, {"-i", "-"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.lines.back(), "共 3 个相册: 完成 3 个, 未完成 0 个, 新下载 18 张图片.");
  ExpectEachDownloadedOnce(m_collections.online.albums);
  ExpectEachDownloadedOnce({m_site->AlbumOfKind(1).Address()});
  // The address behind "#" must not be asked for even once.
  EXPECT_EQ(Requests(m_site->AlbumOfKind(2).Address()), 0u);
}

TEST_F(CliCollectionTest, AnUnreadableOrEmptyListIsAUsageError) {
  // The storage folder is new and empty, so this file does not exist.
  CliRun run = Run({"--input", m_storage + "/missing"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find("the address list cannot be read"), std::string::npos) << run.errors;
  // The list can be read here, but with its comment and empty line skipped no address is left,
  // which is told by a different message and the same status 2.
  run = RunWithInput("# nothing\n\n", {"-i", "-"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find("no album address given"), std::string::npos) << run.errors;
  // Both runs must fail before anything is sent, so the log is still empty after the second.
  EXPECT_EQ(m_server.RequestCount(), 0u);
}

TEST_F(CliCollectionTest, ACollectionWithoutAlbumsOrThatFailsEndsIncomplete) {
  const std::string empty = "http://www.douban.com/event/40404/";
  // The page does hold a link, but to a single photo, so it checks that only links to albums are
  // counted.
  m_site->PutPage(empty, "<html><h1>没有相册</h1><a href=\"/photos/photo/1/\">x</a></html>");
  const std::string missing = "http://site.douban.com/nosuchsite/";
  const std::string& album = m_site->AlbumOfKind(3).Address();
  CliRun run = Run({empty, album});
  // One address without albums is enough for status 1, even though the album queued after it is
  // complete.
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.lines, "页面中没有找到相册 | URL: " + empty));
  // What the other addresses hold is still downloaded.
  EXPECT_EQ(run.lines.back(), "共 1 个相册: 完成 1 个, 未完成 0 个, 新下载 6 张图片.");
  ExpectEachDownloadedOnce({album});

  // Nothing was put at this address, so the site answers 404. The closing totals are still
  // printed, all of them zero.
  run = Run({missing});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.lines, "页面请求失败 (HTTP 404) | URL: " + missing));
  EXPECT_EQ(run.lines.back(), "共 0 个相册: 完成 0 个, 未完成 0 个, 新下载 0 张图片.");

  // A later page that fails: the albums of the pages before it are still downloaded, and the
  // run is not complete.
  const test::SiteCollection& list = m_collections.memberAlbums;
  // Only the second page is replaced, so the first still gives two of the list's three albums.
  // That makes 12 new photos, and status 1 for the page that failed.
  m_site->Put(
      list.address + "?start=16",
      test::SiteResponse{503, "text/html", std::make_shared<const std::string>("busy"), true});
  run = Run({list.address});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.lines, "页面请求失败 (HTTP 503) | URL: " + list.address + "?start=16"));
  EXPECT_TRUE(Has(run.lines, "找到 2 个相册 | URL: " + list.address));
  EXPECT_EQ(run.lines.back(), "共 2 个相册: 完成 2 个, 未完成 0 个, 新下载 12 张图片.");
}

TEST_F(CliCollectionTest, JsonTellsTheCollectionAndTheQueue) {
  const CliRun run = Run({"--json", m_collections.memberAlbums.address});
  EXPECT_EQ(run.status, 0) << run.errors;
  std::optional<nlohmann::json> collection;
  std::optional<nlohmann::json> ended;
  for (const std::string& line : run.lines) {
    // parse throws on a line that is not JSON, so plain text anywhere in the output fails the
    // test.
    const nlohmann::json object = nlohmann::json::parse(line);
    if (object["type"] == "collection") collection = object;
    if (object["type"] == "queue_ended") ended = object;
  }
  ASSERT_TRUE(collection && ended);
  EXPECT_EQ((*collection)["page"], m_collections.memberAlbums.address);
  // The vectors are compared in order, so the albums must be told in the order the collection
  // lists them.
  EXPECT_EQ((*collection)["albums"].get<std::vector<std::string>>(),
            m_collections.memberAlbums.albums);
  EXPECT_EQ((*collection)["pages"].size(), 2u);
  // The whole object is compared: a missing field, an extra one or a different count fails. The 18
  // is again three albums of six photos.
  EXPECT_EQ(*ended, (nlohmann::json{{"type", "queue_ended"},
                                    {"albums", 3},
                                    {"complete", 3},
                                    {"incomplete", 0},
                                    {"new_photos", 18}}));
  EXPECT_EQ(nlohmann::json::parse(run.lines.back())["type"], "queue_ended");
}

// Today's site: a member's album list that wants the signed-in cookie, links relative to the
// site, and its second page naming an album of the first again.
TEST(CliTodaysCollectionTest, AMembersListWithCookiesDownloadsEachAlbumOnce) {
  // This test stands outside the fixture because it serves a different site, with its own server,
  // home and storage.
  test::TestHttpServer server;
  auto site = std::make_shared<test::AlbumSiteToday>();
  test::ServeAlbumSiteToday(server, site);
  const std::string home = test::MakeTempDir("home");
  const std::string storage = test::MakeTempDir("storage");
  const std::string cookies = test::MakeTempDir("cookies") + "/cookies.txt";
  test::WriteFile(cookies, test::AlbumSiteToday::CookiesFileText());
  const std::string list(test::AlbumSiteToday::kMemberAlbums);
  // Both runs use the same home and storage and differ only in the options passed in, which go
  // before the list's address.
  const auto run = [&](std::vector<std::string> more) {
    std::vector<std::string> arguments{"-d", storage, "--proxy", server.ProxyText()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.push_back(list);
    return test::RunToEnd(FENK_CLI_PATH, arguments, {"FENK_HOME=" + home});
  };

  // Signed out, the list is the login page: said, and nothing downloaded.
  CliRun signedOut = run({});
  EXPECT_EQ(signedOut.status, 1);
  EXPECT_TRUE(std::find(signedOut.lines.begin(), signedOut.lines.end(),
                        "豆瓣要求验证或登录 | URL: " + list) != signedOut.lines.end())
      << signedOut.errors;
  EXPECT_EQ(signedOut.lines.back(), "共 0 个相册: 完成 0 个, 未完成 0 个, 新下载 0 张图片.");

  // The signed-out run has asked for the list too; clearing the log leaves only the signed-in
  // run's requests to count.
  server.ClearRequests();
  const CliRun signedIn = run({"--cookies", cookies});
  EXPECT_EQ(signedIn.status, 0) << signedIn.errors;
  EXPECT_TRUE(std::find(signedIn.lines.begin(), signedIn.lines.end(),
                        "找到 2 个相册 | URL: " + list) != signedIn.lines.end());
  // The expected total is taken from the site's two albums, not written out, so it follows the
  // site's data.
  const size_t photos =
      site->PublicAlbum().photoNames.size() + site->PrivateAlbum().photoNames.size();
  EXPECT_EQ(signedIn.lines.back(),
            "共 2 个相册: 完成 2 个, 未完成 0 个, 新下载 " + std::to_string(photos) + " 张图片.");
  // The list names one album on both of its pages, so a count of two here would mean it was walked
  // again. The address is put together from host and target to compare it with the site's full
  // one.
  for (const std::string& album : site->MemberAlbums()) {
    size_t firstPage = 0;
    for (const test::SeenRequest& request : server.Requests()) {
      firstPage += "http://" + request.host + request.target == album ? 1 : 0;
    }
    EXPECT_EQ(firstPage, 1u) << album;
  }
}

}  // namespace
}  // namespace fenk
