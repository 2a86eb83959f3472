// Album records read without trusting them: damaged ones are told apart from records and from
// folders without one, numbers no field can take are left out, and older records still load.
#include "engine/AlbumRecordReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TestEnvironment.h"

namespace fenk {
namespace {

namespace fs = std::filesystem;
using Result = RecordRead::Result;

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A record as the walk writes it, with one photo and one run.
AlbumRecord SmallRecord() {
  AlbumRecord record;
  record.address = "https://www.douban.com/photos/album/1/";
  record.kind = "personal";
  record.title = "假日";
  record.pages = {record.address};
  PhotoRecord photo;
  photo.address = "https://img1.doubanio.com/view/photo/l/public/p1.jpg";
  photo.file = "p1.jpg";
  photo.state = PhotoRecord::State::Saved;
  photo.size = 12345;
  photo.variant = "raw";
  record.photos.push_back(photo);
  record.runs.push_back({"2026-01-02T03:04:05Z", RunRecord::End::Complete, 1, 0, 0});
  return record;
}

TEST(AlbumRecordReaderTest, TheRecordTheWalkWritesReadsBackWhole) {
  const RecordRead read = ReadAlbumRecordText(AlbumRecordJson(SmallRecord()));
  EXPECT_EQ(read.result, Result::Read);
  EXPECT_EQ(read.record, SmallRecord());
}

TEST(AlbumRecordReaderTest, AnOlderRecordStillLoads) {
  // Written before the image hosts' sizes and the failure words: a failure is a line of text,
  // and names this reader does not know are passed over, whatever they hold.
  const std::string old = R"json({
 "version": 1,
 "address": "http://www.douban.com/photos/album/7/",
 "kind": "site",
 "title": "Old",
 "pages": ["http://www.douban.com/photos/album/7/", "http://www.douban.com/photos/album/7/?start=18"],
 "photos": [
  {"address": "http://img3.douban.com/view/photo/photo/public/p7.jpg", "file": "p7.jpg",
   "state": "saved", "size": 2048},
  {"address": "http://img3.douban.com/view/photo/photo/public/p8.jpg", "file": "p8.jpg",
   "state": "failed", "reason": "图片下载失败 (HTTP 404)", "note": {"a": [1, 2, {"b": null}]}},
  {"address": "http://img3.douban.com/view/photo/photo/public/p9.jpg", "file": "p9.jpg",
   "state": "withdrawn"}
 ],
 "runs": [{"started": "2020-05-06T07:08:09Z", "end": "complete", "saved": 1, "kept": 0,
           "failed": 1, "host": "old"}],
 "future": [true, false, null, 1.5]
})json";
  const RecordRead read = ReadAlbumRecordText(old);
  ASSERT_EQ(read.result, Result::Read);
  const AlbumRecord& record = read.record;
  EXPECT_EQ(record.title, "Old");
  EXPECT_EQ(record.kind, "site");
  EXPECT_EQ(record.pages.size(), 2u);
  ASSERT_EQ(record.photos.size(), 3u);
  EXPECT_EQ(record.photos[0].size, 2048u);
  EXPECT_EQ(record.photos[1].state, PhotoRecord::State::Failed);
  EXPECT_EQ(record.photos[1].reason, "图片下载失败 (HTTP 404)");
  EXPECT_EQ(record.photos[2].state, PhotoRecord::State::Pending);  // a state it does not know
  ASSERT_EQ(record.runs.size(), 1u);
  EXPECT_EQ(record.runs[0], (RunRecord{"2020-05-06T07:08:09Z", RunRecord::End::Complete, 1, 0, 1}));
  // As the old reader did, lists that are not lists are passed over.
  EXPECT_EQ(ReadAlbumRecordText(R"({"title": "T", "pages": "x", "photos": {}, "runs": 3})").result,
            Result::Read);
}

TEST(AlbumRecordReaderTest, NumbersNoFieldCanTakeAreLeftOut) {
  struct Case {
    const char* photo;  // the fields of one photo
    uint64_t size;
    long status;
  };
  const Case cases[] = {
      {R"("size": 1e300, "status": 404)", 0, 404},
      {R"("size": -1, "status": -1e300)", 0, 0},
      {R"("size": 18446744073709551615, "status": 18446744073709551615)", UINT64_MAX, 0},
      {R"("size": 1.5, "status": 9223372036854775807)", 0, 9223372036854775807L},
      {R"("size": 2048.0, "status": 5e2)", 2048, 500},
      {R"("size": 1.8446744073709552e19, "status": -9.3e18)", 0, 0},
      {R"("size": 3e19, "status": 9.3e18)", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photo);
    const RecordRead read =
        ReadAlbumRecordText(std::string(R"({"photos": [{"address": "a", )") + c.photo + "}]}");
    ASSERT_EQ(read.result, Result::Read);
    ASSERT_EQ(read.record.photos.size(), 1u);
    EXPECT_EQ(read.record.photos[0].size, c.size);
    EXPECT_EQ(read.record.photos[0].status, c.status);
  }
  const RecordRead runs = ReadAlbumRecordText(
      R"({"runs": [{"saved": 1e300, "kept": -3, "failed": 2147483648}, {"saved": 7}]})");
  ASSERT_EQ(runs.result, Result::Read);
  EXPECT_EQ(runs.record.runs[0], RunRecord{});
  EXPECT_EQ(runs.record.runs[1].saved, 7);
}

