// Albums as the site serves them today: entries with attributes before the image's `src`, photos
// on the image hosts in several sizes behind hotlink protection, query-only next links, a private
// album and the security check.
#include <fstream>

#include "engine/FrontEndTexts.h"
#include "tests/engine/AlbumWalkFixture.h"
#include "tests/support/AlbumSiteToday.h"

namespace fenk {
namespace {

using test::AlbumSiteToday;
using test::SeenRequest;
using test::TodaysAlbum;

class TodaysAlbumTest : public AlbumWalkTest {
 protected:
  void SetUp() override {
    AlbumWalkTest::SetUp();
    m_today = std::make_shared<AlbumSiteToday>();
    test::ServeAlbumSiteToday(m_server, m_today);
  }

  std::string Folder(const TodaysAlbum& album) const { return m_storage + "/" + album.title; }

  void UseCookies() {
    const std::string path = test::MakeTempDir("cookies") + "/cookies.txt";
    std::ofstream(path) << AlbumSiteToday::CookiesFileText();
    m_worker.Parser().SetCookieFile(W(path));
  }

  // Downloads again with a fresh record of what is posted.
  std::vector<Notification> DownloadAgain(const std::string& address) {
    m_target = std::make_shared<test::RecordingNotifyTarget>();
    m_worker.Parser().SetNotifyTarget(m_target);
    m_server.ClearRequests();
    return Download(address);
  }

  std::vector<std::string> PhotoTargets() const {
    std::vector<std::string> targets;
    for (const SeenRequest& request : m_server.Requests()) {
      if (request.host.ends_with(".doubanio.com")) {
        targets.push_back(request.target);
      }
    }
    return targets;
  }

  std::shared_ptr<AlbumSiteToday> m_today;
};

TEST_F(TodaysAlbumTest, TheLargeSizeOfEveryPhotoArrivesWithTheSitesReferer) {
  const TodaysAlbum& album = m_today->PublicAlbum();
  const auto all = Download(album.Address());
  const auto pages = EventsOf<events::PageDone>(all);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].address, W(album.pageAddresses[1]));  // "?m_start=3" on the first page's
  EXPECT_TRUE(EventsOf<events::PageFailed>(all).empty());

  for (const std::string& name : album.photoNames) {
    EXPECT_EQ(test::ReadFile(Folder(album) + "/" + name), m_today->PhotoBytes(name, "l")) << name;
  }
  // A WebP the page names ".jpg" keeps that name: it is what the user searches for.
  ASSERT_EQ(album.photoNames[2], "p2003.jpg");
  EXPECT_TRUE(test::ReadFile(Folder(album) + "/p2003.jpg").starts_with("RIFF"));
  EXPECT_EQ(album.photoNames[1], "p2002.webp");
  for (const SeenRequest& request : m_server.Requests()) {
    const bool photo = request.host.ends_with(".doubanio.com");
    // Only photo requests carry the Referer; pages go as they always went.
    EXPECT_EQ(request.Header("Referer"), photo ? "https://www.douban.com/" : "")
        << request.requestLine;
    if (photo) {
      EXPECT_TRUE(request.target.starts_with("/view/photo/l/public/")) << request.target;
    }
  }
  const std::optional<AlbumRecord> record = LoadAlbumRecord(Folder(album));
  ASSERT_TRUE(record);
  ASSERT_EQ(record->photos.size(), album.photoNames.size());
  for (const PhotoRecord& photo : record->photos) {
    EXPECT_EQ(photo.state, PhotoRecord::State::Saved);
    EXPECT_EQ(photo.variant, "l");
    // The address as the page lists it, so a new start finds the photo again.
    EXPECT_NE(photo.address.find("/view/photo/m/public/"), std::string::npos);
  }
}

TEST_F(TodaysAlbumTest, OriginalsComeWithTheSettingAndACookieAndFallBackWithoutOne) {
  const TodaysAlbum& album = m_today->PublicAlbum();
  m_worker.Parser().SetRawPhotos(true);

  // No session: every original is refused (403), and the large size is taken instead.
  Download(album.Address());
  const std::vector<std::string> first = PhotoTargets();
  ASSERT_EQ(first.size(), 2 * album.photoNames.size());
  for (const std::string& name : album.photoNames) {
    EXPECT_EQ(test::ReadFile(Folder(album) + "/" + name), m_today->PhotoBytes(name, "l"));
  }
  EXPECT_TRUE(EventsOf<events::PhotoFailed>(m_target->Snapshot()).empty());

  // With the cookies file the originals come, and the record says so.
  UseCookies();
  DownloadAgain(album.Address());
  EXPECT_EQ(PhotoTargets().size(), album.photoNames.size());
  for (const std::string& name : album.photoNames) {
    EXPECT_EQ(test::ReadFile(Folder(album) + "/" + name), m_today->PhotoBytes(name, "raw"));
  }
  const std::optional<AlbumRecord> record = LoadAlbumRecord(Folder(album));
  ASSERT_TRUE(record);
  for (const PhotoRecord& photo : record->photos) {
    EXPECT_EQ(photo.variant, "raw") << photo.address;
  }
}

