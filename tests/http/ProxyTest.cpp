/*
 * Checks how the client picks and uses a proxy: one named by the caller, one found by the user's
 * configuration after a direct send fails, or none. A local test server plays the proxy and
 * records the requests, so the tests compare what went out as well as what Send reports. For https
 * a tunnel proxy takes that part and records the CONNECT requests. The environment is changed
 * through guards, which put the old values back at the end of their scope.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "http/WinHttpClient.h"
#include "platform/Trace.h"
#include "tests/http/HttpTestSupport.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TlsTestServer.h"
#include "tests/support/TunnelProxy.h"

namespace fenk {
namespace {

using test::Reply;
using test::SeenRequest;
using test::Wide;

// Has a closing tag, so a GET does not take it for a page cut short and ask again; the request
// counts below rely on that.
const std::string kPage = "<html><body>album</body></html>";
const std::u16string kAlbum = u"http://www.douban.com/photos/album/1/?start=18";

// A proxy configuration that answers from a list and notes every address it is asked about.
struct FakeConfiguration {
  std::optional<std::vector<std::string>> answer;
  std::vector<std::string> asked;

  // The function holds a pointer to this object, so the configuration must outlive the sends that
  // may ask it.
  UserProxyLookup Lookup() {
    return [this](std::string_view url) {
      asked.emplace_back(url);
      return answer;
    };
  }
};

class ProxyTest : public testing::Test {
 protected:
  ProxyTest() {
    m_proxy.Serve("www.douban.com", "/photos/album/1/?start=18", Reply::Html(kPage));
    m_client.SetTimeouts(0, 5000, 1000, 1000);
    m_client.SetUserProxyLookup({});
    m_client.SetRequestUrl(kAlbum);
    m_client.SetHeaderBlock(u"Host: www.douban.com\r\nAccept-Encoding: gzip,deflate,sdch\r\n");
  }

  test::TestHttpServer m_proxy;
  WinHttpClient m_client;
};

// A proxy needs the whole address on the request line, since it has to know which host to ask; an
// origin gets the path alone.
TEST_F(ProxyTest, ANamedProxyCarriesTheRequestInProxyForm) {
  m_client.UseProxy(Wide(m_proxy.ProxyText()));
  ASSERT_TRUE(m_client.Send(u"GET"));
  EXPECT_EQ(m_client.BodyText(), Wide(kPage));
  const std::vector<SeenRequest> seen = m_proxy.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].requestLine, "GET http://www.douban.com/photos/album/1/?start=18 HTTP/1.1");
  EXPECT_TRUE(seen[0].proxyForm);
  EXPECT_EQ(seen[0].Header("Host"), "www.douban.com");
  EXPECT_EQ(seen[0].HeaderCount("Proxy-Authorization"), 0u);
}

TEST_F(ProxyTest, CredentialsGoWithTheFirstRequestAndAreNeverTraced) {
  // Basic joins user and password with a colon before encoding. The first password has a colon and
  // Chinese characters of its own, which must arrive as UTF-8; with no password the colon stays,
  // as in "fenk:".
  struct Case {
    const char* user;
    const char* password;
    const char* expected;  // what the proxy must receive, at once
  } cases[] = {
      {"fenk", "s3cret:密码", "fenk:s3cret:密码"},
      {"fenk", "", "fenk:"},
  };
  for (const Case& c : cases) {
    m_proxy.RequireProxyCredentials(c.user, c.password);
    m_proxy.ClearRequests();
    WinHttpClient client(kAlbum);
    client.UseProxy(Wide(m_proxy.ProxyText()));
    client.UseProxyCredentials(Wide(c.user), Wide(c.password));
    TraceCapture trace;
    ASSERT_TRUE(client.Send(u"GET")) << c.expected;
    EXPECT_EQ(client.StatusCode(), 200);

    // No round trip to learn that the proxy wants them: one request, answered once.
    const std::vector<SeenRequest> seen = m_proxy.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Header("Proxy-Authorization"), "Basic " + test::Base64(c.expected));
    EXPECT_EQ(seen[0].status, 200);
    for (const std::string& line : trace.Lines()) {
      EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    }
  }
}

TEST_F(ProxyTest, AWrongPasswordOverHttpIsTheProxysAnswer407) {
  m_proxy.RequireProxyCredentials("fenk", "s3cret");
  m_client.UseProxy(Wide(m_proxy.ProxyText()));
  m_client.UseProxyCredentials(u"fenk", u"wrong");
  // Over plain http the proxy's 407 is an ordinary response, so Send succeeds and the status tells
  // of the refusal.
  ASSERT_TRUE(m_client.Send(u"GET"));
  EXPECT_EQ(m_client.StatusCode(), 407);
  ASSERT_EQ(m_proxy.RequestCount(), 1u);  // the same credentials are not offered again
}

// An https address goes through a CONNECT tunnel: the proxy's 407 refuses the tunnel, and is
// the answer of the request all the same, given once and not tried again.
TEST_F(ProxyTest, AWrongPasswordForATunnelIsTheProxysAnswer407) {
  test::TunnelProxy tunnel("fenk", "s3cret");
  WinHttpClient client(u"https://www.douban.com/photos/album/1/");
  client.SetUserProxyLookup({});
  client.UseProxy(Wide(tunnel.ProxyText()));
  client.UseProxyCredentials(u"fenk", u"wrong");
  // Without a tunnel there is no response from the site, so Send fails here, unlike the http case
  // above; the status still holds the proxy's 407.
  EXPECT_FALSE(client.Send(u"GET"));
  EXPECT_EQ(client.LastFailure(), WinHttpClient::Failure::ProxyRefused);
  EXPECT_EQ(client.StatusCode(), 407);
  const std::vector<test::TunnelProxy::Seen> seen = tunnel.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].requestLine.substr(0, 31), "CONNECT www.douban.com:443 HTTP");
  EXPECT_EQ(seen[0].authorization, "Basic " + test::Base64("fenk:wrong"));
}

TEST_F(ProxyTest, TheRightPasswordOpensATunnelAtTheFirstRequest) {
  test::TestCertificates certificates;
  test::TlsTestServer origin(certificates, true, [](const std::string&) {
    return test::TlsReply{200, "text/plain", "secure"};
  });
  const test::ScopedEnv trust("SSL_CERT_FILE", certificates.AuthorityFile());
  const std::string url = origin.Url("/photo.jpg");
  const auto port = static_cast<uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
  test::TunnelProxy tunnel("fenk", "s3cret", port);
  WinHttpClient client(Wide(url));
  client.SetUserProxyLookup({});
  client.UseProxy(Wide(tunnel.ProxyText()));
  client.UseProxyCredentials(u"fenk", u"s3cret");
  ASSERT_TRUE(client.Send(u"GET")) << client.FailureText();
  EXPECT_EQ(client.StatusCode(), 200);
  EXPECT_EQ(std::string(client.BodyBytes(), client.BodyByteCount()), "secure");
  const std::vector<test::TunnelProxy::Seen> seen = tunnel.Requests();
  // One CONNECT, with no 407 before it. The GET travels encrypted inside the tunnel and does not
  // show here.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].status, 200);
}

TEST_F(ProxyTest, APasswordWithoutAUserIsNotUsed) {
  // The proxy is set to take an empty user with this password, so the 407 below shows that nothing
  // was offered.
  m_proxy.RequireProxyCredentials("", "s3cret");
  m_client.UseProxy(Wide(m_proxy.ProxyText()));
  m_client.UseProxyCredentials(u"", u"s3cret");
  // The proxy's refusal is itself a whole response.
  ASSERT_TRUE(m_client.Send(u"GET"));
  EXPECT_EQ(m_client.StatusCode(), 407);
  for (const SeenRequest& request : m_proxy.Requests()) {
    EXPECT_EQ(request.HeaderCount("Proxy-Authorization"), 0u);
  }
}

TEST_F(ProxyTest, ProxyVariablesOfTheEnvironmentAreNotPickedUp) {
  test::TestHttpServer origin;
  origin.Serve("*", "/page", Reply::Html(kPage));
  // The variables name a working server that would record a request sent its way, while the
  // address asked for belongs to the second server.
  const std::string trap = "http://" + m_proxy.ProxyText();
  test::ScopedEnv http("http_proxy", trap);
  test::ScopedEnv upper("HTTP_PROXY", trap);
  test::ScopedEnv all("ALL_PROXY", trap);
  WinHttpClient direct(Wide(origin.Url("/page")));
  ASSERT_TRUE(direct.Send(u"GET"));
  ASSERT_EQ(origin.RequestCount(), 1u);
  EXPECT_FALSE(origin.Requests()[0].proxyForm);

  // Nor does a no_proxy variable turn the named proxy off.
  test::ScopedEnv noProxy("no_proxy", "*");
  // The value "*" exempts every host where no_proxy is honoured; the request must reach the named
  // proxy all the same.
  m_client.UseProxy(Wide(m_proxy.ProxyText()));
  ASSERT_TRUE(m_client.Send(u"GET"));
  ASSERT_EQ(m_proxy.RequestCount(), 1u);
  EXPECT_TRUE(m_proxy.Requests()[0].proxyForm);
}

TEST_F(ProxyTest, AfterAFailedDirectSendTheUsersProxyCarriesTheNextAttempt) {
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(test::ClosedPort());
  m_proxy.Serve("127.0.0.1", "/photos/album/2/", Reply::Html(kPage));
  FakeConfiguration configuration;
  configuration.answer = std::vector<std::string>{"http://" + m_proxy.ProxyText(), "direct://"};
  m_client.SetUserProxyLookup(configuration.Lookup());
  m_client.SetRequestUrl(Wide(unreachable + "/photos/album/2/"));
  m_client.SetHeaderBlock(u"");

  ASSERT_TRUE(m_client.Send(u"GET"));
  EXPECT_EQ(configuration.asked, std::vector<std::string>{unreachable + "/photos/album/2/"});
  const std::vector<SeenRequest> seen = m_proxy.Requests();
  // The first, direct attempt hits the closed port and never reaches the proxy, which therefore
  // sees one request.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].requestLine, "GET " + unreachable + "/photos/album/2/ HTTP/1.1");
}

TEST_F(ProxyTest, AConfigurationWithoutAUsableProxyLetsTheSendFail) {
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/";
  const std::optional<std::vector<std::string>> answers[] = {
      std::nullopt,  // cannot be read
      std::vector<std::string>{},
      std::vector<std::string>{"direct://"},
      std::vector<std::string>{"direct://", "http://" + m_proxy.ProxyText()},
      std::vector<std::string>{"ftp://" + m_proxy.ProxyText()},
      std::vector<std::string>{"http://" + std::string(260, 'p')},
  };
  for (const auto& answer : answers) {
    FakeConfiguration configuration;
    configuration.answer = answer;
    WinHttpClient client(Wide(unreachable));
    client.SetUserProxyLookup(configuration.Lookup());
    EXPECT_FALSE(client.Send(u"GET"));
    // With no proxy gained, each failed attempt asks again, so the count equals the attempt limit.
    EXPECT_EQ(configuration.asked.size(), static_cast<size_t>(WinHttpClient::AttemptLimit));
  }
  EXPECT_EQ(m_proxy.RequestCount(), 0u);
}

TEST_F(ProxyTest, ANamedProxyThatIsDownIsNotReplacedByTheUsersOne) {
  FakeConfiguration configuration;
  // This proxy works and serves the album, so falling back to it would make the send succeed.
  configuration.answer = std::vector<std::string>{"http://" + m_proxy.ProxyText()};
  m_client.SetUserProxyLookup(configuration.Lookup());
  m_client.UseProxy(Wide("127.0.0.1:" + std::to_string(test::ClosedPort())));
  EXPECT_FALSE(m_client.Send(u"GET"));
  EXPECT_TRUE(configuration.asked.empty());
  EXPECT_EQ(m_proxy.RequestCount(), 0u);
}

// Unlike in the test above on the environment, the variable counts here because libproxy reads it,
// once the direct attempt to the closed port has failed.
TEST_F(ProxyTest, TheDesktopConfigurationIsAskedThroughLibproxy) {
  // In the sealed test home the desktop has no settings, so the environment speaks.
  test::ScopedEnv http("http_proxy", "http://" + m_proxy.ProxyText());
  m_proxy.Serve("127.0.0.1", "/photos/album/3/", Reply::Html(kPage));
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(test::ClosedPort());
  WinHttpClient client(Wide(unreachable + "/photos/album/3/"));
  client.SetUserProxyLookup(LibproxyLookup);
  ASSERT_TRUE(client.Send(u"GET"));
  ASSERT_EQ(m_proxy.RequestCount(), 1u);
  EXPECT_TRUE(m_proxy.Requests()[0].proxyForm);
}

TEST_F(ProxyTest, AProxyTextBeyondTheLimitSendsNothing) {
  // 250 + 13 = 263 characters. The send must fail rather than go out without the proxy that was
  // asked for.
  m_client.UseProxy(Wide(std::string(250, 'p') + ".example:8080"));
  EXPECT_FALSE(m_client.Send(u"GET"));
}

TEST_F(ProxyTest, ARedirectToAnotherHostCarriesThatHostsName) {
  m_proxy.Serve("img1.doubanio.com", "/view/photo/l/public/p1.jpg",
                Reply::Redirect("http://img9.doubanio.com/view/photo/l/public/p1.jpg"));
  m_proxy.Serve("img9.doubanio.com", "/view/photo/l/public/p1.jpg",
                Reply::Bytes("photo", "image/jpeg"));
  m_client.UseProxy(Wide(m_proxy.ProxyText()));
  m_client.SetRequestUrl(u"http://img1.doubanio.com/view/photo/l/public/p1.jpg");
  // The block's Host line fits the first hop alone; repeated on the second it would name the wrong
  // host.
  m_client.SetHeaderBlock(u"Host: img1.doubanio.com\r\n");
  ASSERT_TRUE(m_client.Send(u"GET"));
  EXPECT_EQ(std::string(m_client.BodyBytes(), m_client.BodyByteCount()), "photo");
  const std::vector<SeenRequest> seen = m_proxy.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].Header("Host"), "img9.doubanio.com");
}

}  // namespace
}  // namespace fenk
