/*
 * Checks how a picture file becomes a thumbnail tile: TileGeometry fits a photo into a 160 x 140
 * box, LoadTilePicture decodes it to that size or hands back the fallback picture, and DrawTile
 * paints the result with shadow and frame onto a 162 x 142 image. The first tests feed numbers and
 * solid images straight into the geometry and drawing steps and compare exact values. The later
 * ones write files into a temporary folder, broken and cut-off ones among them, and load them from
 * there.
 */
#include <gtest/gtest.h>

#include <QImageReader>
#include <filesystem>

#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Pictures.h"
#include "ui/ThumbTile.h"

namespace fenk {
namespace {

using test::QPath;

struct GeometryCase {
  uint32_t width, height;
  QRect drawn;
};

TEST(ThumbTileTest, GeometryFitsTheBoxWithTheSinglePrecisionScale) {
  // Sizes and offsets are both cut to whole pixels, and the offset comes from the uncut size. For
  // 140 x 160 the scale is 140 / 160 = 0.875 and the width 122.5, drawn as 122; the left offset is
  // (160 - 122.5) / 2 = 18.75, so 18, where the cut width would give 19.
  const GeometryCase cases[] = {
      {1, 1, QRect(10, 0, 140, 140)},        // enlarged
      {160, 140, QRect(0, 0, 160, 140)},     // unscaled
      {320, 140, QRect(0, 35, 160, 70)},     // wide
      {800, 600, QRect(0, 9, 160, 120)},     // scale just above 0.2: the offset truncates to 9
      {100, 400, QRect(62, 0, 34, 139)},     // scale just below 0.35
      {140, 160, QRect(18, 0, 122, 140)},    // tall
      {8, 7, QRect(0, 0, 160, 140)},         // same proportion as the box: the width decides
      {2000, 1500, QRect(0, 10, 159, 119)},  // scale just below 0.08
      {30000, 1, QRect(0, 69, 159, 0)},      // a line too thin to draw
  };
  for (const GeometryCase& c : cases) {
    EXPECT_EQ(TileGeometry(c.width, c.height), c.drawn) << c.width << " x " << c.height;
  }
}

TEST(ThumbTileTest, ShadowLinesLightenTheBaseColourInThirds) {
  EXPECT_EQ(ShadowLineColor(QColor(0, 0, 0), 2), QColor(170, 170, 170));
  EXPECT_EQ(ShadowLineColor(QColor(0, 0, 0), 1), QColor(85, 85, 85));
  EXPECT_EQ(ShadowLineColor(QColor(105, 105, 105), 2), QColor(205, 205, 205));
  // Each channel is (255 * level + base * (3 - level)) / 3, rounded down: 64 gives 574 / 3 = 191
  // at level 2 and 383 / 3 = 127 at level 1.
  EXPECT_EQ(ShadowLineColor(QColor(64, 128, 200), 2), QColor(191, 212, 236));
  EXPECT_EQ(ShadowLineColor(QColor(64, 128, 200), 1), QColor(127, 170, 218));
  EXPECT_EQ(ShadowLineColor(QColor(255, 255, 255), 2), QColor(255, 255, 255));
}

// QImage::pixel returns the alpha byte too, 0xFF for an RGB32 image; it is masked off so that
// plain 24-bit constants compare equal.
QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

TEST(ThumbTileTest, APhotoGetsShadowPictureAndSilverFrame) {
  const QColor photo(200, 30, 30);
  QImage scaled(160, 120, QImage::Format_RGB32);
  scaled.fill(photo);
  const QImage tile = DrawTile({scaled, QRect(0, 9, 160, 120), false}, QColor(0, 0, 0));
  ASSERT_EQ(tile.size(), QSize(162, 142));
  // With a black base the shadow lines are the bare level colours: 170 is 0xAA for the outer line,
  // 85 is 0x55 for the inner one.
  const QRgb white = 0xFFFFFF, silver = 0xC0C0C0, outer = 0xAAAAAA, inner = 0x555555;
  EXPECT_EQ(At(tile, 0, 0), white);
  EXPECT_EQ(At(tile, 161, 141), white);
  // The photo fills columns 0 to 159 and rows 9 to 128, and the frame covers its outermost pixels
  // instead of lying around it.
  for (auto [x, y] : {std::pair{0, 9}, {159, 9}, {0, 128}, {159, 128}, {80, 9}, {0, 60}}) {
    EXPECT_EQ(At(tile, x, y), silver) << x << "," << y;
  }
  EXPECT_EQ(At(tile, 80, 60), photo.rgb() & 0xFFFFFF);
  // Inner line one pixel right of and below the photo, outer line one further.
  EXPECT_EQ(At(tile, 160, 60), inner);
  EXPECT_EQ(At(tile, 80, 129), inner);
  EXPECT_EQ(At(tile, 161, 60), outer);
  EXPECT_EQ(At(tile, 80, 130), outer);
  // The outlines start 2 and 3 pixels in from the photo's left edge.
  EXPECT_EQ(At(tile, 1, 130), white);
  EXPECT_EQ(At(tile, 2, 130), outer);
  EXPECT_EQ(At(tile, 1, 129), white);
  EXPECT_EQ(At(tile, 2, 129), outer);
  EXPECT_EQ(At(tile, 3, 129), inner);
  // The right side starts late in the same way: the outer line begins 2 rows below the photo's
  // top, at 9 + 2 = 11.
  EXPECT_EQ(At(tile, 161, 10), white);
  EXPECT_EQ(At(tile, 161, 11), outer);
}

TEST(ThumbTileTest, TheFallbackPictureHasNeitherShadowNorFrame) {
  const QImage error = ErrorPicture();
  ASSERT_EQ(error.size(), QSize(160, 140));
  const QImage tile = DrawTile({error, QRect(0, 0, 160, 140), true}, QColor(0, 0, 0));
  // QImage equality also compares the format, so both sides are brought to RGB32 first.
  EXPECT_EQ(tile.copy(0, 0, 160, 140).convertToFormat(QImage::Format_RGB32),
            error.convertToFormat(QImage::Format_RGB32));
  // The two extra columns on the right, where a photo's shadow would fall, stay white over the
  // full height.
  for (int y = 0; y < 142; ++y) {
    EXPECT_EQ(At(tile, 160, y), 0xFFFFFFu);
    EXPECT_EQ(At(tile, 161, y), 0xFFFFFFu);
  }
  EXPECT_EQ(At(tile, 0, 0), 0xFFFFFFu);  // no silver frame at the corner
  // Without any picture at all the tile stays white.
  QImage white(162, 142, QImage::Format_RGB32);
  white.fill(Qt::white);
  EXPECT_EQ(DrawTile({QImage(), QRect(), true}, QColor(0, 0, 0)), white);
}

TEST(ThumbTileTest, PhotosDecodeStraightAtTheirTileSize) {
  const std::string folder = test::MakeTempDir("decode");
  const QString big = QPath(folder + "/big.jpg");
  test::WritePhoto(big, 2000, 1500);
  const TilePicture picture = LoadTilePicture(big, ErrorPicture());
  EXPECT_FALSE(picture.failed);
  EXPECT_EQ(picture.rect, TileGeometry(2000, 1500));
  EXPECT_EQ(picture.image.size(), picture.rect.size());

  // The format comes from the contents, not the name.
  const QString pngNamedJpg = QPath(folder + "/really-a-png.jpg");
  test::WriteSolid(QPath(folder + "/tmp.png"), 1, 1, Qt::green);
  // WriteSolid lets the suffix choose the format, so the PNG is written under its own suffix and
  // only then renamed.
  std::filesystem::rename(folder + "/tmp.png", folder + "/really-a-png.jpg");
  const TilePicture tiny = LoadTilePicture(pngNamedJpg, ErrorPicture());
  EXPECT_FALSE(tiny.failed);
  EXPECT_EQ(tiny.rect, QRect(10, 0, 140, 140));
  EXPECT_EQ(tiny.image.size(), QSize(140, 140));
}

TEST(ThumbTileTest, FilesThatDoNotDecodeGetTheFallback) {
  const std::string folder = test::MakeTempDir("corrupt");
  static const char kCorrupt[] = "\xFF\xD8\xFF garbage, not a photo";
  // sizeof counts the closing zero of the literal, which is kept out of the file.
  test::WriteFile(folder + "/corrupt.jpg", std::string(kCorrupt, sizeof kCorrupt - 1));
  test::WriteFile(folder + "/empty.png", "");
  const QImage error = ErrorPicture();
  // missing.gif is not written above: a file that cannot be opened must end the same way as one
  // that cannot be decoded.
  for (const char* name : {"corrupt.jpg", "empty.png", "missing.gif"}) {
    const TilePicture picture = LoadTilePicture(QPath(folder + "/" + name), error);
    EXPECT_TRUE(picture.failed) << name;
    EXPECT_EQ(picture.image, error) << name;
    EXPECT_EQ(picture.rect, QRect(0, 0, 160, 140)) << name;
  }
  // Without a fallback the failure is still reported, only with a null image, which DrawTile
  // leaves as a white tile.
  const TilePicture noFallback = LoadTilePicture(QPath(folder + "/corrupt.jpg"), QImage());
  EXPECT_TRUE(noFallback.failed);
  EXPECT_TRUE(noFallback.image.isNull());
}

TEST(ThumbTileTest, AJpegIsCutOffWhenItsEndMarkerIsMissing) {
  const std::string folder = test::MakeTempDir("cut");
  test::WritePhoto(QPath(folder + "/whole.jpg"), 1200, 900);
  const std::string whole = test::ReadFile(folder + "/whole.jpg");
  ASSERT_GT(whole.size(), 1000u);
  struct Case {
    const char* name;
    std::string bytes;
    bool cutOff;
  };
  const Case cases[] = {
      {"whole.jpg", whole, false},
      {"half.jpg", whole.substr(0, whole.size() / 2), true},
      {"last-byte-gone.jpg", whole.substr(0, whole.size() - 1), true},
      // Some cameras write data after the end marker.
      {"trailer.jpg", whole + std::string(300, '\0'), false},
      // Only JPEGs are judged so: any other file is left to its decoder.
      {"text.jpg", "no marker at all", false},
      {"empty.jpg", "", false},
  };
  for (const Case& c : cases) {
    const QString path = QPath(folder + "/" + c.name);
    test::WriteFile(path.toStdString(), c.bytes);
    EXPECT_EQ(IsCutOffJpeg(path), c.cutOff) << c.name;
  }
  // The files from the loop are still on disk. Half a photo counts as failed, while bytes after
  // the end marker do no harm.
  EXPECT_TRUE(LoadTilePicture(QPath(folder + "/half.jpg"), ErrorPicture()).failed);
  EXPECT_FALSE(LoadTilePicture(QPath(folder + "/trailer.jpg"), ErrorPicture()).failed);
}

}  // namespace
}  // namespace fenk
