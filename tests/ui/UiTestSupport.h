// Helpers for the window tests: photo files made on the spot and waiting for the event loop.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <functional>

namespace fenk {
class CFenkView;
}

namespace fenk::test {

// A photo of `width` x `height` with a pattern (so JPEG has real work to do), saved in the
// format the suffix names; a .gif is always the 1 x 1 GIF below.
void WritePhoto(const QString& path, int width, int height, QColor colour = QColor(40, 120, 200));
// A 1 x 1 GIF (Qt reads GIF but does not write it).
void WriteTinyGif(const QString& path);
// A plain image of one colour.
void WriteSolid(const QString& path, int width, int height, QColor colour);

// Runs the event loop until `done` holds or `ms` milliseconds have passed.
bool WaitUntil(const std::function<bool()>& done, int ms = 20000);

// Shows `folder` and waits for its last tile; false when it did not come in time.
bool ShowAndWait(CFenkView& view, const QString& folder);

QString QPath(const std::string& path);

}  // namespace fenk::test
