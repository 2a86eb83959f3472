// Album pages that come busy, cut or reset get the tries a photo gets, after the same growing
// pauses; a page that fails every try ends the album with its line, and a stop ends a pause.
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "engine/CollectionLister.h"
#include "tests/engine/AlbumWalkFixture.h"
#include "tests/support/SiteCollections.h"

namespace fenk {
namespace {

using namespace std::chrono_literals;
using test::Reply;
using test::SeenRequest;
using test::SiteAlbum;

class PageTriesTest : public AlbumWalkTest {
 protected:
  // Pauses are noted as asked and waited for 1 ms, so the tests see them without waiting.
  void NotePauses() {
    m_worker.Parser().SetPauseHook([this](std::chrono::milliseconds asked) {
      std::lock_guard lock(m_mutex);
      m_asked.push_back(asked.count());
      return 1ms;
    });
  }
  std::vector<long long> Asked() {
    std::lock_guard lock(m_mutex);
    return m_asked;
  }
  size_t Requests(const std::string& address) const {
    const std::string target = address.substr(address.find('/', 7));
    const auto requests = m_server.Requests();
    return static_cast<size_t>(
        std::count_if(requests.begin(), requests.end(),
                      [&](const SeenRequest& r) { return r.target == target; }));
  }

  std::mutex m_mutex;
  std::vector<long long> m_asked;
};

TEST_F(PageTriesTest, PagesAnsweredBusyNowAndThenNoLongerEndTheAlbum) {
  struct Case {
    int status;
    std::optional<int> retryAfter;
    std::vector<long long> pauses;  // asked before the second and third try of each page
  };
  const Case cases[] = {
      {500, std::nullopt, {1000, 2000}},
      {429, std::nullopt, {1000, 2000}},
      {503, 5, {5000, 5000}},        // the server's wait when it is longer
      {503, 600, {120000, 120000}},  // a wait past two minutes is waited for two minutes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    test::AlbumSiteOptions options;
    options.busyPages = 2;
    options.busyStatus = c.status;
    options.retryAfterSeconds = c.retryAfter;
    StartSite(options);
    m_target = std::make_shared<test::RecordingNotifyTarget>();
    m_worker.Parser().SetNotifyTarget(m_target);
    m_asked.clear();
    m_server.ClearRequests();
    NotePauses();
    const SiteAlbum& album = m_site->AlbumOfKind(1);
    // The same lines as an album the site gave at once: the tries are not said.
    EXPECT_EQ(Describe(Download(album.Address())), AlbumLines(album));
    for (const std::string& page : album.pageAddresses) {
      EXPECT_EQ(Requests(page), 3u) << page;
    }
    std::vector<long long> expected;
    for (size_t page = 0; page < album.pageAddresses.size(); ++page) {
      expected.insert(expected.end(), c.pauses.begin(), c.pauses.end());
    }
    EXPECT_EQ(Asked(), expected);
    const std::optional<AlbumRecord> record = LoadAlbumRecord(m_storage + "/" + *album.title);
    ASSERT_TRUE(record);
    EXPECT_EQ(HealthOf(*record).state, AlbumHealth::State::Complete);
  }
}

TEST_F(PageTriesTest, APageFailingEveryTryEndsTheAlbumAfterFourRequestsAndOthersAfterOne) {
  NotePauses();
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  const std::string second = album.pageAddresses[1];
  for (const auto& [status, requests] :
       std::vector<std::pair<int, size_t>>{{500, 4}, {503, 4}, {429, 4}, {404, 1}, {403, 1}}) {
    SCOPED_TRACE(status);
    m_target = std::make_shared<test::RecordingNotifyTarget>();
    m_worker.Parser().SetNotifyTarget(m_target);
    m_server.ClearRequests();
    m_server.Handle("www.douban.com", second.substr(second.find('/', 7)),
                    [status](const SeenRequest&) {
                      Reply reply = Reply::Html("<html><body>Server Error</body></html>");
                      reply.status = status;
                      return reply;
                    });
    const auto lines = Describe(Download(album.Address()));
    ASSERT_GE(lines.size(), 2u);
    // The page's line, then the album's end.
    EXPECT_EQ(lines[lines.size() - 2],
              "2024 页面请求失败 (HTTP " + std::to_string(status) + ") | URL: " + second);
    EXPECT_EQ(Requests(second), requests);
    const auto ended = EventsOf<events::AlbumEnded>(m_target->Snapshot());
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].end, AlbumEnd::Failed);
  }
}

