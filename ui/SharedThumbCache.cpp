#include "ui/SharedThumbCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>

#include "platform/FileUri.h"

namespace fenk {
namespace {

constexpr const char* kUriKey = "Thumb::URI";
constexpr const char* kMTimeKey = "Thumb::MTime";
constexpr const char* kWidthKey = "Thumb::Image::Width";
constexpr const char* kHeightKey = "Thumb::Image::Height";

QString ThumbnailsFolder() {
  QString base = qEnvironmentVariable("XDG_CACHE_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
    base = QDir::homePath() + QStringLiteral("/.cache");
  }
  return base + QStringLiteral("/thumbnails");
}

QString ThumbName(const QString& path) {
  const QByteArray md5 = QCryptographicHash::hash(ThumbUri(path), QCryptographicHash::Md5);
  return QString::fromLatin1(md5.toHex()) + QStringLiteral(".png");
}

// The cache may show what the user's photos are: the folders are the owner's alone, as the
// thumbnail standard asks, whoever made them first.
bool MakePrivateFolder(const QString& folder) {
  const QByteArray name = QFile::encodeName(folder);
  if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
    return false;
  }
  struct stat info {};
  if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return false;
  }
  return (info.st_mode & 07777) == 0700 || ::chmod(name.constData(), 0700) == 0;
}

// The cache folder is open to any program of the user: a link there is not followed, and
// anything but a regular file (a FIFO would block the tile thread for ever) is not read.
bool OpenRegularFile(const QString& file, QFile& opened) {
  const int fd =
      ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      !opened.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  return true;
}

// Reads one thumbnail of at most `limit` pixels a side that was made from the photo at `path`
// as it was at `mtime`.
std::optional<SharedThumb> ReadThumbFile(const QString& file, const QString& path, qint64 mtime,
                                         int limit) {
  // The keys are read from the decoded image: the reader's own text lookup splits keys at their
  // first colon, which these keys contain.
  QFile opened;
  if (!OpenRegularFile(file, opened)) {
    return std::nullopt;
  }
  QImageReader reader(&opened, "png");
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > limit || size.height() > limit) {
    return std::nullopt;
  }
  SharedThumb thumb;
  thumb.image = reader.read();
  if (thumb.image.isNull() || thumb.image.text(kUriKey) != QString::fromLatin1(ThumbUri(path)) ||
      thumb.image.text(kMTimeKey) != QString::number(mtime)) {
    return std::nullopt;
  }
  bool wideOk = false;
  bool highOk = false;
  const QSize original(thumb.image.text(kWidthKey).toInt(&wideOk),
                       thumb.image.text(kHeightKey).toInt(&highOk));
  thumb.original = wideOk && highOk && !original.isEmpty() ? original : thumb.image.size();
  return thumb;
}

}  // namespace

QByteArray ThumbUri(const QString& path) {
  const QByteArray bytes = QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
  return QByteArray::fromStdString(FileUriOfPath(bytes.toStdString()));
}

QString SharedThumbPath(const QString& path, const char* size) {
  return ThumbnailsFolder() + u'/' + QLatin1String(size) + u'/' + ThumbName(path);
}

std::optional<SharedThumb> ReadSharedThumb(const QString& path, qint64 mtime) {
  const QString large = SharedThumbPath(path);
  if (QFileInfo::exists(large)) {
    return ReadThumbFile(large, path, mtime, kSharedThumbSize);
  }
  // Another program may have made only a bigger or a smaller one: a bigger one is brought down
  // to our size, a smaller one shown as it is rather than decoding the whole photo.
  if (std::optional<SharedThumb> big =
          ReadThumbFile(SharedThumbPath(path, "x-large"), path, mtime, 2 * kSharedThumbSize)) {
    const QSize box(kSharedThumbSize, kSharedThumbSize);
    if (big->image.width() > box.width() || big->image.height() > box.height()) {
      big->image = big->image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return big;
  }
  return ReadThumbFile(SharedThumbPath(path, "normal"), path, mtime, kSharedThumbSize / 2);
}

bool WriteSharedThumb(const QString& path, qint64 mtime, const SharedThumb& thumb) {
  const QString target = SharedThumbPath(path);
  const QString folder = QFileInfo(target).path();
  const QString thumbnails = QFileInfo(folder).path();
  if (!QDir().mkpath(QFileInfo(thumbnails).path()) || !MakePrivateFolder(thumbnails) ||
      !MakePrivateFolder(folder)) {
    return false;
  }
  // Written beside its place and renamed over it, so a reader never sees half a thumbnail. No
  // fsync: the cache can be remade, and a thumbnail cut short by a crash does not decode and is
  // made again.
  // A temporary file is made 0600, as the standard asks of thumbnails, and keeps it when renamed.
  QTemporaryFile file(folder + QStringLiteral("/.fenk-XXXXXX.png"));
  if (!file.open()) {
    return false;
  }
  // The keys go on the image, not the writer: the writer's text would be split at the colons.
  QImage image = thumb.image;
  image.setText(kUriKey, QString::fromLatin1(ThumbUri(path)));
  image.setText(kMTimeKey, QString::number(mtime));
  image.setText(kWidthKey, QString::number(thumb.original.width()));
  image.setText(kHeightKey, QString::number(thumb.original.height()));
  image.setText(QStringLiteral("Software"), QStringLiteral("fenk"));
  QImageWriter writer(&file, "png");
  // Light compression: the cache is written while the user waits for the tiles.
  writer.setQuality(80);
  if (!writer.write(image) || !file.flush()) {
    return false;
  }
  file.close();
  if (::rename(QFile::encodeName(file.fileName()).constData(),
               QFile::encodeName(target).constData()) != 0) {
    return false;  // the temporary file is removed with `file`
  }
  file.setAutoRemove(false);
  return true;
}

}  // namespace fenk
