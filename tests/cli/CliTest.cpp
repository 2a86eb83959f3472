// fenk-cli as a user runs it: a separate process against the local album site.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "catalogue/Base64.h"
#include "engine/AlbumRecord.h"
#include "platform/TextConvert.h"
#include "tests/cli/ChildProcess.h"
#include "tests/support/AlbumSite.h"
#include "tests/support/AlbumSiteServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TunnelProxy.h"

namespace fenk {
namespace {

namespace fs = std::filesystem;
using test::AlbumSite;
using test::CliRun;
using test::SiteAlbum;
using Lines = std::vector<std::string>;

const std::string kCompletion6 = "下载完成. Fenk 为您下载了 6 张图片.";

class CliTest : public testing::Test {
 protected:
  void SetUp() override {
    m_site = std::make_shared<AlbumSite>(test::TwoPagesOfThreeSmallPhotos());
    test::ServeAlbumSite(m_server, m_site);
    m_home = test::MakeTempDir("home");
    m_storage = test::MakeTempDir("storage");
  }

  std::vector<std::string> Environment(std::vector<std::string> more = {}) const {
    more.push_back("FENK_HOME=" + m_home);
    return more;
  }

  CliRun Run(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
    return test::RunToEnd(FENK_CLI_PATH, arguments, Environment(std::move(environment)));
  }

  CliRun Download(const std::string& address, std::vector<std::string> more = {}) {
    std::vector<std::string> arguments{"-d", m_storage, "--proxy", m_server.ProxyText()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.push_back(address);
    return Run(arguments);
  }

  std::string Catalogue() const { return test::ReadFile(m_home + "/Fenk.album"); }

  // The photo files of an album folder (its record left out), sorted.
  static std::vector<std::string> PhotoFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename() != ".fenk-album.json") {
        names.push_back(entry.path().filename().string());
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TestHttpServer m_server;
  std::shared_ptr<AlbumSite> m_site;
  std::string m_home;
  std::string m_storage;
};

TEST_F(CliTest, ATwoPageAlbumPrintsEveryLineSavesItsPhotosAndIsCatalogued) {
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  const CliRun run = Download(album.Address());
  EXPECT_EQ(run.status, 0) << run.errors;
  Lines expected;
  for (const auto& photo : album.photoAddresses[0]) expected.push_back(photo);
  expected.push_back(">>> 翻页 | " + album.pageAddresses[1]);
  for (const auto& photo : album.photoAddresses[1]) expected.push_back(photo);
  expected.push_back(kCompletion6);
  EXPECT_EQ(run.lines, expected);
  EXPECT_EQ(run.errors, "");  // no progress line when standard error is not a terminal

  const std::string folder = m_storage + "/" + *album.title;
  for (size_t page = 0; page < 2; ++page) {
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(test::ReadFile(folder + "/" + album.photoNames[page][i]),
                m_site->PhotoBytes(album.photoAddresses[page][i]));
    }
  }
  const CliRun list = Run({"--list"});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.lines, Lines{*album.title + "\t" + folder + "\t" + album.pageAddresses[0] + " " +
                              album.pageAddresses[1]});
}

TEST_F(CliTest, EveryAlbumKind) {
  for (const SiteAlbum& album : m_site->Albums()) {
    const CliRun run = Download(album.Address(), {"-q"});
    EXPECT_EQ(run.status, 0) << album.Address() << run.errors;
    EXPECT_EQ(run.lines, Lines{kCompletion6}) << album.Address();
  }
  const CliRun list = Run({"--list"});
  ASSERT_EQ(list.lines.size(), m_site->Albums().size());
  EXPECT_EQ(list.lines.back().substr(0, 9), "No Title\t");
}

TEST_F(CliTest, AnInvalidAddressPrintsTwoLinesAndLeavesTheCatalogueAlone) {
  Download(m_site->AlbumOfKind(2).Address(), {"-q"});
  const std::string before = Catalogue();
  const CliRun run = Download("http://www.example.com/photos/1/");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.lines, (Lines{"检测到无效的相册地址(URL). | URL: http://www.example.com/photos/1/",
                              "如遇到无法下载的相册地址,请到fenk小组反馈问题. "
                              "http://www.douban.com/group/fenk/"}));
  EXPECT_EQ(Catalogue(), before);
}

