// Photos the site serves as WebP get thumbnails, whatever their names say: a WebP saved under
// the ".jpg" name the page gave, and a JPEG under ".webp".
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Pictures.h"
#include "ui/ThumbTile.h"

namespace fenk {
namespace {

using test::QPath;

QImage Gradient(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 90));
    }
  }
  return image;
}

TEST(WebpThumbnailTest, ThumbnailsAreReadByContentWhateverTheName) {
  // The set-up installs the image-format plugins; without them WebP has no reader at all.
  ASSERT_TRUE(QImageReader::supportedImageFormats().contains("webp"));
  const std::string folder = test::MakeTempDir("webp");
  const struct {
    const char* name;
    const char* format;
  } cases[] = {{"p2001.jpg", "webp"}, {"p2002.webp", "webp"}, {"p2003.webp", "jpeg"}};
  for (const auto& c : cases) {
    const QString path = QPath(folder + "/" + c.name);
    QImageWriter writer(path, c.format);
    ASSERT_TRUE(writer.write(Gradient(400, 300))) << c.name;
    const TilePicture picture = LoadTilePicture(path, ErrorPicture());
    EXPECT_FALSE(picture.failed) << c.name;
    EXPECT_EQ(picture.rect, TileGeometry(400, 300)) << c.name;
    EXPECT_EQ(picture.image.size(), picture.rect.size()) << c.name;
  }
}

}  // namespace
}  // namespace fenk
