/*
 * Runs the client against a local HTTP server and checks both ends: what the server received, and
 * what the client holds and reports afterwards. Much of it turns on attempts. A send is tried up
 * to three times when the transfer breaks, stalls, crawls or brings an incomplete page, and once
 * when a retry would change nothing, as after a cancel, a body past its limit or a refused
 * redirect. The fixture's client lives through a whole test, so the last response, the values read
 * from headers and the connection can carry over from one send to the next.
 */
#include "http/WinHttpClient.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/StreamedFile.h"
#include "platform/UniqueFd.h"
#include "tests/http/HttpTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

namespace fenk {
namespace {

using test::Reply;
using test::SeenRequest;
using test::Wide;

// The block the album driver sends with every request.
const std::u16string kEngineBlock =
    u"Host: www.douban.com\r\n"
    u"Connection: keep-alive\r\n"
    u"User-Agent: Mozilla/5.0 (Windows NT 6.1) AppleWebKit/535.11 (KHTML, like Gecko) "
    u"Chrome/17.0.963.83 Safari/535.11\r\n"
    u"Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
    u"Accept-Encoding: gzip,deflate,sdch\r\n"
    u"Accept-Language: zh-CN,zh;q=0.8\r\n"
    u"Accept-Charset: GBK,utf-8;q=0.7,*;q=0.3\r\n";

// Complete with its closing tag; without it a GET would count as cut short and be repeated.
const std::string kPage = "<html><head><title>相册</title></head><body>photos</body></html>";

// The fixed seed gives the same bytes in every run. They hardly compress, unlike a run of one
// character, so half of a packed stream is a real loss.
std::string RandomBytes(size_t size) {
  std::mt19937 random(11);
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    byte = static_cast<char>(random());
  }
  return bytes;
}

class WinHttpClientTest : public testing::Test {
 protected:
  WinHttpClientTest() {
    // Short limits keep the failure cases quick; nothing here waits on them otherwise.
    m_client.SetTimeouts(0, 5000, 1000, 1000);
    m_client.SetUserProxyLookup({});
  }

  bool Get(std::string_view target) {
    m_client.SetRequestUrl(Wide(m_server.Url(target)));
    return m_client.Send(u"GET");
  }

  test::TestHttpServer m_server;
  WinHttpClient m_client;
};

TEST_F(WinHttpClientTest, VerbsGoOutInUpperCaseAndOthersNeverLeave) {
  m_server.Serve("*", "/page", Reply::Html(kPage));
  m_client.SetRequestUrl(Wide(m_server.Url("/page")));
  // Refused before any request is made; "GET " shows that blanks are not trimmed.
  for (const char16_t* verb : {u"PUT", u"DELETE", u"", u"GET "}) {
    EXPECT_FALSE(m_client.Send(verb));
  }
  EXPECT_EQ(m_server.RequestCount(), 0u);

  const std::pair<const char16_t*, const char*> verbs[] = {
      {u"get", "GET"}, {u"Head", "HEAD"}, {u"post", "POST"}};
  for (const auto& [verb, method] : verbs) {
    m_server.ClearRequests();
    EXPECT_TRUE(m_client.Send(verb));
    const std::vector<SeenRequest> seen = m_server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].requestLine, std::string(method) + " /page HTTP/1.1");
  }
}

TEST_F(WinHttpClientTest, TheHeaderBlockGoesOutOnceWithEveryAttempt) {
  Reply reply = Reply::Html(kPage);
  // The server cuts the first two answers short, so the third attempt brings the whole page and
  // the send succeeds.
  reply.cutHtmlAttempts = 2;
  m_server.Serve("www.douban.com", "/photos/album/1/", reply);
  m_client.SetHeaderBlock(kEngineBlock);
  ASSERT_TRUE(Get("/photos/album/1/"));

  const std::vector<SeenRequest> seen = m_server.Requests();
  ASSERT_EQ(seen.size(), 3u);
  for (const SeenRequest& request : seen) {
    // A count of one shows that the block's line takes the place of the client's own, and that
    // attempts do not pile up copies.
    EXPECT_EQ(request.HeaderCount("Host"), 1u);
    EXPECT_EQ(request.Header("Host"), "www.douban.com");
    EXPECT_EQ(request.HeaderCount("Accept"), 1u);
    EXPECT_EQ(request.Header("Accept-Encoding"), "gzip,deflate,sdch");
    EXPECT_EQ(request.Header("Accept-Charset"), "GBK,utf-8;q=0.7,*;q=0.3");
    EXPECT_EQ(request.Header("User-Agent").substr(0, 11), "Mozilla/5.0");
    EXPECT_EQ(request.Header("Connection"), "keep-alive");
  }
  EXPECT_EQ(seen[2].attempt, 3);
  EXPECT_EQ(m_client.BodyText(), Wide(kPage));
}