// Addresses as users paste them: fenk-cli tidies them as the window does (the controller does
// it for both), never sending a request that cannot succeed and blaming the network.
TEST_F(CliTest, AnAddressWithBlanksAndNoSchemeIsTidied) {
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  const CliRun pasted = Download("  http://" + album.Address() + " \n", {"-q"});
  EXPECT_EQ(pasted.status, 0) << pasted.errors;
  EXPECT_EQ(pasted.lines, Lines{kCompletion6});
  const CliRun list = Run({"--list"});
  ASSERT_EQ(list.lines.size(), 1u);
  EXPECT_NE(list.lines[0].find("\t" + album.Address() + " "), std::string::npos) << list.lines[0];

  // No scheme: the site is served over https.
  const std::string bare = album.Address().substr(std::string("http://").size());
  const CliRun json = Download(" " + bare, {"--json"});
  ASSERT_FALSE(json.lines.empty());
  ASSERT_GE(json.lines.size(), 2u);
  const nlohmann::json whole = nlohmann::json::parse(json.lines.end()[-2]);
  EXPECT_EQ(whole["type"], "album");
  EXPECT_EQ(whole["address"], "https://" + bare);
  for (const std::string& line : json.lines) {
    EXPECT_EQ(line.find("\"address\":\" "), std::string::npos) << line;
  }

  const CliRun empty = Download("  ");
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.errors.find("请输入相册地址."), std::string::npos) << empty.errors;
}

// Several addresses are downloaded in turn; the exit status is 1 when any of them failed,
// wherever it stands, and every album after a failed one is still downloaded.
TEST_F(CliTest, SeveralAddressesAreAllTriedAndAnyFailureIsTheExitStatus) {
  const std::string invalid = "http://www.example.com/photos/1/";
  const SiteAlbum& first = m_site->AlbumOfKind(1);
  const SiteAlbum& second = m_site->AlbumOfKind(2);
  const struct {
    std::vector<std::string> addresses;
    int status;
  } cases[] = {
      {{invalid, first.Address()}, 1},
      {{first.Address(), invalid}, 1},
      {{first.Address(), second.Address()}, 0},
  };
  for (const auto& c : cases) {
    fs::remove_all(m_storage + "/" + first.title.value_or("No Title"));
    fs::remove_all(m_storage + "/" + second.title.value_or("No Title"));
    std::vector<std::string> arguments{"-q", "-d", m_storage, "--proxy", m_server.ProxyText()};
    arguments.insert(arguments.end(), c.addresses.begin(), c.addresses.end());
    const CliRun run = Run(arguments);
    EXPECT_EQ(run.status, c.status) << c.addresses[0] << " " << c.addresses[1] << run.errors;
    for (const std::string& address : c.addresses) {
      const SiteAlbum* album = address == first.Address()    ? &first
                               : address == second.Address() ? &second
                                                             : nullptr;
      if (album != nullptr) {
        EXPECT_EQ(PhotoFiles(m_storage + "/" + album->title.value_or("No Title")).size(),
                  album->PhotoCount())
            << address;
      }
    }
  }
}

