// Making the tile of one photo file on the loader thread: from the desktop's shared thumbnail
// cache when it holds the photo as it is now, otherwise decoded at reduced size (and the cache
// brought up to date); or the fallback picture for a file that is not a whole photo. Safe off
// the window thread.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace fenk {

struct MadeTile {
  QImage tile;          // 162 x 142, 24-bit
  bool failed = false;  // the file did not decode: the tile shows the fallback picture
  QString key;          // the file's path and modification time, empty when it cannot be read
};

MadeTile MakeTile(const QString& path, const QImage& fallback, QColor shadowBase);

// Names a tile by its file and that file's modification time, so a changed photo gets a new one.
QString TileKey(const QString& path, qint64 modifiedMs);

}  // namespace fenk
