// The album walk end to end: the worker and its driver against the local album site, reached
// through the test server as the proxy.
#include <filesystem>
#include <future>
#include <thread>

#include "tests/engine/AlbumWalkFixture.h"

namespace fenk {
namespace {

namespace fs = std::filesystem;
using test::AlbumSite;
using test::Reply;
using test::SeenRequest;
using test::SiteAlbum;
using AlbumDriverTest = AlbumWalkTest;

// The whole list of lines is compared, so a missing, extra or swapped notification fails the test,
// not only a wrong one. The files are then checked separately, since the lines alone do not prove
// what reached the disk.
TEST_F(AlbumDriverTest, AThreePageAlbumArrivesWholeWithEveryStepReportedInOrder) {
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  // The loop below indexes pages 0 to 2, so another page count has to stop the test here.
  ASSERT_EQ(album.pageAddresses.size(), 3u);
  EXPECT_EQ(Describe(Download(album.Address())), AlbumLines(album));

  const std::string folder = m_storage + "/" + *album.title;
  std::vector<std::string> expected;
  for (size_t page = 0; page < 3; ++page) {
    for (size_t i = 0; i < album.photoNames[page].size(); ++i) {
      expected.push_back(album.photoNames[page][i]);
      // Bytes are compared as well as names, so a photo saved under another photo's name is
      // caught.
      EXPECT_EQ(test::ReadFile(folder + "/" + album.photoNames[page][i]),
                m_site->PhotoBytes(album.photoAddresses[page][i]));
    }
  }
  // The names were gathered in page order, while the folder listing is compared position by
  // position, so both sides need the same order.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(folder), expected);  // nothing else, no temporary files
}

// Page and photo requests go through the same checks, so a header block set for only one of the
// two would fail here.
TEST_F(AlbumDriverTest, EveryRequestCarriesTheFixedHeaderBlockThroughTheProxy) {
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  Download(album.Address());
  const auto requests = m_server.Requests();
  // Three pages and one request for each photo: a retry or a photo fetched twice would push the
  // count over.
  ASSERT_EQ(requests.size(), 3u + album.PhotoCount());
  for (const SeenRequest& request : requests) {
    EXPECT_TRUE(request.proxyForm) << request.requestLine;
    EXPECT_EQ(request.method, "GET");
    // The count is checked because reading the value alone would not reveal a second Host line.
    EXPECT_EQ(request.HeaderCount("Host"), 1u);
    EXPECT_EQ(request.Header("Connection"), "keep-alive");
    EXPECT_EQ(request.Header("User-Agent"),
              "Mozilla/5.0 (Windows NT 6.1) AppleWebKit/535.11 (KHTML, like Gecko) "
              "Chrome/17.0.963.83 Safari/535.11");
    EXPECT_EQ(request.Header("Accept"),
              "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    EXPECT_EQ(request.Header("Accept-Encoding"), "gzip,deflate,sdch");
    EXPECT_EQ(request.Header("Accept-Language"), "zh-CN,zh;q=0.8");
    EXPECT_EQ(request.Header("Accept-Charset"), "GBK,utf-8;q=0.7,*;q=0.3");
  }
  // Only the first request has a sure place, the album page itself. Photos can be fetched several
  // at a time, so the one looked for below is searched for among all requests.
  EXPECT_EQ(requests[0].host, "www.douban.com");
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [&](const SeenRequest& request) {
    return request.host == AlbumSite::kPhotoHost &&
           request.target == "/view/photo/photo/public/" + album.photoNames[0][0];
  }));
}

// Each pass starts a new site, then walks its albums one after another with the same worker.
TEST_F(AlbumDriverTest, EveryKindInBothLayoutsWithAndWithoutGzip) {
  for (bool gzip : {true, false}) {
    test::AlbumSiteOptions options;
    options.gzip = gzip;
    options.pages = 2;
    options.photosPerPage = 3;
    // The albums belong to the site, so the loop below may ask for them only after the new site is
    // up.
    StartSite(options);
    for (const SiteAlbum& album : m_site->Albums()) {
      // A fresh target holds no earlier events, so an album is compared with its own lines only.
      // The parser has to be told of it before the download starts.
      m_target = std::make_shared<test::RecordingNotifyTarget>();
      m_worker.Parser().SetNotifyTarget(m_target);
      EXPECT_EQ(Describe(Download(album.Address())), AlbumLines(album))
          << album.Address() << (gzip ? " gzip" : " plain");
      // Two pages of three photos give 6 files. An album without a title is looked for under "No
      // Title".
      EXPECT_EQ(FilesIn(m_storage + "/" + album.title.value_or("No Title")).size(), 6u);
    }
  }
}

// The next link leads to an address that fits no album kind. The page in hand is still finished,
// photo included, before the walk ends.
TEST_F(AlbumDriverTest, ANextPageOfNoKindEndsTheAlbumAfterThePagesBeforeIt) {
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  // The replacement page has one photo and a next link to another site, so anything counted at the
  // end comes from this page alone.
  m_site->PutPage(album.Address(),
                  "<html><h1>Short</h1><div class=\"photo_wrap\"><img src=\"" +
                      album.photoAddresses[0][0] +
                      "\"></div><span class=\"next\"><a href=\"http://www.example.com/p/2\">"
                      "</a></span></html>");
  const auto lines = Describe(Download(album.Address()));
  const std::vector<std::string> tail(lines.end() - 5, lines.end());
  // The foreign address is still announced as the next page, and the first page gets its 2029 line
  // after that. The bare 2025 line comes next; an ending by a repeated page has none. The finish
  // counts 1, the one photo on the page.
  EXPECT_EQ(tail, (std::vector<std::string>{"2024 >>> 翻页 | http://www.example.com/p/2",
                                            "2028 http://www.example.com/p/2",
                                            "2029 " + album.Address(), "2025", Finish(1)}));
}

// A second page that cannot be fetched ends the walk but takes nothing back: the first page's
// photos still count.
TEST_F(AlbumDriverTest, AFailedPageRequestEndsTheAlbumWithItsLine) {
  // A reset page is tried again after pauses, not waited for here.
  m_worker.Parser().SetPauseHook(
      [](std::chrono::milliseconds) { return std::chrono::milliseconds(1); });
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  // This is the second page's address: the first page holds four photos, so the next one starts at
  // 4. The answer is cut at 100, far short of its 4000 spaces, so the page is never complete.
  m_server.Handle("www.douban.com", "/photos/album/101/?start=4", [](const SeenRequest&) {
    Reply reply = Reply::Html("<html>" + std::string(4000, ' ') + "</html>");
    reply.resetAt = 100;
    return reply;
  });
  const auto lines = Describe(Download(album.Address()));
  ASSERT_GE(lines.size(), 2u);
  // The failure line stands right before the finish line and names the page that failed, not the
  // album's address.
  EXPECT_EQ(lines[lines.size() - 2],
            "2024 发送 HTTP 请求失败,请检查网络及代理服务器设置 | URL: " + album.pageAddresses[1]);
  // Four is the first page's photo count. The failed page adds nothing, and it gets no page-done
  // event either, hence the count of 1 below.
  EXPECT_EQ(lines.back(), Finish(4));
  EXPECT_EQ(m_target->Count(WMU_PAGE_DONE), 1u);
}

// Three photos of the first page fail in three ways: an error status, a web page in place of the
// photo, and a connection cut on every try. Each has its own wording, and the rest of the album
// must go on as usual.
TEST_F(AlbumDriverTest, PhotosThatCannotBeHadAreReportedAndNeverWritten) {
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  const std::string base = "/view/photo/photo/public/";
  const std::string host(AlbumSite::kPhotoHost);
  m_server.Handle(host, base + album.photoNames[0][0],
                  [](const SeenRequest&) { return Reply::Status(404); });
  // This one is reported as an HTML page and not by an HTTP status, so it is the content of the
  // answer that gives it away.
  m_server.Handle(host, base + album.photoNames[0][1], [](const SeenRequest&) {
    return Reply::Html("<!DOCTYPE html><html><body>rate limited</body></html>");
  });
  m_server.Handle(host, base + album.photoNames[0][2], [](const SeenRequest&) {
    // Some 20000 of 50000 bytes do arrive, so there is part of a photo that could be left on disk
    // by mistake.
    Reply reply = Reply::Bytes(std::string(50000, 'x'), "image/jpeg");
    reply.resetAt = 20000;  // cut on every attempt
    return reply;
  });
  const auto lines = Describe(Download(album.Address()));
  auto has = [&lines](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("2024 图片下载失败 (HTTP 404) | " + album.photoAddresses[0][0]));
  EXPECT_TRUE(has("2024 图片下载失败 (HTML 页面) | " + album.photoAddresses[0][1]));
  EXPECT_TRUE(has("2024 图片下载失败 (请求失败) | " + album.photoAddresses[0][2]));
  // the failure follows the photo's own line
  const auto at = std::find(lines.begin(), lines.end(), "2024 " + album.photoAddresses[0][0]);
  // The next line reads the element after this one, which is only possible if the photo's line was
  // found.
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at + 1), "2024 图片下载失败 (HTTP 404) | " + album.photoAddresses[0][0]);
  const size_t total = album.PhotoCount();
  // The failures are summed up in one line before the finish. The finish word still holds the full
  // photo count: a failed photo counts as handled, and only the line above tells the 3 apart.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
            (std::vector<std::string>{"2024 有 3 张图片下载失败.",
                                      Finish(static_cast<uint32_t>(total))}));
  const auto files = FilesIn(m_storage + "/" + *album.title);
  EXPECT_EQ(files.size(), total - 3);  // no error page, no half photo, no temporary file
}

