// Thumbnails at album sizes of thousands: the time to the first screen of tiles with a cold and a
// warm thumbnail cache, the rate of making every tile cold while scrolling end to end, the
// resident memory that adds, and vipsthumbnail making the same 256 px thumbnails of the same
// files in one process. The photos (2000 x 1500 JPEGs) and the thumbnail cache live in a
// scratch folder of this run. Ends with one JSON line of the figures.
//
//   fenk_thumb_scale_bench [--photos N] [--rounds R]   (defaults 2000 and 3)
//
// Figures are min and median over the rounds (for rates: max and median); the JSON line holds
// the medians.
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QPixmapCache>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/FenkDoc.h"
#include "ui/FenkView.h"

namespace {

// Soft gradients and shapes with a little grain: JPEG sizes like a camera's at this size.
QByteArray MakeJpeg(int seed) {
  QImage image(2000, 1500, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, image.width(), image.height());
  sky.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 120, 230));
  sky.setColorAt(1, QColor::fromHsv(seed * 53 % 360, 200, 90));
  painter.fillRect(image.rect(), sky);
  QRandomGenerator random{quint32(seed)};
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < 60; ++i) {
    painter.setBrush(QColor::fromRgb(random.generate() | 0xFF000000u));
    painter.drawEllipse(QPoint(random.bounded(2000), random.bounded(1500)), random.bounded(20, 330),
                        random.bounded(20, 250));
  }
  painter.end();
  for (int y = 0; y < image.height(); y += 2) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); x += 3) {
      line[x] ^= random.generate() & 0x00070707u;
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpg");
  writer.setQuality(85);
  writer.write(image);
  return bytes;
}

// A few distinct photos, each written to many files: every file is decoded all the same.
QString MakeAlbum(const QString& folder, int photos) {
  QDir().mkpath(folder);
  std::vector<QByteArray> pictures;
  for (int seed = 1; seed <= 8; ++seed) {
    pictures.push_back(MakeJpeg(seed));
  }
  for (int i = 0; i < photos; ++i) {
    QFile file(folder + QString("/photo-%1.jpg").arg(i, 5, 10, QChar('0')));
    if (!file.open(QIODevice::WriteOnly) || file.write(pictures[size_t(i) % pictures.size()]) < 0) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
      std::exit(1);
    }
  }
  return folder;
}

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

bool WaitFor(const std::function<bool()>& done, int ms = 600000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) {
      return false;
    }
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  return true;
}

// Checked every few milliseconds while the loader works, so it starts at the first row in view:
// a walk from the top would take the window thread's time from the loader far down the album.
bool RowsInViewMade(const fenk::CFenkView& view) {
  const fenk::CThumbModel& thumbs = view.Thumbs();
  const QRect area = view.viewport()->rect();
  int first = -1;
  for (int y = 0; y < area.height() && first < 0; y += 8) {
    for (int x = 0; x < area.width() && first < 0; x += 8) {
      const QModelIndex at = view.indexAt(QPoint(x, y));
      if (at.isValid()) {
        first = std::max(0, at.row() - 16);  // more than a grid line before it
      }
    }
  }
  first = std::max(first, 0);
  bool any = false;
  for (int row = first; row < thumbs.rowCount(); ++row) {
    const QRect cell = view.visualRect(view.model()->index(row, 0));
    if (cell.top() > area.bottom()) {
      break;
    }
    if (cell.intersects(area)) {
      any = true;
      if (!thumbs.HasTile(row)) {
        return false;
      }
    }
  }
  return any;
}

struct Window {
  fenk::CFenkDoc doc;
  std::unique_ptr<fenk::CFenkView> view;
  Window() : view(std::make_unique<fenk::CFenkView>(&doc)) {
    view->resize(1000, 700);
    view->show();
    QApplication::processEvents();
  }
};

// From the request to every row in view holding its tile.
double FirstScreenMs(Window& window, const QString& folder, int photos) {
  QElapsedTimer timer;
  timer.start();
  window.view->ShowAlbumFolder(folder);
  if (!WaitFor([&] {
        return window.view->Thumbs().rowCount() == photos && RowsInViewMade(*window.view);
      })) {
    std::fprintf(stderr, "the first screen did not come\n");
    std::exit(1);
  }
  return double(timer.nsecsElapsed()) / 1e6;
}

// Scrolls a screen at a time from the top to the end, each time once the rows in view are made.
double ScrollEndToEndSeconds(Window& window) {
  QScrollBar* bar = window.view->verticalScrollBar();
  QElapsedTimer timer;
  timer.start();
  const int step = std::max(1, window.view->viewport()->height());
  for (int value = 0;; value += step) {
    bar->setValue(std::min(value, bar->maximum()));
    if (!WaitFor([&] { return RowsInViewMade(*window.view); })) {
      std::fprintf(stderr, "tiles stopped coming at %d\n", value);
      std::exit(1);
    }
    if (value >= bar->maximum()) {
      break;
    }
  }
  return double(timer.nsecsElapsed()) / 1e9;
}

