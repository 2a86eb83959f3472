// Making the tile of one photo file on the loader thread: from the desktop's shared thumbnail
// cache when it holds the photo as it is now, otherwise decoded at reduced size (and the cache
// brought up to date); or the fallback picture for a file that is not a whole photo. Safe off
// the window thread.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <optional>

#include "ui/SharedThumbCache.h"

namespace fenk {

// A thumbnail decoded for the shared cache and not written to it yet.
struct UnsavedThumb {
  QString path;  // the photo
  qint64 mtime = 0;
  SharedThumb thumb;
};

struct MadeTile {
  QImage tile;          // 162 x 142, 24-bit
  bool failed = false;  // the file did not decode: the tile shows the fallback picture
  QString key;          // the file's path and modification time, empty when it cannot be read
  std::optional<UnsavedThumb> unsaved;  // what the cache still lacks, when saving was put off
};

// With `saveLater`, a newly decoded thumbnail is handed back in `unsaved` instead of being
// written to the shared cache: writing it takes about as long as decoding, and the rows in view
// are wanted first.
MadeTile MakeTile(const QString& path, const QImage& fallback, QColor shadowBase,
                  bool saveLater = false);
void SaveThumb(const UnsavedThumb& unsaved);

// Names a tile by its file and that file's modification time, so a changed photo gets a new one.
QString TileKey(const QString& path, qint64 modifiedMs);

}  // namespace fenk