TEST_F(CliTest, AProxyThatNeedsCredentialsGetsThePasswordFromTheEnvironmentOnly) {
  m_server.RequireProxyCredentials("alice", "s3cret");
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  const std::vector<std::string> arguments{
      "-q",           "-d",    m_storage,      "--proxy", m_server.ProxyText(),
      "--proxy-user", "alice", album.Address()};
  const CliRun refused = Run(arguments, {"FENK_PROXY_PASSWORD=wrong"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.lines,
            Lines{"代理服务器拒绝了用户名或密码 (HTTP 407) | URL: " + album.Address()});
  m_server.ClearRequests();
  const CliRun accepted = Run(arguments, {"FENK_PROXY_PASSWORD=s3cret"});
  EXPECT_EQ(accepted.status, 0) << accepted.errors;
  EXPECT_EQ(accepted.lines, Lines{kCompletion6});
  EXPECT_EQ(Catalogue().find("s3cret"), std::string::npos);  // options of a run are not saved

  // The credentials went with every first request: each page and photo asked for once, and
  // answered once, never 407.
  std::set<std::string> asked;
  for (const test::SeenRequest& request : m_server.Requests()) {
    EXPECT_NE(request.status, 407) << request.requestLine;
    EXPECT_TRUE(asked.insert(request.requestLine).second) << request.requestLine;
  }
  EXPECT_EQ(asked.size(), album.pageAddresses.size() + 6u);
}

// An https album through a proxy that refuses the tunnel: the proxy's refusal, said as such,
// and its status in the JSON, as over http.
TEST_F(CliTest, AProxyRefusingTheTunnelOfAnHttpsAlbumSaysSo) {
  test::TunnelProxy tunnel("alice", "s3cret");
  const std::string address = "https://www.douban.com/photos/album/1/";
  const std::vector<std::string> arguments{"-d",           m_storage, "--proxy", tunnel.ProxyText(),
                                           "--proxy-user", "alice",   address};
  const CliRun refused = Run(arguments, {"FENK_PROXY_PASSWORD=wrong"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.lines, Lines{"代理服务器拒绝了用户名或密码 (HTTP 407) | URL: " + address});
  EXPECT_EQ(tunnel.Requests().size(), 1u);  // refused once, not tried again

  std::vector<std::string> json = arguments;
  json.insert(json.begin(), "--json");
  const CliRun described = Run(json, {"FENK_PROXY_PASSWORD=wrong"});
  EXPECT_EQ(described.status, 1);
  bool seen = false;
  for (const std::string& line : described.lines) {
    const nlohmann::json event = nlohmann::json::parse(line);
    if (event.value("type", "") == "page_failed") {
      EXPECT_EQ(event["status"], 407) << line;
      seen = true;
    }
  }
  EXPECT_TRUE(seen) << testing::PrintToString(described.lines);
}

TEST_F(CliTest, ADownloadedAddressIsFetchedAgainWithoutASecondEntry) {
  const SiteAlbum& album = m_site->AlbumOfKind(3);
  EXPECT_EQ(Download(album.Address(), {"-q"}).status, 0);
  EXPECT_EQ(Download(album.Address(), {"-q"}).status, 0);
  EXPECT_EQ(Download(m_site->AlbumOfKind(4).Address(), {"-q"}).status, 0);
  const CliRun list = Run({"--list"});
  ASSERT_EQ(list.lines.size(), 2u);
  EXPECT_EQ(list.lines[0].substr(0, album.title->size()), *album.title);
}

TEST_F(CliTest, CtrlCStopsAtOnceAndKeepsThePartialAlbum) {
  m_server.SetLatency(std::chrono::milliseconds(150));
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  // One photo at a time, so the stop finds the first page still downloading.
  test::ChildProcess child(
      FENK_CLI_PATH, {"-d", m_storage, "-j", "1", "--proxy", m_server.ProxyText(), album.Address()},
      Environment());
  std::string line;
  ASSERT_TRUE(child.ReadLine(line));
  EXPECT_EQ(line, album.photoAddresses[0][0]);
  child.Signal(SIGINT);
  EXPECT_EQ(child.Wait(), 130) << child.Errors();
  const Lines& lines = child.Lines();
  ASSERT_GE(lines.size(), 3u);
  // The page ends with its next-page line; the stop is said once, with the photos saved.
  EXPECT_EQ(lines[lines.size() - 2], ">>> 翻页 | " + album.pageAddresses[1]);
  const size_t photos = lines.size() - 2;
  EXPECT_LT(photos, 3u);
  EXPECT_EQ(lines.back(), "下载已停止. Fenk 为您下载了 " + std::to_string(photos) + " 张图片.");
  const CliRun list = Run({"--list"});
  EXPECT_EQ(list.lines, Lines{*album.title + "\t" + m_storage + "/" + *album.title + "\t" +
                              album.pageAddresses[0]});
}

// The album after the one downloading is queued behind it at once; a stop during the first ends
// both, and the second is neither asked for nor told.
TEST_F(CliTest, CtrlCInAQueueStopsTheAlbumWaitingToo) {
  m_server.SetLatency(std::chrono::milliseconds(150));
  const SiteAlbum& first = m_site->AlbumOfKind(1);
  const SiteAlbum& second = m_site->AlbumOfKind(2);
  test::ChildProcess child(FENK_CLI_PATH,
                           {"-d", m_storage, "-j", "1", "--proxy", m_server.ProxyText(),
                            first.Address(), second.Address()},
                           Environment());
  std::string line;
  ASSERT_TRUE(child.ReadLine(line));
  EXPECT_EQ(line, first.photoAddresses[0][0]);
  child.Signal(SIGINT);
  EXPECT_EQ(child.Wait(), 130) << child.Errors();
  const Lines& lines = child.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with("共 2 个相册: 完成 0 个, 未完成 2 个, 新下载 "))
      << lines.back();
  for (const std::string& shown : lines) {
    EXPECT_EQ(shown.find(*second.title), std::string::npos) << shown;
  }
  for (const test::SeenRequest& request : m_server.Requests()) {
    EXPECT_FALSE(("http://" + request.host + request.target).starts_with(second.Address()))
        << request.requestLine;
  }
}

// `fenk-cli ... | head -1`: the reader goes away after the first line. The program is not killed
// by SIGPIPE: it stops as on Ctrl+C, with the album recorded and no temporary file left.
TEST_F(CliTest, AReaderThatGoesAwayStopsTheDownloadAsCtrlCDoes) {
  m_server.SetLatency(std::chrono::milliseconds(150));
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  // One photo at a time, so the stop comes while the album is still downloading.
  test::ChildProcess child(
      FENK_CLI_PATH, {"-d", m_storage, "-j", "1", "--proxy", m_server.ProxyText(), album.Address()},
      Environment());
  std::string line;
  ASSERT_TRUE(child.ReadLine(line));
  EXPECT_EQ(line, album.photoAddresses[0][0]);
  child.CloseOutput();
  EXPECT_EQ(child.Wait(), 130) << child.Errors();
  EXPECT_EQ(child.Errors(), "");

  const std::string folder = m_storage + "/" + *album.title;
  const std::vector<std::string> photos = PhotoFiles(folder);
  EXPECT_GE(photos.size(), 1u);
  EXPECT_LT(photos.size(), 6u);
  for (const std::string& name : photos) {
    EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
  }
  const nlohmann::json record = nlohmann::json::parse(test::ReadFile(folder + "/.fenk-album.json"));
  ASSERT_FALSE(record["runs"].empty());
  EXPECT_EQ(record["runs"].back()["end"], "stopped");
  // Recorded with the pages walked before the failed write was seen.
  const CliRun list = Run({"--list"});
  ASSERT_EQ(list.lines.size(), 1u);
  EXPECT_TRUE(
      list.lines[0].starts_with(*album.title + "\t" + folder + "\t" + album.pageAddresses[0]))
      << list.lines[0];
}

// A title with control characters: the folder has "_" for them, the listing shows spaces and
// stays one row an album, the catalogue keeps the title, and JSON carries it escaped.
TEST_F(CliTest, ControlCharactersOfATitleReachNeitherTheFolderNorTheTerminal) {
  const SiteAlbum& album = m_site->AlbumOfKind(3);
  const std::string title =
      "a\tb\nc\x1b]0;x\x07\r\xc2\x9b"
      "2Jd\x7f";
  m_site->Retitle(album, title);
  const CliRun run = Download(album.Address(), {"-q"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.lines, Lines{kCompletion6});
  const std::string folder = m_storage + "/a_b_c_]0;x___2Jd_";
  EXPECT_EQ(PhotoFiles(folder).size(), 6u);
  EXPECT_NE(Catalogue().find(
                "_Qm_Key_AlbumName_0=" + Base64Encode(TextToBytes(Utf8ToUtf16(title))) + "\n"),
            std::string::npos)
      << "the catalogue keeps the title as it was";

  const CliRun list = Run({"--list"});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.lines, Lines{"a b c ]0;x   2Jd \t" + folder + "\t" + album.pageAddresses[0] + " " +
                              album.pageAddresses[1]});

  const CliRun json = Download(album.Address(), {"--json"});
  ASSERT_FALSE(json.lines.empty());
  // C0 controls are escaped; DEL and the C1 controls are not JSON's to escape and pass as the
  // page sent them, in UTF-8.
  for (const std::string& line : json.lines) {
    EXPECT_EQ(std::count_if(line.begin(), line.end(), [](unsigned char c) { return c < 0x20; }), 0)
        << line;
  }
  EXPECT_EQ(nlohmann::json::parse(json.lines[0]),
            (nlohmann::json{{"type", "album_title"}, {"title", title}}));
}

// A run killed in the middle of an album leaves whole photos and the album's record; the next
// run asks only for the photos that are missing.
TEST_F(CliTest, ARunKilledMidAlbumIsResumedWithTheMissingPhotosOnly) {
  m_server.SetLatency(std::chrono::milliseconds(100));
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  {
    test::ChildProcess child(
        FENK_CLI_PATH,
        {"-j", "1", "-d", m_storage, "--proxy", m_server.ProxyText(), album.Address()},
        Environment());
    std::string line;
    for (int photos = 0; photos < 2;) {
      ASSERT_TRUE(child.ReadLine(line));
      photos += line.starts_with("http://img") ? 1 : 0;
    }
    child.Signal(SIGKILL);
    EXPECT_EQ(child.Wait(), 128 + SIGKILL);
  }
  const std::string folder = m_storage + "/" + *album.title;
  const size_t had = PhotoFiles(folder).size();
  ASSERT_GE(had, 2u);
  ASSERT_LT(had, 6u);
  // Listed from its first page on, and stopped as its record tells.
  const std::string listed = *album.title + "\t" + folder + "\t" + album.pageAddresses[0];
  CliRun list = Run({"--list"});
  ASSERT_EQ(list.lines.size(), 1u);
  EXPECT_TRUE(list.lines[0].starts_with(listed)) << list.lines[0];
  const std::optional<AlbumRecord> record = LoadAlbumRecord(folder);
  ASSERT_TRUE(record);
  EXPECT_EQ(HealthOf(*record).state, AlbumHealth::State::Stopped);

  m_server.SetLatency(std::chrono::milliseconds(0));
  m_server.ClearRequests();
  const CliRun run = Download(album.Address(), {"-q"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.lines,
            (Lines{"已有 " + std::to_string(had) + " 张图片, 未重新下载.",
                   "下载完成. Fenk 为您下载了 " + std::to_string(6 - had) + " 张图片."}));
  size_t photoRequests = 0;
  for (const test::SeenRequest& request : m_server.Requests()) {
    photoRequests += request.target.find("/view/photo/") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(photoRequests, 6 - had);
  EXPECT_EQ(PhotoFiles(folder).size(), 6u);
  list = Run({"--list"});
  ASSERT_EQ(list.lines.size(), 1u) << "resumed into its own entry";
  EXPECT_TRUE(list.lines[0].starts_with(listed)) << list.lines[0];

  // --force asks for every photo again.
  m_server.ClearRequests();
  EXPECT_EQ(Download(album.Address(), {"-q", "--force"}).lines, Lines{kCompletion6});
  EXPECT_EQ(m_server.RequestCount(), 2u + 6u);
}

// A storage folder given relative to the working folder is recorded absolute, so the album is
// found again from anywhere.
TEST_F(CliTest, ARelativeStorageFolderIsRecordedAbsolute) {
  const SiteAlbum& album = m_site->AlbumOfKind(2);
  const std::string relative = fs::relative(m_storage, fs::current_path()).string();
  ASSERT_NE(relative.front(), '/');
  const CliRun run = Run({"-q", "-d", relative, "--proxy", m_server.ProxyText(), album.Address()});
  EXPECT_EQ(run.status, 0) << run.errors;
  const CliRun list = Run({"--list"});
  ASSERT_EQ(list.lines.size(), 1u);
  EXPECT_NE(list.lines[0].find("\t" + m_storage + "/" + *album.title + "\t"), std::string::npos)
      << list.lines[0];
}

// A catalogue that cannot be saved is told, and the run is a failure: the album is on disk but
// not recorded.
TEST_F(CliTest, ACatalogueThatCannotBeSavedIsToldAndFailsTheRun) {
  fs::create_directories(m_home + "/Fenk.album");  // in the way of the file
  const CliRun run = Download(m_site->AlbumOfKind(1).Address(), {"-q"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.lines, Lines{kCompletion6});
  EXPECT_NE(run.errors.find("相册目录保存失败: " + m_home + "/Fenk.album (Is a directory)\n"),
            std::string::npos)
      << run.errors;

  // --json says why, in the failures' own words, beside "recorded": false.
  const CliRun json = Download(m_site->AlbumOfKind(1).Address(), {"--json"});
  EXPECT_EQ(json.status, 1);
  bool seen = false;
  for (const std::string& line : json.lines) {
    const nlohmann::json object = nlohmann::json::parse(line);
    if (object["type"] == "album") {
      seen = true;
      EXPECT_EQ(object["recorded"], false);
      EXPECT_EQ(object["catalogue_failure"], "cannot_write");
    }
  }
  EXPECT_TRUE(seen) << testing::PrintToString(json.lines);
}

// A proxy password typed into the catalogue file by hand, on a machine where no key can be made
// to protect it: the run says so, and the file keeps the password as it was typed.
TEST_F(CliTest, APasswordThatCannotBeProtectedIsKeptAndSaid) {
  const std::string data = test::MakeTempDir("data") + "/not-a-folder";
  test::WriteFile(data, "a file where the data folder should be");
  test::WriteFile(m_home + "/Fenk.album",
                  "[_Qm_App_Default__I_am_Qm__Fenk]\n_Qm_Key_B_Flag=1\n"
                  "[_Qm_App_Prxy]\n_Qm_Key_User=me\n_Qm_Key_Pass=plain secret\n");
  const std::vector<std::string> arguments{
      "-q", "-d", m_storage, "--proxy", m_server.ProxyText(), m_site->AlbumOfKind(1).Address()};
  const CliRun run = Run(arguments, {"XDG_DATA_HOME=" + data});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(
      run.errors.find("无法生成加密代理密码所需的密钥, 代理密码仍以明文保存在相册目录文件中."),
      std::string::npos)
      << run.errors;
  EXPECT_NE(Catalogue().find("\n_Qm_Key_Pass=plain secret\n"), std::string::npos) << Catalogue();

  // With a key to be had, the next run that saves the catalogue (a new album) protects it and
  // says nothing.
  const CliRun keyed = Run(
      {"-q", "-d", m_storage, "--proxy", m_server.ProxyText(), m_site->AlbumOfKind(2).Address()},
      {"XDG_DATA_HOME=" + test::MakeTempDir("data")});
  EXPECT_EQ(keyed.status, 0) << keyed.errors;
  EXPECT_EQ(keyed.errors.find("明文"), std::string::npos) << keyed.errors;
  EXPECT_EQ(Catalogue().find("plain secret"), std::string::npos);
}

TEST_F(CliTest, UsageErrors) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{}, "fenk-cli: no album address given"},
      {{"--proxy", "127.0.0.1", "x"},
       "fenk-cli: --proxy needs HOST:PORT with a port from 1 to 65535"},
      {{"--proxy-user", "u", "x"}, "fenk-cli: --proxy-user needs --proxy"},
      {{"--frobnicate"}, "fenk-cli: unknown option --frobnicate"},
      {{"-d"}, "fenk-cli: option --storage needs a value"},
  };
  for (const Case& c : cases) {
    const CliRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors.substr(0, run.errors.find('\n')), c.message);
  }
  const CliRun bad = Run({"--frobnicate"});
  EXPECT_EQ(bad.errors,
            "fenk-cli: unknown option --frobnicate\n"
            "Try 'fenk-cli --help' for more information.\n");
  EXPECT_FALSE(fs::exists(m_home + "/Fenk.album"));
  const CliRun help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.lines.at(0), "Usage: fenk-cli [OPTION]... ADDRESS...");
  const CliRun version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  ASSERT_EQ(version.lines.size(), 2u);
  EXPECT_EQ(version.lines[0], "fenk-cli (Fenk) " FENK_VERSION);
  EXPECT_EQ(version.lines[1].substr(0, 8), "libcurl ");
}

