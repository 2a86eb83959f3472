// An album downloaded again: what its folder has whole is not fetched again, what is missing or
// failed is, and the album's record tells each run and each photo truly.
#include <atomic>

#include "engine/AlbumRecordReader.h"
#include "platform/AtomicFile.h"
#include "tests/engine/AlbumWalkFixture.h"

namespace fenk {
namespace {

namespace fs = std::filesystem;
using test::Reply;
using test::SeenRequest;
using test::SiteAlbum;
using State = PhotoRecord::State;

class AlbumResumeTest : public AlbumWalkTest {
 protected:
  void SetUp() override {
    AlbumWalkTest::SetUp();
    m_worker.Parser().SetFetchAll(false);
  }

  const SiteAlbum& Album() const { return m_site->AlbumOfKind(1); }
  std::string Folder() const { return m_storage + "/" + *Album().title; }
  std::string PhotoFile(size_t page, size_t i) const {
    return Folder() + "/" + Album().photoNames[page][i];
  }

  // The photo requests the last download made, by file name.
  std::vector<std::string> PhotosAsked() const {
    std::vector<std::string> names;
    for (const SeenRequest& request : m_server.Requests()) {
      if (request.target.find("/view/photo/") != std::string::npos) {
        names.push_back(request.target.substr(request.target.rfind('/') + 1));
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Downloads the album again into the same folder, with a fresh record of what is posted.
  std::vector<Notification> Again() {
    m_target = std::make_shared<test::RecordingNotifyTarget>();
    m_worker.Parser().SetNotifyTarget(m_target);
    m_server.ClearRequests();
    return Download(Album().Address());
  }

  AlbumCounts Ended(const std::vector<Notification>& all) const {
    const auto ended = EventsOf<events::AlbumEnded>(all);
    return ended.empty() ? AlbumCounts{} : ended.back().counts;
  }

  std::vector<std::string> EndLines(const std::vector<Notification>& all) const {
    std::vector<std::string> lines;
    for (const auto& ended : EventsOf<events::AlbumEnded>(all)) {
      for (const std::u16string& line : EventTexts(ended)) {
        lines.push_back(Utf16ToUtf8(line));
      }
    }
    return lines;
  }

  // The photo is answered 404 while `m_bGone` holds.
  void AnswerNotFound(const std::string& address) {
    m_server.Handle(std::string(test::AlbumSite::kPhotoHost), address.substr(address.find('/', 7)),
                    [this](const SeenRequest& request) {
                      if (!m_bGone.load()) {
                        return test::AlbumSiteReply(*m_site, request);
                      }
                      Reply reply = Reply::Html("<html>gone</html>");
                      reply.status = 404;
                      return reply;
                    });
  }

  std::atomic<bool> m_bGone{true};
};

TEST_F(AlbumResumeTest, OnlyWhatTheFolderLacksIsFetchedAgain) {
  const auto first = Download(Album().Address());
  EXPECT_EQ(Ended(first), (AlbumCounts{12, 12, 0, 0}));
  ASSERT_EQ(FilesIn(Folder()).size(), 12u);

  fs::remove(PhotoFile(0, 1));                            // removed by the user
  test::WriteFile(PhotoFile(1, 2), "<html>not a photo");  // not an image
  std::string cut = test::ReadFile(PhotoFile(2, 0));      // an image of another size
  cut.resize(cut.size() / 2);
  test::WriteFile(PhotoFile(2, 0), cut);
  const auto second = Again();
  EXPECT_EQ(PhotosAsked(),
            (std::vector<std::string>{Album().photoNames[0][1], Album().photoNames[1][2],
                                      Album().photoNames[2][0]}));
  EXPECT_EQ(Ended(second), (AlbumCounts{12, 3, 9, 0}));
  EXPECT_EQ(EndLines(second), (std::vector<std::string>{"已有 9 张图片, 未重新下载.",
                                                        "下载完成. Fenk 为您下载了 3 张图片."}));
  // Kept photos say no line; the three fetched say theirs.
  EXPECT_EQ(EventsOf<events::PhotoKept>(second).size(), 9u);
  EXPECT_EQ(EventsOf<events::PhotoSaved>(second).size(), 3u);
  for (size_t page = 0; page < 3; ++page) {
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(test::ReadFile(PhotoFile(page, i)),
                m_site->PhotoBytes(Album().photoAddresses[page][i]));
    }
  }
}

// A symbolic link where a saved photo was is no photo of the album, even when it points to the
// very image, of the recorded size: it is not kept, nothing is written through it, and what it
// points to is untouched.
TEST_F(AlbumResumeTest, ALinkToARealImageWhereAPhotoWasIsNotKept) {
  Download(Album().Address());
  const std::string outside = test::MakeTempDir("outside") + "/" + Album().photoNames[1][1];
  const std::string image = test::ReadFile(PhotoFile(1, 1));
  fs::rename(PhotoFile(1, 1), outside);
  fs::create_symlink(outside, PhotoFile(1, 1));

  const auto second = Again();
  EXPECT_EQ(Ended(second).kept, 11);
  EXPECT_EQ(EventsOf<events::PhotoKept>(second).size(), 11u);
  const auto failed = EventsOf<events::PhotoFailed>(second);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].address, W(Album().photoAddresses[1][1]));
  EXPECT_EQ(failed[0].kind, FailureKind::SymbolicLink);
  EXPECT_EQ(EventTexts(failed[0]).back(), u"图片下载失败 (同名的符号链接) | " + failed[0].address);
  EXPECT_TRUE(fs::is_symlink(PhotoFile(1, 1)));
  EXPECT_EQ(test::ReadFile(outside), image);
  const std::optional<AlbumRecord> record = LoadAlbumRecord(Folder());
  ASSERT_TRUE(record);
  EXPECT_NE(record->Find(Album().photoAddresses[1][1])->state, State::Saved);
}

TEST_F(AlbumResumeTest, FailedPhotosAreFetchedOnTheNextRunAndNothingElse) {
  AnswerNotFound(Album().photoAddresses[1][3]);
  const auto first = Download(Album().Address());
  EXPECT_EQ(Ended(first), (AlbumCounts{12, 11, 0, 1}));
  std::optional<AlbumRecord> record = LoadAlbumRecord(Folder());
  ASSERT_TRUE(record);
  const PhotoRecord* failed = record->Find(Album().photoAddresses[1][3]);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->state, State::Failed);
  EXPECT_EQ(failed->reason, "http_status");  // a word of its own, never a line's text
  EXPECT_EQ(failed->status, 404);

