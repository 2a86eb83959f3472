#include "ui/TileMaker.h"

#include <QFileInfo>

#include "ui/ThumbTile.h"

namespace fenk {

QString TileKey(const QString& path, qint64 modifiedMs) {
  return QStringLiteral("fenk-tile:%1:%2").arg(modifiedMs).arg(path);
}

MadeTile MakeTile(const QString& path, const QImage& fallback, QColor shadowBase) {
  MadeTile made;
  const QFileInfo info(path);
  if (info.exists()) {
    made.key = TileKey(path, info.lastModified().toMSecsSinceEpoch());
  }
  const TilePicture picture = LoadTilePicture(path, fallback);
  made.failed = picture.failed;
  made.tile = DrawTile(picture, shadowBase).convertToFormat(QImage::Format_RGB888);
  return made;
}

}  // namespace fenk