// A proxy user without a password would only meet the proxy's refusal, album after album.
TEST_F(CliTest, AProxyUserWithoutThePasswordVariableIsAUsageError) {
  const std::vector<std::string> arguments{"-q",
                                           "-d",
                                           m_storage,
                                           "--proxy",
                                           m_server.ProxyText(),
                                           "--proxy-user",
                                           "alice",
                                           m_site->AlbumOfKind(1).Address()};
  const CliRun run = Run(arguments, {"FENK_PROXY_PASSWORD"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors,
            "fenk-cli: --proxy-user needs the password in the environment variable "
            "FENK_PROXY_PASSWORD\nTry 'fenk-cli --help' for more information.\n");
  EXPECT_EQ(m_server.RequestCount(), 0u);
  EXPECT_FALSE(fs::exists(m_home + "/Fenk.album"));
  // Set but empty is a password (an empty one).
  EXPECT_NE(Run(arguments, {"FENK_PROXY_PASSWORD="}).status, 2);
}

TEST_F(CliTest, AMissingStorageFolderIsMadeWithItsParents) {
  const std::string storage = m_storage + "/new/albums";
  const CliRun run =
      Run({"-q", "-d", storage, "--proxy", m_server.ProxyText(), m_site->AlbumOfKind(1).Address()});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.lines, Lines{kCompletion6});
  EXPECT_EQ(PhotoFiles(storage + "/" + *m_site->AlbumOfKind(1).title).size(), 6u);

  // A folder that cannot be made (a file stands in the way) is a usage error, and nothing is
  // fetched.
  test::WriteFile(m_storage + "/file", "in the way");
  const CliRun blocked = Run({"-d", m_storage + "/file/albums", "--proxy", m_server.ProxyText(),
                              m_site->AlbumOfKind(2).Address()});
  EXPECT_EQ(blocked.status, 2);
  EXPECT_EQ(blocked.errors.substr(0, blocked.errors.find(" (")),
            "fenk-cli: the storage folder cannot be made: " + m_storage + "/file/albums");
  EXPECT_EQ(m_server.RequestCount(), m_site->AlbumOfKind(1).pageAddresses.size() + 6u);
}

