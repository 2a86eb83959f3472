/*
 * Checks that clients sharing one ConnectionPool keep to its limit and that cancelling one
 * transfer leaves the pool working. Each thread has its own WinHttpClient, and only the pool and
 * the server are shared. The server's side supplies the evidence: how many handlers ran at once,
 * and from which ports the requests came.
 */
#include "http/ConnectionPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "http/WinHttpClient.h"
#include "tests/http/HttpTestSupport.h"
#include "tests/support/TestHttpServer.h"

namespace fenk {
namespace {

using namespace std::chrono_literals;
using test::Reply;
using test::SeenRequest;
using test::Wide;

const std::string kPhoto(30000, 'p');

class ConnectionPoolTest : public testing::Test {
 protected:
  std::unique_ptr<WinHttpClient> Client(ConnectionPool& pool) {
    auto client = std::make_unique<WinHttpClient>();
    client->SetTimeouts(0, 5000, 5000, 5000);
    client->SetUserProxyLookup({});
    // The client is given a bare pointer, so the pool must outlive it. The tests declare the pool
    // before the clients for this reason.
    client->UsePool(&pool);
    return client;
  }

  test::TestHttpServer m_server;
};

// Several threads, each with a client of its own, send one request after another: the requests
// run side by side no more than the limit allows, and the connections they open stay that few,
// each serving whichever thread sends next.
TEST_F(ConnectionPoolTest, ClientsOnSeveralThreadsShareConnectionsWithinTheLimitPerHost) {
  std::atomic<int> held{0};
  std::atomic<int> peak{0};
  m_server.Handle("*", "/photo.jpg", [&](const SeenRequest&) {
    const int now = ++held;
    // Raises the peak to `now`. A failed exchange reloads `seen`, so the loop ends either when the
    // value is stored or when another handler has stored one as high.
    for (int seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
    }
    // Holding each request for a moment gives the others time to overlap with it, so that a broken
    // limit would show in the peak.
    std::this_thread::sleep_for(5ms);
    --held;
    return Reply::Bytes(kPhoto, "image/jpeg");
  });
  for (const long limit : {1L, 2L}) {
    // Requests and peak from the pass with limit 1 must not count in the pass with limit 2.
    m_server.ClearRequests();
    peak = 0;
    ConnectionPool pool(limit);
    ASSERT_TRUE(pool.Usable());
    std::atomic<int> whole{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        std::unique_ptr<WinHttpClient> client = Client(pool);
        for (int i = 0; i < 5; ++i) {
          client->SetRequestUrl(Wide(m_server.Url("/photo.jpg")));
          if (client->Send(u"GET") && client->StatusCode() == 200 &&
              client->BodySize() == kPhoto.size()) {
            ++whole;
          }
        }
      });
    }
    for (std::thread& thread : threads) {
      thread.join();
    }
    // Four threads with five requests each make 20.
    EXPECT_EQ(whole.load(), 20) << limit;
    EXPECT_LE(peak.load(), limit);
    std::set<int> connections;
    for (const SeenRequest& request : m_server.Requests()) {
      // Requests sent over one connection share its remote port, so the distinct ports count the
      // connections.
      connections.insert(request.remotePort);
    }
    EXPECT_LE(connections.size(), static_cast<size_t>(limit));
    EXPECT_EQ(pool.ConnectionsOpened(), connections.size()) << limit;
  }
}

// A cancel takes a held transfer out of the pool promptly; the pool goes on serving others.
TEST_F(ConnectionPoolTest, ACancelTakesItsTransferOutAndThePoolServesOn) {
  Reply stalled = Reply::Bytes(std::string(200000, 's'), "image/jpeg");
  // The body stops at 50000 of 200000 bytes for a minute, so the transfer is sure to be unfinished
  // when the cancel comes.
  stalled.stallAt = 50000;
  stalled.stallFor = std::chrono::seconds(60);
  m_server.Serve("*", "/stalled.jpg", stalled);
  m_server.Serve("*", "/photo.jpg", Reply::Bytes(kPhoto, "image/jpeg"));
  ConnectionPool pool(4);
  std::atomic<bool> cancel{false};
  std::unique_ptr<WinHttpClient> held = Client(pool);
  // The helper's 5000 would end the stalled transfer as a time-out before a late cancel; these
  // values leave the ending to the flag.
  held->SetTimeouts(0, 60000, 60000, 60000);
  held->SetCancelFlag(&cancel);
  held->SetRequestUrl(Wide(m_server.Url("/stalled.jpg")));
  std::thread canceller([&] {
    // Waits until the stalled request has reached the server, so that the flag meets a transfer
    // under way and not one yet to start.
    while (m_server.RequestCount() == 0) {
      std::this_thread::sleep_for(5ms);
    }
    std::unique_ptr<WinHttpClient> other = Client(pool);
    other->SetRequestUrl(Wide(m_server.Url("/photo.jpg")));
    EXPECT_TRUE(other->Send(u"GET"));
    EXPECT_EQ(other->BodySize(), kPhoto.size());
    cancel = true;
  });
  EXPECT_FALSE(held->Send(u"GET"));
  canceller.join();
  EXPECT_EQ(held->LastFailure(), WinHttpClient::Failure::Cancelled);

  std::unique_ptr<WinHttpClient> after = Client(pool);
  after->SetRequestUrl(Wide(m_server.Url("/photo.jpg")));
  EXPECT_TRUE(after->Send(u"GET"));
  EXPECT_EQ(after->BodySize(), kPhoto.size());
}

}  // namespace
}  // namespace fenk
