// Thumbnails of big albums: how fast the view tiles a folder of 200 photos of 2000 x 1500, beside
// vipsthumbnail making 160 x 140 thumbnails of the same folder in the same run, and how much
// memory the view holds for 2,000 photos. The photos are made here, once per run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>

#include "ui/FenkDoc.h"
#include "ui/FenkView.h"
#include "ui/Pictures.h"
#include "ui/ThumbTile.h"

namespace {

constexpr int kAlbumPhotos = 200;
constexpr int kMemoryPhotos = 2000;

QTemporaryDir& Scratch() {
  static QTemporaryDir dir(QDir::tempPath() + "/fenk-ui-bench-XXXXXX");
  return dir;
}

// Something like a photo: soft gradients, shapes and some grain, so JPEG sizes are realistic.
QImage MakePhoto(int width, int height, int seed) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, width, height);
  sky.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 120, 230));
  sky.setColorAt(1, QColor::fromHsv(seed * 53 % 360, 200, 90));
  painter.fillRect(image.rect(), sky);
  QRandomGenerator random{quint32(seed)};
  painter.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 60; ++i) {
    painter.setBrush(QColor::fromRgb(random.generate() | 0xFF000000u));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(random.bounded(width), random.bounded(height)),
                        random.bounded(20, width / 6), random.bounded(20, height / 6));
  }
  painter.end();
  for (int y = 0; y < height; y += 2) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; x += 3) {
      line[x] ^= random.generate() & 0x00070707u;
    }
  }
  return image;
}

QString MakeAlbum(const char* name, int count, int width, int height) {
  const QString folder = Scratch().path() + "/" + name;
  QDir().mkpath(folder);
  for (int i = 0; i < count; ++i) {
    QImageWriter writer(folder + QString("/photo-%1.jpg").arg(i, 4, 10, QChar('0')), "jpg");
    writer.setQuality(85);
    // A handful of distinct pictures, copied: the decoder works the same on each file.
    static std::map<std::pair<int, int>, std::vector<QImage>> cache;
    auto& pictures = cache[{width, height}];
    if (pictures.size() < 8) {
      pictures.push_back(MakePhoto(width, height, int(pictures.size()) + 1));
    }
    writer.write(pictures[size_t(i) % pictures.size()]);
  }
  return folder;
}

const QString& BigAlbum() {
  static const QString folder = MakeAlbum("big", kAlbumPhotos, 2000, 1500);
  return folder;
}

bool ShowAndWait(fenk::CFenkView& view, const QString& folder) {
  // The last tile is always delivered through the event loop, never inside ShowAlbumFolder.
  QEventLoop loop;
  auto connection =
      QObject::connect(&view, &fenk::CFenkView::albumLoaded, &loop, &QEventLoop::quit);
  const bool shown = view.ShowAlbumFolder(folder);
  if (shown) {
    loop.exec();
  }
  QObject::disconnect(connection);
  return shown;
}

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The whole road: scan, decode at reduced size, draw the tile, hand it to the list.
void BM_ViewTilesAlbum(benchmark::State& state) {
  const QString& folder = BigAlbum();
  fenk::CFenkDoc doc;
  fenk::CFenkView view(&doc);
  view.resize(1000, 700);
  view.show();
  for (auto _ : state) {
    if (!ShowAndWait(view, folder) || view.Thumbs().rowCount() != kAlbumPhotos) {
      state.SkipWithError("the album did not load");
      return;
    }
  }
  state.counters["photos_per_s"] =
      benchmark::Counter(double(kAlbumPhotos), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ViewTilesAlbum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same folder through vipsthumbnail (shrink-on-load as well), 160 x 140 boxes.
void BM_VipsThumbnailAlbum(benchmark::State& state) {
  const QString& folder = BigAlbum();
  if (std::system("command -v vipsthumbnail >/dev/null 2>&1") != 0) {
    state.SkipWithError("vipsthumbnail is missing (scripts/setup bench installs libvips-tools)");
    return;
  }
  const QString out = Scratch().path() + "/vips-out";
  QDir().mkpath(out);
  const std::string command =
      ("vipsthumbnail --size 160x140 -o '" + out + "/%s.jpg' '" + folder + "'/*.jpg").toStdString();
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("vipsthumbnail failed");
      return;
    }
  }
  state.counters["photos_per_s"] =
      benchmark::Counter(double(kAlbumPhotos), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_VipsThumbnailAlbum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One photo: decoded at its tile size, against decoded whole and then scaled.
void BM_DecodeAtTileSize(benchmark::State& state) {
  const QString path = BigAlbum() + "/photo-0000.jpg";
  const QImage fallback = fenk::ErrorPicture();
  for (auto _ : state) {
    benchmark::DoNotOptimize(fenk::LoadTilePicture(path, fallback));
  }
}
BENCHMARK(BM_DecodeAtTileSize)->Unit(benchmark::kMillisecond);

void BM_DecodeWholeThenScale(benchmark::State& state) {
  const QString path = BigAlbum() + "/photo-0000.jpg";
  for (auto _ : state) {
    const QImage whole(path);
    benchmark::DoNotOptimize(
        whole.scaled(159, 119, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  }
}
BENCHMARK(BM_DecodeWholeThenScale)->Unit(benchmark::kMillisecond);

// What the view keeps for 2,000 photos: resident memory before and after the album is shown.
void BM_ViewMemory2000Photos(benchmark::State& state) {
  static const QString folder = MakeAlbum("many", kMemoryPhotos, 800, 600);
  fenk::CFenkDoc doc;
  fenk::CFenkView view(&doc);
  view.resize(1000, 700);
  view.show();
  QApplication::processEvents();
  double before = 0, after = 0;
  for (auto _ : state) {
    before = ResidentMiB();
    if (!ShowAndWait(view, folder) || view.Thumbs().rowCount() != kMemoryPhotos) {
      state.SkipWithError("the album did not load");
      return;
    }
    QApplication::processEvents();  // paint what is visible
    after = ResidentMiB();
  }
  qint64 tileBytes = 0;
  for (int row = 0; row < view.Thumbs().rowCount(); ++row) {
    tileBytes += view.Thumbs().Item(row).tile.sizeInBytes();
  }
  state.counters["rss_growth_MiB"] = after - before;
  state.counters["rss_total_MiB"] = after;
  state.counters["tiles_MiB"] = double(tileBytes) / (1024.0 * 1024.0);
  state.counters["KiB_per_photo"] = (after - before) * 1024.0 / kMemoryPhotos;
}
BENCHMARK(BM_ViewMemory2000Photos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Tiles are stored in the desktop's thumbnail cache: this run's own, in its scratch folder.
  ::setenv("XDG_CACHE_HOME", (Scratch().path() + "/cache").toLocal8Bit().constData(), 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
