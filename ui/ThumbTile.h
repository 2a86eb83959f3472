// One thumbnail tile: where a photo goes in the tile, how it is decoded at reduced size, and
// how the tile is drawn. Everything here is safe off the window thread (QImage only).
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>

namespace fenk {

inline constexpr int kTileWidth = 162;
inline constexpr int kTileHeight = 142;
// The box a photo is fitted into; the two remaining pixels take the shadow.
inline constexpr int kPhotoBoxWidth = 160;
inline constexpr int kPhotoBoxHeight = 140;

// Where a photo of width x height is drawn: fitted into the 160 x 140 box, kept in proportion,
// centred along the free direction, enlarged when small. The scale is computed in single
// precision and the products in double precision, then truncated, so an 800 x 600 photo lands
// at (0, 9) with 160 x 120 and a 100 x 400 photo at (62, 0) with 34 x 139.
QRect TileGeometry(uint32_t width, uint32_t height);

// The colour of shadow line k (1 inner, 2 outer) drawn from the base colour `base`.
QColor ShadowLineColor(QColor base, int k);

// A picture ready for its tile: the photo already scaled to `rect`'s size, or the fallback
// picture when the photo did not decode (`failed`). A null `image` leaves the tile white.
struct TilePicture {
  QImage image;
  QRect rect;
  bool failed = false;
};

// Decodes the file at `path` (format found from its contents) straight at the size of its tile
// rectangle, so JPEG photos decode at 1/2, 1/4 or 1/8 of their size; the full-size photo is
// never held. When it does not decode, the fallback picture takes its place.
TilePicture LoadTilePicture(const QString& path, const QImage& fallback);

// The fallback picture placed in a tile, for a file that does not decode.
TilePicture FallbackPicture(const QImage& fallback);
// A picture of a photo of `original` size (any smaller copy of it, scaled here) for its tile.
TilePicture FitToTile(const QImage& image, QSize original);
// True for a JPEG whose end is missing (false for any other file), which the decoder would fill
// with grey.
bool IsCutOffJpeg(const QString& path);

// Draws the 162 x 142 tile: white, then for a photo that decoded a two-line shadow right and
// below, the picture, and a one-pixel silver frame around it.
QImage DrawTile(const TilePicture& picture, QColor shadowBase);

}  // namespace fenk
