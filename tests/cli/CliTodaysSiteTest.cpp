// fenk-cli against the site as it is served today: --raw, --cookies, --user-agent and the
// security check, as a user runs them.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/AlbumRecord.h"
#include "tests/cli/ChildProcess.h"
#include "tests/support/AlbumSiteToday.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

namespace fenk {
namespace {

using test::AlbumSiteToday;
using test::CliRun;
using test::TodaysAlbum;
using Lines = std::vector<std::string>;

// Compared as one whole output line, so any change of wording or spacing in the program's text
// must be made here too.
const std::string kWallHint =
    "请在浏览器中打开该地址完成验证 (或登录后导出 cookies), 然后重新开始下载.";

// Runs the real fenk-cli binary as a child process against a local server that stands in for the
// site. gtest builds a new fixture for each test, so the server, home, storage and cookies file
// start fresh, while several Download calls inside one test share them. That sharing is what lets
// a later run find the photos and the record an earlier one left behind.
class CliTodaysSiteTest : public testing::Test {
 protected:
  void SetUp() override {
    m_site = std::make_shared<AlbumSiteToday>();
    test::ServeAlbumSiteToday(m_server, m_site);
    m_home = test::MakeTempDir("home");
    m_storage = test::MakeTempDir("storage");
    m_cookies = test::MakeTempDir("cookies") + "/cookies.txt";
    // The file exists for every test, but the program hears of it only where a test passes
    // `--cookies`.
    test::WriteFile(m_cookies, AlbumSiteToday::CookiesFileText());
  }