TEST(AlbumRecordReaderTest, WhatCannotBeARecordIsDamaged) {
  const std::string cases[] = {
      "",
      "[]",
      "\"record\"",
      R"({"title": "T"} trailing)",
      R"({"title": 5})",
      R"({"title": null})",
      R"({"pages": [1]})",
      R"({"pages": [["a"]]})",
      R"({"photos": ["a"]})",
      R"({"photos": [{"size": "12"}]})",
      R"({"photos": [{"state": 1}]})",
      R"({"photos": [{"address": {"x": 1}}]})",
      R"({"runs": [{"saved": "1"}]})",
      R"({"runs": [{"end": true}]})",
      R"({"title": "T")",
      // Deeper than any record, inside a name that is passed over.
      R"({"future": )" + Nested(kDeepestAlbumRecord) + "}",
      // Photos that are nothing but their place in memory: many times the text.
      R"({"photos": [)" +
          [] {
            std::string many = "{}";
            for (int i = 0; i < 100000; ++i) {
              many += ",{}";
            }
            return many;
          }() +
          "]}",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 60));
    const RecordRead read = ReadAlbumRecordText(text);
    EXPECT_EQ(read.result, Result::Damaged);
    EXPECT_EQ(read.record, AlbumRecord{});
  }
  // The deepest nesting allowed is read.
  EXPECT_EQ(ReadAlbumRecordText(R"({"future": )" + Nested(kDeepestAlbumRecord - 1) + "}").result,
            Result::Read);
}

TEST(AlbumRecordReaderTest, TenMegabytesOfOpeningBracketsAreDamagedAtOnce) {
  EXPECT_EQ(ReadAlbumRecordText(std::string(10 << 20, '[')).result, Result::Damaged);
  EXPECT_EQ(ReadAlbumRecordText(R"({"photos": )" + std::string(10 << 20, '[')).result,
            Result::Damaged);
}

TEST(AlbumRecordReaderTest, FilesAreReadOnlyWhenTheyAreRegularAndWithinTheBound) {
  const std::string folder = test::MakeTempDir("record");
  const std::string path = folder + "/" + kAlbumRecordName;
  EXPECT_EQ(ReadAlbumRecordFile(folder).result, Result::Missing);

  Write(path, AlbumRecordJson(SmallRecord()));
  EXPECT_EQ(ReadAlbumRecordFile(folder).record, SmallRecord());

  // Past the bound by its size alone: nothing of it is read.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kLargestAlbumRecord + 1)), 0);
  EXPECT_EQ(ReadAlbumRecordFile(folder).result, Result::Damaged);
  // At the bound it is read (zero bytes end the text, as they always have for this reader).
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kLargestAlbumRecord)), 0);
  EXPECT_EQ(ReadAlbumRecordFile(folder).record, SmallRecord());

  // A symbolic link to a good record, and a FIFO no one writes to, are not read.
  fs::remove(path);
  Write(folder + "/elsewhere.json", AlbumRecordJson(SmallRecord()));
  fs::create_symlink(folder + "/elsewhere.json", path);
  EXPECT_EQ(ReadAlbumRecordFile(folder).result, Result::Damaged);
  fs::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(ReadAlbumRecordFile(folder).result, Result::Damaged);
  fs::remove(path);
  fs::create_directory(path);
  EXPECT_EQ(ReadAlbumRecordFile(folder).result, Result::Damaged);
}

TEST(AlbumRecordReaderTest, ADamagedRecordIsPutAsideInPlaceOfAnOlderOne) {
  const std::string folder = test::MakeTempDir("record");
  const std::string aside = folder + "/" + kDamagedRecordName;
  Write(aside, "older");
  Write(folder + "/" + kAlbumRecordName, "[[[");
  EXPECT_TRUE(SetDamagedRecordAside(folder));
  EXPECT_EQ(test::ReadFile(aside), "[[[");
  EXPECT_FALSE(fs::exists(folder + "/" + kAlbumRecordName));
  EXPECT_FALSE(SetDamagedRecordAside(folder));  // nothing left to put aside
}

}  // namespace
}  // namespace fenk