  m_bGone = false;  // the photo is there again
  const auto second = Again();
  EXPECT_EQ(PhotosAsked(), std::vector<std::string>{Album().photoNames[1][3]});
  EXPECT_EQ(Ended(second), (AlbumCounts{12, 1, 11, 0}));
  record = LoadAlbumRecord(Folder());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->Missing(), 0);
  ASSERT_EQ(record->runs.size(), 2u);
  EXPECT_EQ(record->runs[0].end, RunRecord::End::Incomplete);  // a photo was not had
  EXPECT_EQ(record->runs[0].failed, 1);
  EXPECT_EQ(record->runs[1].end, RunRecord::End::Complete);
  EXPECT_EQ(record->runs[1].saved, 1);
  EXPECT_EQ(record->runs[1].kept, 11);
}

TEST_F(AlbumResumeTest, TheRecordListsEveryPhotoInAlbumOrderWithItsState) {
  Download(Album().Address());
  const std::optional<AlbumRecord> record = LoadAlbumRecord(Folder());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->address, Album().Address());
  EXPECT_EQ(record->kind, "personal");
  EXPECT_EQ(record->title, *Album().title);
  EXPECT_EQ(record->pages, Album().pageAddresses);
  ASSERT_EQ(record->photos.size(), 12u);
  for (size_t page = 0, n = 0; page < 3; ++page) {
    for (size_t i = 0; i < 4; ++i, ++n) {
      const PhotoRecord& photo = record->photos[n];
      EXPECT_EQ(photo.address, Album().photoAddresses[page][i]);
      EXPECT_EQ(photo.file, Album().photoNames[page][i]);
      EXPECT_EQ(photo.state, State::Saved);
      EXPECT_EQ(photo.size, fs::file_size(PhotoFile(page, i)));
    }
  }
  ASSERT_EQ(record->runs.size(), 1u);
  EXPECT_EQ(record->runs[0].end, RunRecord::End::Complete);
  EXPECT_EQ(record->runs[0].started.size(), 20u);  // 2026-12-15T10:00:00Z
  // What is written reads back the same.
  EXPECT_EQ(ParseAlbumRecord(AlbumRecordJson(*record)), record);
}