  // Albums keep their real site addresses; `--proxy` is what brings the requests to m_server. The
  // order is storage and proxy, then `more`, then the address last. FENK_HOME is added to whatever
  // `environment` brings, so a run uses the test's own home.
  CliRun Download(const std::string& address, std::vector<std::string> more = {},
                  std::vector<std::string> environment = {}) {
    std::vector<std::string> arguments{"-d", m_storage, "--proxy", m_server.ProxyText()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.push_back(address);
    environment.push_back("FENK_HOME=" + m_home);
    return test::RunToEnd(FENK_CLI_PATH, arguments, environment);
  }

  // The album's folder is its title directly under the storage folder, so comparing a photo's
  // bytes through this also checks where the program put it.
  std::string PhotoFile(const TodaysAlbum& album, const std::string& name) const {
    return test::ReadFile(m_storage + "/" + album.title + "/" + name);
  }

  test::TestHttpServer m_server;
  std::shared_ptr<AlbumSiteToday> m_site;
  std::string m_home;
  std::string m_storage;
  std::string m_cookies;
};

TEST_F(CliTodaysSiteTest, RawWithCookiesSavesTheOriginalsAndNeverShowsACookie) {
  const TodaysAlbum& album = m_site->PublicAlbum();
  // With the trace on: the cookie reaches neither the lines nor the trace.
  const CliRun run = Download(album.Address(), {"--raw", "--cookies", m_cookies}, {"FENK_TRACE=1"});
  EXPECT_EQ(run.status, 0) << run.errors;
  for (const std::string& name : album.photoNames) {
    EXPECT_EQ(PhotoFile(album, name), m_site->PhotoBytes(name, "raw")) << name;
  }
  // Both output streams are joined before the search, so it does not matter which of them the
  // trace is written to. The check rests on the cookie text of AlbumSiteToday containing this
  // marker.
  std::string all = run.errors;
  for (const std::string& line : run.lines) all += line + "\n";
  EXPECT_EQ(all.find("SeCrEt"), std::string::npos) << all;
  // The file is read, never written.
  EXPECT_EQ(test::ReadFile(m_cookies), AlbumSiteToday::CookiesFileText());
}

TEST_F(CliTodaysSiteTest, ACookiesFileThatCannotBeReadIsAUsageError) {
  // Two ways to fail: a path that does not exist, and a directory, which exists but has no
  // contents to read as a file.
  for (const std::string& path : {m_home + "/no-such-cookies.txt", m_home}) {
    const CliRun run = Download(m_site->PublicAlbum().Address(), {"--cookies", path});
    EXPECT_EQ(run.status, 2);
    // Only the first line of the error output is compared; anything printed after it is left free.
    // With no line break at all, find gives npos and substr takes the whole text.
    EXPECT_EQ(run.errors.substr(0, run.errors.find('\n')),
              "fenk-cli: the cookies file cannot be read: " + path);
    // The server's count is not cleared between the two rounds, so zero here means that the
    // refusal comes before any network traffic in both.
    EXPECT_EQ(m_server.RequestCount(), 0u);
  }
}

TEST_F(CliTodaysSiteTest, ACookiesFileOverSixteenMebibytesIsAUsageError) {
  // truncate also lengthens a file, filling the new part with zero bytes. 16 << 20 is 16777216, so
  // this is 16777217 bytes, one over the limit named by the test.
  ASSERT_EQ(::truncate(m_cookies.c_str(), (16 << 20) + 1), 0);
  const CliRun run = Download(m_site->PublicAlbum().Address(), {"--cookies", m_cookies});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors.substr(0, run.errors.find('\n')),
            "fenk-cli: Cookies 文件过大: " + m_cookies);
  EXPECT_EQ(m_server.RequestCount(), 0u);
}

TEST_F(CliTodaysSiteTest, CookiesLinesThatCannotBeUsedAreSaidOnce) {
  {
    // Appending keeps the good cookies SetUp wrote. The inner block closes the stream, which
    // flushes the lines to disk before the child process reads them.
    std::ofstream file(m_cookies, std::ios::app);
    // The first line has no tab-separated fields. The second has all seven, but its expiry of 1000
    // seconds after the start of 1970 is long past. Together they make the 2 in the message below,
    // and the download still succeeds.
    file << "not a cookie\n.douban.com\tTRUE\t/\tFALSE\t1000\told\tgone\n";
  }
  const CliRun run = Download(m_site->PublicAlbum().Address(), {"--cookies", m_cookies});
  EXPECT_EQ(run.status, 0) << run.errors;
  std::string all = run.errors;
  for (const std::string& line : run.lines) all += line + "\n";
  const size_t said = all.find("Cookies 文件中有 2 行无法使用.");
  ASSERT_NE(said, std::string::npos) << all;
  // The second search starts just past the first hit and leaves out the number, so a repeat with a
  // different count would be caught as well.
  EXPECT_EQ(all.find("Cookies 文件中有", said + 1), std::string::npos) << all;
}

TEST_F(CliTodaysSiteTest, WithoutRawTheLargeSizeComes) {
  const TodaysAlbum& album = m_site->PublicAlbum();
  const CliRun run = Download(album.Address());
  EXPECT_EQ(run.status, 0) << run.errors;
  for (const std::string& name : album.photoNames) {
    EXPECT_EQ(PhotoFile(album, name), m_site->PhotoBytes(name, "l")) << name;
  }
}

TEST_F(CliTodaysSiteTest, APrivateAlbumWithoutCookiesSaysWhyAndFails) {
  const TodaysAlbum& album = m_site->PrivateAlbum();
  const CliRun run = Download(album.Address());
  EXPECT_EQ(run.status, 1);
  // The whole output is compared, so a run stopped at the album's first page prints these two
  // lines and no closing summary.
  EXPECT_EQ(run.lines, (Lines{"豆瓣要求验证或登录 | URL: " + album.Address(), kWallHint}));

  const CliRun json = Download(album.Address(), {"--json"});
  EXPECT_EQ(json.status, 1);
  ASSERT_FALSE(json.lines.empty());
  // The refusal has to be the very first event, with nothing reported ahead of it.
  const nlohmann::json first = nlohmann::json::parse(json.lines.front());
  EXPECT_EQ(first["type"], "page_failed");
  EXPECT_EQ(first["blocked"], true);

  // Same album, same home and storage: the cookies are the only difference, and the two failed
  // runs before do not stand in the way.
  const CliRun signedIn = Download(album.Address(), {"--cookies", m_cookies});
  EXPECT_EQ(signedIn.status, 0) << signedIn.errors;
}

TEST_F(CliTodaysSiteTest, TheSecurityCheckFailsTheRunAndANewStartGoesOn) {
  const TodaysAlbum& album = m_site->WalledAlbum();
  const CliRun walled = Download(album.Address());
  EXPECT_EQ(walled.status, 1);
  ASSERT_GE(walled.lines.size(), 2u);
  // The wall stands at the second page (index 1), so the first page and its photos still come
  // through.
  EXPECT_TRUE(std::find(walled.lines.begin(), walled.lines.end(),
                        "豆瓣要求验证或登录 | URL: " + album.pageAddresses[1]) !=
              walled.lines.end());
  EXPECT_TRUE(std::find(walled.lines.begin(), walled.lines.end(), kWallHint) != walled.lines.end());
  // Nobody stopped it and pages were never reached: it never says it completed.
  const size_t firstPage = album.photoNames.size() / album.pageAddresses.size();
  EXPECT_EQ(walled.lines.back(),
            "下载未完成. Fenk 为您下载了 " + std::to_string(firstPage) + " 张图片.");
  for (const std::string& line : walled.lines) {
    // The closing line 下载未完成 does not contain this text, because 未 stands between the two words,
    // so the search finds just a claim of completion.
    EXPECT_EQ(line.find("下载完成"), std::string::npos) << line;
  }
  // The record, `--json` and the exit status say the same.
  const std::string folder = m_storage + "/" + album.title;
  std::optional<AlbumRecord> record = LoadAlbumRecord(folder);
  ASSERT_TRUE(record);
  ASSERT_FALSE(record->runs.empty());
  EXPECT_EQ(record->runs.back().end, RunRecord::End::Blocked);
  EXPECT_EQ(HealthOf(*record).state, AlbumHealth::State::Unfinished);
  // A second run with the wall still up. It must end as blocked again, although the first page's
  // photos are already in the folder.
  const CliRun json = Download(album.Address(), {"--json"});
  EXPECT_EQ(json.status, 1);
  ASSERT_GE(json.lines.size(), 3u);
  // Counted from the end: album_ended is third from last and album second from last, with one more
  // line after them. The size check above keeps both indexes inside the vector.
  const nlohmann::json ended = nlohmann::json::parse(json.lines.end()[-3]);
  const nlohmann::json whole = nlohmann::json::parse(json.lines.end()[-2]);
  EXPECT_EQ(ended["type"], "album_ended");
  EXPECT_EQ(ended["end"], "blocked");
  EXPECT_EQ(whole["type"], "album");
  EXPECT_EQ(whole["end"], "blocked");
  EXPECT_EQ(whole["complete"], false);
  EXPECT_EQ(whole["recorded"], true);  // its photos are on disk: it is in the catalogue
  bool failedLine = false;
  for (const std::string& line : json.lines) {
    // parse throws on text that is not JSON, so this loop also requires every output line to be a
    // JSON object or value. The flag makes sure a page_failed event was really among them.
    const nlohmann::json event = nlohmann::json::parse(line);
    if (event["type"] == "page_failed") {
      failedLine = true;
      EXPECT_EQ(event["reason"], "blocked");
    }
  }
  EXPECT_TRUE(failedLine);
  record = LoadAlbumRecord(folder);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->runs.back().end, RunRecord::End::Blocked);

