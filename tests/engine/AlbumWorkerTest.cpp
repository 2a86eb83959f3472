// The worker's jobs: one walk at a time in the order given, each job ended exactly once, and a
// stop that reaches the job it names and no other.
#include "engine/AlbumWorker.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "tests/engine/AlbumWalkFixture.h"

namespace fenk {
namespace {

using namespace std::chrono_literals;
using test::SiteAlbum;

class AlbumWorkerTest : public AlbumWalkTest {
 protected:
  std::vector<events::AlbumEnded> Ends() const {
    return EventsOf<events::AlbumEnded>(m_target->Snapshot());
  }

  bool WaitForEnds(size_t n) const { return m_target->WaitForCount(WMU_DOWNLOAD_FINISHED, n); }

  // Where in the notifications the first event of `E` satisfying `match` is; -1 when none is.
  template <typename E, typename Match>
  long IndexOf(Match match, bool last = false) const {
    const std::vector<Notification> all = m_target->Snapshot();
    long found = -1;
    for (size_t i = 0; i < all.size(); ++i) {
      const DownloadEvent* event = EventOf(all[i]);
      const E* e = event != nullptr ? std::get_if<E>(event) : nullptr;
      if (e != nullptr && match(*e)) {
        found = static_cast<long>(i);
        if (!last) {
          break;
        }
      }
    }
    return found;
  }

  size_t RequestsUnder(const std::string& address) const {
    size_t n = 0;
    for (const test::SeenRequest& request : m_server.Requests()) {
      n += ("http://" + request.host + request.target).starts_with(address) ? 1 : 0;
    }
    return n;
  }
};

TEST_F(AlbumWorkerTest, JobsAreWalkedOneAfterAnotherInTheOrderGivenAndEachEndsOnce) {
  const SiteAlbum& first = m_site->AlbumOfKind(1);
  const SiteAlbum& second = m_site->AlbumOfKind(2);
  const std::vector<uint64_t> ids = {AddJob(first.Address()), AddJob(second.Address()),
                                     AddJob("http://www.example.com/photos/123/")};
  ASSERT_TRUE(WaitForEnds(3));
  ASSERT_TRUE(m_worker.WaitUntilIdle(kInfinite));
  EXPECT_TRUE(m_worker.IsIdle());
  EXPECT_EQ(m_worker.CurrentJob(), 0u);

  const std::vector<events::AlbumEnded> ends = Ends();
  ASSERT_EQ(ends.size(), 3u);
  for (size_t i = 0; i < ends.size(); ++i) {
    EXPECT_NE(ids[i], 0u);
    EXPECT_EQ(ends[i].job, ids[i]) << i;
  }
  EXPECT_LT(ids[0], ids[1]);
  EXPECT_LT(ids[1], ids[2]);
  EXPECT_EQ(ends[0].end, AlbumEnd::Complete);
  EXPECT_EQ(ends[0].counts, (AlbumCounts{12, 12, 0, 0}));
  EXPECT_EQ(ends[1].end, AlbumEnd::Complete);
  EXPECT_EQ(ends[2].end, AlbumEnd::Failed);
  EXPECT_TRUE(ends[2].invalidAddress);
  EXPECT_FALSE(ends[0].invalidAddress);

  // The end carries the album as the walk recorded it: what the catalogue lists it by.
  EXPECT_EQ(Utf16ToUtf8(ends[0].title), *first.title);
  EXPECT_EQ(Utf16ToUtf8(ends[0].folder), m_storage + "/" + *first.title);
  std::vector<std::string> pages;
  for (const std::u16string& page : ends[0].pages) {
    pages.push_back(Utf16ToUtf8(page));
  }
  EXPECT_EQ(pages, first.pageAddresses);
  EXPECT_TRUE(ends[0].recordHasPhotos);
  EXPECT_TRUE(ends[2].folder.empty());

  // Nothing of the second album comes before the first has ended.
  const long firstEnd =
      IndexOf<events::AlbumEnded>([&](const events::AlbumEnded& e) { return e.job == ids[0]; });
  const long lastOfFirst = IndexOf<events::PhotoSaved>(
      [&](const events::PhotoSaved& e) {
        return Utf16ToUtf8(e.file).starts_with(m_storage + "/" + *first.title + "/");
      },
      /*last=*/true);
  const long firstOfSecond = IndexOf<events::AlbumFolder>(
      [&](const events::AlbumFolder& e) { return Utf16ToUtf8(e.title) == *second.title; });
  EXPECT_LT(lastOfFirst, firstEnd);
  EXPECT_LT(firstEnd, firstOfSecond);

  // One more job after the worker went idle: the thread is still there, and ends it once.
  const uint64_t later = AddJob(first.Address());
  ASSERT_TRUE(WaitForEnds(4));
  ASSERT_TRUE(m_worker.WaitUntilIdle(kInfinite));
  ASSERT_EQ(Ends().size(), 4u);
  EXPECT_EQ(Ends().back().job, later);
}

TEST_F(AlbumWorkerTest, AJobStoppedBeforeItsWalkEndsStoppedWithoutARequest) {
  m_server.SetLatency(20ms);
  const SiteAlbum& first = m_site->AlbumOfKind(1);
  const SiteAlbum& second = m_site->AlbumOfKind(2);
  const uint64_t walked = AddJob(first.Address());
  const uint64_t waiting = AddJob(second.Address());
  m_worker.Stop(waiting);
  m_worker.Stop(waiting);  // twice: still one end
  ASSERT_TRUE(WaitForEnds(2));
  ASSERT_TRUE(m_worker.WaitUntilIdle(kInfinite));

  const std::vector<events::AlbumEnded> ends = Ends();
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].job, walked);
  EXPECT_EQ(ends[0].end, AlbumEnd::Complete) << "the stop of another job never reaches it";
  EXPECT_EQ(ends[1].job, waiting);
  EXPECT_EQ(ends[1].end, AlbumEnd::Stopped);
  EXPECT_EQ(ends[1].counts, AlbumCounts{});
  EXPECT_EQ(Utf16ToUtf8(ends[1].address), second.Address());
  EXPECT_TRUE(ends[1].folder.empty());
  EXPECT_EQ(RequestsUnder(second.Address()), 0u);
  EXPECT_FALSE(std::filesystem::exists(m_storage + "/" + *second.title));
}

