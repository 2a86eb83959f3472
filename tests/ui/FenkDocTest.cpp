/*
 * Checks how CFenkDoc turns a folder into its list of photos. Each test builds a temporary folder
 * from a few leading bytes per image format, lets SelectFolder scan it, and compares the names and
 * paths of the resulting FileDesc entries. Without an album record the expected order is the one
 * the file system gives, which ListingOrder reads independently; with a record it is the album's
 * order. Other tests cover IsImageFile alone, files added after a scan, and a second scan
 * replacing the first.
 */
#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QStringList>
#include <filesystem>

#include "engine/AlbumRecord.h"
#include "platform/Trace.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/FenkDoc.h"

namespace fenk {
namespace {

using test::QPath;
using ::testing::ElementsAreArray;

// The first bytes of each kind of photo the downloads save.
const std::string kJpeg = "\xFF\xD8\xFF\xE0 jfif";
const std::string kPng = "\x89PNG\r\n\x1A\n rest";
const std::string kGif = "GIF89a rest";
// The length is given because the text holds zero bytes: built from the pointer alone, the string
// would end after "RIFF\x10", 5 bytes instead of 16.
const std::string kWebp = std::string("RIFF\x10\0\0\0WEBPVP8 ", 16);

struct ImageFileCase {
  const char* name;
  std::string content;
  bool accepted;
};

// Whether a file is a photo is told by its first bytes, whatever its name says, as the downloads
// tell it: a WebP under ".jpg" or ".webp" is one, a text under ".jpg" is none.
TEST(FenkDocTest, IsImageFileLooksAtTheFirstBytesNotTheName) {
  const std::string folder = test::MakeTempDir("content");
  const ImageFileCase cases[] = {
      {"IMG_01.JPG", kJpeg, true},
      {"p2002.webp", kWebp, true},
      {"p2003.jpg", kWebp, true},
      {"x.png", kPng, true},
      {"y.gif", kGif, true},
      {"README", kJpeg, true},
      {".hidden", kPng, true},
      {"a.jpg", "not a photo", false},
      {"empty.jpg", "", false},
      {"short.webp", "RIFF\x10\0\0", false},
      {"page.jpg", "<html><body>security check</body></html>", false},
      {"z.bmp", "BM\x36\0\0\0", false},
  };
  // The name is printed on failure, since one loop runs all the cases.
  for (const ImageFileCase& c : cases) {
    test::WriteFile(folder + "/" + c.name, c.content);
    EXPECT_EQ(CFenkDoc::IsImageFile(QPath(folder + "/" + c.name)), c.accepted) << c.name;
  }
  // These have photo names but are not regular files. The link points to a file accepted above, so
  // it is refused for being a link and not for its content.
  std::filesystem::create_directory(folder + "/more.jpg");
  std::filesystem::create_symlink(folder + "/IMG_01.JPG", folder + "/link.jpg");
  // An assertion, because a pipe that was never made would also be refused and the check below
  // would pass for the wrong reason.
  ASSERT_EQ(::mkfifo((folder + "/pipe.jpg").c_str(), 0600), 0);
  for (const char* name : {"more.jpg", "link.jpg", "pipe.jpg", "missing.jpg"}) {
    EXPECT_FALSE(CFenkDoc::IsImageFile(QPath(folder + "/" + name))) << name;
  }
  EXPECT_FALSE(CFenkDoc::IsImageFile(QString()));
}

// The names of a folder's entries in the order the file system lists them.
std::vector<QString> ListingOrder(const std::string& folder) {
  std::vector<QString> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    return names;
  }
  // The entry may be overwritten by the next readdir, so its name is copied at once. "." and ".."
  // come along too; the caller filters them out.
  while (const dirent* entry = ::readdir(dir)) {
    names.push_back(QString::fromUtf8(entry->d_name));
  }
  ::closedir(dir);
  return names;
}

// Keeps the order of the list, so that comparing names also checks the sorting.
std::vector<QString> Names(const std::vector<FileDesc>& files) {
  std::vector<QString> names;
  for (const FileDesc& f : files) {
    names.push_back(f.strName);
  }
  return names;
}

TEST(FenkDocTest, SelectFolderListsPhotosByContentInListingOrderAndSkipsTheRest) {
  const std::string folder = test::MakeTempDir("scan");
  const std::pair<const char*, std::string> files[] = {
      {"IMG_01.JPG", kJpeg},
      {"p2002.webp", kWebp},
      {"p2003.jpg", kWebp},
      {"y.gif", kGif},
      {"no-extension", kPng},
      {"照片 一.jpg", kJpeg},
      {".hidden.jpg", kJpeg},
      {"text.jpg", "x"},
      {"README", "read me"},
      {".fenk-album.json", "{}"},
      // A photo a download is still writing, under its temporary name.
      {"p2004.jpg.tmp-4242-7", kJpeg}};
  // Writing the files in this order does not fix the order in which they are listed; that is up to
  // the file system.
  for (const auto& [name, content] : files) {
    test::WriteFile(folder + "/" + name, content);
  }
  std::filesystem::create_directory(folder + "/more.jpg");
  std::filesystem::create_directory_symlink(folder + "/more.jpg", folder + "/link.png");
  std::filesystem::create_symlink(folder + "/IMG_01.JPG", folder + "/link.jpg");
  // A pipe would keep a scan that opened it waiting for ever.
  ASSERT_EQ(::mkfifo((folder + "/pipe.jpg").c_str(), 0600), 0);

  CFenkDoc doc;
  doc.SelectFolder(QPath(folder));

  // Used only to look names up, so its own order does not matter. The temporary file is left out
  // although it starts with JPEG bytes: here the name does decide.
  const QStringList photos = {"IMG_01.JPG",   "p2002.webp",  "p2003.jpg",  "y.gif",
                              "no-extension", "照片 一.jpg", ".hidden.jpg"};
  // The real listing cut down to the photos. A fixed order would hold on one file system and fail
  // on another.
  std::vector<QString> expected;
  for (const QString& name : ListingOrder(folder)) {
    if (photos.contains(name)) {
      expected.push_back(name);
    }
  }
  // Guards the comparison below: if the folder could not be read, an empty expectation would match
  // an empty list.
  EXPECT_EQ(expected.size(), 7u);
  EXPECT_THAT(Names(doc.Files()), ElementsAreArray(expected));
  for (const FileDesc& f : doc.Files()) {
    EXPECT_EQ(f.strPath, QPath(folder) + "/" + f.strName);
  }
}

// A photo saved after the scan joins the end of the list, once; what is no photo does not.
TEST(FenkDocTest, AddFileAppendsAPhotoOnceAndNothingElse) {
  const std::string folder = test::MakeTempDir("add");
  test::WriteFile(folder + "/a.jpg", kJpeg);
  CFenkDoc doc;
  doc.SelectFolder(QPath(folder));
  // Both files are written after the scan, so the document can learn of them only through AddFile.
  // a.jpg was there before and must count as listed.
  test::WriteFile(folder + "/b.webp", kWebp);
  test::WriteFile(folder + "/c.jpg", "<html>");
  EXPECT_TRUE(doc.AddFile(QPath(folder + "/b.webp")));
  EXPECT_FALSE(doc.AddFile(QPath(folder + "/b.webp"))) << "listed already";
  EXPECT_FALSE(doc.AddFile(QPath(folder + "/a.jpg"))) << "listed by the scan";
  EXPECT_FALSE(doc.AddFile(QPath(folder + "/c.jpg"))) << "no photo";
  EXPECT_FALSE(doc.AddFile(QPath(folder + "/gone.jpg")));
  EXPECT_THAT(Names(doc.Files()), ElementsAreArray({QString("a.jpg"), QString("b.webp")}));
  EXPECT_EQ(doc.FileAt(1)->strPath, QPath(folder + "/b.webp"));
}

// The folder's name has a dot and README has none. An extension cut from the whole path instead of
// the file name would start inside the folder's name.
TEST(FenkDocTest, AFolderWithADotInItsNameDoesNotLendItToItsFiles) {
  const std::string folder = test::MakeTempDir("album.v2");
  test::WriteFile(folder + "/README", "x");
  test::WriteFile(folder + "/photo.jpg", kJpeg);
  CFenkDoc doc;
  doc.SelectFolder(QPath(folder));
  EXPECT_THAT(Names(doc.Files()), ElementsAreArray({QString("photo.jpg")}));
}

TEST(FenkDocTest, MissingEmptyOrFileFoldersGiveAnEmptyList) {
  const std::string folder = test::MakeTempDir("plain");
  test::WriteFile(folder + "/a.jpg", kJpeg);
  test::WriteFile(folder + "/file.jpg", kJpeg);
  const std::string emptyFolder = test::MakeTempDir("empty");
  for (const QString& path :
       {QPath(folder + "/missing"), QPath(folder + "/file.jpg"), QPath(emptyFolder), QString()}) {
    CFenkDoc doc;
    // The document is filled first, so a count of 0 afterwards shows that the old list was dropped
    // and not that nothing ever happened.
    doc.SelectFolder(QPath(folder));
    ASSERT_EQ(doc.FileCount(), 2u);
    doc.SelectFolder(path);
    EXPECT_EQ(doc.FileCount(), 0u) << path.toStdString();
  }
}

TEST(FenkDocTest, ASecondScanReplacesTheFirstAndTracesEachStep) {
  const std::string first = test::MakeTempDir("first");
  const std::string second = test::MakeTempDir("second");
  test::WriteFile(first + "/1.jpg", kJpeg);
  test::WriteFile(first + "/2.jpg", kJpeg);
  test::WriteFile(second + "/3.png", kPng);
  test::WriteFile(second + "/notes.txt", "x");

  CFenkDoc doc;
  doc.SelectFolder(QPath(first));
  // Starts after the first scan, so only the second one's lines are caught: one for the clearing
  // and one for the single photo added. notes.txt leaves no line.
  TraceCapture trace;
  doc.SelectFolder(QPath(second));

  EXPECT_THAT(Names(doc.Files()), ElementsAreArray({QString("3.png")}));
  EXPECT_EQ(doc.FileAt(0)->strPath, QPath(second) + "/3.png");
  // An index past the end gives an empty optional.
  EXPECT_FALSE(doc.FileAt(1).has_value());
  EXPECT_THAT(trace.Lines(),
              ElementsAreArray({"CFenkDoc::SelectFolder | m_vectFileDesc.clear\n",
                                "CFenkDoc::SelectFolder | m_vectFileDesc.push_back\n"}));
}

// A folder with its album's record lists the photos in album order, those the record does not
// know after them; the record file itself is no photo.
TEST(FenkDocTest, AnAlbumFolderWithItsRecordListsThePhotosInAlbumOrder) {
  const std::string folder = test::MakeTempDir("ordered");
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "extra.png"}) {
    // Three bytes are enough to pass as a photo, and extra.png passes with JPEG bytes because its
    // name is not asked.
    test::WriteFile(folder + "/" + name, "\xFF\xD8\xFF");
  }
  AlbumRecord record;
  // Neither alphabetical nor the order of writing, so the result can only come from the record.
  // gone.jpg has no file and must leave no gap in the list.
  for (const char* name : {"c.jpg", "a.jpg", "gone.jpg", "b.jpg"}) {
    PhotoRecord photo;
    photo.file = name;
    record.photos.push_back(photo);
  }
  // Without a saved record the scan would fall back to the listing order, and the comparison below
  // would say nothing about the record.
  ASSERT_TRUE(SaveAlbumRecord(folder, record));
  CFenkDoc doc;
  doc.SelectFolder(QPath(folder));
  std::vector<QString> names;
  for (const FileDesc& desc : doc.Files()) {
    names.push_back(desc.strName);
  }
  EXPECT_EQ(names, (std::vector<QString>{"c.jpg", "a.jpg", "b.jpg", "extra.png"}));
}

}  // namespace
}  // namespace fenk