  // The server answers from the same site object, so lifting the wall takes effect for the next
  // run without a restart.
  m_site->LiftWall();
  const CliRun resumed = Download(album.Address());
  EXPECT_EQ(resumed.status, 0) << resumed.errors;
  // Covers the photos of all pages, those saved before the wall as well as those behind it.
  for (const std::string& name : album.photoNames) {
    EXPECT_EQ(PhotoFile(album, name), m_site->PhotoBytes(name, "l")) << name;
  }
  record = LoadAlbumRecord(folder);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->runs.back().end, RunRecord::End::Complete);
}

// `--json` tells the address a photo was fetched from: the large size, not the medium one the
// page lists.
TEST_F(CliTodaysSiteTest, PhotoSavedGivesTheAddressFetched) {
  const TodaysAlbum& album = m_site->PublicAlbum();
  const CliRun run = Download(album.Address(), {"--json"});
  EXPECT_EQ(run.status, 0) << run.errors;
  size_t saved = 0;
  for (const std::string& line : run.lines) {
    const nlohmann::json event = nlohmann::json::parse(line);
    if (event["type"] == "photo_saved") {
      const std::string address = event["address"];
      EXPECT_NE(address.find("/view/photo/l/public/"), std::string::npos) << address;
      // The part after the last slash is the photo's name, and it ties the event to the file on
      // disk. The `file` value is relative to the storage folder.
      const std::string name = address.substr(address.rfind('/') + 1);
      EXPECT_EQ(event["file"], album.title + "/" + name);
      EXPECT_EQ(PhotoFile(album, name), m_site->PhotoBytes(name, "l")) << name;
      ++saved;
    }
  }
  // Without this count the test would pass on a run that reported no saved photo at all.
  EXPECT_EQ(saved, album.photoNames.size());
}

TEST_F(CliTodaysSiteTest, TheUserAgentOptionReplacesTheDefaultOnEveryRequest) {
  const CliRun run = Download(m_site->PublicAlbum().Address(), {"--user-agent", "Test Agent/1.0"});
  EXPECT_EQ(run.status, 0) << run.errors;
  const auto requests = m_server.Requests();
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(requests.empty());
  for (const test::SeenRequest& request : requests) {
    EXPECT_EQ(request.Header("User-Agent"), "Test Agent/1.0") << request.requestLine;
  }
}

}  // namespace
}  // namespace fenk