TEST_F(WinHttpClientTest, WithoutABlockOnlyTheRequestsOwnHeadersGoOut) {
  m_server.Serve("*", "/page", Reply::Html(kPage));
  ASSERT_TRUE(Get("/page"));
  const SeenRequest seen = m_server.Requests().at(0);
  EXPECT_EQ(seen.Header("User-Agent"), "WinHttpClient");
  EXPECT_EQ(seen.HeaderCount("Accept"), 0u);
  EXPECT_EQ(seen.HeaderCount("Accept-Encoding"), 0u);
  // Without a Host line the address itself supplies it, with the server's port.
  EXPECT_EQ(seen.Header("Host"), m_server.ProxyText());
}

TEST_F(WinHttpClientTest, APageCutShortIsTriedThreeTimesAndStaysReadable) {
  // One cut answer costs one more request. Three use up the attempts, and so do ten: a fourth
  // request is never made, though in the second case it would bring the whole page.
  struct Case {
    int cutAttempts;
    bool sent;
    size_t requests;
  } cases[] = {{1, true, 2}, {3, false, 3}, {10, false, 3}};
  for (const Case& c : cases) {
    Reply reply = Reply::Html("<HTML><body>photos</body></HTML>");
    reply.cutHtmlAttempts = c.cutAttempts;
    const std::string target = "/cut" + std::to_string(c.cutAttempts);
    m_server.Serve("*", target, reply);
    m_server.ClearRequests();
    EXPECT_EQ(Get(target), c.sent) << c.cutAttempts;
    EXPECT_EQ(m_server.RequestCount(), c.requests) << c.cutAttempts;
  }
  // From the last case: the send failed, yet the cut page is kept for the caller to read.
  EXPECT_EQ(m_client.BodyText(), u"<HTML><body>photos</body>");
  EXPECT_EQ(m_client.StatusCode(), 200);
}

TEST_F(WinHttpClientTest, APageWhoseCompressedStreamStopsShortIsTriedAgain) {
  // A clean answer, its declared length met, holding only the first half of the stream: no
  // closing tag is there to miss, only the stream's end.
  const std::string page = "<html><body>" + RandomBytes(4000) + "</body></html>";
  const std::pair<const char*, std::string> encodings[] = {{"gzip", test::GzipCompress(page)},
                                                           {"deflate", test::ZlibCompress(page)}};
  struct Case {
    int cutAttempts;
    bool sent;
    size_t requests;
  } cases[] = {{1, true, 2}, {2, true, 3}, {3, false, 3}};
  for (const auto& one : encodings) {
    const std::string encoding = one.first;
    const std::string packed = one.second;
    for (const Case& c : cases) {
      const std::string target = "/" + encoding + std::to_string(c.cutAttempts);
      // Copies what it needs: the POST after the loops still calls the handler of "/gzip3".
      m_server.Handle("*", target, [encoding, packed, c](const SeenRequest& request) {
        // Half of the packed bytes while the attempt number is within cutAttempts, then the whole:
        // with 2, attempts 1 and 2 are cut and the third is not.
        const std::string body =
            request.attempt <= c.cutAttempts ? packed.substr(0, packed.size() / 2) : packed;
        Reply reply;
        // The declared length is that of the bytes sent, so the transfer itself ends properly and
        // only unpacking can show that the stream has no end.
        reply.raw = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Encoding: " + encoding +
                    "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        return reply;
      });
      m_server.ClearRequests();
      EXPECT_EQ(Get(target), c.sent) << encoding << " " << c.cutAttempts;
      EXPECT_EQ(m_server.RequestCount(), c.requests) << encoding << " " << c.cutAttempts;
      EXPECT_EQ(m_client.LastFailure(),
                c.sent ? WinHttpClient::Failure::None : WinHttpClient::Failure::Failed);
    }
  }
  // A POST answer is taken as it comes, as its text is.
  m_client.SetRequestUrl(Wide(m_server.Url("/gzip3")));
  m_server.ClearRequests();
  EXPECT_TRUE(m_client.Send(u"POST"));
  EXPECT_EQ(m_server.RequestCount(), 1u);
}

