// The album record is written at most once a second while an album is walked: an album of many
// small pages writes it a few times, not once or twice a page.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/AtomicFile.h"
#include "tests/engine/AlbumWalkFixture.h"

namespace fenk {
namespace {

class RecordWritesTest : public AlbumWalkTest {
 protected:
  struct Writes {
    size_t count = 0;
    size_t bytes = 0;
  };

  // Walks a personal album of `pages` one-photo pages with the record's clock given.
  Writes Walk(int pages, std::function<std::chrono::steady_clock::time_point()> clock) {
    test::AlbumSiteOptions options;
    options.pages = pages;
    options.photosPerPage = 1;
    options.gzip = false;
    StartSite(options);
    auto writes = std::make_shared<Writes>();
    m_worker.Parser().SetRecordWrites({std::move(clock), [writes](size_t bytes) {
                                         ++writes->count;
                                         writes->bytes += bytes;
                                       }});
    m_album = &m_site->AlbumOfKind(1);
    Download(m_album->Address());
    m_worker.Parser().SetRecordWrites({});
    return *writes;
  }

  // The record on disk, which must be the whole album's.
  size_t CheckRecord(int pages) const {
    const std::string folder = m_storage + "/" + *m_album->title;
    const std::string text = test::ReadFile(folder + "/" + kAlbumRecordName);
    const std::optional<AlbumRecord> record = LoadAlbumRecord(folder);
    EXPECT_TRUE(record);
    if (record) {
      EXPECT_EQ(record->pages.size(), static_cast<size_t>(pages));
      EXPECT_EQ(record->photos.size(), static_cast<size_t>(pages));
      EXPECT_EQ(record->Missing(), 0);
      EXPECT_EQ(HealthOf(*record).state, AlbumHealth::State::Complete);
    }
    return text.size();
  }

  const test::SiteAlbum* m_album = nullptr;
};

// A clock that stands still: every page ends within the second of the first write, so only the
// first page and the album's end are written.
TEST_F(RecordWritesTest, AnAlbumOfManySmallPagesWritesItsRecordAFewTimes) {
  constexpr int kPages = 60;
  const auto now = std::chrono::steady_clock::now();
  const Writes writes = Walk(kPages, [now] { return now; });
  const size_t final = CheckRecord(kPages);
  EXPECT_LE(writes.count, 3u);
  EXPECT_LE(writes.bytes, 3 * final) << "written " << writes.count << " times";
}

// An album walked again with nothing new (an update, a resume) writes its record once, at its
// end: the record it had holds everything until then.
TEST_F(RecordWritesTest, AnAlbumWithNothingNewWritesItsRecordOnceAtItsEnd) {
  constexpr int kPages = 3;
  const auto now = std::chrono::steady_clock::now();
  Walk(kPages, [now] { return now; });
  auto again = std::make_shared<size_t>(0);
  m_worker.Parser().SetRecordWrites({[now] { return now; }, [again](size_t) { ++*again; }});
  Download(m_album->Address());
  m_worker.Parser().SetRecordWrites({});
  CheckRecord(kPages);
  EXPECT_EQ(*again, 1u);
  const std::optional<AlbumRecord> record = LoadAlbumRecord(m_storage + "/" + *m_album->title);
  ASSERT_TRUE(record);
  ASSERT_EQ(record->runs.size(), 2u);
  EXPECT_EQ(record->runs.back().end, RunRecord::End::Complete);
}

// A clock where every look is a second later: what changed is written each time it is due,
// so the record follows the walk page by page, and is whole at the end.
TEST_F(RecordWritesTest, ARecordDueIsWrittenOnceItsSecondIsOver) {
  constexpr int kPages = 12;
  auto seconds = std::make_shared<int>(0);
  const auto start = std::chrono::steady_clock::now();
  const Writes writes =
      Walk(kPages, [seconds, start] { return start + std::chrono::seconds(++*seconds); });
  CheckRecord(kPages);
  EXPECT_GE(writes.count, static_cast<size_t>(kPages));
}

// Fails the album record's writes from the `first`-th on, with `error`; other files are written.
void FailRecordWrites(int first, int error) {
  auto count = std::make_shared<int>(0);
  SetAtomicWriteHookForTesting([count, first, error](const std::string& temporary) {
    if (temporary.find(kAlbumRecordName) == std::string::npos || ++*count < first) {
      return true;
    }
    errno = error;
    return false;
  });
}

// A record that finds no room on the disk is said once an album, with its path; the photos,
// written apart from it, are all saved.
TEST_F(RecordWritesTest, ARecordOnAFullDiskIsSaidOnce) {
  FailRecordWrites(1, ENOSPC);
  constexpr int kPages = 6;
  auto seconds = std::make_shared<int>(0);
  const auto start = std::chrono::steady_clock::now();
  const Writes writes =
      Walk(kPages, [seconds, start] { return start + std::chrono::seconds(++*seconds); });
  SetAtomicWriteHookForTesting({});
  EXPECT_GE(writes.count, static_cast<size_t>(kPages));
  const std::vector<Notification> all = m_target->Snapshot();
  const auto said = EventsOf<events::RecordDiskFull>(all);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(Utf16ToUtf8(said[0].file),
            m_storage + "/" + *m_album->title + "/" + std::string(kAlbumRecordName));
  EXPECT_EQ(EventsOf<events::PhotoSaved>(all).size(), static_cast<size_t>(kPages));
}

// A record that cannot be written for another reason is not said to be short of room.
TEST_F(RecordWritesTest, ARecordRefusedForAnotherReasonIsNotSaidAsAFullDisk) {
  FailRecordWrites(1, EACCES);
  Walk(2, [] { return std::chrono::steady_clock::now(); });
  SetAtomicWriteHookForTesting({});
  EXPECT_TRUE(EventsOf<events::RecordDiskFull>(m_target->Snapshot()).empty());
}

}  // namespace
}  // namespace fenk