TEST_F(AlbumWorkerTest, AStopDuringTheWalkEndsThatJobAndTheNextOneRunsWhole) {
  m_server.SetLatency(30ms);
  const SiteAlbum& first = m_site->AlbumOfKind(1);
  const SiteAlbum& second = m_site->AlbumOfKind(2);
  const uint64_t stopped = AddJob(first.Address());
  const uint64_t next = AddJob(second.Address());
  ASSERT_TRUE(m_target->WaitFor(
      [](const auto& seen) { return !EventsOf<events::PhotoSaved>(seen).empty(); }));
  m_worker.Stop(stopped);
  ASSERT_TRUE(WaitForEnds(2));
  ASSERT_TRUE(m_worker.WaitUntilIdle(kInfinite));

  const std::vector<events::AlbumEnded> ends = Ends();
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].job, stopped);
  EXPECT_EQ(ends[0].end, AlbumEnd::Stopped);
  EXPECT_GE(ends[0].counts.saved, 1);
  EXPECT_LT(ends[0].counts.saved, 12);
  EXPECT_EQ(Utf16ToUtf8(ends[0].folder), m_storage + "/" + *first.title);
  EXPECT_EQ(ends[1].job, next);
  EXPECT_EQ(ends[1].end, AlbumEnd::Complete);
  EXPECT_EQ(ends[1].counts, (AlbumCounts{12, 12, 0, 0}));
}