// Signed in, an original may still be gone (404) or come as a page in place of the image: the
// large size is taken for that photo, and no photo fails.
TEST_F(TodaysAlbumTest, AnOriginalThatIsGoneOrAPageFallsBackToTheLargeSize) {
  const TodaysAlbum& album = m_today->PublicAlbum();
  const std::string& gone = album.photoNames[0];
  const std::string& page = album.photoNames[1];
  m_server.HandlePrefix("*", "/view/photo/raw/", [this, gone, page](const SeenRequest& request) {
    if (request.target.ends_with("/" + gone)) {
      test::Reply reply = test::Reply::Html("<html><body>404 Not Found</body></html>");
      reply.status = 404;
      return reply;
    }
    if (request.target.ends_with("/" + page)) {
      return test::Reply::Html("<html><body>photo moved</body></html>");
    }
    return m_today->Answer(request);
  });
  UseCookies();
  m_worker.Parser().SetRawPhotos(true);
  const auto all = Download(album.Address());
  EXPECT_TRUE(EventsOf<events::PhotoFailed>(all).empty());
  EXPECT_EQ(EventsOf<events::PhotoSaved>(all).size(), album.photoNames.size());
  EXPECT_EQ(PhotoTargets().size(), album.photoNames.size() + 2);
  const std::optional<AlbumRecord> record = LoadAlbumRecord(Folder(album));
  ASSERT_TRUE(record);
  ASSERT_EQ(record->photos.size(), album.photoNames.size());
  for (size_t i = 0; i < album.photoNames.size(); ++i) {
    const std::string& name = album.photoNames[i];
    const std::string size = name == gone || name == page ? "l" : "raw";
    EXPECT_EQ(test::ReadFile(Folder(album) + "/" + name), m_today->PhotoBytes(name, size)) << name;
    EXPECT_EQ(record->photos[i].state, PhotoRecord::State::Saved) << name;
    EXPECT_EQ(record->photos[i].variant, size) << name;
  }
}

TEST_F(TodaysAlbumTest, APrivateAlbumWantsTheCookiesFileAndSaysWhyWithoutIt) {
  const TodaysAlbum& album = m_today->PrivateAlbum();
  const auto refused = Download(album.Address());
  const auto failed = EventsOf<events::PageFailed>(refused);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_TRUE(failed[0].blocked);
  const std::vector<EventLine> lines = EventLines(DownloadEvent(failed[0]));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, u"豆瓣要求验证或登录 | URL: " + W(album.Address()));
  EXPECT_EQ(lines[1].text, std::u16string(kWallHintLine));
  const auto ended = EventsOf<events::AlbumEnded>(refused);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].end, AlbumEnd::Blocked);

  UseCookies();
  const auto signedIn = DownloadAgain(album.Address());
  EXPECT_TRUE(EventsOf<events::PageFailed>(signedIn).empty());
  EXPECT_EQ(FilesIn(Folder(album)).size(), album.photoNames.size());
  // The cookie went to the site and was never shown.
  for (const Notification& n : signedIn) {
    if (const DownloadEvent* event = EventOf(n)) {
      for (const EventLine& line : EventLines(*event)) {
        EXPECT_EQ(line.text.find(u"SeCrEt"), std::u16string::npos) << Utf16ToUtf8(line.text);
      }
    }
  }
}

TEST_F(TodaysAlbumTest, TheSecurityCheckEndsTheAlbumAndANewStartGoesOn) {
  const TodaysAlbum& album = m_today->WalledAlbum();
  const auto walled = Download(album.Address());
  const auto failed = EventsOf<events::PageFailed>(walled);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_TRUE(failed[0].blocked);
  EXPECT_EQ(failed[0].address, W(album.pageAddresses[1]));
  std::optional<AlbumRecord> record = LoadAlbumRecord(Folder(album));
  ASSERT_TRUE(record);
  ASSERT_EQ(record->runs.size(), 1u);
  EXPECT_EQ(record->runs[0].end, RunRecord::End::Blocked);
  EXPECT_EQ(HealthOf(*record).state, AlbumHealth::State::Stopped);

  // Passed in a browser: the new start keeps the first page's photos and fetches the rest.
  m_today->LiftWall();
  m_worker.Parser().SetFetchAll(false);
  const auto resumed = DownloadAgain(album.Address());
  EXPECT_EQ(EventsOf<events::PhotoKept>(resumed).size(), 3u);
  EXPECT_EQ(EventsOf<events::PhotoSaved>(resumed).size(), 3u);
  record = LoadAlbumRecord(Folder(album));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->runs.back().end, RunRecord::End::Complete);
  EXPECT_EQ(record->Missing(), 0);
}

TEST_F(TodaysAlbumTest, ACaptchaFormInThePageIsTheWallToo) {
  const std::string address = "http://www.douban.com/photos/album/7999/";
  m_server.Serve("www.douban.com", "/photos/album/7999/",
                 test::Reply::Html("<html><h1>x</h1><form action=\"/c\" ID=\"Captcha-Form\">"
                                   "</form></html>"));
  const auto all = Download(address);
  const auto failed = EventsOf<events::PageFailed>(all);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_TRUE(failed[0].blocked);
}

}  // namespace
}  // namespace fenk
