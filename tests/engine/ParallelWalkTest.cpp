// The album walk with photos fetched several at a time: lines in page order whatever order the
// photos arrive in, stops, the limit on transfers, connections kept, retries and pauses.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "tests/engine/AlbumWalkFixture.h"

namespace fenk {
namespace {

using namespace std::chrono_literals;
using test::AlbumSite;
using test::Reply;
using test::SeenRequest;
using test::SiteAlbum;
using Lines = std::vector<std::string>;

// Something a server handler waits for, with a limit so a broken walk fails instead of hanging.
struct Gate {
  std::promise<void> opened;
  std::shared_future<void> open = opened.get_future().share();
  bool Wait() const { return open.wait_for(10s) == std::future_status::ready; }
};

class ParallelWalkTest : public AlbumWalkTest {
 protected:
  void SetUp() override {
    test::AlbumSiteOptions options;
    options.pages = 3;
    options.photosPerPage = 6;
    StartSite(options);
    m_worker.Parser().SetPauseHook([this](std::chrono::milliseconds asked) {
      std::lock_guard lock(m_mutex);
      m_asked.push_back(asked.count());
      return asked == m_worker.Parser().Politeness().refusalPause ? m_refusalPause : 1ms;
    });
  }

  const SiteAlbum& Album() const { return m_site->AlbumOfKind(1); }
  std::string PhotoName(const SeenRequest& r) const {
    return r.target.substr(r.target.rfind('/') + 1);
  }

  // Every photo request goes through `answer`, given the reply the site would give.
  void AnswerPhotos(std::function<Reply(const SeenRequest&, Reply)> answer) {
    m_server.HandlePrefix(std::string(AlbumSite::kPhotoHost), "/view/photo/photo/",
                          [this, answer](const SeenRequest& request) {
                            return answer(request, test::AlbumSiteReply(*m_site, request));
                          });
  }

  Lines DownloadWith(int parallel) {
    m_worker.Parser().SetParallelDownloads(parallel);
    return Describe(Download(Album().Address()));
  }

  // The lines of the whole album when all goes well; `photoLines` replaces the one line of the
  // photos it names, `beforeFinish` comes before the finish words.
  Lines ExpectedLines(const PhotoLines& photoLines = {}, const Lines& beforeFinish = {}) const {
    return AlbumLines(Album(), photoLines, beforeFinish);
  }

  bool PhotoWritten(const std::string& name) const {
    return std::filesystem::exists(m_storage + "/" + *Album().title + "/" + name);
  }

  std::vector<int64_t> Asked() {
    std::lock_guard lock(m_mutex);
    std::vector<int64_t> asked = m_asked;
    std::sort(asked.begin(), asked.end());
    return asked;
  }

  // Starts the album, stops once every gate in `asked` has opened (the server holds those
  // requests), then lets the server answer them; the lines of the whole walk.
  Lines StopWhileHeld(int parallel, const std::vector<const Gate*>& asked, Gate& released) {
    m_worker.Parser().SetParallelDownloads(parallel);
    const uint64_t job = AddJob(Album().Address());
    EXPECT_NE(job, 0u);
    for (const Gate* gate : asked) {
      EXPECT_TRUE(gate->Wait());
    }
    // The stop cuts the transfers in flight before it returns: the answers let go after it are
    // never taken for ordinary answers.
    m_worker.Stop(job);
    EXPECT_TRUE(m_worker.Parser().AbortFlag().load());
    released.opened.set_value();
    EXPECT_TRUE(m_worker.WaitUntilIdle(kInfinite));
    return Describe(m_target->Snapshot());
  }

  size_t RequestsFor(const std::string& name) const {
    const auto all = m_server.Requests();
    return static_cast<size_t>(std::count_if(all.begin(), all.end(), [&](const SeenRequest& r) {
      return r.target.ends_with("/" + name);
    }));
  }

