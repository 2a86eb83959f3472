// What the user sees when the network, the site or the disk misbehave during an album walk,
// and that nothing is lost or left half-written.
#include <atomic>
#include <chrono>
#include <filesystem>

#include "tests/engine/AlbumWalkFixture.h"

namespace fenk {
namespace {

namespace fs = std::filesystem;
using test::Reply;
using test::SeenRequest;
using test::SiteAlbum;
using AlbumFaultTest = AlbumWalkTest;

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(AlbumFaultTest, ErrorPagesEndTheAlbumWithALineOfTheirOwn) {
  // Busy pages are tried again first; the pauses are not waited for here.
  m_worker.Parser().SetPauseHook(
      [](std::chrono::milliseconds) { return std::chrono::milliseconds(1); });
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  for (int status : {500, 503, 403}) {
    m_target = std::make_shared<test::RecordingNotifyTarget>();
    m_worker.Parser().SetNotifyTarget(m_target);
    m_server.Handle("www.douban.com", "/photos/album/101/?start=4", [status](const SeenRequest&) {
      Reply reply = Reply::Html("<html><body>Server Error</body></html>");
      reply.status = status;
      return reply;
    });
    const auto lines = Describe(Download(album.Address()));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "2024 页面请求失败 (HTTP " + std::to_string(status) +
                                           ") | URL: " + album.pageAddresses[1]);
    EXPECT_EQ(lines.back(), Finish(4));  // the first page's photos stay
    EXPECT_EQ(m_target->Count(WMU_PAGE_DONE), 1u);
    // Every photo the record knows is saved, yet the album is not whole: the list says so.
    const std::optional<AlbumRecord> record = LoadAlbumRecord(m_storage + "/" + *album.title);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->runs.back().end, RunRecord::End::Failed);
    EXPECT_EQ(record->Missing(), 0);
    EXPECT_EQ(HealthOf(*record).state, AlbumHealth::State::Unfinished);
  }
}

TEST_F(AlbumFaultTest, AProxyThatRefusesTheCredentialsIsSaidSo) {
  m_server.RequireProxyCredentials("alice", "right");
  const std::u16string proxy = W(m_server.ProxyText());
  m_worker.Parser().SetProxy(proxy.c_str(), u"alice", u"wrong");
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  const auto lines = Describe(Download(album.Address()));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "2024 代理服务器拒绝了用户名或密码 (HTTP 407) | URL: " + album.Address(),
                       Finish(0x40000000u)}));
}

TEST_F(AlbumFaultTest, AStallPastTheTimeOutIsCutAndTheNextAttemptTakesThePage) {
  m_worker.Parser().SetClientSetup(
      [](WinHttpClient& client) { client.SetTimeouts(0, 2000, 1000, 1000); });
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  const std::string page = *m_site->Serve("www.douban.com", "/photos/album/101/")->body;
  m_server.Handle("www.douban.com", "/photos/album/101/", [page](const SeenRequest& request) {
    Reply reply = Reply::Html(page);
    if (request.attempt == 1) {
      reply.stallAt = 200;
      reply.stallFor = std::chrono::milliseconds(30000);
    }
    return reply;
  });
  const auto lines = Describe(Download(album.Address()));
  EXPECT_EQ(lines.back(), Finish(static_cast<uint32_t>(album.PhotoCount())));
  const auto requests = m_server.Requests();
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                          [](const SeenRequest& r) { return r.target == "/photos/album/101/"; }),
            2);  // the stalled attempt was given up, not waited out
}

TEST_F(AlbumFaultTest, AGzipPageCutShortIsTriedAgainAndNeverTakenAsWhole) {
  // About 80 KB of page; the cut answer is clean (its declared length met) and holds only the
  // first half of the gzip stream: the first 16 KB blocks would give some of the photos.
  std::string html = "<html><h1>Cut</h1>";
  for (int i = 0; i < 300; ++i) {
    html +=
        "<div class=\"photo_wrap\"><img src=\"http://img3.douban.com/view/photo/thumb/public/p" +
        std::to_string(i) + ".jpg\"/>" + std::string(200, ' ') + "</div>\n";
  }
  html += "</html>";
  const std::string gzip = test::GzipCompress(html);
  const auto answer = [](const std::string& body) {
    Reply reply;
    reply.raw =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
        "Content-Encoding: gzip\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return reply;
  };
  m_server.HandlePrefix(std::string(test::AlbumSite::kPhotoHost), "/view/photo/photo/public/p",
                        [](const SeenRequest&) { return Reply::Bytes("jpeg", "image/jpeg"); });
  const std::string address = m_site->AlbumOfKind(1).Address();

  // Cut every time: the page fails after its tries, as a cut plain page does; no photo.
  m_worker.Parser().SetPauseHook(
      [](std::chrono::milliseconds) { return std::chrono::milliseconds(1); });
  auto asked = std::make_shared<std::atomic<int>>(0);
  m_server.Handle("www.douban.com", "/photos/album/101/",
                  [=](const SeenRequest&) { return answer(gzip.substr(0, gzip.size() / 2)); });
  std::vector<std::string> lines = Describe(Download(address));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2],
            "2024 发送 HTTP 请求失败,请检查网络及代理服务器设置 | URL: " + address);
  EXPECT_EQ(m_target->Count(WMU_ALBUM_FOLDER), 0u);
  EXPECT_FALSE(std::filesystem::exists(m_storage + "/Cut"));

  // Cut once: tried again, and the album is whole.
  m_target = std::make_shared<test::RecordingNotifyTarget>();
  m_worker.Parser().SetNotifyTarget(m_target);
  m_server.Handle("www.douban.com", "/photos/album/101/", [=](const SeenRequest&) {
    return answer(asked->fetch_add(1) == 0 ? gzip.substr(0, gzip.size() / 2) : gzip);
  });
  lines = Describe(Download(address));
  EXPECT_EQ(asked->load(), 2);
  EXPECT_EQ(lines.back(), Finish(AlbumFinishWord(300)));
  EXPECT_EQ(FilesIn(m_storage + "/Cut").size(), 300u);
}