TEST_F(WinHttpClientTest, OnlyGetLooksForTheClosingTag) {
  Reply cut = Reply::Html("<html><body>no end");
  m_server.Serve("*", "/page", cut);
  // An opening tag with attributes does not count as "<html>", so even a GET takes this page as it
  // is.
  m_server.Serve("*", "/attributes", Reply::Html("<html lang=\"zh\"><body>no end"));
  m_client.SetRequestUrl(Wide(m_server.Url("/page")));
  EXPECT_TRUE(m_client.Send(u"POST"));
  EXPECT_EQ(m_client.BodyText(), u"<html><body>no end");
  EXPECT_TRUE(m_client.Send(u"HEAD"));
  EXPECT_EQ(m_server.RequestCount(), 2u);
  EXPECT_TRUE(Get("/attributes"));
  // One request each for POST, HEAD and the last GET; a repeated one would raise the count.
  EXPECT_EQ(m_server.RequestCount(), 3u);
}

TEST_F(WinHttpClientTest, TheResponseIsHeldWhole) {
  // 9 bytes, the NUL, then 9 more make 19. The size is given because a plain literal would end at
  // the NUL.
  Reply reply = Reply::Html(std::string("<p>before\0after</p>", 19));
  reply.headers.emplace_back("X-Album", "1");
  m_server.Serve("*", "/page", reply);
  ASSERT_TRUE(Get("/page"));

  const std::u16string headers = m_client.HeaderText();
  EXPECT_EQ(headers.substr(0, 17), u"HTTP/1.1 200 OK\r\n");
  EXPECT_EQ(headers.substr(headers.size() - 4), u"\r\n\r\n");
  EXPECT_NE(headers.find(u"\r\nX-Album: 1\r\n"), std::u16string::npos);
  EXPECT_EQ(m_client.ResponseCharset(), u"utf-8");
  EXPECT_EQ(m_client.DeclaredLength(), 19);
  EXPECT_EQ(m_client.BodyByteCount(), 19u);
  EXPECT_EQ(std::string(m_client.BodyBytes(), 19), reply.body);
  // A terminating NUL follows the body and is not counted in its size.
  EXPECT_EQ(m_client.BodyBytes()[19], '\0');
  EXPECT_EQ(m_client.BodyText(), u"<p>before");  // up to the first NUL
  EXPECT_EQ(m_client.StatusCode(), 200);
}

TEST_F(WinHttpClientTest, LargeBodiesArriveWholeInEveryFraming) {
  // The odd 7 bytes keep the size from being a multiple of a round buffer size, so the last piece
  // is a partial one.
  const std::string photo = RandomBytes(5 * 1024 * 1024 + 7);
  for (Reply::Framing framing :
       {Reply::Framing::Length, Reply::Framing::Chunked, Reply::Framing::Close}) {
    Reply reply = Reply::Bytes(photo, "image/jpeg");
    reply.framing = framing;
    m_server.Serve("*", "/photo.jpg", reply);
    ASSERT_TRUE(Get("/photo.jpg"));
    ASSERT_EQ(m_client.BodyByteCount(), photo.size());
    EXPECT_EQ(std::memcmp(m_client.BodyBytes(), photo.data(), photo.size()), 0);
    EXPECT_EQ(m_client.BodyBytes()[photo.size()], '\0');
  }
}

