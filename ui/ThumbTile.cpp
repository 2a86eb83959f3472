#include "ui/ThumbTile.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <algorithm>

namespace fenk {
namespace {

const QColor kSilver(192, 192, 192);

// A one-pixel outline just inside the rectangle from (left, top) to (right, bottom), both
// exclusive on the far side.
void FrameRect(QPainter& painter, int left, int top, int right, int bottom, const QColor& colour) {
  if (right <= left || bottom <= top) {
    return;
  }
  painter.fillRect(left, top, right - left, 1, colour);
  painter.fillRect(left, bottom - 1, right - left, 1, colour);
  painter.fillRect(left, top, 1, bottom - top, colour);
  painter.fillRect(right - 1, top, 1, bottom - top, colour);
}

}  // namespace

// The decoder fills what is missing from a cut-off JPEG with grey and calls it a success; a JPEG
// is whole when its end marker is there. Compressed data never holds that marker (its 0xFF
// bytes are followed by 0x00 or a restart marker), so it is looked for in the file's tail only,
// which lets data that some cameras append after the end pass.
bool IsCutOffJpeg(const QString& path) {
  constexpr qint64 kTail = 64 * 1024;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return true;
  }
  if (!file.peek(2).startsWith(QByteArrayLiteral("\xFF\xD8"))) {
    return false;  // not a JPEG at all
  }
  const qint64 size = file.size();
  if (size > kTail && !file.seek(size - kTail)) {
    return true;
  }
  return !file.read(kTail).contains(QByteArrayLiteral("\xFF\xD9"));
}

TilePicture FallbackPicture(const QImage& fallback) {
  TilePicture picture;
  picture.failed = true;
  if (!fallback.isNull()) {
    picture.rect = TileGeometry(uint32_t(fallback.width()), uint32_t(fallback.height()));
    picture.image = fallback;
  }
  return picture;
}

TilePicture FitToTile(const QImage& image, QSize original) {
  const QRect rect = TileGeometry(uint32_t(std::max(original.width(), 1)),
                                  uint32_t(std::max(original.height(), 1)));
  const QSize target(std::max(rect.width(), 1), std::max(rect.height(), 1));
  if (image.size() == target) {
    return {image, rect, false};
  }
  return {image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), rect, false};
}

QRect TileGeometry(uint32_t width, uint32_t height) {
  const float w = float(width);
  const float h = float(height);
  const float sx = float(kPhotoBoxWidth) / w;
  const float sy = float(kPhotoBoxHeight) / h;
  float scale = sx;
  int x0 = 0;
  int y0 = 0;
  if (sx > sy) {
    scale = sy;
    x0 = int((kPhotoBoxWidth - double(w) * double(scale)) * 0.5);
  } else {
    y0 = int((kPhotoBoxHeight - double(h) * double(scale)) * 0.5);
  }
  return QRect(x0, y0, int(double(w) * double(scale)), int(double(h) * double(scale)));
}

QColor ShadowLineColor(QColor base, int k) {
  auto part = [k](int b) {
    const float step = float(255 - b) / 3.0f;
    return (b + int(double(k) * double(step))) & 0xFF;
  };
  return QColor(part(base.red()), part(base.green()), part(base.blue()));
}

TilePicture LoadTilePicture(const QString& path, const QImage& fallback) {
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) {
    // The format cannot tell its size before decoding: decode whole, then scale.
    QImage whole = reader.read();
    if (whole.isNull()) {
      return FallbackPicture(fallback);
    }
    const QRect rect = TileGeometry(uint32_t(whole.width()), uint32_t(whole.height()));
    const QSize target(std::max(rect.width(), 1), std::max(rect.height(), 1));
    return {whole.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), rect, false};
  }
  const QRect rect = TileGeometry(uint32_t(size.width()), uint32_t(size.height()));
  reader.setScaledSize(QSize(std::max(rect.width(), 1), std::max(rect.height(), 1)));
  QImage scaled = reader.read();
  if (scaled.isNull() || IsCutOffJpeg(path)) {
    return FallbackPicture(fallback);
  }
  return {std::move(scaled), rect, false};
}

QImage DrawTile(const TilePicture& picture, QColor shadowBase) {
  QImage tile(kTileWidth, kTileHeight, QImage::Format_RGB32);
  tile.fill(Qt::white);
  if (picture.image.isNull()) {
    return tile;
  }
  QPainter painter(&tile);
  const QRect& r = picture.rect;
  if (!picture.failed) {
    for (int k = 2; k >= 1; --k) {
      FrameRect(painter, r.x() + 4 - k, r.y() + 4 - k, r.x() + r.width() + k,
                r.y() + r.height() + k, ShadowLineColor(shadowBase, k));
    }
  }
  if (!r.isEmpty()) {
    if (picture.image.size() == r.size()) {
      painter.drawImage(r.topLeft(), picture.image);
    } else {
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(r, picture.image);
    }
  }
  if (!picture.failed) {
    FrameRect(painter, r.x(), r.y(), r.x() + r.width(), r.y() + r.height(), kSilver);
  }
  return tile;
}

}  // namespace fenk
