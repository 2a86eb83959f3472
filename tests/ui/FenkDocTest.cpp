#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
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

struct ImageFileCase {
  const char16_t* path;
  bool accepted;
};

TEST(FenkDocTest, IsImageFileLooksAtTheTextAfterTheLastDotOfTheWholePath) {
  const ImageFileCase cases[] = {
      {u"IMG_01.JPG", true},
      {u"a.Jpeg", true},
      {u"x.png", true},
      {u"y.gif", true},
      {u"z.bmp", true},
      {u"/photos/trip/p.jpg", true},
      {u".jpg", true},
      {u"a.jpe", false},
      {u"a.tif", false},
      {u"a.webp", false},
      {u"a.jpg.zip", false},
      {u"README", false},
      {u"ends.", false},
      {u"", false},
      {u"jpg", false},
      {u"a.jpg ", false},
      {u"a.jp g", false},
      // The dot of a folder name counts when the file has none of its own.
      {u"/photos/album.v2/README", false},
      {u"/photos/a.jpg/README", false},
      // Only ASCII letters fold: a full-width "ｊｐｇ" is another extension.
      {u"a.\uFF4A\uFF50\uFF47", false},
  };
  for (const ImageFileCase& c : cases) {
    EXPECT_EQ(CFenkDoc::IsImageFile(QString::fromUtf16(c.path)), c.accepted)
        << QString::fromUtf16(c.path).toStdString();
  }
}

// The names of a folder's entries in the order the file system lists them.
std::vector<QString> ListingOrder(const std::string& folder) {
  std::vector<QString> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    names.push_back(QString::fromUtf8(entry->d_name));
  }
  ::closedir(dir);
  return names;
}

std::vector<QString> Names(const std::vector<FileDesc>& files) {
  std::vector<QString> names;
  for (const FileDesc& f : files) {
    names.push_back(f.strName);
  }
  return names;
}

TEST(FenkDocTest, SelectFolderListsImageFilesInListingOrderAndSkipsDirectories) {
  const std::string folder = test::MakeTempDir("scan");
  const char* files[] = {"IMG_01.JPG", "a.Jpeg",      "x.png",      "y.gif",     "z.bmp",
                         "a.jpe",      "a.tif",       "a.webp",     "a.jpg.zip", "README",
                         "ends.",      ".hidden.jpg", "照片 一.jpg"};
  for (const char* name : files) {
    test::WriteFile(folder + "/" + name, "x");
  }
  std::filesystem::create_directory(folder + "/more.jpg");
  std::filesystem::create_directory_symlink(folder + "/more.jpg", folder + "/link.png");

  CFenkDoc doc;
  doc.SelectFolder(QPath(folder));

  std::vector<QString> expected;
  for (const QString& name : ListingOrder(folder)) {
    const QString path = QPath(folder) + "/" + name;
    if (name != "." && name != ".." && !QFileInfo(path).isDir() && CFenkDoc::IsImageFile(path)) {
      expected.push_back(name);
    }
  }
  EXPECT_EQ(expected.size(), 7u);
  EXPECT_THAT(Names(doc.Files()), ElementsAreArray(expected));
  for (const FileDesc& f : doc.Files()) {
    EXPECT_EQ(f.strPath, QPath(folder) + "/" + f.strName);
  }
}

TEST(FenkDocTest, AFolderWithADotInItsNameDoesNotLendItToItsFiles) {
  const std::string folder = test::MakeTempDir("album.v2");
  test::WriteFile(folder + "/README", "x");
  test::WriteFile(folder + "/photo.jpg", "x");
  CFenkDoc doc;
  doc.SelectFolder(QPath(folder));
  EXPECT_THAT(Names(doc.Files()), ElementsAreArray({QString("photo.jpg")}));
}

TEST(FenkDocTest, MissingEmptyOrFileFoldersGiveAnEmptyList) {
  const std::string folder = test::MakeTempDir("plain");
  test::WriteFile(folder + "/a.jpg", "x");
  test::WriteFile(folder + "/file.jpg", "x");
  const std::string emptyFolder = test::MakeTempDir("empty");
  for (const QString& path :
       {QPath(folder + "/missing"), QPath(folder + "/file.jpg"), QPath(emptyFolder), QString()}) {
    CFenkDoc doc;
    doc.SelectFolder(QPath(folder));
    ASSERT_EQ(doc.FileCount(), 2u);
    doc.SelectFolder(path);
    EXPECT_EQ(doc.FileCount(), 0u) << path.toStdString();
  }
}

TEST(FenkDocTest, ASecondScanReplacesTheFirstAndTracesEachStep) {
  const std::string first = test::MakeTempDir("first");
  const std::string second = test::MakeTempDir("second");
  test::WriteFile(first + "/1.jpg", "x");
  test::WriteFile(first + "/2.jpg", "x");
  test::WriteFile(second + "/3.png", "x");
  test::WriteFile(second + "/notes.txt", "x");

  CFenkDoc doc;
  doc.SelectFolder(QPath(first));
  TraceCapture trace;
  doc.SelectFolder(QPath(second));

  EXPECT_THAT(Names(doc.Files()), ElementsAreArray({QString("3.png")}));
  EXPECT_EQ(doc.FileAt(0)->strPath, QPath(second) + "/3.png");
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
    test::WriteFile(folder + "/" + name, "\xFF\xD8\xFF");
  }
  AlbumRecord record;
  for (const char* name : {"c.jpg", "a.jpg", "gone.jpg", "b.jpg"}) {
    PhotoRecord photo;
    photo.file = name;
    record.photos.push_back(photo);
  }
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