TEST_F(WinHttpClientTest, AnEmptyBodyIsAResponseWithNothingToWrite) {
  m_server.Serve("*", "/empty", Reply::Html(""));
  // Null before a first response; an empty body afterwards is a pointer to a NUL, so the two can
  // be told apart.
  EXPECT_EQ(m_client.BodyBytes(), nullptr);
  ASSERT_TRUE(Get("/empty"));
  ASSERT_NE(m_client.BodyBytes(), nullptr);
  EXPECT_EQ(m_client.BodyBytes()[0], '\0');
  EXPECT_EQ(m_client.BodyByteCount(), 0u);
  EXPECT_EQ(m_client.BodyText(), u"");
  EXPECT_EQ(m_client.DeclaredLength(), 0);
}

TEST_F(WinHttpClientTest, LengthAndCharsetKeepTheirValuesWhenTheHeadersDoNotRenewThem) {
  m_server.Serve("*", "/gbk", Reply::Bytes("<html>a</html>", "text/html; charset=GBK"));
  Reply chunked = Reply::Bytes("<html>b</html>", "text/html");
  chunked.framing = Reply::Framing::Chunked;
  m_server.Serve("*", "/plain", chunked);
  ASSERT_TRUE(Get("/gbk"));
  ASSERT_TRUE(Get("/plain"));
  EXPECT_EQ(m_client.ResponseCharset(), u"GBK");
  // The 14 comes from the first response, as the check below shows: the chunked one declares no
  // length, though its body happens to be 14 bytes as well.
  EXPECT_EQ(m_client.DeclaredLength(), 14);
  EXPECT_EQ(m_client.HeaderText().find(u"Content-Length"), std::u16string::npos);

  // A client with no earlier response has nothing to keep and reports 0 and empty text.
  WinHttpClient fresh(Wide(m_server.Url("/plain")));
  ASSERT_TRUE(fresh.Send(u"GET"));
  EXPECT_EQ(fresh.DeclaredLength(), 0);
  EXPECT_EQ(fresh.ResponseCharset(), u"");
}

TEST_F(WinHttpClientTest, HeaderPatternsReadTheRawHeaders) {
  Reply lower;
  // Sent as written, to put lower-case names and a missing blank after the semicolon before the
  // client.
  lower.raw =
      "HTTP/1.1 200 OK\r\ncontent-length: 5\r\ncontent-type: text/html;CHARSET=Utf-8\r\n\r\n"
      "hello";
  m_server.Serve("*", "/lower", lower);
  ASSERT_TRUE(Get("/lower"));
  EXPECT_EQ(m_client.DeclaredLength(), 5);
  EXPECT_EQ(m_client.ResponseCharset(), u"Utf-8");
  EXPECT_EQ(m_client.BodyText(), u"hello");
}

TEST_F(WinHttpClientTest, AddressesBeyondTheLimitsNeverLeave) {
  m_server.HandlePrefix("*", "/", [](const SeenRequest&) { return Reply::Html("<html></html>"); });
  const std::string longPath = "/" + std::string(1290, 'p') + "?q=12345";  // 1299 characters
  EXPECT_TRUE(Get(longPath));
  EXPECT_EQ(m_server.Requests().at(0).target, longPath);
  EXPECT_FALSE(Get(longPath + "6"));
  // 256 + 4 = 260 characters of host, one past the limit of 259.
  m_client.SetRequestUrl(Wide("http://" + std::string(256, 'h') + ".com/"));
  EXPECT_FALSE(m_client.Send(u"GET"));
  m_client.SetRequestUrl(u"");
  EXPECT_FALSE(m_client.Send(u"GET"));
  m_client.SetRequestUrl(Wide("ftp://" + m_server.ProxyText() + "/"));
  EXPECT_FALSE(m_client.Send(u"GET"));
  EXPECT_EQ(m_server.RequestCount(), 1u);
}