// An error page is told by its Content-Type line or by its first bytes, letters in any case;
// a photo that only mentions html elsewhere is saved.
TEST_F(AlbumDriverTest, ErrorPagesAreToldByTheirTypeOrFirstBytesInAnyLetterCase) {
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  const std::string base = "/view/photo/photo/public/";
  const std::string host(AlbumSite::kPhotoHost);
  // The answer is written out by hand so that the spelling and order of its header lines are
  // exactly those given in the case. The length is taken from the body, so the answer is complete
  // and only its type is in question.
  auto raw = [](const std::string& headers, const std::string& body) {
    Reply reply;
    reply.raw = "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n\r\n" + body;
    return reply;
  };
  const struct {
    Reply reply;
    bool html;
  } cases[] = {
      {raw("CONTENT-type: Text/HTML; charset=utf-8\r\n", "jpeg bytes"), true},
      {Reply::Bytes(" \r\n\t<!DocType HTML><p>busy</p>", "image/jpeg"), true},
      {Reply::Bytes("<HTML><body>busy</body></HTML>", "application/octet-stream"), true},
      {Reply::Bytes("<htm and then jpeg bytes", "image/jpeg"), false},
      // "text/html" on the line after the type is not the type
      {raw("Content-Type: image/jpeg\r\nX-Note: text/html\r\n", "jpeg bytes"), false},
  };
  std::vector<std::string> addresses;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Pages hold four photos, so the five cases run over onto the second page: case 4 becomes page
    // 1, photo 0.
    const size_t page = i / 4;
    const size_t photo = i % 4;
    m_server.Serve(host, base + album.photoNames[page][photo], cases[i].reply);
    addresses.push_back(album.photoAddresses[page][photo]);
  }
  const auto lines = Describe(Download(album.Address()));
  const auto files = FilesIn(m_storage + "/" + *album.title);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string failure = "2024 图片下载失败 (HTML 页面) | " + addresses[i];
    const std::string name = album.photoNames[i / 4][i % 4];
    // Checked in both directions: a case marked html must have the failure line, and one that is
    // not must lack it.
    EXPECT_EQ(std::find(lines.begin(), lines.end(), failure) != lines.end(), cases[i].html)
        << addresses[i];
    // The comparison is true when the file is absent, so an error page must leave no file and a
    // real photo must leave one.
    EXPECT_EQ(std::find(files.begin(), files.end(), name) == files.end(), cases[i].html)
        << addresses[i];
  }
}