  std::mutex m_mutex;
  std::vector<int64_t> m_asked;  // pauses asked for, in milliseconds
  std::chrono::milliseconds m_refusalPause = 1ms;
};

TEST_F(ParallelWalkTest, OneParallelDownloadSendsTheRequestsOfTheSequentialWalk) {
  EXPECT_EQ(DownloadWith(1), ExpectedLines());
  const SiteAlbum& album = Album();
  Lines expected;
  for (size_t page = 0; page < album.pageAddresses.size(); ++page) {
    expected.push_back(album.pageAddresses[page]);
    for (const std::string& photo : album.photoAddresses[page]) {
      expected.push_back(photo);
    }
  }
  const auto requests = m_server.Requests();
  Lines seen;
  for (const SeenRequest& request : requests) {
    seen.push_back("http://" + request.host + request.target);
    EXPECT_EQ(request.Header("Connection"), "keep-alive");
  }
  EXPECT_EQ(seen, expected);
  // The photos of a page come over one kept connection.
  for (size_t at = 1; at < requests.size(); ++at) {
    if (requests[at].host == AlbumSite::kPhotoHost &&
        requests[at - 1].host == AlbumSite::kPhotoHost) {
      EXPECT_EQ(requests[at].remotePort, requests[at - 1].remotePort) << requests[at].target;
    }
  }
}

// The server holds every request a while and counts those it holds at once: photos never
// outnumber the parallel downloads, yet that many do run together; beside them the page chain has
// one request of its own when there are several.
TEST_F(ParallelWalkTest, NeverMoreTransfersAtOnceThanTheSettingAndEveryPhotoOnce) {
  const auto raise = [](std::atomic<int>& peak, int now) {
    for (int seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
    }
  };
  std::atomic<int> held{0};
  std::atomic<int> photosHeld{0};
  std::atomic<int> peak{0};
  std::atomic<int> photoPeak{0};
  for (int parallel : {1, 2, 4, 8}) {
    peak = 0;
    photoPeak = 0;
    m_server.HandlePrefix("*", "/", [&](const SeenRequest& request) {
      const bool photo = request.host == AlbumSite::kPhotoHost;
      raise(peak, ++held);
      if (photo) {
        raise(photoPeak, ++photosHeld);
      }
      std::this_thread::sleep_for(15ms);
      --held;
      if (photo) {
        --photosHeld;
      }
      return test::AlbumSiteReply(*m_site, request);
    });
    m_server.ClearRequests();
    m_target = std::make_shared<test::RecordingNotifyTarget>();
    m_worker.Parser().SetNotifyTarget(m_target);
    EXPECT_EQ(DownloadWith(parallel), ExpectedLines()) << parallel;
    EXPECT_LE(photoPeak.load(), parallel);
    EXPECT_LE(peak.load(), parallel == 1 ? 1 : parallel + 1);
    EXPECT_GE(photoPeak.load(), std::min(parallel, 2)) << parallel;
    EXPECT_EQ(m_server.RequestCount(), Album().pageAddresses.size() + Album().PhotoCount());
    for (const auto& names : Album().photoNames) {
      for (const std::string& name : names) {
        EXPECT_EQ(RequestsFor(name), 1u) << name;
      }
    }
  }
}

// Pages and photos of an album go over one set of connections (here, to the proxy), whichever
// thread sends them: a walk opens no more connections than it runs transfers at once, however
// many pages it has.
TEST_F(ParallelWalkTest, PagesAndPhotosShareTheAlbumsConnections) {
  for (int parallel : {1, 4}) {
    m_server.ClearRequests();
    m_target = std::make_shared<test::RecordingNotifyTarget>();
    m_worker.Parser().SetNotifyTarget(m_target);
    m_worker.Parser().SetFetchAll(true);
    EXPECT_EQ(DownloadWith(parallel), ExpectedLines()) << parallel;
    std::set<int> connections;
    for (const SeenRequest& request : m_server.Requests()) {
      connections.insert(request.remotePort);
    }
    EXPECT_EQ(m_server.RequestCount(), Album().pageAddresses.size() + Album().PhotoCount());
    // The photos' connections, and one more for the page chain when it has a transfer of its own.
    EXPECT_LE(connections.size(), static_cast<size_t>(parallel == 1 ? 1 : parallel + 1))
        << parallel;
  }
}

TEST_F(ParallelWalkTest, ProgressLinesKeepPageOrderWhenPhotosFinishOutOfOrder) {
  const SiteAlbum& album = Album();
  Gate fourthAsked;
  std::atomic<bool> overtaken{false};
  AnswerPhotos([&](const SeenRequest& request, Reply photo) {
    const std::string name = PhotoName(request);
    if (name == album.photoNames[0][3]) {
      fourthAsked.opened.set_value();
    } else if (name == album.photoNames[0][1]) {
      overtaken = fourthAsked.Wait();  // the second photo ends after the fourth is asked for
    }
    return photo;
  });
  EXPECT_EQ(DownloadWith(4), ExpectedLines());
  EXPECT_TRUE(overtaken.load());
}

// Four parallel downloads are open from the start: the first four photos go out together, and
// the next page beside them. The server holds the next page and every photo but the first, so
// once the first is whole and the fifth asked for, every transfer is held when the stop comes.
TEST_F(ParallelWalkTest, AStopCutsThePhotosInFlightAndStartsNothingNew) {
  const SiteAlbum& album = Album();
  Gate pageAsked;
  Gate secondAsked;
  Gate thirdAsked;
  Gate fourthAsked;
  Gate fifthAsked;
  Gate released;
  m_server.HandlePrefix("*", "/", [&](const SeenRequest& request) {
    const std::string address = "http://" + request.host + request.target;
    const std::string name = PhotoName(request);
    Gate* asked = address == album.pageAddresses[1] ? &pageAsked
                  : name == album.photoNames[0][1]  ? &secondAsked
                  : name == album.photoNames[0][2]  ? &thirdAsked
                  : name == album.photoNames[0][3]  ? &fourthAsked
                  : name == album.photoNames[0][4]  ? &fifthAsked
                                                    : nullptr;
    const bool held = asked != nullptr ||
                      (request.host == AlbumSite::kPhotoHost && name != album.photoNames[0][0]);
    if (asked != nullptr) {
      asked->opened.set_value();
    }
    if (held) {
      released.Wait();
    }
    return test::AlbumSiteReply(*m_site, request);
  });
  m_worker.Parser().SetParallelDownloads(4);
  const uint64_t job = AddJob(album.Address());
  ASSERT_NE(job, 0u);
  for (const Gate* gate : {&pageAsked, &secondAsked, &thirdAsked, &fourthAsked, &fifthAsked}) {
    ASSERT_TRUE(gate->Wait());
  }
  // The fifth photo goes out only once the first has ended, so the first is whole by now.
  ASSERT_TRUE(PhotoWritten(album.photoNames[0][0]));
  m_worker.Stop(job);
  EXPECT_TRUE(m_worker.Parser().AbortFlag().load());
  released.opened.set_value();
  EXPECT_TRUE(m_worker.WaitUntilIdle(kInfinite));

  const std::string title = *album.title;
  EXPECT_EQ(
      Describe(m_target->Snapshot()),
      (Lines{"2026 " + title, FolderLine(title, m_storage + "/" + title),
             "2024 " + album.photoAddresses[0][0], "2024 >>> 翻页 | " + album.pageAddresses[1],
             "2028 " + album.pageAddresses[1], "2029 " + album.Address(), Finish(5)}));
  // The first page, the next page, and the first five photos: nothing after the stop.
  EXPECT_EQ(m_server.RequestCount(), 7u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(PhotoWritten(album.photoNames[0][i]), i < 1) << i;
  }
}

TEST_F(ParallelWalkTest, BusyAnswersAreTriedAgainAfterGrowingPausesThatHonourRetryAfter) {
  const SiteAlbum& album = Album();
  const std::string& again = album.photoNames[0][1];     // 503 asking 5 s, 429, then the photo
  const std::string& broken = album.photoNames[0][2];    // 500 every time: four tries
  const std::string& tooLong = album.photoNames[0][3];   // asks for a day
  const std::string& pastDate = album.photoNames[1][0];  // a date gone by, then the photo
  AnswerPhotos([&](const SeenRequest& request, Reply photo) {
    const std::string name = PhotoName(request);
    Reply busy = Reply::Status(503);
    if (name == again && request.attempt < 3) {
      busy.status = request.attempt == 1 ? 503 : 429;
      if (request.attempt == 1) {
        busy.headers.emplace_back("Retry-After", "5");
      }
      return busy;
    }
    if (name == broken) {
      busy.status = 500;
      return busy;
    }
    if (name == tooLong) {
      busy.headers.emplace_back("Retry-After", "86400");
      return busy;
    }
    if (name == pastDate && request.attempt == 1) {
      busy.headers.emplace_back("Retry-After", "Thu, 01 Jan 2015 00:00:00 GMT");
      return busy;
    }
    return photo;
  });
  const auto failed = [&](const std::string& status, size_t page, size_t index) {
    const std::string& address = album.photoAddresses[page][index];
    return Lines{"2024 " + address, "2024 图片下载失败 (HTTP " + status + ") | " + address};
  };
  EXPECT_EQ(DownloadWith(4), ExpectedLines({{album.photoAddresses[0][2], failed("500", 0, 2)},
                                            {album.photoAddresses[0][3], failed("503", 0, 3)}},
                                           {"2024 有 2 张图片下载失败."}));
  EXPECT_EQ(RequestsFor(again), 3u);
  EXPECT_EQ(RequestsFor(broken), 4u);
  EXPECT_EQ(RequestsFor(tooLong), 1u);
  EXPECT_EQ(RequestsFor(pastDate), 2u);
  EXPECT_TRUE(PhotoWritten(again));
  EXPECT_TRUE(PhotoWritten(pastDate));
  EXPECT_FALSE(PhotoWritten(broken));
  EXPECT_FALSE(PhotoWritten(tooLong));
  // 5 s as asked, then 2 s; 1 s, 2 s and 4 s; 1 s for the date gone by.
  EXPECT_EQ(Asked(), (std::vector<int64_t>{1000, 1000, 2000, 2000, 4000, 5000}));
}

// Five transfers open at once: four photos and the next page. The first photo is refused;
// the server holds the others until the walk has begun its pause, so nothing can be sent between
// the refusal and the pause, and the first request after it is the refused photo's second try.
TEST_F(ParallelWalkTest, ARefusalHoldsBackNewTransfersWithALineOfItsOwn) {
  const SiteAlbum& album = Album();
  const std::string& first = album.photoNames[0][0];
  m_refusalPause = 150ms;
  Gate pauseBegan;
  std::once_flag began;
  m_worker.Parser().SetPauseHook([&](std::chrono::milliseconds asked) {
    {
      std::lock_guard lock(m_mutex);
      m_asked.push_back(asked.count());
    }
    std::call_once(began, [&] { pauseBegan.opened.set_value(); });
    return asked == m_worker.Parser().Politeness().refusalPause ? m_refusalPause : 1ms;
  });
  std::mutex mutex;
  std::chrono::steady_clock::time_point refusedAt;
  std::chrono::steady_clock::time_point triedAgainAt;
  bool saidBeforeTheRetry = false;
  std::vector<std::pair<std::string, int>> afterThePauseBegan;  // photo and try, as they came
  m_server.HandlePrefix("*", "/", [&](const SeenRequest& request) {
    // Each handler ends under the test's lock, so the test's last lock orders every handler's
    // look at the gate before the gate goes.
    struct EndsLocked {
      std::mutex& mutex;
      ~EndsLocked() { std::lock_guard lock(mutex); }
    } endsLocked{mutex};
    if (pauseBegan.open.wait_for(0s) == std::future_status::ready) {
      std::lock_guard lock(mutex);
      const std::string address = "http://" + request.host + request.target;
      afterThePauseBegan.emplace_back(
          address == album.pageAddresses[1] ? address : PhotoName(request), request.attempt);
    }
    const Reply reply = test::AlbumSiteReply(*m_site, request);
    const bool refused = request.host == AlbumSite::kPhotoHost && PhotoName(request) == first;
    if (refused && request.attempt == 1) {
      std::lock_guard lock(mutex);
      refusedAt = std::chrono::steady_clock::now();
      return Reply::Status(403);
    }
    if ("http://" + request.host + request.target != album.pageAddresses[0]) {
      EXPECT_TRUE(pauseBegan.Wait());
    }
    if (refused) {
      std::lock_guard lock(mutex);
      triedAgainAt = std::chrono::steady_clock::now();
      const Lines seen = Describe(m_target->Snapshot());
      saidBeforeTheRetry = std::any_of(seen.begin(), seen.end(), [](const std::string& line) {
        return line.find("服务器拒绝访问") != std::string::npos;
      });
    }
    return reply;
  });
  const std::string address = album.photoAddresses[0][0];
  EXPECT_EQ(DownloadWith(4),
            ExpectedLines({{address,
                            {"2024 服务器拒绝访问 (HTTP 403), 暂停 30 秒后继续 | " + address,
                             "2024 " + address}}}));
  EXPECT_EQ(Asked(), std::vector<int64_t>{30000});
  EXPECT_TRUE(PhotoWritten(first));
  std::lock_guard lock(mutex);  // the server's threads wrote them
  EXPECT_TRUE(saidBeforeTheRetry) << "the pause is told when it begins, not when it ends";
  EXPECT_GE(triedAgainAt - refusedAt, m_refusalPause);
  // Nothing new goes out once the refusal is in: after the pause began, the refused photo's
  // second try comes before any other request, except the first tries of what went out
  // together with the refused photo, three photos and the second page (a slow thread may send
  // one of them late). The photos queued behind those four wait for the second try.
  const auto retry =
      std::find(afterThePauseBegan.begin(), afterThePauseBegan.end(), std::make_pair(first, 2));
  ASSERT_NE(retry, afterThePauseBegan.end());
  for (auto before = afterThePauseBegan.begin(); before != retry; ++before) {
    const bool startedTogether =
        before->second == 1 &&
        (before->first == album.photoNames[0][1] || before->first == album.photoNames[0][2] ||
         before->first == album.photoNames[0][3] || before->first == album.pageAddresses[1]);
    EXPECT_TRUE(startedTogether) << before->first << " try " << before->second;
  }
}

TEST_F(ParallelWalkTest, RefusalsBeyondTheAlbumsPausesFailTheirPhoto) {
  const SiteAlbum& album = Album();
  PolitenessTimes times;
  times.refusalPausesPerAlbum = 1;
  m_worker.Parser().SetPolitenessTimes(times);
  const std::string& teapot = album.photoNames[0][2];
  AnswerPhotos([&](const SeenRequest& request, Reply photo) {
    return PhotoName(request) == teapot ? Reply::Status(418) : photo;
  });
  const std::string& address = album.photoAddresses[0][2];
  EXPECT_EQ(DownloadWith(4),
            ExpectedLines({{address,
                            {"2024 服务器拒绝访问 (HTTP 418), 暂停 30 秒后继续 | " + address,
                             "2024 " + address, "2024 图片下载失败 (HTTP 418) | " + address}}},
                          {"2024 有 1 张图片下载失败."}));
  EXPECT_EQ(RequestsFor(teapot), 2u);  // tried once more after the one pause, then given up
}

// With two parallel downloads the next page is fetched and entered while the last two photos of
// the first page are held; a stop then cuts them and ends the album with the first page, as a
// walk that does one thing at a time would, and nothing of the second page is said or fetched.
TEST_F(ParallelWalkTest, AStopBeforeTheNextPagesFirstPhotoEndsWithThePageBefore) {
  const SiteAlbum& album = Album();
  Gate fifthAsked;
  Gate sixthAsked;
  Gate released;
  AnswerPhotos([&](const SeenRequest& request, Reply photo) {
    const std::string name = PhotoName(request);
    if (name == album.photoNames[0][4] || name == album.photoNames[0][5]) {
      (name == album.photoNames[0][4] ? fifthAsked : sixthAsked).opened.set_value();
      released.Wait();
    }
    return photo;
  });
  Lines expected = PageLines(album, 0);
  for (const size_t cut : {size_t{4}, size_t{5}}) {
    std::erase(expected, "2024 " + album.photoAddresses[0][cut]);
  }
  expected.push_back(Finish(6));
  EXPECT_EQ(StopWhileHeld(2, {&fifthAsked, &sixthAsked}, released), expected);
  const auto requests = m_server.Requests();
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [&](const SeenRequest& r) {
    return "http://" + r.host + r.target == album.pageAddresses[1];
  })) << "the second page was fetched ahead";
  EXPECT_EQ(RequestsFor(album.photoNames[1][0]), 0u);
}