TEST_F(WinHttpClientTest, RedirectsAreFollowedToTheFinalResponse) {
  // One redirect has a relative target and the next an absolute one; both must lead on.
  m_server.Serve("*", "/old", Reply::Redirect("/moved"));
  m_server.Serve("*", "/moved", Reply::Redirect(m_server.Url("/new"), 301));
  m_server.Serve("*", "/new", Reply::Bytes("jpeg bytes", "image/jpeg"));
  ASSERT_TRUE(Get("/old"));
  EXPECT_EQ(m_client.StatusCode(), 200);
  EXPECT_EQ(std::string(m_client.BodyBytes(), m_client.BodyByteCount()), "jpeg bytes");
  // The headers held are those of the final response, without those of the hops.
  EXPECT_EQ(m_client.HeaderText().find(u"Location"), std::u16string::npos);
  EXPECT_EQ(m_server.RequestCount(), 3u);

  // A POST takes the redirect as its answer.
  m_client.SetRequestUrl(Wide(m_server.Url("/old")));
  ASSERT_TRUE(m_client.Send(u"POST"));
  EXPECT_EQ(m_client.StatusCode(), 302);
}

// Only http and https are followed. A redirect elsewhere is its own failure, not the network's,
// and is not tried again: the same answer would come.
TEST_F(WinHttpClientTest, ARedirectToARefusedSchemeIsSaidAsSuch) {
  int serial = 0;
  for (const std::string target : {"file:///etc/passwd", "ftp://127.0.0.1:1/x", "gopher://h/"}) {
    const std::string away = "/away" + std::to_string(++serial);
    m_server.Serve("*", away, Reply::Redirect(target));
    const size_t before = m_server.RequestCount();
    EXPECT_FALSE(Get(away)) << target;
    EXPECT_EQ(m_client.LastFailure(), WinHttpClient::Failure::UnsupportedRedirect) << target;
    // The list is not cleared between targets, so one more than before means a single attempt.
    EXPECT_EQ(m_server.RequestCount(), before + 1) << target;
  }
  // An address of such a scheme asked for directly is no redirect.
  m_client.SetRequestUrl(Wide("ftp://" + m_server.ProxyText() + "/"));
  EXPECT_FALSE(m_client.Send(u"GET"));
  EXPECT_EQ(m_client.LastFailure(), WinHttpClient::Failure::Failed);
}

TEST_F(WinHttpClientTest, ErrorStatusesAreResponsesToo) {
  ASSERT_TRUE(Get("/nowhere"));
  EXPECT_EQ(m_client.StatusCode(), 404);
  EXPECT_EQ(m_server.RequestCount(), 1u);
}

TEST_F(WinHttpClientTest, ATransferThatBreaksOffIsTriedAgain) {
  const std::string photo = RandomBytes(300000);
  m_server.Handle("*", "/photo.jpg", [&](const SeenRequest& request) {
    Reply reply = Reply::Bytes(photo, "image/jpeg");
    if (request.attempt == 1) {
      // Breaks the connection after 100000 of the 300000 bytes, on the first attempt alone.
      reply.resetAt = 100000;
    }
    return reply;
  });
  ASSERT_TRUE(Get("/photo.jpg"));
  EXPECT_EQ(m_server.RequestCount(), 2u);
  EXPECT_EQ(std::string(m_client.BodyBytes(), m_client.BodyByteCount()), photo);

  Reply alwaysReset = Reply::Bytes(photo, "image/jpeg");
  alwaysReset.resetAt = 1000;
  m_server.Serve("*", "/broken.jpg", alwaysReset);
  m_server.ClearRequests();
  EXPECT_FALSE(Get("/broken.jpg"));
  EXPECT_EQ(m_server.RequestCount(), 3u);
  // What is held is still the last whole response.
  EXPECT_EQ(m_client.BodyByteCount(), photo.size());
}

