#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <chrono>
#include <future>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Pictures.h"
#include "ui/SharedThumbCache.h"
#include "ui/TileMaker.h"

namespace fenk {
namespace {

using test::QPath;

// Each test gets a cache folder of its own.
class SharedThumbCacheTest : public ::testing::Test {
 protected:
  SharedThumbCacheTest() : m_cache(QPath(test::MakeTempDir("xdg-cache"))) {
    m_env.Set("XDG_CACHE_HOME", m_cache.toStdString());
  }

  QStringList CacheFiles() const {
    return QDir(m_cache + "/thumbnails/large").entryList(QDir::Files | QDir::Hidden);
  }

  static void SetModified(const QString& path, qint64 seconds) {
    const utimbuf times{seconds, seconds};
    ASSERT_EQ(::utime(path.toLocal8Bit().constData(), &times), 0);
  }

  static QRgb Centre(const MadeTile& made) {
    return made.tile.convertToFormat(QImage::Format_RGB32).pixel(80, 70) & 0xFFFFFF;
  }

  static bool IsRed(QRgb rgb) { return qRed(rgb) > 200 && qGreen(rgb) < 60 && qBlue(rgb) < 60; }

  QString m_cache;
  test::ScopedEnvironment m_env;
};

TEST_F(SharedThumbCacheTest, TheThumbnailIsNamedByTheMd5OfTheUriAsGlibEscapesIt) {
  // The URIs are what GLib's g_filename_to_uri gives: a file manager looks for the same names.
  const struct {
    QString path;
    QByteArray uri;
  } cases[] = {
      {"/photos/a b/été#1.jpg", "file:///photos/a%20b/%C3%A9t%C3%A9%231.jpg"},
      {"/home/u/图片/猫 &amp; 狗/p[1];2.jpg",
       "file:///home/u/%E5%9B%BE%E7%89%87/%E7%8C%AB%20&amp%3B%20%E7%8B%97/p%5B1%5D%3B2.jpg"},
      {"/albums/[x] y #2/100%.webp", "file:///albums/%5Bx%5D%20y%20%232/100%25.webp"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ThumbUri(c.path), c.uri) << c.path.toStdString();
    const QByteArray md5 = QCryptographicHash::hash(c.uri, QCryptographicHash::Md5);
    EXPECT_EQ(SharedThumbPath(c.path), m_cache + "/thumbnails/large/" + md5.toHex() + ".png");
  }
}

TEST_F(SharedThumbCacheTest, TheCacheFoldersAreTheOwnersAloneEvenWhenMadeOpenBefore) {
  // Another program (or an older Fenk) made the folders readable by all.
  ASSERT_TRUE(QDir().mkpath(m_cache + "/thumbnails/large"));
  ::chmod(QFile::encodeName(m_cache + "/thumbnails").constData(), 0755);
  ::chmod(QFile::encodeName(m_cache + "/thumbnails/large").constData(), 0755);
  const QString photo = QPath(test::MakeTempDir("photos")) + "/a;[1].jpg";
  ASSERT_TRUE(WriteSharedThumb(photo, 1, {QImage(10, 10, QImage::Format_RGB32), QSize(10, 10)}));
  const auto mode = [](const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
  };
  EXPECT_EQ(mode(m_cache + "/thumbnails"), 0700u);
  EXPECT_EQ(mode(m_cache + "/thumbnails/large"), 0700u);
  EXPECT_EQ(mode(SharedThumbPath(photo)), 0600u);

  // Made afresh, they are made so.
  m_env.Set("XDG_CACHE_HOME", (m_cache + "/fresh").toStdString());
  ASSERT_TRUE(WriteSharedThumb(photo, 1, {QImage(10, 10, QImage::Format_RGB32), QSize(10, 10)}));
  EXPECT_EQ(mode(m_cache + "/fresh/thumbnails"), 0700u);
  EXPECT_EQ(mode(m_cache + "/fresh/thumbnails/large"), 0700u);
  EXPECT_EQ(mode(SharedThumbPath(photo)), 0600u);
}

TEST_F(SharedThumbCacheTest, ThumbnailsOfOtherSizesAreUsedWhenThereIsNoLargeOne) {
  const QString photo = QPath(test::MakeTempDir("photos")) + "/p.jpg";
  // What a file manager leaves: a PNG named alike in its own size's folder, with the same keys.
  const auto leave = [&](const char* size, int side, Qt::GlobalColor colour, qint64 mtime) {
    ASSERT_TRUE(QDir().mkpath(m_cache + "/thumbnails/" + size));
    QImage image(side, side * 3 / 4, QImage::Format_RGB32);
    image.fill(colour);
    image.setText("Thumb::URI", QString::fromLatin1(ThumbUri(photo)));
    image.setText("Thumb::MTime", QString::number(mtime));
    ASSERT_TRUE(image.save(SharedThumbPath(photo, size), "png"));
  };
  leave("normal", 128, Qt::blue, 1000);
  std::optional<SharedThumb> found = ReadSharedThumb(photo, 1000);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->image.size(), QSize(128, 96));
  EXPECT_FALSE(ReadSharedThumb(photo, 1001).has_value());  // made from another state of the file