// A stop cuts the photo in flight at once, whatever the server does; the page ends as far as it
// went, and the cut photo leaves neither a line nor a file behind.
TEST_F(AlbumDriverTest, AStopDuringThePhotoScanCutsThePhotoInFlightAndEndsThePage) {
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  // Two signals fix the order: the server tells the test that the first photo was asked for, and
  // the test tells the server when it may answer.
  std::promise<void> firstPhotoAsked;
  std::shared_future<void> released = std::promise<void>().get_future().share();
  auto release = std::make_shared<std::promise<void>>();
  released = release->get_future().share();
  bool first = true;
  // The handler keeps its own copy of the shared future but refers to the other locals, so these
  // must live until the walk is over.
  m_server.HandlePrefix(std::string(AlbumSite::kPhotoHost), "/view/photo/photo/",
                        [&, released](const SeenRequest& request) {
                          // The exchange yields true for the first request only. Later ones pass
                          // straight through, as setting the promise a second time would throw.
                          if (std::exchange(first, false)) {
                            firstPhotoAsked.set_value();
                            released.wait();
                          }
                          return Reply::Bytes(
                              m_site->PhotoBytes("http://" + request.host + request.target),
                              "image/jpeg");
                        });
  // One transfer at a time: the first photo is all that is in flight when the stop comes.
  m_worker.Parser().SetParallelDownloads(1);
  // The job is only queued here, without waiting for its end, because the test has to act while
  // the walk is running.
  const uint64_t job = AddJob(album.Address());
  ASSERT_NE(job, 0u);
  // Waiting for the request makes sure that the stop finds a photo in flight and not a walk that
  // has yet to begin.
  firstPhotoAsked.get_future().wait();
  m_worker.Stop(job);  // never waits: the walk ends on the worker's thread
  // The answer is let go only after the stop. Released earlier, the photo could arrive whole and
  // the test would prove nothing.
  release->set_value();
  // The events, the request count and the folder are final only once the worker is idle.
  EXPECT_TRUE(m_worker.WaitUntilIdle(kInfinite));

  const std::string title = *album.title;
  // The next page is announced but not fetched. The finish word is 1 although no photo was saved
  // and no photo line appears.
  EXPECT_EQ(Describe(m_target->Snapshot()),
            (std::vector<std::string>{"2026 " + title, FolderLine(title, m_storage + "/" + title),
                                      "2024 >>> 翻页 | " + album.pageAddresses[1],
                                      "2028 " + album.pageAddresses[1], "2029 " + album.Address(),
                                      Finish(1)}));
  EXPECT_EQ(m_server.RequestCount(), 2u);  // the first page and its first photo only
  std::vector<std::string> left;
  // The folder is read directly so that the album's record shows up too; FilesIn is compared with
  // photo names alone in the other tests.
  for (const auto& entry : std::filesystem::directory_iterator(m_storage + "/" + title)) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{".fenk-album.json"}) << "no photo, whole or in part";
}