TEST_F(WinHttpClientTest, AnswersThatStopComingAreGivenUpAndTriedAgain) {
  m_server.Handle("*", "/slow", [](const SeenRequest& request) {
    Reply reply = Reply::Html(kPage + std::string(200000, ' '));
    if (request.attempt == 1) {
      // Attempt 1 sends nothing for 30 s, attempt 2 stops after 100000 bytes, attempt 3 answers in
      // full. With limits of one second both silences end early.
      reply.delay = std::chrono::seconds(30);
    } else if (request.attempt == 2) {
      reply.stallAt = 100000;
      reply.stallFor = std::chrono::seconds(30);
    }
    return reply;
  });
  ASSERT_TRUE(Get("/slow"));
  EXPECT_EQ(m_server.RequestCount(), 3u);
  EXPECT_EQ(m_client.BodyByteCount(), kPage.size() + 200000);
}

TEST_F(WinHttpClientTest, ACancelEndsTheTransferInFlightWithoutAnotherAttempt) {
  // Atomic because another thread sets it while Send is running.
  std::atomic<bool> cancel{false};
  m_client.SetCancelFlag(&cancel);
  // Long enough that no time-out can end the transfer within the 30 s measured below.
  m_client.SetTimeouts(0, 60000, 60000, 60000);
  Reply stalled = Reply::Bytes(RandomBytes(200000), "image/jpeg");
  stalled.stallAt = 50000;
  stalled.stallFor = std::chrono::seconds(60);
  m_server.Serve("*", "/photo.jpg", stalled);

  std::thread canceller([&] {
    // Waits for the request to arrive, and then 200 ms more so that part of the body is under way;
    // setting the flag sooner could stop the send before it left.
    while (m_server.RequestCount() == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel = true;
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Get("/photo.jpg"));
  canceller.join();
  // Ended by the cancel, long before the stall (or any time-out) would have ended it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(m_server.RequestCount(), 1u);

  // A cancel that came first sends nothing at all.
  EXPECT_FALSE(Get("/photo.jpg"));
  EXPECT_EQ(m_server.RequestCount(), 1u);
}

TEST_F(WinHttpClientTest, OneClientKeepsItsConnectionAcrossSends) {
  m_server.Serve("*", "/page", Reply::Html(kPage));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Get("/page"));
  }
  const std::vector<SeenRequest> seen = m_server.Requests();
  ASSERT_EQ(seen.size(), 3u);
  // The same client port on the first and third request means the same connection.
  EXPECT_EQ(seen[0].remotePort, seen[2].remotePort);
}

// An answer that keeps coming, but at under 1 KiB a second for the idle time, is as good as
// stalled.
TEST_F(WinHttpClientTest, ATrickleBelowAKibibytePerIdleTimeIsGivenUp) {
  // One piece every 250 ms makes four a second: pieces of 100 give 400 bytes a second, 200 give
  // 800, and 64 KiB give 256 KiB. The default total of 1 MiB would take more than 40 minutes at
  // the slowest of these, so the client has to give up by itself.
  const auto trickling = [](size_t piece, uint64_t total = 1 << 20) {
    Reply reply = Reply::Bytes("", "image/jpeg");
    reply.generate = [](char* buffer, size_t room) {
      std::fill(buffer, buffer + room, 'x');
      return room;
    };
    reply.generatedLength = total;
    reply.generatedPiece = piece;
    reply.pieceEvery = std::chrono::milliseconds(250);
    return reply;
  };
  m_server.Serve("*", "/trickle", trickling(100));  // 400 bytes a second
  EXPECT_FALSE(Get("/trickle"));
  EXPECT_EQ(m_client.LastFailure(), WinHttpClient::Failure::TooSlow);
  EXPECT_EQ(m_server.RequestCount(), 3u) << "given up like a time-out, attempts and all";

  // The floor is a speed, not an amount in the idle time: 800 bytes a second bring far more
  // than 1 KiB in an idle time of two seconds, and would finish this answer in 15 s.
  m_server.Serve("*", "/crawl", trickling(200, 12000));
  m_client.SetTimeouts(0, 5000, 2000, 2000);
  m_server.ClearRequests();
  EXPECT_FALSE(Get("/crawl"));
  EXPECT_EQ(m_client.LastFailure(), WinHttpClient::Failure::TooSlow);
  m_client.SetTimeouts(0, 5000, 1000, 1000);

  m_server.Serve("*", "/slow", trickling(64 * 1024));  // slow, but far above the floor
  // Ends the third case early, as 256 KiB a second crosses this limit within a second. TooLarge
  // instead of TooSlow shows that the speed rule let it pass.
  m_client.SetBodyLimit(200 * 1024);
  EXPECT_FALSE(Get("/slow"));
  EXPECT_EQ(m_client.LastFailure(), WinHttpClient::Failure::TooLarge)
      << "it moved on until the limit, never cut as stalled";
}

