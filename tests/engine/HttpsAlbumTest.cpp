// A whole album over https from a TLS server of the test's own, and what a server whose
// certificate cannot be verified gives: a clear line and nothing saved.
#include "tests/engine/AlbumWalkFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TlsTestServer.h"

namespace fenk {
namespace {

using test::TlsReply;

// The album lives under a path that names the site, so its address is of an album kind while
// its host is the local server. Pages list their photos in today's form and link the next page
// by its query.
class HttpsAlbumTest : public AlbumWalkTest {
 protected:
  void SetUp() override {
    AlbumWalkTest::SetUp();
    CqDoubanParser& parser = m_worker.Parser();
    parser.ClearProxy();
    parser.SetClientSetup([](WinHttpClient& client) {
      client.SetTimeouts(0, 5000, 5000, 5000);
      client.SetUserProxyLookup([](std::string_view) { return std::nullopt; });
    });
  }

  static constexpr const char* kAlbumPath = "/www.douban.com/photos/album/9001/";

  test::TlsTestServer::Handler Site(const std::function<std::string()>& base) {
    return [this, base](const std::string& target) -> TlsReply {
      if (target.starts_with("/view/photo/")) {
        return {200, "image/jpeg", m_photos.at(target.substr(target.rfind('/') + 1))};
      }
      const bool second = target.ends_with("?m_start=2");
      if (target != kAlbumPath && !second) {
        return {404, "text/html", "<html>404</html>"};
      }
      std::string html = "<html><h1>加密相册</h1>";
      for (const char* name : second ? std::vector<const char*>{"p3.jpg"}
                                     : std::vector<const char*>{"p1.jpg", "p2.jpg"}) {
        html += "<div class=\"photo_wrap\"><a class=\"photolst_photo\"><img width=\"9\" src=\"" +
                base() + "/view/photo/m/public/" + name + "\" /></a></div>";
      }
      if (!second) {
        html += "<span class=\"next\"><a href=\"?m_start=2\">后页</a></span>";
      }
      return {200, "text/html; charset=utf-8", html + "</html>"};
    };
  }

  test::TestCertificates m_certificates;
  std::map<std::string, std::string> m_photos = {{"p1.jpg", test::MakeJpeg(30, 20, 1)},
                                                 {"p2.jpg", test::MakeJpeg(30, 20, 2)},
                                                 {"p3.jpg", test::MakeJpeg(30, 20, 3)}};
};

TEST_F(HttpsAlbumTest, AWholeAlbumArrivesOverHttps) {
  std::unique_ptr<test::TlsTestServer> server;
  server = std::make_unique<test::TlsTestServer>(m_certificates, true,
                                                 Site([&server] { return server->Url(""); }));
  test::ScopedEnvironment trust;
  trust.Set("SSL_CERT_FILE", m_certificates.AuthorityFile());
  const auto all = Download(server->Url(kAlbumPath));
  EXPECT_TRUE(EventsOf<events::PageFailed>(all).empty());
  EXPECT_EQ(EventsOf<events::PageDone>(all).size(), 2u);
  const std::string folder = m_storage + "/加密相册";
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"p1.jpg", "p2.jpg", "p3.jpg"}));
  for (const auto& [name, bytes] : m_photos) {
    EXPECT_EQ(test::ReadFile(folder + "/" + name), bytes) << name;
  }
}

TEST_F(HttpsAlbumTest, AServerThatCannotBeVerifiedIsToldAndNothingIsSaved) {
  std::unique_ptr<test::TlsTestServer> server;
  server = std::make_unique<test::TlsTestServer>(m_certificates, false,
                                                 Site([&server] { return server->Url(""); }));
  test::ScopedEnvironment trust;
  trust.Set("SSL_CERT_FILE", m_certificates.AuthorityFile());
  const std::string address = server->Url(kAlbumPath);
  const auto all = Download(address);
  const auto failed = EventsOf<events::PageFailed>(all);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].kind, FailureKind::Untrusted);
  const std::vector<EventLine> lines = EventLines(DownloadEvent(failed[0]));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, u"无法验证服务器的证书, 连接已中止 | URL: " + W(address));
  EXPECT_TRUE(std::filesystem::is_empty(m_storage));
  EXPECT_EQ(server->RequestCount(), 0);  // no request got past the handshake
}

}  // namespace
}  // namespace fenk
