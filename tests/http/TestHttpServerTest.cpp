// The test server's own promises, which later suites build on.
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <thread>

#include "http/WinHttpClient.h"
#include "tests/http/HttpTestSupport.h"

namespace fenk {
namespace {

using test::Reply;
using test::SeenRequest;
using test::Wide;

// Copies by count, so NULs inside a body survive. Before a first response BodyBytes() is null; the
// callers send successfully first.
std::string Body(const WinHttpClient& client) {
  return std::string(client.BodyBytes(), client.BodyByteCount());
}

class TestHttpServerTest : public testing::Test {
 protected:
  // Goes through the server as a proxy, so an invented host name reaches it without being
  // resolved. A failure comes back as text and not as an assertion, which lets threads call this
  // too.
  std::string Get(const std::string& url, const std::u16string& block = {}) {
    WinHttpClient client(Wide(url));
    client.UseProxy(Wide(m_server.ProxyText()));
    client.SetHeaderBlock(block);
    client.SetUserProxyLookup({});
    return client.Send(u"GET") ? Body(client) : "(failed)";
  }

  test::TestHttpServer m_server;
};

TEST_F(TestHttpServerTest, RoutesByHostThenExactTargetThenLongestPrefix) {
  const auto answer = [](std::string text) {
    return [text](const SeenRequest&) { return Reply::Bytes(text, "text/plain"); };
  };
  m_server.Handle("www.douban.com", "/photos/album/1/", answer("exact"));
  m_server.HandlePrefix("www.douban.com", "/photos/", answer("photos"));
  m_server.HandlePrefix("www.douban.com", "/photos/album/", answer("albums"));
  // Routes are not taken in the order they were added: the named host comes before "*", an exact
  // target before a prefix, a longer prefix before a shorter one.
  m_server.HandlePrefix("*", "/", answer("any host"));
  m_server.Handle("img3.doubanio.com", "/p.jpg", answer("first"));
  m_server.Handle("IMG3.doubanio.com", "/p.jpg", answer("replaced"));

  EXPECT_EQ(Get("http://www.douban.com/photos/album/1/"), "exact");
  // The query belongs to the target, so the exact route misses and "/photos/album/" wins over the
  // shorter "/photos/".
  EXPECT_EQ(Get("http://www.douban.com/photos/album/1/?start=18"), "albums");
  EXPECT_EQ(Get("http://www.douban.com/photos/photo/5/"), "photos");
  EXPECT_EQ(Get("http://site.douban.com/"), "any host");
  // The port is left out and the case ignored, so this finds the route added last for that host
  // and target.
  EXPECT_EQ(Get("http://Img3.Doubanio.com:8080/p.jpg"), "replaced");

  const std::vector<SeenRequest> seen = m_server.Requests();
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[1].host, "www.douban.com");
  EXPECT_EQ(seen[1].target, "/photos/album/1/?start=18");
  EXPECT_EQ(seen[4].host, "img3.doubanio.com");
  EXPECT_EQ(seen[4].status, 200);
}

TEST_F(TestHttpServerTest, UnknownPlacesAreNotFound) {
  WinHttpClient client(Wide(m_server.Url("/nothing/here")));
  ASSERT_TRUE(client.Send(u"GET"));
  EXPECT_EQ(client.StatusCode(), 404);
  EXPECT_EQ(m_server.Requests().at(0).status, 404);
}

TEST_F(TestHttpServerTest, OriginFormRequestsAreRoutedByTheirHostHeader) {
  m_server.Serve("album.example", "/a", Reply::Bytes("by host header", "text/plain"));
  WinHttpClient client(Wide(m_server.Url("/a")));
  // Overrides the address's own host. Its case and port are dropped for the routing, giving
  // "album.example".
  client.SetHeaderBlock(u"Host: Album.Example:80\r\n");
  ASSERT_TRUE(client.Send(u"GET"));
  EXPECT_EQ(Body(client), "by host header");
  EXPECT_FALSE(m_server.Requests().at(0).proxyForm);
}

TEST_F(TestHttpServerTest, FramingsAndEncodingShowInTheHeaders) {
  struct Case {
    Reply::Framing framing;
    bool gzip;
    const char16_t* present;
    const char16_t* absent;
  } cases[] = {
      {Reply::Framing::Length, true, u"Content-Encoding: gzip\r\n", u"Transfer-Encoding"},
      {Reply::Framing::Chunked, false, u"Transfer-Encoding: chunked\r\n", u"Content-Length"},
      {Reply::Framing::Close, true, u"Content-Encoding: gzip\r\n", u"Content-Length"},
  };
  for (const Case& c : cases) {
    Reply reply = Reply::Html("<html>" + std::string(50000, 'x') + "</html>");
    reply.framing = c.framing;
    reply.gzip = c.gzip;
    m_server.Serve("*", "/page", reply);
    WinHttpClient client(Wide(m_server.Url("/page")));
    client.SetHeaderBlock(u"Accept-Encoding: gzip\r\n");
    ASSERT_TRUE(client.Send(u"GET"));
    const std::u16string headers = client.HeaderText();
    EXPECT_NE(headers.find(c.present), std::u16string::npos) << static_cast<int>(c.framing);
    EXPECT_EQ(headers.find(c.absent), std::u16string::npos) << static_cast<int>(c.framing);
    // The bytes are held as they came, so a gzip body must differ from the page and any other must
    // equal it.
    EXPECT_EQ(Body(client) == reply.body, !c.gzip);
  }
}

TEST_F(TestHttpServerTest, ManyClientsAreServedAtOnce) {
  // The delay makes the 24 requests overlap; one after another they would take at least 4.8 s.
  m_server.SetLatency(std::chrono::milliseconds(200));
  m_server.HandlePrefix("*", "/photo/", [](const SeenRequest& request) {
    return Reply::Bytes(request.target, "image/jpeg");
  });
  constexpr int kClients = 24;
  // Sized in advance, so each thread writes an element of its own without a lock or a
  // reallocation.
  std::vector<std::string> bodies(kClients);
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i) {
    // The index is copied because the loop goes on changing it; the references hold since the
    // threads are joined below.
    threads.emplace_back([&, i] {
      bodies[i] = Get("http://img" + std::to_string(i % 3) + ".doubanio.com/photo/" +
                      std::to_string(i) + ".jpg");
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (int i = 0; i < kClients; ++i) {
    EXPECT_EQ(bodies[i], "/photo/" + std::to_string(i) + ".jpg");
  }
  EXPECT_EQ(m_server.RequestCount(), static_cast<size_t>(kClients));
}

}  // namespace
}  // namespace fenk
