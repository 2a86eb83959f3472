/*
 * Writes picture files through QImage::save, or byte by byte for GIF, and lets a test wait for a
 * view while events are processed. ShowAndWait builds on WaitUntil for this. A failed save is a
 * fatal failure but ends only the helper, so the calling test runs on.
 */
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <QPainter>
#include <QTest>

#include "tests/support/TestEnvironment.h"
#include "ui/FenkView.h"

namespace fenk::test {

void WritePhoto(const QString& path, int width, int height, QColor colour) {
  if (path.endsWith(".gif")) {
    WriteTinyGif(path);
    return;
  }
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QPainter painter(&image);
  // The seed depends on the size alone, so two photos of the same size carry the same pattern.
  uint32_t seed = uint32_t(width * 7919 + height);
  for (int y = 0; y < height; y += 16) {
    for (int x = 0; x < width; x += 16) {
      seed = seed * 1664525u + 1013904223u;
      painter.fillRect(x, y, 16, 16, QColor::fromRgb(seed | 0xFF000000u));
    }
  }
  painter.end();
  ASSERT_TRUE(image.save(path)) << path.toStdString();
}

void WriteTinyGif(const QString& path) {
  // One red pixel: header, screen with a two-colour table, one image, LZW data, trailer.
  static const unsigned char kGif[] = {'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01,
                                       0x00, 0x80, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00,
                                       0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
                                       0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
  test::WriteFile(path.toStdString(),
                  std::string(reinterpret_cast<const char*>(kGif), sizeof kGif));
}

void WriteSolid(const QString& path, int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(path)) << path.toStdString();
}

bool WaitUntil(const std::function<bool()>& done, int ms) { return QTest::qWaitFor(done, ms); }

bool ShowAndWait(CFenkView& view, const QString& folder) {
  bool loaded = false;
  // Connected before the folder is shown, so a signal sent during that call is not missed. The
  // lambda writes to a local, so the connection is cut before returning, after a timeout as well.
  auto connection = QObject::connect(&view, &CFenkView::albumLoaded, [&loaded] { loaded = true; });
  const bool shown = view.ShowAlbumFolder(folder);
  const bool ok = shown && WaitUntil([&] { return loaded; });
  QObject::disconnect(connection);
  return ok;
}

QString QPath(const std::string& path) { return QString::fromStdString(path); }

}  // namespace fenk::test