TEST_F(AlbumWorkerTest, AStopOfAJobThatEndedLeavesTheJobAfterItAlone) {
  const SiteAlbum& first = m_site->AlbumOfKind(1);
  const SiteAlbum& second = m_site->AlbumOfKind(2);
  const uint64_t ended = AddJob(first.Address());
  ASSERT_TRUE(WaitForEnds(1));
  ASSERT_TRUE(m_worker.WaitUntilIdle(kInfinite));

  m_server.SetLatency(20ms);
  const uint64_t running = AddJob(second.Address());
  ASSERT_TRUE(m_target->WaitFor([&](const auto& seen) {
    const auto folders = EventsOf<events::AlbumFolder>(seen);
    return !folders.empty() && Utf16ToUtf8(folders.back().title) == *second.title;
  }));
  ASSERT_EQ(m_worker.CurrentJob(), running);
  m_worker.Stop(ended);  // late: its album is over
  m_worker.Stop(0);
  m_worker.Stop(running + 100);  // never given
  ASSERT_TRUE(WaitForEnds(2));
  ASSERT_TRUE(m_worker.WaitUntilIdle(kInfinite));

  const std::vector<events::AlbumEnded> ends = Ends();
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[1].job, running);
  EXPECT_EQ(ends[1].end, AlbumEnd::Complete);
  EXPECT_EQ(ends[1].counts, (AlbumCounts{12, 12, 0, 0}));
}

TEST_F(AlbumWorkerTest, DestructionWithAJobInFlightEndsEveryJobOnceAndJoins) {
  m_server.SetLatency(30ms);
  const SiteAlbum& first = m_site->AlbumOfKind(1);
  const SiteAlbum& second = m_site->AlbumOfKind(2);
  auto worker = std::make_unique<AlbumWorker>();
  CqDoubanParser& parser = worker->Parser();
  parser.SetNotifyTarget(m_target);
  ASSERT_TRUE(parser.SetStorageFolder(W(m_storage).c_str()));
  const std::u16string proxy = W(m_server.ProxyText());
  parser.SetProxy(proxy.c_str(), u"", u"");
  parser.SetClientSetup([](WinHttpClient& client) { client.SetTimeouts(0, 5000, 5000, 5000); });
  AlbumJob job;
  job.address = W(first.Address());
  const uint64_t inFlight = worker->Add(job);
  job.address = W(second.Address());
  const uint64_t waiting = worker->Add(job);
  ASSERT_TRUE(m_target->WaitFor(
      [](const auto& seen) { return !EventsOf<events::PhotoSaved>(seen).empty(); }));
  worker.reset();

  const std::vector<events::AlbumEnded> ends = Ends();
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].job, inFlight);
  EXPECT_EQ(ends[0].end, AlbumEnd::Stopped);
  EXPECT_EQ(ends[1].job, waiting);
  EXPECT_EQ(ends[1].end, AlbumEnd::Stopped);
  EXPECT_EQ(ends[1].counts, AlbumCounts{});
  EXPECT_EQ(RequestsUnder(second.Address()), 0u);
}

