// The download controller as both front ends use it: the engine's notifications handed back on
// the owner's thread, what it reports, the album it records, and the catalogue afterwards.
#include "engine/DownloadController.h"

#include <cstdlib>

#include "catalogue/AlbumManager.h"
#include "engine/AlbumKind.h"
#include "tests/engine/AlbumWalkFixture.h"

namespace fenk {
namespace {

using test::Reply;
using test::SeenRequest;
using test::SiteAlbum;
using State = DownloadController::State;

// Records what the controller reports, with the controller's state at each report.
class RecordingObserver : public DownloadObserver {
 public:
  void OnEvent(const DownloadEvent& event) override { events.push_back(event); }
  void OnAlbumEnded(const AlbumResult& result) override { results.push_back(result); }
  void OnDownloadOver() override { ++overs; }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const DownloadEvent& event : events) {
      for (const std::u16string& line : EventTexts(event)) {
        lines.push_back(Utf16ToUtf8(line));
      }
    }
    return lines;
  }

  std::vector<DownloadEvent> events;
  std::vector<AlbumResult> results;
  int overs = 0;
};

// A program folder of the test's own, so each test starts with an empty catalogue.
struct OwnProgramFolder {
  OwnProgramFolder() : saved(std::getenv("FENK_HOME") != nullptr ? std::getenv("FENK_HOME") : "") {
    ::setenv("FENK_HOME", test::MakeTempDir("home").c_str(), 1);
  }
  ~OwnProgramFolder() { ::setenv("FENK_HOME", saved.c_str(), 1); }
  std::string saved;
};

class DownloadControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    m_site = std::make_shared<test::AlbumSite>(test::TwoPagesOfThreeSmallPhotos());
    test::ServeAlbumSite(m_server, m_site);
    m_storage = test::MakeTempDir("storage");
    m_catalogue.Load();
    m_controller.Worker().Parser().SetClientSetup(
        [](WinHttpClient& client) { client.SetTimeouts(0, 5000, 5000, 5000); });
  }

  DownloadSettings Settings() const {
    DownloadSettings settings;
    settings.storageFolder = W(m_storage);
    settings.useProxy = true;
    settings.proxyServer = W(m_server.ProxyText());
    return settings;
  }

  // Hands every notification to the controller, as a front end's thread does, until it is idle.
  void RunUntilIdle() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::vector<Notification> all = m_target->Snapshot();
      for (; m_nHandled < all.size(); ++m_nHandled) {
        m_controller.Handle(all[m_nHandled]);
      }
      if (m_controller.GetState() == State::Idle) {
        return;
      }
      m_target->WaitFor([this](const auto& seen) { return seen.size() > m_nHandled; }, 100);
    }
    ADD_FAILURE() << "the download never ended";
  }

  void Download(const std::string& address) {
    ASSERT_EQ(m_controller.Start(W(address), Settings()), DownloadController::StartResult::Started);
    EXPECT_EQ(m_controller.GetState(), State::Downloading);
    RunUntilIdle();
  }

  OwnProgramFolder m_home;
  test::TestHttpServer m_server;
  std::shared_ptr<test::AlbumSite> m_site;
  std::string m_storage;
  ProgramSettings m_settings;
  CAlbumManager m_catalogue{m_settings};
  std::shared_ptr<test::RecordingNotifyTarget> m_target =
      std::make_shared<test::RecordingNotifyTarget>();
  RecordingObserver m_observer;
  size_t m_nHandled = 0;
  DownloadController m_controller{m_catalogue, m_target, m_observer};
};

TEST_F(DownloadControllerTest, AnAlbumWithAFailedPhotoEndsWithTrueCountsAndIsRecorded) {
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  const std::string broken = album.photoAddresses[1][1];
  m_server.Handle(std::string(test::AlbumSite::kPhotoHost), broken.substr(broken.find('/', 7)),
                  [](const SeenRequest&) {
                    Reply reply = Reply::Html("<html>gone</html>");
                    reply.status = 404;
                    return reply;
                  });
  Download(album.Address());

  ASSERT_EQ(m_observer.results.size(), 1u);
  const AlbumResult& result = m_observer.results[0];
  EXPECT_EQ(result.counts, (AlbumCounts{6, 5, 0, 1}));
  EXPECT_EQ(result.end, AlbumEnd::Incomplete);
  EXPECT_FALSE(result.Complete()) << "a photo is missing";
  EXPECT_TRUE(result.recorded);
  ASSERT_NE(result.added, nullptr);
  EXPECT_EQ(Utf16ToUtf8(result.title), *album.title);
  EXPECT_EQ(Utf16ToUtf8(result.folder), m_storage + "/" + *album.title);
  EXPECT_EQ(result.pages,
            (std::vector<std::u16string>{W(album.pageAddresses[0]), W(album.pageAddresses[1])}));
  EXPECT_EQ(FilesIn(m_storage + "/" + *album.title).size(), 5u);
  EXPECT_EQ(m_observer.overs, 1);
  EXPECT_EQ(m_controller.CurrentJob(), nullptr);

  // The album's end comes after its photos, the end of the download after the album's end.
  ASSERT_GE(m_observer.events.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<events::AlbumEnded>(m_observer.events.end()[-2]));
  EXPECT_EQ(std::get<events::Stopped>(m_observer.events.back()).counts, result.counts);
  const auto lines = m_observer.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "图片下载失败 (HTTP 404) | " + broken), 1);
  EXPECT_EQ(lines.end()[-2], "有 1 张图片下载失败.");
  EXPECT_EQ(lines.back(), "下载完成. Fenk 为您下载了 5 张图片.");

  // The catalogue as the next start of the program reads it.
  ProgramSettings settings;
  CAlbumManager stored(settings);
  stored.Load();
  const AlbumInfo* found = stored.FindByAddress(W(album.pageAddresses[1]).c_str());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->RefURLs, result.pages);
}