// An album folder so deep that a photo's path must be cut: the record names the files the walk
// wrote, and a new start finds every one of them there.
TEST_F(AlbumResumeTest, TheRecordAndTheDiskNameTheSameFilesWhenANameIsCut) {
  // The album folder takes 1015 of the 1023 units of a path: 7 are left for "p1001.jpg".
  std::string deep = test::MakeTempDir("deep");
  const size_t folderUnits = 1015;
  const size_t titleUnits = W(*Album().title).size() + 1;
  while (W(deep).size() + titleUnits + 201 < folderUnits) {
    deep += "/" + std::string(200, 'd');
  }
  ASSERT_GE(folderUnits - titleUnits - W(deep).size(), 2u);
  deep += "/" + std::string(folderUnits - titleUnits - W(deep).size() - 1, 'e');
  std::filesystem::create_directories(deep);
  ASSERT_TRUE(m_worker.Parser().SetStorageFolder(W(deep).c_str()));
  const std::string folder = deep + "/" + *Album().title;
  ASSERT_EQ(W(folder).size(), folderUnits);

  EXPECT_EQ(Ended(Download(Album().Address())), (AlbumCounts{12, 12, 0, 0}));
  const std::optional<AlbumRecord> record = LoadAlbumRecord(folder);
  ASSERT_TRUE(record);
  std::vector<std::string> recorded;
  for (const PhotoRecord& photo : record->photos) {
    EXPECT_EQ(photo.state, State::Saved);
    EXPECT_EQ(photo.file.size(), 7u) << photo.file;
    recorded.push_back(photo.file);
  }
  std::sort(recorded.begin(), recorded.end());
  EXPECT_EQ(FilesIn(folder), recorded);

  // The next start finds every photo under the name the record gives.
  EXPECT_EQ(Ended(Again()), (AlbumCounts{12, 0, 12, 0}));
  EXPECT_TRUE(PhotosAsked().empty());
}

TEST_F(AlbumResumeTest, AFolderWithoutARecordKeepsTheImagesItHas) {
  Download(Album().Address());
  fs::remove(Folder() + "/" + kAlbumRecordName);
  fs::remove(PhotoFile(0, 0));
  const auto second = Again();
  EXPECT_EQ(PhotosAsked(), std::vector<std::string>{Album().photoNames[0][0]});
  EXPECT_EQ(Ended(second).kept, 11);
}