// Albums walked one after another keep the threads and connections of the one before, so the
// next album's first page goes out over the connection already open; what an album's settings
// decide (the proxy, how many transfers at once) is still its own.
TEST_F(AlbumWorkerTest, AlbumsInARowShareTheirConnectionsButTakeTheirOwnSettings) {
  const SiteAlbum& first = m_site->AlbumOfKind(1);
  const SiteAlbum& second = m_site->AlbumOfKind(2);
  const SiteAlbum& third = m_site->AlbumOfKind(3);
  CqDoubanParser& parser = m_worker.Parser();
  parser.SetParallelDownloads(1);
  ASSERT_NE(AddJob(first.Address()), 0u);
  ASSERT_NE(AddJob(second.Address()), 0u);
  ASSERT_TRUE(WaitForEnds(2));
  ASSERT_TRUE(m_worker.WaitUntilIdle(kInfinite));
  std::set<int> ports;
  for (const test::SeenRequest& request : m_server.Requests()) {
    ports.insert(request.remotePort);
  }
  EXPECT_EQ(ports.size(), 1u) << "two albums, one transfer at a time: one connection";
  EXPECT_GT(RequestsUnder(second.Address()), 0u);

  // Another proxy for the next album: every request of it, photos too, goes there, though the
  // thread that sends them is the one that sent the album before.
  test::TestHttpServer other;
  test::ServeAlbumSite(other, m_site);
  const std::u16string proxy = W(other.ProxyText());
  parser.SetProxy(proxy.c_str(), u"", u"");
  const size_t before = m_server.Requests().size();
  ASSERT_NE(AddJob(third.Address()), 0u);
  ASSERT_TRUE(WaitForEnds(3));
  ASSERT_TRUE(m_worker.WaitUntilIdle(kInfinite));
  EXPECT_EQ(m_server.Requests().size(), before);
  size_t photos = 0;
  for (const test::SeenRequest& request : other.Requests()) {
    photos += request.host.starts_with("img") ? 1 : 0;
  }
  EXPECT_EQ(photos, third.PhotoCount());

  // More transfers at once, back through the first proxy: new threads and connections (those to
  // the other proxy closed), as many as that album may use.
  const std::u16string again = W(m_server.ProxyText());
  parser.SetProxy(again.c_str(), u"", u"");
  parser.SetParallelDownloads(3);
  ASSERT_NE(AddJob(first.Address()), 0u);
  ASSERT_TRUE(WaitForEnds(4));
  ASSERT_TRUE(m_worker.WaitUntilIdle(kInfinite));
  const std::vector<events::AlbumEnded> ends = Ends();
  ASSERT_EQ(ends.size(), 4u);
  for (const events::AlbumEnded& end : ends) {
    EXPECT_EQ(end.end, AlbumEnd::Complete) << Utf16ToUtf8(end.address);
  }
  EXPECT_EQ(ends[3].counts.saved, static_cast<int32_t>(first.PhotoCount()));
}

// Once an album has nothing more to ask of the site, the first page of the album queued behind
// it goes out while the album finishes on the disk; the next album is still told only after the
// album before has ended, and a stop of the album before, come too late for it, leaves the page
// asked ahead alone.
TEST_F(AlbumWorkerTest, TheNextAlbumsFirstPageGoesOutWhileTheAlbumBeforeFinishes) {
  const SiteAlbum& first = m_site->AlbumOfKind(1);
  const SiteAlbum& second = m_site->AlbumOfKind(2);
  const std::string secondHost = second.Address().substr(7, second.Address().find('/', 7) - 7);
  const std::string secondTarget = second.Address().substr(second.Address().find('/', 7));
  std::atomic<bool> secondAsked{false};
  std::atomic<long> endsToldWhenAsked{-1};
  m_server.Handle(secondHost, secondTarget, [&](const test::SeenRequest& request) {
    if (!secondAsked.exchange(true)) {
      endsToldWhenAsked = static_cast<long>(m_target->Count(WMU_DOWNLOAD_FINISHED));
    }
    test::Reply reply = test::AlbumSiteReply(*m_site, request);
    reply.delay = 300ms;  // still on its way when the album before is stopped
    return reply;
  });
  std::atomic<uint64_t> firstId{0};
  const auto firstPhotosAsked = [&] {
    size_t photos = 0;
    for (const test::SeenRequest& request : m_server.Requests()) {
      photos += request.host.starts_with("img") ? 1 : 0;
    }
    return photos >= first.PhotoCount();
  };
  CqDoubanParser& parser = m_worker.Parser();
  parser.SetRecordWrites({{}, [&](size_t) {
                            // The first album's last record write waits for the next album's
                            // page to be on its way, then the first album is stopped.
                            if (m_target->Count(WMU_DOWNLOAD_FINISHED) > 0 || !firstPhotosAsked()) {
                              return;
                            }
                            for (int i = 0; i < 200 && !secondAsked; ++i) {
                              std::this_thread::sleep_for(10ms);
                            }
                            if (secondAsked) {
                              m_worker.Stop(firstId);
                              // The stop's cut stays on a while, as the page is on its way.
                              std::this_thread::sleep_for(200ms);
                            }
                          }});
  firstId = AddJob(first.Address());
  const uint64_t secondId = AddJob(second.Address());
  ASSERT_TRUE(WaitForEnds(2));
  ASSERT_TRUE(m_worker.WaitUntilIdle(kInfinite));

  EXPECT_EQ(endsToldWhenAsked.load(), 0) << "the next page waited for the end of the album before";
  const std::vector<events::AlbumEnded> ends = Ends();
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].counts.saved, static_cast<int32_t>(first.PhotoCount()));
  EXPECT_EQ(ends[1].job, secondId);
  EXPECT_EQ(ends[1].end, AlbumEnd::Complete);
  EXPECT_EQ(ends[1].counts.saved, static_cast<int32_t>(second.PhotoCount()));
  size_t firstPageRequests = 0;
  for (const test::SeenRequest& request : m_server.Requests()) {
    firstPageRequests += request.host == secondHost && request.target == secondTarget ? 1 : 0;
  }
  EXPECT_EQ(firstPageRequests, 1u) << "the page asked ahead was cut and asked again";
  const long firstEnd =
      IndexOf<events::AlbumEnded>([&](const events::AlbumEnded& e) { return e.job == firstId; });
  const long secondFolder = IndexOf<events::AlbumFolder>(
      [&](const events::AlbumFolder& e) { return Utf16ToUtf8(e.title) == *second.title; });
  ASSERT_GE(firstEnd, 0);
  EXPECT_LT(firstEnd, secondFolder);
}