// A photo the server holds (to refuse it) when the stop comes is cut: neither a failure nor a
// pause is announced that the walk would never take.
TEST_F(ParallelWalkTest, APhotoHeldForARefusalIsCutByAStopWithoutAPause) {
  const SiteAlbum& album = Album();
  Gate secondAsked;
  Gate released;
  AnswerPhotos([&](const SeenRequest& request, Reply photo) {
    if (PhotoName(request) == album.photoNames[0][1]) {
      secondAsked.opened.set_value();
      released.Wait();
      return Reply::Status(403);
    }
    return photo;
  });
  Lines expected = PageLines(album, 0);
  // Title, folder, the first photo; then the next-page lines and the end.
  expected.erase(expected.begin() + 3, expected.begin() + 8);
  expected.push_back(Finish(2));
  EXPECT_EQ(StopWhileHeld(1, {&secondAsked}, released), expected);
  EXPECT_EQ(RequestsFor(album.photoNames[0][1]), 1u);
  EXPECT_TRUE(Asked().empty());
}

// Photos already in flight when the server refuses one keep being answered during the pause;
// those answers must not open the walk up again, so after the pause the refused photo goes out
// alone, and the next request only once it has been answered.
TEST_F(ParallelWalkTest, AnswersToEarlierRequestsDoNotUndoARefusal) {
  const SiteAlbum& album = Album();
  const std::string& refused = album.photoNames[0][3];
  m_refusalPause = 150ms;
  struct Seen {
    std::chrono::steady_clock::time_point arrived;
    std::chrono::steady_clock::time_point answered;
  };
  std::mutex mutex;
  std::chrono::steady_clock::time_point refusedAt;
  std::vector<Seen> after;
  m_server.HandlePrefix("*", "/", [&](const SeenRequest& request) {
    const auto arrived = std::chrono::steady_clock::now();
    Reply reply = test::AlbumSiteReply(*m_site, request);
    std::this_thread::sleep_for(15ms);  // long enough for several to overlap
    std::lock_guard lock(mutex);
    if (request.host == AlbumSite::kPhotoHost && PhotoName(request) == refused &&
        request.attempt == 1) {
      reply = Reply::Status(403);
      refusedAt = std::chrono::steady_clock::now();
    } else if (refusedAt != std::chrono::steady_clock::time_point{} &&
               arrived >= refusedAt + m_refusalPause) {
      // Sent after the pause (requests sent before the refusal was seen arrive within it).
      after.push_back(Seen{arrived, std::chrono::steady_clock::now()});
    }
    return reply;
  });
  const std::string address = album.photoAddresses[0][3];
  EXPECT_EQ(DownloadWith(4),
            ExpectedLines({{address,
                            {"2024 服务器拒绝访问 (HTTP 403), 暂停 30 秒后继续 | " + address,
                             "2024 " + address}}}));
  EXPECT_TRUE(PhotoWritten(refused));
  std::lock_guard lock(mutex);
  ASSERT_GE(after.size(), 2u);
  EXPECT_GE(after[1].arrived, after[0].answered) << "the refused photo went out alone";
}

}  // namespace
}  // namespace fenk