TEST_F(AlbumResumeTest, ADamagedRecordIsPutAsideSaidAndThePhotosAreKeptByTheirContent) {
  Download(Album().Address());
  // Ten megabytes of opening brackets where the record was, and an older damaged one aside.
  const std::string damaged(10 << 20, '[');
  const std::string record = Folder() + "/" + kAlbumRecordName;
  test::WriteFile(record, damaged);
  test::WriteFile(Folder() + "/" + kDamagedRecordName, "older");
  fs::remove(PhotoFile(0, 0));
  const auto second = Again();

  const std::string line =
      "2024 相册记录已损坏, 已改名为 .fenk-album.json.damaged, "
      "将按文件内容检查已有图片: " +
      Folder();
  const auto lines = Describe(second);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1);
  // Said with the album's folder, before its first photo.
  const auto said = std::find(lines.begin(), lines.end(), line);
  ASSERT_NE(said, lines.end());
  EXPECT_EQ(*(said - 1), FolderLine(*Album().title, Folder()));
  // Nothing lost: the damaged record kept aside, every photo kept but the one missing.
  EXPECT_TRUE(test::ReadFile(Folder() + "/" + kDamagedRecordName) == damaged);
  EXPECT_EQ(PhotosAsked(), std::vector<std::string>{Album().photoNames[0][0]});
  EXPECT_EQ(Ended(second), (AlbumCounts{12, 1, 11, 0}));
  const std::optional<AlbumRecord> fresh = LoadAlbumRecord(Folder());
  ASSERT_TRUE(fresh);
  EXPECT_EQ(HealthOf(*fresh).state, AlbumHealth::State::Complete);
  EXPECT_EQ(fresh->runs.size(), 1u);  // the runs before are in the damaged record only
}

TEST_F(AlbumResumeTest, FetchAllFetchesEveryPhotoAgain) {
  Download(Album().Address());
  m_worker.Parser().SetFetchAll(true);
  const auto second = Again();
  EXPECT_EQ(PhotosAsked().size(), 12u);
  EXPECT_EQ(Ended(second), (AlbumCounts{12, 12, 0, 0}));
}

// Photos are written whole or not at all, and so is the record: a crash between writing the new
// record and putting it in place leaves the old one, which the next run resumes from.
TEST_F(AlbumResumeTest, ARecordThatCannotBePutInPlaceLeavesTheOldOneWhole) {
  Download(Album().Address());
  const std::string before = test::ReadFile(Folder() + "/" + kAlbumRecordName);
  fs::remove(PhotoFile(2, 3));
  std::atomic<int> refused{0};
  const AtomicWriteHook previous = SetAtomicWriteHookForTesting([&](const std::string& path) {
    if (path.find(kAlbumRecordName) == std::string::npos) {
      return true;
    }
    ++refused;
    fs::remove(path);
    return false;  // as if the program died before the rename
  });
  Again();
  SetAtomicWriteHookForTesting(previous);
  EXPECT_GT(refused.load(), 0);
  EXPECT_EQ(test::ReadFile(Folder() + "/" + kAlbumRecordName), before);
  for (const auto& entry : fs::directory_iterator(Folder())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
  }
  const auto third = Again();
  EXPECT_TRUE(PhotosAsked().empty()) << "the photo written by the run before is whole";
  EXPECT_EQ(Ended(third).kept, 12);
}

TEST_F(AlbumResumeTest, AStoppedAlbumResumesWithWhatItLacks) {
  m_server.SetLatency(std::chrono::milliseconds(30));
  m_worker.Parser().SetParallelDownloads(2);
  const uint64_t job = AddJob(Album().Address());
  ASSERT_NE(job, 0u);
  ASSERT_TRUE(m_target->WaitFor(
      [](const auto& seen) { return EventsOf<events::PhotoSaved>(seen).size() >= 2; }));
  m_worker.Stop(job);
  ASSERT_TRUE(m_worker.WaitUntilIdle(kInfinite));
  const auto first = m_target->Snapshot();
  const AlbumCounts stopped = Ended(first);
  const auto firstEnd = EventsOf<events::AlbumEnded>(first);
  ASSERT_EQ(firstEnd.size(), 1u);
  EXPECT_EQ(firstEnd[0].end, AlbumEnd::Stopped);
  ASSERT_LT(stopped.saved, 12);
  EXPECT_EQ(EndLines(first).back(),
            "下载已停止. Fenk 为您下载了 " + std::to_string(stopped.saved) + " 张图片.");
  std::optional<AlbumRecord> record = LoadAlbumRecord(Folder());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->runs.back().end, RunRecord::End::Stopped);

  m_server.SetLatency(std::chrono::milliseconds(0));
  const auto second = Again();
  EXPECT_EQ(PhotosAsked().size(), 12u - static_cast<size_t>(stopped.saved));
  EXPECT_EQ(Ended(second), (AlbumCounts{12, 12 - stopped.saved, stopped.saved, 0}));
  record = LoadAlbumRecord(Folder());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->runs.size(), 2u);
  EXPECT_EQ(record->runs.back().end, RunRecord::End::Complete);
  EXPECT_EQ(record->Missing(), 0);
}