TEST_F(AlbumFaultTest, APhotoHostThatRedirectsStillGivesThePhoto) {
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  const std::string target = "/view/photo/photo/public/" + album.photoNames[0][0];
  const std::string moved = "http://img9.douban.com/moved/" + album.photoNames[0][0];
  const std::string bytes = m_site->PhotoBytes(album.photoAddresses[0][0]);
  m_server.Serve(std::string(test::AlbumSite::kPhotoHost), target, Reply::Redirect(moved));
  m_server.Serve("img9.douban.com", "/moved/" + album.photoNames[0][0],
                 Reply::Bytes(bytes, "image/jpeg"));
  const auto lines = Describe(Download(album.Address()));
  EXPECT_EQ(lines, AlbumLines(album));
  EXPECT_EQ(test::ReadFile(m_storage + "/" + *album.title + "/" + album.photoNames[0][0]), bytes);
}

TEST_F(AlbumFaultTest, TheStorageFolderRemovedMidAlbumEndsItWithoutHarm) {
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  // One photo at a time: a photo written while the folder is being removed could leave it
  // half removed.
  m_worker.Parser().SetParallelDownloads(1);
  std::atomic<int> asked{0};
  const std::string storage = m_storage;
  m_server.HandlePrefix(std::string(test::AlbumSite::kPhotoHost), "/view/photo/photo/",
                        [&, storage](const SeenRequest& request) {
                          if (++asked == 2) {
                            // The album's record may be written while the folder goes: remove
                            // until it is gone, or the album would find its folder half there.
                            for (int i = 0; i < 100 && fs::exists(storage); ++i) {
                              std::error_code ignored;
                              fs::remove_all(storage, ignored);
                            }
                          }
                          return Reply::Bytes(
                              m_site->PhotoBytes("http://" + request.host + request.target),
                              "image/jpeg");
                        });
  const auto lines = Describe(Download(album.Address()));
  // The first photo was saved before the folder went; the rest of the page cannot be written,
  // and the next page cannot make its folder again, which ends the album.
  for (size_t i = 1; i < album.photoAddresses[0].size(); ++i) {
    EXPECT_TRUE(Contains(lines, "2024 图片下载失败 (写入失败) | " + album.photoAddresses[0][i]));
  }
  EXPECT_EQ(m_target->Count(WMU_PAGE_DONE), 1u);
  EXPECT_EQ(lines.back(), Finish(4));
  EXPECT_FALSE(fs::exists(storage));
}

TEST_F(AlbumFaultTest, HostileNamesStayInsideTheAlbumFolder) {
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  const std::string host = "http://" + std::string(test::AlbumSite::kPhotoHost);
  const std::string jpeg = m_site->PhotoBytes(album.photoAddresses[0][0]);
  m_server.Serve(std::string(test::AlbumSite::kPhotoHost), "/a/p1.jpg?w=100",
                 Reply::Bytes(jpeg, "image/jpeg"));
  m_site->PutPage(album.Address(),
                  "<html><h1>a\x01"
                  "b\tc</h1>"
                  "<div class=\"photo_wrap\"><img src=\"" +
                      host +
                      "/a/p1.jpg?w=100\"></div>"
                      "<div class=\"photo_wrap\"><img src=\"" +
                      host +
                      "/a/..\"></div>"
                      "<div class=\"photo_wrap\"><img src=\"" +
                      host + "/a/\"></div></html>");
  const auto lines = Describe(Download(album.Address()));
  const std::string folder = m_storage + "/a_b_c";  // control characters name no folder
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"p1.jpg?w=100"});
  EXPECT_EQ(test::ReadFile(folder + "/p1.jpg?w=100"), jpeg);
  EXPECT_EQ(lines.back(), Finish(3u));     // every entry counts, as on the site
  EXPECT_EQ(m_server.RequestCount(), 2u);  // the unsafe names were never asked for
}

}  // namespace
}  // namespace fenk