TEST_F(PageTriesTest, APageResetOrCutIsTriedAgainAfterAPause) {
  NotePauses();
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  const std::string first = album.Address();
  const std::string body = *m_site->Serve("www.douban.com", "/photos/album/101/")->body;
  // Every request of the client's own attempts is reset: only the walk's next try, after its
  // pause, brings the page.
  auto asked = std::make_shared<std::atomic<int>>(0);
  m_server.Handle("www.douban.com", "/photos/album/101/", [=](const SeenRequest&) {
    Reply reply = Reply::Html(body);
    if (asked->fetch_add(1) < WinHttpClient::AttemptLimit) {
      reply.resetAt = body.size() / 2;
    }
    return reply;
  });
  EXPECT_EQ(Describe(Download(first)), AlbumLines(album));
  EXPECT_EQ(asked->load(), WinHttpClient::AttemptLimit + 1);
  EXPECT_EQ(Asked(), std::vector<long long>{1000});
}

TEST_F(PageTriesTest, AStopDuringAPagesPauseEndsTheAlbumAtOnce) {
  // The pause is waited for truly: two minutes, unless the stop ends it.
  test::AlbumSiteOptions options;
  options.busyPages = 100;
  options.busyStatus = 503;
  options.retryAfterSeconds = 120;
  StartSite(options);
  std::atomic<int> pauses{0};
  m_worker.Parser().SetPauseHook([&pauses](std::chrono::milliseconds asked) {
    ++pauses;
    return asked;
  });
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  const uint64_t job = AddJob(album.Address());
  ASSERT_NE(job, 0u);
  for (int i = 0; i < 500 && pauses.load() == 0; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(pauses.load(), 1);
  m_worker.Stop(job);
  // Far sooner than the pause: the wait gives up at once.
  auto ended = std::async(std::launch::async, [this] { return m_worker.WaitUntilIdle(kInfinite); });
  ASSERT_EQ(ended.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(ended.get());
  EXPECT_EQ(Requests(album.Address()), 1u);
  for (const events::AlbumEnded& ended : EventsOf<events::AlbumEnded>(m_target->Snapshot())) {
    EXPECT_EQ(ended.end, AlbumEnd::Stopped);
  }
}

// A member's album list gets an album page's tries: answered busy twice, each of its pages is
// listed whole; answered busy every time, it fails after four requests with its status.
TEST_F(PageTriesTest, ACollectionPageGetsTheTriesOfAnAlbumPage) {
  for (const int busy : {2, 10}) {
    SCOPED_TRACE(busy);
    test::AlbumSiteOptions options;
    options.busyPages = busy;
    options.albumsPerKind = 2;
    options.gzip = false;
    StartSite(options);
    const test::SiteCollections collections = test::AddCollectionPages(*m_site);
    NotePauses();
    m_server.ClearRequests();
    const CollectionListing listing =
        CollectionLister(m_worker.Parser()).List(W(collections.memberAlbums.address), {});
    if (busy == 2) {
      EXPECT_FALSE(listing.failure);
      EXPECT_EQ(listing.pages.size(), 2u);
      EXPECT_EQ(listing.albums.size(), collections.memberAlbums.albums.size());
    } else {
      ASSERT_TRUE(listing.failure);
      EXPECT_EQ(listing.failure->status, 500);
      EXPECT_TRUE(listing.pages.empty());
      EXPECT_EQ(Requests(collections.memberAlbums.address), 4u);
    }
  }
}

// A stop during a collection page's pause ends the listing at once, as stopped, not failed.
TEST_F(PageTriesTest, AStopDuringACollectionPagesPauseEndsTheListing) {
  test::AlbumSiteOptions options;
  options.busyPages = 10;
  options.retryAfterSeconds = 120;
  StartSite(options);
  const test::SiteCollections collections = test::AddCollectionPages(*m_site);
  std::atomic<bool> stop{false};
  m_worker.Parser().SetPauseHook([&stop](std::chrono::milliseconds asked) {
    stop = true;
    return asked;
  });
  auto listed = std::async(std::launch::async, [&] {
    return CollectionLister(m_worker.Parser()).List(W(collections.memberAlbums.address), [&stop] {
      return stop.load();
    });
  });
  ASSERT_EQ(listed.wait_for(10s), std::future_status::ready);
  const CollectionListing listing = listed.get();
  EXPECT_TRUE(listing.stopped);
  EXPECT_FALSE(listing.failure);
  EXPECT_EQ(Requests(collections.memberAlbums.address), 1u);
}

}  // namespace
}  // namespace fenk