TEST_F(DownloadControllerTest, AnAlbumDownloadedAgainIsRecordedOnce) {
  const SiteAlbum& album = m_site->AlbumOfKind(3);
  Download(album.Address());
  Download(album.Address());
  ASSERT_EQ(m_observer.results.size(), 2u);
  EXPECT_NE(m_observer.results[0].added, nullptr);
  EXPECT_TRUE(m_observer.results[1].recorded);
  EXPECT_EQ(m_observer.results[1].added, nullptr);
  EXPECT_EQ(m_catalogue.Albums().size(), 1u);
}

// Two albums of one title: the second is named after its number, lands in a folder of its own
// and is known by its address; the first keeps its name when it is downloaded again.
TEST_F(DownloadControllerTest, TwoAlbumsOfOneTitleAreKeptApart) {
  const SiteAlbum& first = m_site->AlbumOfKind(1);
  const SiteAlbum& second = m_site->AlbumOfKind(3);
  m_site->Retitle(second, *first.title);
  Download(first.Address());
  // Without its record the folder says nothing of its album: the catalogue's name decides.
  std::filesystem::remove(m_storage + "/" + *first.title + "/" + kAlbumRecordName);
  Download(second.Address());
  Download(first.Address());

  const std::string renamed = *first.title + " (" + Utf16ToUtf8(AlbumId(W(second.Address()))) + ")";
  ASSERT_EQ(m_catalogue.Albums().size(), 2u);
  const AlbumInfo* one = m_catalogue.FindByAddress(W(first.Address()).c_str());
  const AlbumInfo* two = m_catalogue.FindByAddress(W(second.Address()).c_str());
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(Utf16ToUtf8(one->Name), *first.title);
  EXPECT_EQ(Utf16ToUtf8(two->Name), renamed);
  EXPECT_EQ(Utf16ToUtf8(two->Folder), m_storage + "/" + renamed);
  EXPECT_EQ(FilesIn(m_storage + "/" + *first.title).size(), first.PhotoCount());
  EXPECT_EQ(FilesIn(m_storage + "/" + renamed).size(), second.PhotoCount());
  EXPECT_EQ(Utf16ToUtf8(m_observer.results.back().title), *first.title);
}