// A next-page link back to a page walked already would walk the album for ever.
TEST_F(AlbumDriverTest, ANextPageAlreadyWalkedEndsTheAlbum) {
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  // The second page has a title and a link back to the first, but no photos, so the final count of
  // 4 is the first page's alone.
  m_site->PutPage(album.pageAddresses[1], "<html><h1>" + *album.title +
                                              "</h1><span class=\"next\"><a href=\"" +
                                              album.Address() + "\"></a></span></html>");
  const auto lines = Describe(Download(album.Address()));
  const std::string folder = m_storage + "/" + *album.title;
  const std::vector<std::string> tail(lines.end() - 5, lines.end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{TitleLine(*album.title), FolderLine(*album.title, folder),
                                      "2024 相册页面重复, 停止翻页 | URL: " + album.Address(),
                                      "2029 " + album.pageAddresses[1], Finish(4)}));
  EXPECT_EQ(m_server.RequestCount(), 2u + 4u);  // two pages and the first page's photos
  const std::optional<AlbumRecord> record = LoadAlbumRecord(folder);
  ASSERT_TRUE(record);
  // Each page is recorded once, in the order walked; the link back adds no third entry.
  EXPECT_EQ(record->pages,
            (std::vector<std::string>{album.pageAddresses[0], album.pageAddresses[1]}));
  // Running into a walked page is a regular end of the album, not a failure.
  EXPECT_EQ(record->runs.back().end, RunRecord::End::Complete);
}

// A page whose next link is its own address: asked for once more at most, and recorded once.
TEST_F(AlbumDriverTest, ANextPageThatIsThePageItselfEndsTheAlbum) {
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  const std::string second = album.pageAddresses[1];
  std::string page = "<html><h1>" + *album.title + "</h1>";
  // The page keeps its own four photos, so a second visit would show up as doubled photos in the
  // count or the record.
  for (const std::string& photo : album.photoAddresses[1]) {
    page += "<div class=\"photo_wrap\"><img src=\"" + photo + "\"></div>";
  }
  m_site->PutPage(second,
                  page + "<span class=\"next\"><a href=\"" + second + "\"></a></span></html>");
  const auto lines = Describe(Download(album.Address()));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "2024 相册页面重复, 停止翻页 | URL: " + second),
            lines.end());
  // Four photos on each of two pages make 8; a repeat of the second page must not raise it to 12.
  EXPECT_EQ(lines.back(), Finish(AlbumFinishWord(8)));
  size_t asked = 0;
  for (const SeenRequest& request : m_server.Requests()) {
    // The additions bind first, then the comparison, then the choice, so the joined address is
    // compared as a whole and adds 1 on a match.
    asked += "http://" + request.host + request.target == second ? 1 : 0;
  }
  EXPECT_GE(asked, 1u);
  EXPECT_LE(asked, 2u);
  const std::optional<AlbumRecord> record = LoadAlbumRecord(m_storage + "/" + *album.title);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->pages, (std::vector<std::string>{album.pageAddresses[0], second}));
  EXPECT_EQ(record->photos.size(), 8u);
  EXPECT_EQ(record->Missing(), 0);
  EXPECT_EQ(record->runs.back().end, RunRecord::End::Complete);
}