// A damaged record is said once, in `--json` too, and the album is downloaded whole all the same.
TEST_F(CliTest, ADamagedRecordIsSaidAndTheAlbumStillCompletes) {
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  ASSERT_EQ(Download(album.Address()).status, 0);
  const std::string folder = m_storage + "/" + *album.title;
  test::WriteFile(folder + "/.fenk-album.json", std::string(100000, '['));
  const CliRun json = Download(album.Address(), {"--json"});
  EXPECT_EQ(json.status, 0);
  int said = 0;
  for (const std::string& line : json.lines) {
    const nlohmann::json event = nlohmann::json::parse(line);
    if (event["type"] == "record_damaged") {
      ++said;
      EXPECT_EQ(event,
                (nlohmann::json{
                    {"type", "record_damaged"}, {"folder", *album.title}, {"set_aside", true}}));
    }
  }
  EXPECT_EQ(said, 1);
  EXPECT_EQ(test::ReadFile(folder + "/.fenk-album.json.damaged"), std::string(100000, '['));
  EXPECT_EQ(PhotoFiles(folder).size(), album.PhotoCount() + 1);  // the damaged record beside them
}

TEST_F(CliTest, AFailedPageRequestIsAFailure) {
  const CliRun run =
      Run({"-d", m_storage, "--proxy", "127.0.0.1:1", m_site->AlbumOfKind(1).Address()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.lines, Lines{"发送 HTTP 请求失败,请检查网络及代理服务器设置 | URL: " +
                             m_site->AlbumOfKind(1).Address()});
}

// -j sets the photos fetched at once for one run; without it the stored setting holds. One at
// a time, the next page is asked for only after every photo of the page before it; with more,
// it is fetched while photos arrive.
TEST_F(CliTest, TheJobsOptionSetsParallelDownloadsForOneRunOnly) {
  m_server.SetLatency(std::chrono::milliseconds(40));
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  auto secondPageAsked = [&] {
    const auto requests = m_server.Requests();
    for (size_t i = 0; i < requests.size(); ++i) {
      if ("http://" + requests[i].host + requests[i].target == album.pageAddresses[1]) {
        return i;
      }
    }
    return requests.size();
  };
  test::WriteFile(m_home + "/Fenk.album", "[_Qm_App_Fenk]\n_Qm_Key_Parallel=1\n");
  // With two downloads the second page goes out beside the first page's first two photos and
  // the third photo waits for one of them; with more, all go out at once and the order in which
  // they reach the server is a race, so it is not checked.
  const struct {
    std::vector<std::string> more;
    std::optional<bool> ahead;  // the second page asked for before the last photo of the first
  } cases[] = {
      {{}, false},  // the stored 1
      {{"-j", "2"}, true},  {{"--jobs", "2"}, true}, {{"--jobs", "16"}, std::nullopt},
      {{"-j", "1"}, false},
  };
  for (const auto& c : cases) {
    m_server.ClearRequests();
    std::vector<std::string> more = c.more;
    more.push_back("-q");
    more.push_back("--force");  // the same album each time: every photo goes on the wire
    const CliRun run = Download(album.Address(), more);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.lines, Lines{kCompletion6});
    // The first page and its three photos are requests 0 to 3.
    if (c.ahead) {
      EXPECT_EQ(secondPageAsked() < 4, *c.ahead) << (c.more.empty() ? "stored" : c.more[1]);
    }
    EXPECT_LT(secondPageAsked(), 7u);
  }
  EXPECT_NE(Catalogue().find("_Qm_Key_Parallel=1\n"), std::string::npos);  // not replaced

  for (const char* bad : {"0", "17", "x", "4x", "-1"}) {
    const CliRun run = Run({"-j", bad, album.Address()});
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_EQ(run.errors.substr(0, run.errors.find('\n')),
              "fenk-cli: --jobs needs a number from 1 to 16")
        << bad;
  }
  const CliRun missing = Run({"--jobs"});
  EXPECT_EQ(missing.errors.substr(0, missing.errors.find('\n')),
            "fenk-cli: option --jobs needs a value");
}