// Titles that name no usable folder: ".." and one too long for a title. Both albums are listed
// after two runs, in either order: "No Title" and "No Title (ID)", never a name or a folder that
// starts with a blank or is " (ID)" alone.
TEST_F(DownloadControllerTest, AlbumsWithUnusableTitlesAreAllListedInEitherOrder) {
  const SiteAlbum& dots = m_site->AlbumOfKind(1);
  const SiteAlbum& tooLong = m_site->AlbumOfKind(3);
  m_site->Retitle(dots, "..");
  m_site->Retitle(tooLong, std::string(600, 'x'));
  for (const bool dotsFirst : {true, false}) {
    SCOPED_TRACE(dotsFirst ? "\"..\" first" : "the long title first");
    OwnProgramFolder home;
    CAlbumManager catalogue(m_settings);
    catalogue.Load();
    RecordingObserver observer;
    DownloadController controller(catalogue, m_target, observer);
    const std::string storage = test::MakeTempDir("storage");
    DownloadSettings settings = Settings();
    settings.storageFolder = W(storage);
    const SiteAlbum& first = dotsFirst ? dots : tooLong;
    const SiteAlbum& second = dotsFirst ? tooLong : dots;
    for (const SiteAlbum* album : {&first, &second}) {
      ASSERT_EQ(controller.Start(W(album->Address()), settings),
                DownloadController::StartResult::Started);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (controller.GetState() != State::Idle && std::chrono::steady_clock::now() < deadline) {
        const std::vector<Notification> all = m_target->Snapshot();
        for (; m_nHandled < all.size(); ++m_nHandled) {
          controller.Handle(all[m_nHandled]);
        }
        m_target->WaitFor([this](const auto& seen) { return seen.size() > m_nHandled; }, 100);
      }
      ASSERT_EQ(controller.GetState(), State::Idle);
    }
    ASSERT_EQ(observer.results.size(), 2u);
    for (const AlbumResult& result : observer.results) {
      EXPECT_TRUE(result.recorded);
      EXPECT_EQ(result.end, AlbumEnd::Complete);
    }
    const std::string renamed = "No Title (" + Utf16ToUtf8(AlbumId(W(second.Address()))) + ")";
    ProgramSettings again;
    CAlbumManager stored(again);  // as the next start of the program reads it
    stored.Load();
    ASSERT_EQ(stored.Albums().size(), 2u);
    const AlbumInfo* one = stored.FindByAddress(W(first.Address()).c_str());
    const AlbumInfo* two = stored.FindByAddress(W(second.Address()).c_str());
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(Utf16ToUtf8(one->Name), "No Title");
    EXPECT_EQ(Utf16ToUtf8(one->Folder), storage + "/No Title");
    EXPECT_EQ(Utf16ToUtf8(two->Name), renamed);
    EXPECT_EQ(Utf16ToUtf8(two->Folder), storage + "/" + renamed);
    EXPECT_EQ(FilesIn(storage + "/No Title").size(), first.PhotoCount());
    EXPECT_EQ(FilesIn(storage + "/" + renamed).size(), second.PhotoCount());
  }
}

// Both front ends hand the controller the text as typed: it is tidied once, here.
TEST_F(DownloadControllerTest, TheTextTypedIsTidiedIntoTheAddressDownloaded) {
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  EXPECT_EQ(m_controller.Start(u" \t\u3000", Settings()),
            DownloadController::StartResult::NoAddress);
  EXPECT_EQ(m_controller.Start(u"http://", Settings()), DownloadController::StartResult::NoAddress);
  EXPECT_EQ(m_controller.GetState(), State::Idle);
  EXPECT_FALSE(m_controller.Busy());
  // The box's own "http://" left in front of the address pasted, and blanks around both.
  Download("\u3000http://" + album.Address() + " \n");
  ASSERT_EQ(m_observer.results.size(), 1u);
  EXPECT_EQ(Utf16ToUtf8(m_observer.results[0].address), album.Address());
  EXPECT_EQ(m_observer.results[0].end, AlbumEnd::Complete);
  EXPECT_TRUE(m_observer.results[0].Complete());
  EXPECT_NE(m_catalogue.FindByAddress(W(album.Address()).c_str()), nullptr);
}

TEST_F(DownloadControllerTest, AnInvalidAddressRecordsNothing) {
  Download("http://www.example.com/photos/1/");
  ASSERT_EQ(m_observer.results.size(), 1u);
  const AlbumResult& result = m_observer.results[0];
  EXPECT_TRUE(result.invalidAddress);
  EXPECT_FALSE(result.recorded);
  EXPECT_FALSE(result.Complete());
  EXPECT_EQ(result.end, AlbumEnd::Failed);
  // The line names the address, so the user sees what was taken for an album.
  ASSERT_EQ(m_observer.Lines().size(), 2u);
  EXPECT_EQ(m_observer.Lines()[0],
            "检测到无效的相册地址(URL). | URL: http://www.example.com/photos/1/");
  EXPECT_TRUE(m_catalogue.Albums().empty());
}

TEST_F(DownloadControllerTest, AStartWhileOneRunsIsRefusedAndAStopEndsTheAlbumWhereItIs) {
  m_server.SetLatency(std::chrono::milliseconds(50));
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  // One photo at a time, so the stop comes while the album is still downloading.
  DownloadSettings oneAtATime = Settings();
  oneAtATime.parallelDownloads = 1;
  ASSERT_EQ(m_controller.Start(W(album.Address()), oneAtATime),
            DownloadController::StartResult::Started);
  EXPECT_TRUE(m_controller.Busy());
  EXPECT_EQ(m_controller.Start(W(m_site->AlbumOfKind(2).Address()), Settings()),
            DownloadController::StartResult::Busy);
  m_target->WaitFor([](const auto& seen) { return !EventsOf<events::PhotoSaved>(seen).empty(); });
  m_controller.Stop();
  RunUntilIdle();
  ASSERT_EQ(m_observer.results.size(), 1u);
  const AlbumResult& result = m_observer.results[0];
  EXPECT_GT(result.counts.found, 0);
  EXPECT_LT(result.counts.found, 6);
  // Photos in flight at the stop are cut: found, neither saved nor failed.
  EXPECT_GE(result.counts.saved, 1);
  EXPECT_LE(result.counts.saved, result.counts.found);
  EXPECT_EQ(result.counts.failed, 0);
  EXPECT_TRUE(result.recorded);
  EXPECT_EQ(m_catalogue.Albums().size(), 1u);
  EXPECT_EQ(m_observer.overs, 1);
}