TEST_F(WinHttpClientTest, ABodyPastItsLimitEndsTheSendWithoutAnotherAttempt) {
  m_server.Serve("*", "/declared", Reply::Bytes(std::string(5000, 'x'), "image/jpeg"));
  Reply endless = Reply::Bytes("", "image/jpeg");
  // Chunked, so no length is declared and the excess can show only as the bytes arrive; the other
  // answer states its 5000 at the start.
  endless.framing = Reply::Framing::Chunked;
  endless.generate = [](char* buffer, size_t room) {
    std::fill(buffer, buffer + room, 'x');
    return room;
  };
  m_server.Serve("*", "/endless", endless);
  m_client.SetBodyLimit(4000);
  for (const char* target : {"/declared", "/endless"}) {
    m_server.ClearRequests();
    EXPECT_FALSE(Get(target)) << target;
    EXPECT_EQ(m_client.LastFailure(), WinHttpClient::Failure::TooLarge) << target;
    // Trying again would bring the same oversized body.
    EXPECT_EQ(m_server.RequestCount(), 1u) << target;
  }
  m_client.SetBodyLimit(5000);
  EXPECT_TRUE(Get("/declared")) << "a limit is the largest body allowed";
  EXPECT_EQ(m_client.LastFailure(), WinHttpClient::Failure::None);
}

// A successful answer goes to the body file, not to memory; any other stays in memory, where
// the caller reads what went wrong, and leaves no file.
TEST_F(WinHttpClientTest, SuccessfulBodiesStreamToTheirFileAndOthersStayInMemory) {
  const std::string folder = test::MakeTempDir("bodies");
  // The streamed files are named relative to this directory, so it stays open until the end of the
  // test.
  const UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folderFd);
  const std::string photo = RandomBytes(3 << 20);
  m_server.Serve("*", "/photo.jpg", Reply::Bytes(photo, "image/jpeg"));
  m_server.Serve("*", "/missing.jpg", Reply::Status(404));
  {
    StreamedFile file(folderFd.Get(), "photo.jpg");
    m_client.SetBodyFile(&file);
    ASSERT_TRUE(Get("/photo.jpg"));
    // BodySize() counts the whole body, wherever it went; BodyByteCount() counts what is in
    // memory.
    EXPECT_EQ(m_client.BodySize(), photo.size());
    EXPECT_LT(m_client.BodyByteCount(), 1024u) << "only the start is held";
    EXPECT_EQ(std::string(m_client.BodyBytes(), m_client.BodyByteCount()),
              photo.substr(0, m_client.BodyByteCount()));
    EXPECT_FALSE(std::filesystem::exists(folder + "/photo.jpg")) << "not before the commit";
    // The name appears in the folder with this call, when the body is complete; until then nobody
    // can open half a photo under it.
    ASSERT_TRUE(file.Commit());
  }
  EXPECT_EQ(test::ReadFile(folder + "/photo.jpg"), photo);
  {
    StreamedFile file(folderFd.Get(), "missing.jpg");
    m_client.SetBodyFile(&file);
    // A 404 is a response, so the send succeeds; its body stays out of the file, which is never
    // committed.
    ASSERT_TRUE(Get("/missing.jpg"));
    EXPECT_EQ(m_client.StatusCode(), 404);
    EXPECT_NE(m_client.BodyText().find(u"404"), std::u16string::npos);
    // Detaches the file while it still exists, since the client outlives this block.
    m_client.SetBodyFile(nullptr);
  }
  std::vector<std::string> names;
  // Lists the whole folder, so a leftover under any name would show, not just "missing.jpg".
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"photo.jpg"});
}

}  // namespace
}  // namespace fenk