double Min(std::vector<double> values) { return *std::min_element(values.begin(), values.end()); }
double Max(std::vector<double> values) { return *std::max_element(values.begin(), values.end()); }
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double VipsPerSecond(const QString& folder, const QString& out, int photos) {
  if (std::system("command -v vipsthumbnail >/dev/null 2>&1") != 0) {
    std::fprintf(stderr, "vipsthumbnail is missing (scripts/setup bench installs libvips-tools)\n");
    return -1;
  }
  QDir().mkpath(out);
  const std::string command =
      ("cd '" + folder + "' && vipsthumbnail --size 256x256 -o '" + out + "/%s.png' photo-*.jpg")
          .toStdString();
  QElapsedTimer timer;
  timer.start();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "vipsthumbnail failed\n");
    return -1;
  }
  return photos / (double(timer.nsecsElapsed()) / 1e9);
}

}  // namespace

int main(int argc, char** argv) {
  int photos = 2000;
  int rounds = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--photos") == 0 && i + 1 < argc) {
      photos = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--photos N] [--rounds R]\n", argv[0]);
      return 2;
    }
  }
  if (photos < 1 || rounds < 1) {
    std::fprintf(stderr, "--photos and --rounds want a positive count\n");
    return 2;
  }
  QTemporaryDir scratch(QDir::tempPath() + "/fenk-thumb-bench-XXXXXX");
  const QString cache = scratch.path() + "/cache";
  // The run's own thumbnail cache: the user's is neither read nor filled.
  ::setenv("XDG_CACHE_HOME", cache.toLocal8Bit().constData(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);

  const QString folder = MakeAlbum(scratch.path() + "/album", photos);
  std::printf("%d photos of 2000 x 1500 in %s\n", photos, qPrintable(folder));

  // Rounds interleaved, the order of Fenk and vipsthumbnail rotated from one round to the next;
  // each round starts from an empty thumbnail cache.
  std::vector<double> coldMs, warmMs, perSecond, vips;
  double growth = 0;
  for (int round = 0; round < rounds; ++round) {
    const auto fenkRound = [&] {
      QPixmapCache::clear();
      QDir(cache).removeRecursively();
      {
        Window window;
        const double before = ResidentMiB();
        coldMs.push_back(FirstScreenMs(window, folder, photos));
        // Every tile, cold: the first screen's cache entries are removed again first.
        window.view->StopThumbLoader();
        QPixmapCache::clear();
        QDir(cache).removeRecursively();
        Window fresh;
        fresh.view->ShowAlbumFolder(folder);
        WaitFor([&] { return fresh.view->Thumbs().rowCount() == photos; });
        perSecond.push_back(photos / ScrollEndToEndSeconds(fresh));
        if (round == 0) {
          growth = ResidentMiB() - before;  // later rounds find the memory the first one left
        }
      }
      // Warm: the thumbnail cache holds every photo; a new window, so no pixmap is held.
      QPixmapCache::clear();
      Window window;
      warmMs.push_back(FirstScreenMs(window, folder, photos));
    };
    const auto vipsRound = [&] {
      const QString out = scratch.path() + "/vips";
      QDir(out).removeRecursively();
      const double rate = VipsPerSecond(folder, out, photos);
      if (rate > 0) {
        vips.push_back(rate);
      }
    };
    if (round % 2 == 0) {
      fenkRound();
      vipsRound();
    } else {
      vipsRound();
      fenkRound();
    }
  }

  std::printf("%d rounds, min / median\n", rounds);
  std::printf("first screen, cold cache:   %8.1f / %8.1f ms\n", Min(coldMs), Median(coldMs));
  std::printf("first screen, warm cache:   %8.1f / %8.1f ms\n", Min(warmMs), Median(warmMs));
  // For rates the best is the highest.
  std::printf("every tile, cold, scrolled: %8.1f / %8.1f photos/s\n", Max(perSecond),
              Median(perSecond));
  if (!vips.empty()) {
    std::printf("vipsthumbnail, 256 px:      %8.1f / %8.1f photos/s\n", Max(vips), Median(vips));
    std::printf("Fenk / vipsthumbnail, medians: %.2f\n", Median(perSecond) / Median(vips));
  }
  std::printf("resident growth, first round: %6.1f MB\n", growth);
  std::printf(
      "{\"photos\": %d, \"first_screen_cold_ms\": %.1f, \"first_screen_warm_ms\": %.1f, "
      "\"all_tiles_cold_per_s\": %.1f, \"vips_per_s\": %s, \"rss_growth_mb\": %.1f}\n",
      photos, Median(coldMs), Median(warmMs), Median(perSecond),
      vips.empty() ? "null" : QByteArray::number(Median(vips), 'f', 1).constData(), growth);
  return 0;
}