// --json: every line is one JSON object; what it says of the photos matches the files on disk,
// and the album at its end adds them up.
TEST_F(CliTest, JsonPrintsEveryEventWithCountsThatMatchTheFilesOnDisk) {
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  const std::string broken = album.photoAddresses[0][2];
  m_server.Handle(std::string(AlbumSite::kPhotoHost), broken.substr(broken.find('/', 7)),
                  [](const test::SeenRequest&) {
                    test::Reply reply = test::Reply::Html("<html>gone</html>");
                    reply.status = 404;
                    return reply;
                  });
  const CliRun run = Download(album.Address(), {"--json", "-q"});
  EXPECT_EQ(run.status, 1) << "a photo is missing";
  std::vector<nlohmann::json> events;
  for (const std::string& line : run.lines) {
    ASSERT_TRUE(nlohmann::json::accept(line)) << line;
    events.push_back(nlohmann::json::parse(line));
    ASSERT_TRUE(events.back().contains("type")) << line;
  }
  std::map<std::string, int> count;
  for (const nlohmann::json& event : events) {
    ++count[event["type"].get<std::string>()];
    if (event["type"] == "photo_saved") {
      const std::string file = m_storage + "/" + event["file"].get<std::string>();
      ASSERT_TRUE(fs::exists(file)) << file;
      EXPECT_EQ(fs::file_size(file), event["size"].get<uintmax_t>());
      EXPECT_EQ(test::ReadFile(file), m_site->PhotoBytes(event["address"].get<std::string>()));
    }
    if (event["type"] == "photo_failed") {
      EXPECT_EQ(event["address"], broken);
      EXPECT_EQ(event["reason"], "http_status");
      EXPECT_EQ(event["status"], 404);
    }
  }
  const std::string folder = m_storage + "/" + *album.title;
  const auto files = static_cast<int>(PhotoFiles(folder).size());
  EXPECT_EQ(count["photo_saved"], files);
  EXPECT_EQ(count["photo_saved"], 5);
  EXPECT_EQ(count["photo_failed"], 1);
  EXPECT_EQ(count["page_done"], 2);
  EXPECT_EQ(count["page_turned"], 1);
  EXPECT_EQ(events.front(), (nlohmann::json{{"type", "album_title"}, {"title", *album.title}}));
  EXPECT_EQ(events[1],
            (nlohmann::json{
                {"type", "album_folder"}, {"title", *album.title}, {"folder", *album.title}}));

  ASSERT_GE(events.size(), 3u);
  const nlohmann::json& ended = events.end()[-3];
  EXPECT_EQ(ended, (nlohmann::json{{"type", "album_ended"},
                                   {"found", 6},
                                   {"saved", 5},
                                   {"kept", 0},
                                   {"failed", 1},
                                   {"end", "incomplete"}}));
  const nlohmann::json& albumEnd = events.end()[-2];
  EXPECT_EQ(albumEnd["type"], "album");
  EXPECT_EQ(albumEnd["address"], album.Address());
  EXPECT_EQ(albumEnd["title"], *album.title);
  EXPECT_EQ(albumEnd["folder"], *album.title);
  EXPECT_EQ(albumEnd["storage"], m_storage);
  EXPECT_EQ(albumEnd["pages"], (nlohmann::json{album.pageAddresses[0], album.pageAddresses[1]}));
  EXPECT_EQ(albumEnd["found"], 6);
  EXPECT_EQ(albumEnd["saved"], files);
  EXPECT_EQ(albumEnd["failed"], 1);
  EXPECT_EQ(albumEnd["recorded"], true);
  EXPECT_EQ(albumEnd["end"], "incomplete");  // every page walked, a photo not had
  EXPECT_EQ(albumEnd["complete"], false);
  EXPECT_EQ(events.back()["type"], "stopped");
}

TEST_F(CliTest, JsonOfAnInvalidAddressAndOfAFailedPage) {
  const CliRun invalid = Download("http://www.example.com/photos/1/", {"--json"});
  EXPECT_EQ(invalid.status, 1);
  ASSERT_EQ(invalid.lines.size(), 4u);
  EXPECT_EQ(nlohmann::json::parse(invalid.lines[0]),
            (nlohmann::json{{"type", "invalid_address"},
                            {"address", "http://www.example.com/photos/1/"}}));
  EXPECT_EQ(nlohmann::json::parse(invalid.lines[2])["recorded"], false);

  const CliRun refused =
      Run({"--json", "-d", m_storage, "--proxy", "127.0.0.1:1", m_site->AlbumOfKind(1).Address()});
  EXPECT_EQ(refused.status, 1);
  ASSERT_FALSE(refused.lines.empty());
  EXPECT_EQ(nlohmann::json::parse(refused.lines[0]),
            (nlohmann::json{{"type", "page_failed"},
                            {"address", m_site->AlbumOfKind(1).Address()},
                            {"reason", "no_answer"},
                            {"status", nullptr},
                            {"too_large", false}}));
}

}  // namespace
}  // namespace fenk