  // A bigger one is better, and is brought down to our size.
  leave("x-large", 512, Qt::green, 1000);
  found = ReadSharedThumb(photo, 1000);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->image.size(), QSize(256, 192));
  EXPECT_EQ(found->image.pixel(10, 10) & 0xFFFFFF, 0x00FF00u);

  // Our own size wins whenever it is there.
  leave("large", 256, Qt::red, 1000);
  found = ReadSharedThumb(photo, 1000);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->image.pixel(10, 10) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(SharedThumbCacheTest, AThumbnailIsReadBackOnlyForTheSameFileAndTime) {
  const QString photo = QPath(test::MakeTempDir("photos")) + "/a.jpg";
  QImage image(256, 192, QImage::Format_RGB32);
  image.fill(Qt::green);
  ASSERT_TRUE(WriteSharedThumb(photo, 1700000000, {image, QSize(2000, 1500)}));
  EXPECT_EQ(CacheFiles(),
            QStringList(QFileInfo(SharedThumbPath(photo)).fileName()));  // no left-over

  const QImage keys(SharedThumbPath(photo));
  EXPECT_EQ(keys.text("Thumb::URI"), QString::fromLatin1(ThumbUri(photo)));
  EXPECT_EQ(keys.text("Thumb::MTime"), "1700000000");
  EXPECT_EQ(QFile::permissions(SharedThumbPath(photo)) & 0x0077, 0);  // the owner's alone

  const std::optional<SharedThumb> back = ReadSharedThumb(photo, 1700000000);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->image.size(), QSize(256, 192));
  EXPECT_EQ(back->original, QSize(2000, 1500));
  EXPECT_FALSE(ReadSharedThumb(photo, 1700000001).has_value());
  EXPECT_FALSE(ReadSharedThumb(photo + "x", 1700000000).has_value());
}

// Any program of the user can put things in the cache folder: a link is not followed and a FIFO
// is not opened for reading (it would block the tile thread until someone writes to it).
TEST_F(SharedThumbCacheTest, OnlyRegularFilesAreReadFromTheCache) {
  const QString photos = QPath(test::MakeTempDir("photos"));
  QImage image(256, 192, QImage::Format_RGB32);
  image.fill(Qt::green);

  // A whole, valid thumbnail of the photo, reached through a link.
  const QString linked = photos + "/linked.jpg";
  ASSERT_TRUE(WriteSharedThumb(linked, 1700000000, {image, QSize(2000, 1500)}));
  ASSERT_TRUE(ReadSharedThumb(linked, 1700000000).has_value());
  const QByteArray place = QFile::encodeName(SharedThumbPath(linked));
  const QByteArray aside = QFile::encodeName(photos + "/aside.png");
  ASSERT_EQ(::rename(place.constData(), aside.constData()), 0);
  ASSERT_EQ(::symlink(aside.constData(), place.constData()), 0);
  EXPECT_FALSE(ReadSharedThumb(linked, 1700000000).has_value());

  // A FIFO with no writer: opening it to read would wait for one.
  const QString piped = photos + "/piped.jpg";
  ASSERT_TRUE(WriteSharedThumb(piped, 1700000000, {image, QSize(2000, 1500)}));
  QFile written(SharedThumbPath(piped));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray thumbnail = written.readAll();
  written.close();
  ASSERT_LT(thumbnail.size(), 4096);  // fits in the pipe whole
  const QByteArray fifo = QFile::encodeName(SharedThumbPath(piped));
  ASSERT_EQ(::unlink(fifo.constData()), 0);
  ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
  auto read = std::async(std::launch::async, [&] { return ReadSharedThumb(piped, 1700000000); });
  if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "reading a FIFO in the cache blocks";
    const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);  // lets the read end
    ::close(writer);
  }
  EXPECT_FALSE(read.get().has_value());

  // One whose writer has put a whole, valid thumbnail in it: still not a file of the cache.
  const int writer = ::open(fifo.constData(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, thumbnail.constData(), static_cast<size_t>(thumbnail.size())),
            thumbnail.size());
  EXPECT_FALSE(ReadSharedThumb(piped, 1700000000).has_value());
  ::close(writer);
}

