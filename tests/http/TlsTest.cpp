// https against a TLS server of the test's own, with a certificate authority made at run time:
// the client trusts the authority only when SSL_CERT_FILE names it, and a certificate the
// authority did not sign is refused.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>

#include "http/WinHttpClient.h"
#include "tests/http/HttpTestSupport.h"
#include "tests/support/TlsTestServer.h"

namespace fenk {
namespace {

using test::TlsReply;
using test::Wide;

class TlsTest : public testing::Test {
 protected:
  static TlsReply Secure(const std::string&) { return {200, "text/plain", "secure"}; }

  // One GET with no proxy of the desktop's to fall back to.
  static bool Fetch(const std::string& url, WinHttpClient& client) {
    client.SetUserProxyLookup([](std::string_view) { return std::nullopt; });
    client.SetTimeouts(0, 5000, 5000, 5000);
    client.SetRequestUrl(Wide(url));
    return client.Send(u"GET");
  }

  test::TestCertificates m_certificates;
};

TEST_F(TlsTest, TheAuthorityNamedBySslCertFileIsTrusted) {
  test::TlsTestServer server(m_certificates, true, Secure);
  const test::ScopedEnv trust("SSL_CERT_FILE", m_certificates.AuthorityFile());
  WinHttpClient client;
  ASSERT_TRUE(Fetch(server.Url("/photo.jpg"), client)) << client.FailureText();
  EXPECT_EQ(client.StatusCode(), 200);
  EXPECT_EQ(std::string(client.BodyBytes(), client.BodyByteCount()), "secure");
  EXPECT_EQ(client.EffectiveUrl(), server.Url("/photo.jpg"));
}

TEST_F(TlsTest, CertificatesAreVerifiedWhateverTheTrust) {
  const struct {
    bool signedByAuthority;
    bool trustAuthority;
  } cases[] = {{true, false}, {false, true}, {false, false}};
  for (const auto& c : cases) {
    test::TlsTestServer server(m_certificates, c.signedByAuthority, Secure);
    // An empty SSL_CERT_FILE leaves the system's authorities alone.
    const test::ScopedEnv trust("SSL_CERT_FILE",
                                c.trustAuthority ? m_certificates.AuthorityFile() : "");
    WinHttpClient client;
    EXPECT_FALSE(Fetch(server.Url("/photo.jpg"), client)) << c.signedByAuthority;
    EXPECT_EQ(client.StatusCode(), 0);
    EXPECT_EQ(client.BodyBytes(), nullptr);
    EXPECT_NE(client.FailureText().find("certificate"), std::string::npos) << client.FailureText();
  }
}

// A proxy that asks for Basic credentials, refuses whatever comes with them, and keeps the head
// of every request it was sent.
class RefusingProxy {
 public:
  RefusingProxy() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no listening socket";
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
  }
  ~RefusingProxy() {
    ::shutdown(m_listener, SHUT_RDWR);
    m_thread.join();
    ::close(m_listener);
  }
  std::u16string Text() const { return u"127.0.0.1:" + Wide(std::to_string(m_port)); }
  std::string Heads() {
    std::lock_guard lock(m_mutex);
    return m_heads;
  }

 private:
  void Serve() {
    for (;;) {
      const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) {
        return;
      }
      std::string head;
      char buffer[4096];
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::read(connection, buffer, sizeof buffer);
        if (got <= 0) {
          break;
        }
        head.append(buffer, static_cast<size_t>(got));
      }
      const bool withCredentials = head.find("Proxy-Authorization:") != std::string::npos;
      const std::string answer = withCredentials
                                     ? "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n"
                                     : "HTTP/1.1 407 Proxy Authentication Required\r\n"
                                       "Proxy-Authenticate: Basic realm=\"test\"\r\n"
                                       "Content-Length: 0\r\nConnection: close\r\n\r\n";
      {
        // Kept before the answer goes out, so the client has it once it has the answer.
        std::lock_guard lock(m_mutex);
        m_heads += head;
      }
      (void)!::write(connection, answer.data(), answer.size());
      ::close(connection);
    }
  }

  int m_listener = -1;
  int m_port = 0;
  std::mutex m_mutex;
  std::string m_heads;
  std::thread m_thread;
};

TEST(HttpsThroughAProxyTest, AsksForATunnelWithTheProxyCredentials) {
  RefusingProxy proxy;
  WinHttpClient client;
  client.UseProxy(proxy.Text());
  client.UseProxyCredentials(u"ann", u"pw");
  client.SetUserProxyLookup([](std::string_view) { return std::nullopt; });
  client.SetTimeouts(0, 5000, 5000, 5000);
  client.SetRequestUrl(u"https://www.douban.com/photos/album/1/");
  EXPECT_FALSE(client.Send(u"GET"));
  const std::string head = proxy.Heads();
  // The address itself never reaches the proxy in the clear: only the host to tunnel to.
  EXPECT_TRUE(head.starts_with("CONNECT www.douban.com:443 HTTP/1.1\r\n")) << head;
  EXPECT_NE(head.find("Proxy-Authorization: Basic YW5uOnB3\r\n"), std::string::npos) << head;
  EXPECT_EQ(head.find("/photos/album/"), std::string::npos) << head;
}

}  // namespace
}  // namespace fenk