// Jobs queued behind the one in flight: each downloads in turn with its own settings, each is
// recorded, and the download is over once, after the last.
TEST_F(DownloadControllerTest, JobsWaitingBehindTheOneInFlightRunInTurnAndTheDownloadEndsOnce) {
  const SiteAlbum& first = m_site->AlbumOfKind(1);
  const SiteAlbum& second = m_site->AlbumOfKind(2);
  const std::string otherStorage = test::MakeTempDir("other");
  DownloadSettings elsewhere = Settings();
  elsewhere.storageFolder = W(otherStorage);
  ASSERT_EQ(m_controller.Enqueue(W(first.Address()), Settings()),
            DownloadController::StartResult::Started);
  ASSERT_EQ(m_controller.Enqueue(u" " + W(second.Address()), elsewhere),
            DownloadController::StartResult::Started);
  EXPECT_EQ(m_controller.Enqueue(u"  ", Settings()), DownloadController::StartResult::NoAddress);
  ASSERT_NE(m_controller.CurrentJob(), nullptr);
  EXPECT_EQ(Utf16ToUtf8(m_controller.CurrentJob()->address), first.Address());
  const std::vector<DownloadController::Job> waiting = m_controller.WaitingJobs();
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(Utf16ToUtf8(waiting[0].address), second.Address());  // tidied
  EXPECT_NE(waiting[0].id, m_controller.CurrentJob()->id);
  EXPECT_EQ(m_controller.Start(W(first.Address()), Settings()),
            DownloadController::StartResult::Busy);
  RunUntilIdle();

  ASSERT_EQ(m_observer.results.size(), 2u);
  EXPECT_EQ(Utf16ToUtf8(m_observer.results[0].address), first.Address());
  EXPECT_EQ(Utf16ToUtf8(m_observer.results[1].address), second.Address());
  EXPECT_EQ(m_observer.results[1].job, waiting[0].id);
  for (const AlbumResult& result : m_observer.results) {
    EXPECT_TRUE(result.Complete());
    EXPECT_TRUE(result.recorded);
  }
  EXPECT_EQ(Utf16ToUtf8(m_observer.results[1].folder), otherStorage + "/" + *second.title);
  EXPECT_EQ(FilesIn(otherStorage + "/" + *second.title).size(), second.PhotoCount());
  EXPECT_EQ(m_catalogue.Albums().size(), 2u);
  EXPECT_EQ(m_observer.overs, 1);
  size_t albumEnds = 0;
  for (const DownloadEvent& event : m_observer.events) {
    albumEnds += std::holds_alternative<events::AlbumEnded>(event) ? 1 : 0;
  }
  EXPECT_EQ(albumEnds, 2u);
  EXPECT_TRUE(std::holds_alternative<events::Stopped>(m_observer.events.back()));
  EXPECT_TRUE(m_controller.WaitingJobs().empty());
}

// A stop ends the album in flight where it is and every job waiting without a request; each
// job still reports its end once.
TEST_F(DownloadControllerTest, AStopEndsTheJobsWaitingWithoutTheirWalk) {
  m_server.SetLatency(std::chrono::milliseconds(30));
  const SiteAlbum& first = m_site->AlbumOfKind(1);
  const SiteAlbum& second = m_site->AlbumOfKind(2);
  ASSERT_EQ(m_controller.Enqueue(W(first.Address()), Settings()),
            DownloadController::StartResult::Started);
  ASSERT_EQ(m_controller.Enqueue(W(second.Address()), Settings()),
            DownloadController::StartResult::Started);
  m_target->WaitFor([](const auto& seen) { return !EventsOf<events::PhotoSaved>(seen).empty(); });
  m_controller.Stop();
  RunUntilIdle();
  ASSERT_EQ(m_observer.results.size(), 2u);
  EXPECT_EQ(m_observer.results[0].end, AlbumEnd::Stopped);
  EXPECT_TRUE(m_observer.results[0].recorded);
  EXPECT_EQ(m_observer.results[1].end, AlbumEnd::Stopped);
  EXPECT_EQ(m_observer.results[1].counts, AlbumCounts{});
  EXPECT_FALSE(m_observer.results[1].recorded);
  for (const SeenRequest& request : m_server.Requests()) {
    EXPECT_FALSE(("http://" + request.host + request.target).starts_with(second.Address()));
  }
  EXPECT_EQ(m_catalogue.Albums().size(), 1u);
  EXPECT_EQ(m_observer.overs, 1);
}

}  // namespace
}  // namespace fenk
