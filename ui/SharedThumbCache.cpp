#include "ui/SharedThumbCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>
#include <QUrl>
#include <cstdio>

namespace fenk {
namespace {

constexpr const char* kUriKey = "Thumb::URI";
constexpr const char* kMTimeKey = "Thumb::MTime";
constexpr const char* kWidthKey = "Thumb::Image::Width";
constexpr const char* kHeightKey = "Thumb::Image::Height";

QString LargeFolder() {
  QString base = qEnvironmentVariable("XDG_CACHE_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
    base = QDir::homePath() + QStringLiteral("/.cache");
  }
  return base + QStringLiteral("/thumbnails/large");
}

}  // namespace

QByteArray ThumbUri(const QString& path) {
  return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
}

QString SharedThumbPath(const QString& path) {
  const QByteArray md5 = QCryptographicHash::hash(ThumbUri(path), QCryptographicHash::Md5);
  return LargeFolder() + u'/' + QString::fromLatin1(md5.toHex()) + QStringLiteral(".png");
}

std::optional<SharedThumb> ReadSharedThumb(const QString& path, qint64 mtime) {
  // The keys are read from the decoded image: the reader's own text lookup splits keys at their
  // first colon, which these keys contain.
  QImageReader reader(SharedThumbPath(path), "png");
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > kSharedThumbSize || size.height() > kSharedThumbSize) {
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

bool WriteSharedThumb(const QString& path, qint64 mtime, const SharedThumb& thumb) {
  const QString target = SharedThumbPath(path);
  const QString folder = QFileInfo(target).path();
  if (!QDir().mkpath(folder)) {
    return false;
  }
  // The cache may show what the user's photos are: only the user reads it.
  QFile::setPermissions(folder,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // Written beside its place and renamed over it, so a reader never sees half a thumbnail. No
  // fsync: the cache can be remade, and a thumbnail cut short by a crash does not decode and is
  // made again.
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
