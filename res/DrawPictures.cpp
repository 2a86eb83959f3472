// Draws the program's own pictures into res/pictures/. The PNG files are committed, so the
// build never runs this; run it (`cmake --build build --target pictures`) after changing a drawing.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

QImage Transparent(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// Five-pointed star around (cx, cy).
QPolygonF Star(double cx, double cy, double outer, double inner) {
  QPolygonF star;
  for (int i = 0; i < 10; ++i) {
    const double radius = (i % 2 == 0) ? outer : inner;
    const double angle = -M_PI / 2 + i * M_PI / 5;
    star << QPointF(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
  }
  return star;
}

// The root of the album tree: a blue folder with a white star.
QImage FolderWithStar() {
  QImage image = Transparent(22, 22);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor edge(22, 72, 150);
  QPainterPath back;
  back.moveTo(1.5, 4.5);
  back.lineTo(8.5, 4.5);
  back.lineTo(10.5, 6.5);
  back.lineTo(20.5, 6.5);
  back.lineTo(20.5, 18.5);
  back.lineTo(1.5, 18.5);
  back.closeSubpath();
  p.setPen(QPen(edge, 1));
  p.setBrush(QColor(58, 120, 205));
  p.drawPath(back);
  QLinearGradient front(0, 8, 0, 19);
  front.setColorAt(0, QColor(110, 170, 240));
  front.setColorAt(1, QColor(48, 110, 200));
  p.setBrush(front);
  p.drawRect(QRectF(1.5, 8.5, 19, 10));
  p.setPen(QPen(QColor(30, 80, 160), 0.6));
  p.setBrush(Qt::white);
  p.drawPolygon(Star(11, 13.6, 4.6, 1.9));
  return image;
}

// An album: a dark grey book with a blue ribbon bookmark.
QImage BookWithRibbon() {
  QImage image = Transparent(22, 22);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Pages, seen at the bottom and right edges.
  p.setPen(QPen(QColor(120, 120, 120), 1));
  p.setBrush(QColor(245, 243, 236));
  p.drawRoundedRect(QRectF(5.5, 3.5, 14, 17), 1.2, 1.2);
  // Cover and spine.
  p.setPen(QPen(QColor(30, 30, 30), 1));
  p.setBrush(QColor(78, 78, 82));
  p.drawRoundedRect(QRectF(3.5, 1.5, 14, 17), 1.2, 1.2);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(50, 50, 54));
  p.drawRect(QRectF(4, 2, 3, 16));
  // A light label on the cover.
  p.setBrush(QColor(150, 150, 155));
  p.drawRect(QRectF(9, 5, 6, 2));
  // The ribbon: hangs from the top edge and ends in a notch below the book.
  QPolygonF ribbon;
  ribbon << QPointF(12, 1) << QPointF(15, 1) << QPointF(15, 21) << QPointF(13.5, 19.2)
         << QPointF(12, 21);
  p.setPen(QPen(QColor(15, 60, 150), 0.7));
  p.setBrush(QColor(40, 110, 230));
  p.drawPolygon(ribbon);
  return image;
}

// The stand-in for a photo that does not decode: "Error" in coloured letters on white.
QImage ErrorPicture() {
  QImage image(160, 140, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont font("DejaVu Sans");
  font.setBold(true);
  font.setPixelSize(34);
  p.setFont(font);
  const QString word = QStringLiteral("Error");
  const QColor colours[] = {QColor(220, 30, 40), QColor(240, 140, 0), QColor(40, 160, 60),
                            QColor(30, 100, 220), QColor(150, 50, 190)};
  const QFontMetricsF metrics(font);
  double x = (160 - metrics.horizontalAdvance(word)) / 2;
  const double baseline = (140 + metrics.ascent() - metrics.descent()) / 2;
  for (int i = 0; i < word.size(); ++i) {
    const QString letter = word.mid(i, 1);
    QPainterPath path;
    path.addText(QPointF(x, baseline), font, letter);
    p.setPen(QPen(colours[i].darker(150), 1));
    p.setBrush(colours[i]);
    p.drawPath(path);
    x += metrics.horizontalAdvance(letter);
  }
  return image;
}

bool Save(const QImage& image, const QString& folder, const char* name) {
  const QString path = folder + "/" + QString::fromLatin1(name);
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("wrote %s\n", qPrintable(path));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const bool ok = Save(FolderWithStar(), folder, "folder-star.png") &&
                  Save(BookWithRibbon(), folder, "book-ribbon.png") &&
                  Save(ErrorPicture(), folder, "error.png");
  return ok ? 0 : 1;
}