// Two albums of one title: the second is named after its number, and neither takes the
// other's folder.
TEST_F(AlbumResumeTest, ATitleWhoseFolderHoldsAnotherAlbumGetsTheAlbumsNumber) {
  Download(Album().Address());
  const SiteAlbum& other = m_site->AlbumOfKind(3);
  m_site->Retitle(other, *Album().title);
  m_target = std::make_shared<test::RecordingNotifyTarget>();
  m_worker.Parser().SetNotifyTarget(m_target);
  const auto all = Download(other.Address());
  const auto folders = EventsOf<events::AlbumFolder>(all);
  ASSERT_FALSE(folders.empty());
  const std::string id = Utf16ToUtf8(AlbumId(W(other.Address())));
  const std::string name = *Album().title + " (" + id + ")";
  EXPECT_EQ(Utf16ToUtf8(folders[0].title), name);
  EXPECT_EQ(Utf16ToUtf8(folders[0].folder), m_storage + "/" + name);
  EXPECT_EQ(FilesIn(m_storage + "/" + name).size(), other.PhotoCount());
  EXPECT_EQ(LoadAlbumRecord(Folder())->address, Album().Address()) << "the first keeps its own";
}

TEST_F(AlbumResumeTest, AFolderThatCannotBeMadeIsSaidBeforeAnyPhotoIsAsked) {
  test::WriteFile(Folder(), "a file where the folder would go");
  const auto lines = Describe(Download(Album().Address()));
  EXPECT_EQ(lines,
            (std::vector<std::string>{TitleLine(*Album().title),
                                      "2024 无法写入相册文件夹: " + Folder() + " (Not a directory)",
                                      Finish(0x40000000u)}));
  EXPECT_TRUE(PhotosAsked().empty());
}

TEST_F(AlbumResumeTest, AnAlbumWithoutPhotosSaysSo) {
  m_site->PutPage(Album().Address(), "<html><h1>" + *Album().title + "</h1></html>");
  const auto all = Download(Album().Address());
  EXPECT_EQ(EndLines(all),
            std::vector<std::string>{"相册中没有找到图片 | URL: " + Album().Address()});
}

TEST(AlbumIdTest, TheLastNumberOfThePath) {
  const struct {
    std::u16string address;
    std::u16string id;
  } cases[] = {
      {u"http://www.douban.com/photos/album/101/", u"101"},
      {u"http://www.douban.com/photos/album/101/?start=18", u"101"},
      {u"https://site.douban.com/widget/photos/7/#top", u"7"},
      {u"http://www.douban.com/online/12/album/512/", u"512"},
      {u"http://www.douban.com/event/album/33", u"33"},
      {u"http://www.douban.com/photos/", u""},
      {u"http://host9.example/", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AlbumId(c.address), c.id) << Utf16ToUtf8(c.address);
  }
}

TEST(SavedPhotoTest, ImagesAreToldByTheirFirstBytes) {
  using namespace std::string_literals;
  const struct {
    std::string head;
    bool image;
  } cases[] = {
      {"\xFF\xD8\xFF\xE0", true},
      {"\x89PNG\r\n\x1A\n....", true},
      {"GIF89a..", true},
      {"GIF87a..", true},
      {"RIFF\x10\x00\x00\x00WEBPVP8 "s, true},
      {"RIFF\x10\x00\x00\x00WAVEfmt "s, false},
      {"<html>", false},
      {"\xFF\xD8", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StartsLikeAnImage(c.head), c.image) << c.head;
  }
}

}  // namespace
}  // namespace fenk