TEST_F(SharedThumbCacheTest, TilesComeFromTheCacheUntilThePhotoChanges) {
  const QString photo = QPath(test::MakeTempDir("photos")) + "/p.jpg";
  test::WriteSolid(photo, 800, 600, Qt::red);
  SetModified(photo, 1600000000);
  const QImage fallback = ErrorPicture();
  const MadeTile first = MakeTile(photo, fallback, Qt::black);
  EXPECT_FALSE(first.failed);
  ASSERT_EQ(CacheFiles().size(), 1);
  EXPECT_TRUE(IsRed(Centre(first)));

  // What the cache holds is what is shown: a thumbnail put there by another program.
  QImage blue(256, 192, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  ASSERT_TRUE(WriteSharedThumb(photo, 1600000000, {blue, QSize(800, 600)}));
  EXPECT_EQ(Centre(MakeTile(photo, fallback, Qt::black)), 0x0000FFu);

  // The photo changed on disk: made again from the file, and the cache brought up to date.
  SetModified(photo, 1600000100);
  const MadeTile again = MakeTile(photo, fallback, Qt::black);
  EXPECT_NE(again.key, first.key);
  EXPECT_TRUE(IsRed(Centre(again)));
  EXPECT_EQ(QImage(SharedThumbPath(photo)).text("Thumb::MTime"), "1600000100");
}

TEST_F(SharedThumbCacheTest, ATileMadeNowCanLeaveItsThumbnailToBeSavedLater) {
  const QString photo = QPath(test::MakeTempDir("photos")) + "/p.jpg";
  test::WriteSolid(photo, 800, 600, Qt::red);
  MadeTile made = MakeTile(photo, ErrorPicture(), Qt::black, /*saveLater=*/true);
  EXPECT_TRUE(IsRed(Centre(made)));
  ASSERT_TRUE(made.unsaved.has_value());
  EXPECT_TRUE(CacheFiles().isEmpty());

  SaveThumb(*made.unsaved);
  EXPECT_EQ(CacheFiles(), QStringList(QFileInfo(SharedThumbPath(photo)).fileName()));
  EXPECT_EQ(QImage(SharedThumbPath(photo)).size(), QSize(256, 192));
  // Found there the next time: nothing is left to save.
  made = MakeTile(photo, ErrorPicture(), Qt::black, /*saveLater=*/true);
  EXPECT_TRUE(IsRed(Centre(made)));
  EXPECT_FALSE(made.unsaved.has_value());
}

TEST_F(SharedThumbCacheTest, ACacheThatCannotBeWrittenOrIsDamagedChangesNoTile) {
  const QString photo = QPath(test::MakeTempDir("photos")) + "/p.png";
  test::WriteSolid(photo, 300, 200, Qt::yellow);
  // "thumbnails" is a file: no folder can be made under it.
  test::WriteFile((m_cache + "/thumbnails").toStdString(), "in the way");
  EXPECT_FALSE(WriteSharedThumb(photo, 1, {QImage(10, 10, QImage::Format_RGB32), QSize(10, 10)}));
  const MadeTile made = MakeTile(photo, ErrorPicture(), Qt::black);
  EXPECT_FALSE(made.failed);
  EXPECT_EQ(Centre(made), 0xFFFF00u);

  // A damaged thumbnail in the cache's place is not used, and is replaced.
  QFile::remove(m_cache + "/thumbnails");
  QDir().mkpath(m_cache + "/thumbnails/large");
  test::WriteFile(SharedThumbPath(photo).toStdString(), "\x89PNG\r\n\x1a\n cut short");
  EXPECT_EQ(Centre(MakeTile(photo, ErrorPicture(), Qt::black)), 0xFFFF00u);
  EXPECT_EQ(QImageReader(SharedThumbPath(photo)).size(), QSize(256, 170));

  // A file that is no photo leaves nothing in the cache.
  const QString text = QFileInfo(photo).path() + "/text.jpg";
  test::WriteFile(text.toStdString(), "plain words");
  EXPECT_TRUE(MakeTile(text, ErrorPicture(), Qt::black).failed);
  EXPECT_FALSE(QFile::exists(SharedThumbPath(text)));
}

}  // namespace
}  // namespace fenk