// The title comes from the page and becomes a folder name, so each case tries a title that could
// point elsewhere or could not be a name at all.
TEST_F(AlbumDriverTest, TitlesNeverLeadOutOfTheStorageFolder) {
  // A title that names no usable folder names the album "No Title" as well as its folder.
  struct Case {
    std::string title;
    // The folder expected under the storage folder. Slashes turn into underscores, so
    // "../../escape" gives ".._.._escape", one plain name; 300 letters are cut to 255, the longest
    // name common file systems take.
    std::string folder;
    // The title as reported, which stays as the page has it, uncut and with its slashes, unless no
    // folder can be named after it.
    std::string name;
  } cases[] = {
      {"../../escape", ".._.._escape", "../../escape"},
      {"/etc", "_etc", "/etc"},
      {"..", "No Title", "No Title"},
      {"", "No Title", "No Title"},
      {std::string(300, 'x'), std::string(255, 'x'), std::string(300, 'x')},
  };
  const SiteAlbum& album = m_site->AlbumOfKind(1);
  for (const Case& c : cases) {
    m_target = std::make_shared<test::RecordingNotifyTarget>();
    m_worker.Parser().SetNotifyTarget(m_target);
    // The page has one photo and no next link, so each case is a walk of a single page.
    m_site->PutPage(album.Address(), "<html><h1>" + c.title + "</h1><div class=\"photo_wrap\">" +
                                         "<img src=\"" + album.photoAddresses[0][0] +
                                         "\"></div></html>");
    Download(album.Address());
    const auto folders = EventsOf<events::AlbumFolder>(m_target->Snapshot());
    // The first folder event is read below, so there must be one.
    ASSERT_FALSE(folders.empty()) << c.title;
    EXPECT_EQ(Utf16ToUtf8(folders[0].folder), m_storage + "/" + c.folder);
    EXPECT_EQ(Utf16ToUtf8(folders[0].title), c.name);
    EXPECT_TRUE(fs::exists(m_storage + "/" + c.folder + "/" + album.photoNames[0][0]));
  }
  // From the storage folder, "../../escape" would land beside its parent folder, which is the
  // place looked at here.
  EXPECT_FALSE(fs::exists(fs::path(m_storage).parent_path().parent_path() / "escape"));
}

TEST_F(AlbumDriverTest, WithTheProxyOffNoClientUsesItWhateverCredentialsAreStored) {
  // The host is the test server itself, reachable without a proxy, while the path holds
  // "douban.com/photos/album/", which is enough for the address to count as a personal album.
  const std::string address = m_server.Url("/douban.com/photos/album/9/");
  m_server.Handle("127.0.0.1", "/douban.com/photos/album/9/",
                  [&](const SeenRequest&) { return Reply::Html("<html><h1>Direct</h1></html>"); });
  const std::u16string proxy = W(m_server.ProxyText());
  // The proxy is set with a user and password first and then cleared, so there are credentials
  // that could still slip into a request.
  m_worker.Parser().SetProxy(proxy.c_str(), u"user", u"secret");
  m_worker.Parser().ClearProxy();
  const auto lines = Describe(Download(address));
  // The page has a title but no photos, and such an album finishes with this word and not with 0.
  EXPECT_EQ(lines.back(), Finish(0x40000000u));
  const auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // A request meant for a proxy names the full address in its request line; this one must not, and
  // it must carry no credentials.
  EXPECT_FALSE(requests[0].proxyForm);
  EXPECT_EQ(requests[0].Header("Proxy-Authorization"), "");
}

}  // namespace
}  // namespace fenk