// The album whose first page was asked ahead is stopped while that page still hangs: the page is
// cut like any transfer of the album, and the album ends stopped.
TEST_F(AlbumWorkerTest, AStopCutsTheFirstPageAskedAheadWhileItsAlbumWaitsForIt) {
  const SiteAlbum& first = m_site->AlbumOfKind(1);
  const SiteAlbum& second = m_site->AlbumOfKind(2);
  const std::string secondHost = second.Address().substr(7, second.Address().find('/', 7) - 7);
  const std::string secondTarget = second.Address().substr(second.Address().find('/', 7));
  std::atomic<bool> secondAsked{false};
  m_server.Handle(secondHost, secondTarget, [&](const test::SeenRequest& request) {
    secondAsked = true;
    test::Reply reply = test::AlbumSiteReply(*m_site, request);
    reply.delay = 120s;  // answers only once the test is over
    return reply;
  });
  // No time-out of the client's own comes before the end of the test either.
  m_worker.Parser().SetClientSetup(
      [](WinHttpClient& client) { client.SetTimeouts(0, 60000, 60000, 60000); });
  AddJob(first.Address());
  const uint64_t secondId = AddJob(second.Address());
  ASSERT_TRUE(WaitForEnds(1));
  for (int i = 0; i < 2000 && !(secondAsked && m_worker.CurrentJob() == secondId); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(secondAsked && m_worker.CurrentJob() == secondId);
  m_worker.Stop(secondId);
  // Without the cut, the album would wait a minute for its page.
  ASSERT_TRUE(WaitForEnds(2));
  const std::vector<events::AlbumEnded> ends = Ends();
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[1].job, secondId);
  EXPECT_EQ(ends[1].end, AlbumEnd::Stopped);
  EXPECT_TRUE(ends[1].pages.empty());
}

TEST_F(AlbumWorkerTest, AClosedTargetLosesTheReportsWithoutHarm) {
  m_target->Close();
  EXPECT_NE(AddJob("not an album"), 0u);
  EXPECT_TRUE(m_worker.WaitUntilIdle(kInfinite));
  EXPECT_TRUE(m_target->Snapshot().empty());
}

}  // namespace
}  // namespace fenk
