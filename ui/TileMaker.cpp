#include "ui/TileMaker.h"

#include <QFileInfo>
#include <QImageReader>
#include <optional>

#include "ui/SharedThumbCache.h"
#include "ui/ThumbTile.h"

namespace fenk {
namespace {

constexpr int kFastDecodeQuality = 49;

// Decodes the photo at the shared cache's size (never enlarged). A JPEG decodes straight at a
// fraction of its size, so the full-size photo is never held.
std::optional<SharedThumb> DecodeLarge(const QString& path) {
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  // Below 50 the JPEG reader skips smoothing the colour planes while it enlarges them and takes
  // the fast transform: a fifth less time, and nothing that shows once the photo is at a quarter
  // of its size or less.
  reader.setQuality(kFastDecodeQuality);
  const QSize box(kSharedThumbSize, kSharedThumbSize);
  SharedThumb thumb;
  thumb.original = reader.size();
  if (thumb.original.isValid() && !thumb.original.isEmpty()) {
    QSize target = thumb.original;
    if (target.width() > box.width() || target.height() > box.height()) {
      target = target.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
      reader.setScaledSize(target);
    }
    thumb.image = reader.read();
  } else {
    // The format cannot tell its size before decoding: decode whole, then scale.
    QImage whole = reader.read();
    if (whole.isNull()) {
      return std::nullopt;
    }
    thumb.original = whole.size();
    thumb.image = whole.width() > box.width() || whole.height() > box.height()
                      ? whole.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                      : std::move(whole);
  }
  if (thumb.image.isNull() || IsCutOffJpeg(path)) {
    return std::nullopt;
  }
  return thumb;
}

}  // namespace

void SaveThumb(const UnsavedThumb& unsaved) {
  // A cache that cannot be written costs nothing: the tile is made all the same.
  WriteSharedThumb(unsaved.path, unsaved.mtime, unsaved.thumb);
}

QString TileKey(const QString& path, qint64 modifiedMs) {
  return QStringLiteral("fenk-tile:%1:%2").arg(modifiedMs).arg(path);
}

MadeTile MakeTile(const QString& path, const QImage& fallback, QColor shadowBase, bool saveLater) {
  MadeTile made;
  const QFileInfo info(path);
  TilePicture picture;
  if (!info.exists()) {
    picture = FallbackPicture(fallback);
  } else {
    const QDateTime modified = info.lastModified();
    made.key = TileKey(path, modified.toMSecsSinceEpoch());
    const qint64 mtime = modified.toSecsSinceEpoch();
    std::optional<SharedThumb> thumb = ReadSharedThumb(path, mtime);
    if (!thumb) {
      thumb = DecodeLarge(path);
      if (thumb && saveLater) {
        made.unsaved = UnsavedThumb{path, mtime, *thumb};
      } else if (thumb) {
        SaveThumb({path, mtime, *thumb});
      }
    }
    picture = thumb ? FitToTile(thumb->image, thumb->original) : FallbackPicture(fallback);
  }
  made.failed = picture.failed;
  made.tile = DrawTile(picture, shadowBase).convertToFormat(QImage::Format_RGB888);
  return made;
}

}  // namespace fenk
