// Draws the main window's own pictures into res/pictures/: the toolbar images (normal, hot and
// disabled strips of six 22 x 22 images), the 87 x 22 toolbar picture, the about box banner, the
// application icon in the usual hicolor sizes, the settings dialog's page icons and the two pane
// icons. The PNG files are committed, so the build never runs this; run it
// (`cmake --build build --target app-pictures`) after changing a drawing.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QString>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// A new QImage holds uninitialised pixels, so without the fill whatever a drawing leaves unpainted
// would show garbage.
QImage Transparent(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// The colours of one state of the toolbar images.
struct Ink {
  QColor arrowTop, arrowBottom, arrowEdge;
  QColor cross, crossEdge;
  QColor gear, gearEdge;
  QColor person, personEdge;
  QColor tray;
};

// The values go to the fields of Ink by position: three for the arrow, two each for cross, gear
// and person, then the tray. Reordering the fields without reordering both tables would silently
// swap colours.
const Ink kNormal{QColor(96, 196, 96), QColor(30, 130, 40),  QColor(20, 90, 30),
                  QColor(215, 55, 50), QColor(140, 25, 25),  QColor(120, 135, 155),
                  QColor(60, 70, 90),  QColor(70, 130, 210), QColor(30, 70, 140),
                  QColor(60, 120, 210)};
const Ink kHot{QColor(150, 235, 140), QColor(50, 175, 60),   QColor(25, 110, 35),
               QColor(250, 90, 70),   QColor(170, 35, 30),   QColor(150, 170, 200),
               QColor(70, 85, 115),   QColor(110, 170, 245), QColor(35, 85, 170),
               QColor(90, 150, 240)};

// A download arrow over a tray.
void DrawArrow(QPainter& p, const Ink& ink) {
  QLinearGradient fill(0, 2, 0, 16);
  fill.setColorAt(0, ink.arrowTop);
  fill.setColorAt(1, ink.arrowBottom);
  QPolygonF arrow;
  // Seven corners, clockwise from the shaft's top left; drawPolygon closes the outline. Each y
  // ends in .5 because a pen of width 1 centred there fills one pixel row: 1.5 covers 1 to 2.
  arrow << QPointF(8, 1.5) << QPointF(14, 1.5) << QPointF(14, 8.5) << QPointF(18.5, 8.5)
        << QPointF(11, 16.5) << QPointF(3.5, 8.5) << QPointF(8, 8.5);
  p.setPen(QPen(ink.arrowEdge, 1));
  p.setBrush(fill);
  p.drawPolygon(arrow);
  p.setPen(QPen(ink.tray, 1.8));
  // An open path is still filled as if it were closed, so the arrow's gradient would otherwise
  // fill the tray and cover the arrow's tip.
  p.setBrush(Qt::NoBrush);
  QPainterPath tray;
  tray.moveTo(2.5, 15.5);
  tray.lineTo(2.5, 20);
  tray.lineTo(19.5, 20);
  tray.lineTo(19.5, 15.5);
  p.drawPath(tray);
}

// A round red stop sign with a white cross.
void DrawCross(QPainter& p, const Ink& ink) {
  // The gradient's centre lies up and left of the disc's centre (11, 11), which puts the highlight
  // at the top left.
  QRadialGradient fill(QPointF(9, 8), 12);
  fill.setColorAt(0, ink.cross.lighter(130));
  fill.setColorAt(1, ink.cross);
  p.setPen(QPen(ink.crossEdge, 1));
  p.setBrush(fill);
  p.drawEllipse(QRectF(1.5, 1.5, 19, 19));
  p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(7, 7), QPointF(15, 15));
  p.drawLine(QPointF(15, 7), QPointF(7, 15));
}

// A gear of eight teeth around a hole.
void DrawGear(QPainter& p, const Ink& ink) {
  QPainterPath gear;
  const QPointF c(11, 11);
  const int teeth = 8;
  // Four points make one tooth: two on the outer radius 10, then two on the inner radius 7.6, so
  // the outline has 32 points, 11.25 degrees apart.
  for (int i = 0; i < teeth * 4; ++i) {
    // The half step centres the first tooth on angle 0: points 0 and 1 lie at -5.625 and +5.625
    // degrees.
    const double angle = (i - 0.5) * M_PI * 2 / (teeth * 4);
    const double radius = (i % 4 == 0 || i % 4 == 1) ? 10 : 7.6;
    const QPointF point(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
    if (i == 0) {
      gear.moveTo(point);
    } else {
      gear.lineTo(point);
    }
  }
  gear.closeSubpath();
  QPainterPath hole;
  hole.addEllipse(c, 3.2, 3.2);
  QLinearGradient fill(0, 1, 0, 21);
  fill.setColorAt(0, ink.gear.lighter(125));
  fill.setColorAt(1, ink.gear.darker(115));
  p.setPen(QPen(ink.gearEdge, 1));
  p.setBrush(fill);
  // Cutting the hole out of the path, instead of painting over it, leaves it transparent and gives
  // its rim the same outline as the teeth.
  p.drawPath(gear.subtracted(hole));
}

// Head and shoulders.
void DrawPerson(QPainter& p, const Ink& ink) {
  QLinearGradient fill(0, 1, 0, 21);
  fill.setColorAt(0, ink.person.lighter(130));
  fill.setColorAt(1, ink.person);
  p.setPen(QPen(ink.personEdge, 1));
  p.setBrush(fill);
  QPainterPath body;
  body.moveTo(2.5, 20.5);
  body.cubicTo(2.5, 13, 7, 12, 11, 12);
  body.cubicTo(15, 12, 19.5, 13, 19.5, 20.5);
  body.closeSubpath();
  p.drawPath(body);
  // The head's colours are fixed, so only the shoulders change between the normal and the hot
  // strip.
  p.setBrush(QColor(250, 214, 170));
  p.setPen(QPen(QColor(150, 100, 60), 1));
  p.drawEllipse(QRectF(6.5, 1.5, 9, 9.5));
}

QImage ToolbarStrip(const Ink& ink) {
  QImage strip = Transparent(132, 22);
  // The painter is declared after its image and is therefore destroyed first; a painter must not
  // outlive the image it paints on.
  QPainter p(&strip);
  p.setRenderHint(QPainter::Antialiasing);
  // The order here is the order of the images in the strip.
  const std::function<void(QPainter&, const Ink&)> drawings[] = {DrawArrow, DrawCross, DrawGear,
                                                                 DrawPerson};
  // The drawings land at x = 44, 66, 88 and 110, and the last ends at 132, the strip's width.
  // Without save and restore the offsets would add up: the second would start at 44 + 66 = 110.
  for (int i = 0; i < 4; ++i) {
    p.save();
    p.translate(22 * (i + 2), 0);  // images 1 and 2 stay blank
    drawings[i](p, ink);
    p.restore();
  }
  return strip;
}

// Grey, and faded: how a command that cannot be used looks.
QImage Disabled(const QImage& normal) {
  // The strip is premultiplied; this format keeps colour and alpha apart, so the grey can be
  // computed without regard to alpha. The conversion also yields a separate image, which leaves
  // `normal` as it was.
  QImage image = normal.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb px = line[x];
      // Squeezes the brightness into 90 to 217: black becomes 90 and white 90 + 127 = 217, so
      // contrast is halved and nothing stays really dark.
      const int grey = 90 + qGray(px) / 2;
      // Multiplying before dividing matters in integers: an opaque pixel gets 255 * 55 / 100 =
      // 140, while 55 / 100 alone would be 0. Transparent pixels stay transparent.
      line[x] = qRgba(grey, grey, grey, qAlpha(px) * 55 / 100);
    }
  }
  return image;
}

// A small camera: the body, the lens and the flash.
void DrawCamera(QPainter& p, const QRectF& r, const QColor& body) {
  // The drawing is laid out on a grid 20 units wide, and heights use the same unit, so the camera
  // keeps its shape in any rectangle. The height of `r` affects only the gradient.
  const double u = r.width() / 20.0;
  p.setPen(QPen(body.darker(160), std::max(1.0, u)));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(r.left() + 6 * u, r.top() + 2 * u, 6 * u, 3 * u), u, u);
  QLinearGradient fill(0, r.top(), 0, r.bottom());
  fill.setColorAt(0, body.lighter(135));
  fill.setColorAt(1, body);
  p.setBrush(fill);
  // Drawn after the flash, which reaches from 2 to 5 units down, so the body, starting at 4, hides
  // its lower edge and the two look joined.
  p.drawRoundedRect(QRectF(r.left() + u, r.top() + 4 * u, 18 * u, 12 * u), 2 * u, 2 * u);
  p.setBrush(QColor(235, 240, 250));
  p.drawEllipse(QPointF(r.left() + 10 * u, r.top() + 10 * u), 4.6 * u, 4.6 * u);
  p.setBrush(QColor(40, 70, 130));
  p.drawEllipse(QPointF(r.left() + 10 * u, r.top() + 10 * u), 2.8 * u, 2.8 * u);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 200));
  p.drawEllipse(QPointF(r.left() + 9 * u, r.top() + 9 * u), 0.9 * u, 0.9 * u);
}

// The toolbar picture: a camera and the program's name.
QImage ToolbarLogo() {
  QImage image = Transparent(87, 22);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  DrawCamera(p, QRectF(3, 2, 20, 20), QColor(52, 110, 190));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(17);
  font.setBold(true);
  font.setItalic(true);
  // A light halo keeps the name readable on dark bars as well as on light ones.
  QPainterPath name;
  // The point (26, 17) is the left end of the baseline, not a top corner. A path is used because
  // its outline can be stroked for the halo and then filled.
  name.addText(26, 17, font, QStringLiteral("Fenk"));
  // The stroke is centred on the outline, so about 1.5 pixels show outside the letters; the fill
  // painted next covers the inner half. The halo has to come first.
  p.setPen(QPen(QColor(255, 255, 255, 210), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(name);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 110, 45));
  p.drawPath(name);
  return image;
}

// A photo print: white border, sky, a green hill and a sun.
void DrawPhoto(QPainter& p, const QRectF& r, double angle) {
  // Moving the origin to the centre of `r` makes the print turn about its own middle; positive
  // angles turn clockwise. The restore at the end gives the caller back its pen, brush and
  // coordinates.
  p.save();
  p.translate(r.center());
  p.rotate(angle);
  const QRectF frame(-r.width() / 2, -r.height() / 2, r.width(), r.height());
  const double border = r.width() * 0.08;
  p.setPen(QPen(QColor(0, 0, 0, 70), std::max(1.0, r.width() / 60)));
  p.setBrush(QColor(252, 252, 248));
  p.drawRect(frame);
  // The lower border is 2.2 times as wide as the others. For a print 66 wide they are 11.6 and
  // 5.3.
  const QRectF picture = frame.adjusted(border, border, -border, -border * 2.2);
  QLinearGradient sky(0, picture.top(), 0, picture.bottom());
  sky.setColorAt(0, QColor(90, 160, 235));
  sky.setColorAt(1, QColor(190, 225, 250));
  p.setPen(Qt::NoPen);
  p.setBrush(sky);
  p.drawRect(picture);
  p.setBrush(QColor(255, 205, 60));
  // Both radii come from the width, which keeps the sun round whatever the shape of the print.
  p.drawEllipse(
      QPointF(picture.left() + picture.width() * 0.72, picture.top() + picture.height() * 0.3),
      picture.width() * 0.11, picture.width() * 0.11);
  QPainterPath hill;
  // The outline goes up the left edge, over two curves that meet 62% across and 68% down, and back
  // down the right edge.
  hill.moveTo(picture.bottomLeft());
  hill.lineTo(picture.left(), picture.top() + picture.height() * 0.7);
  hill.quadTo(picture.left() + picture.width() * 0.35, picture.top() + picture.height() * 0.35,
              picture.left() + picture.width() * 0.62, picture.top() + picture.height() * 0.68);
  hill.quadTo(picture.left() + picture.width() * 0.8, picture.top() + picture.height() * 0.55,
              picture.right(), picture.top() + picture.height() * 0.66);
  hill.lineTo(picture.bottomRight());
  hill.closeSubpath();
  p.setBrush(QColor(70, 160, 80));
  p.drawPath(hill);
  p.restore();
}

// The application icon: two photo prints on a blue tile with a green download badge.
QImage AppIcon(int size) {
  QImage image = Transparent(size, size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // All positions are given for a 64 x 64 tile and scaled: s is 0.25 for size 16 and 4 for size
  // 256. Line widths are kept at 1 or more, as a scaled outline of 0.25 would nearly vanish.
  const double s = size / 64.0;
  QLinearGradient tile(0, 0, 0, size);
  tile.setColorAt(0, QColor(74, 144, 226));
  tile.setColorAt(1, QColor(28, 82, 160));
  p.setPen(QPen(QColor(20, 60, 120), std::max(1.0, s)));
  p.setBrush(tile);
  p.drawRoundedRect(QRectF(2 * s, 2 * s, 60 * s, 60 * s), 12 * s, 12 * s);
  // Painted from back to front: this print, the one overlapping it, then the badge over both.
  DrawPhoto(p, QRectF(8 * s, 12 * s, 36 * s, 32 * s), -12);
  DrawPhoto(p, QRectF(18 * s, 14 * s, 36 * s, 32 * s), 6);
  // The badge.
  p.setPen(QPen(QColor(255, 255, 255), std::max(1.0, 2 * s)));
  p.setBrush(QColor(40, 170, 70));
  p.drawEllipse(QPointF(46 * s, 46 * s), 13 * s, 13 * s);
  QPolygonF arrow;
  // The arrow is symmetrical about x = 46, the centre of the badge, so the two have to be moved
  // together.
  arrow << QPointF(43 * s, 37 * s) << QPointF(49 * s, 37 * s) << QPointF(49 * s, 45 * s)
        << QPointF(54 * s, 45 * s) << QPointF(46 * s, 54 * s) << QPointF(38 * s, 45 * s)
        << QPointF(43 * s, 45 * s);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPolygon(arrow);
  return image;
}

// The about box banner: the program's name over a sky, with a stack of prints.
QImage AboutBanner() {
  // This format has no alpha; the banner is opaque, and the gradient below covers every pixel, so
  // no clearing is needed.
  QImage image(330, 100, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QLinearGradient sky(0, 0, 330, 100);
  sky.setColorAt(0, QColor(28, 82, 160));
  sky.setColorAt(0.65, QColor(74, 144, 226));
  sky.setColorAt(1, QColor(150, 200, 245));
  p.fillRect(image.rect(), sky);
  // Soft circles for depth.
  p.setPen(Qt::NoPen);
  // From the first circle to the last the centre moves from (240, 20) to (310, 65), the radius
  // shrinks from 30 to 15 and the alpha grows from 18 to 48.
  for (int i = 0; i < 6; ++i) {
    p.setBrush(QColor(255, 255, 255, 18 + 6 * i));
    p.drawEllipse(QPointF(240 + 14 * i, 20 + 9 * i), 30 - 3 * i, 30 - 3 * i);
  }
  DrawPhoto(p, QRectF(18, 18, 66, 58), -10);
  DrawPhoto(p, QRectF(38, 22, 66, 58), 4);
  DrawPhoto(p, QRectF(58, 26, 66, 58), 14);
  QFont title(QStringLiteral("DejaVu Sans"));
  title.setPixelSize(40);
  title.setBold(true);
  title.setItalic(true);
  p.setFont(title);
  p.setPen(QColor(0, 0, 0, 70));
  // The shadow: the same text two pixels further right and down, drawn first so that the white
  // text lies on top.
  p.drawText(QRectF(152, 10, 170, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Fenk"));
  p.setPen(Qt::white);
  p.drawText(QRectF(150, 8, 170, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Fenk"));
  // Qt substitutes another font when the named one is not installed, so the banner's look depends
  // on the fonts of the machine that draws it.
  QFont subtitle(QStringLiteral("WenQuanYi Micro Hei"));
  subtitle.setPixelSize(15);
  p.setFont(subtitle);
  p.setPen(QColor(235, 245, 255));
  p.drawText(QRectF(152, 60, 175, 24), Qt::AlignLeft | Qt::AlignVCenter,
             QString::fromUtf8("豆瓣相册 · 整册下载"));
  return image;
}

// The settings dialog's page icons: a folder holding a print (albums) and a globe (network).
QImage SettingsPages() {
  // Two images of 32 x 32 side by side: the folder in the left half, the globe in the right.
  QImage image = Transparent(64, 32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Album folder.
  p.setPen(QPen(QColor(150, 110, 20), 1));
  p.setBrush(QColor(230, 180, 60));
  QPainterPath back;
  back.moveTo(2.5, 6.5);
  back.lineTo(12.5, 6.5);
  back.lineTo(15.5, 9.5);
  back.lineTo(29.5, 9.5);
  back.lineTo(29.5, 27.5);
  back.lineTo(2.5, 27.5);
  back.closeSubpath();
  p.drawPath(back);
  // Drawn between the folder's back and its front, whose top edge at 14.5 hides the print's lower
  // part, so it seems to stick out of the folder.
  DrawPhoto(p, QRectF(8, 5, 18, 15), -6);
  QLinearGradient front(0, 13, 0, 28);
  front.setColorAt(0, QColor(255, 215, 100));
  front.setColorAt(1, QColor(235, 170, 45));
  p.setPen(QPen(QColor(150, 110, 20), 1));
  p.setBrush(front);
  p.drawRect(QRectF(2.5, 14.5, 27, 13));
  // Globe.
  p.translate(32, 0);
  // The origin now lies at the second image's left edge, so x = 2.5 here is 34.5 in the whole
  // picture.
  QRadialGradient sea(QPointF(12, 11), 16);
  sea.setColorAt(0, QColor(120, 190, 250));
  sea.setColorAt(1, QColor(30, 100, 190));
  p.setPen(QPen(QColor(20, 70, 140), 1));
  p.setBrush(sea);
  p.drawEllipse(QRectF(2.5, 2.5, 27, 27));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(230, 245, 255, 200), 1));
  p.drawEllipse(QRectF(9.5, 2.5, 13, 27));
  p.drawLine(QPointF(16, 2.5), QPointF(16, 29.5));
  p.drawLine(QPointF(2.5, 16), QPointF(29.5, 16));
  // The ends stay just inside the globe: 7 above the centre, a circle of radius 13.5 reaches from
  // about 4.5 to 27.5.
  p.drawLine(QPointF(5, 9), QPointF(27, 9));
  p.drawLine(QPointF(5, 23), QPointF(27, 23));
  return image;
}

// The album list pane: a stack of books.
QImage AlbumPaneIcon() {
  QImage image = Transparent(16, 16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor covers[] = {QColor(60, 110, 190), QColor(200, 70, 60), QColor(70, 150, 80)};
  for (int i = 0; i < 3; ++i) {
    p.setPen(QPen(covers[i].darker(150), 1));
    p.setBrush(covers[i]);
    // Stacks upwards from y = 11.5 through 7.5 to 3.5. Each left edge moves in by one while the
    // right edges stay at 14.5.
    p.drawRect(QRectF(1.5 + i, 11.5 - 4 * i, 13 - i, 3.5));
  }
  return image;
}

// The download information pane: lines of text on a sheet.
QImage OutputPaneIcon() {
  QImage image = Transparent(16, 16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(90, 100, 120), 1));
  p.setBrush(QColor(250, 250, 252));
  p.drawRect(QRectF(1.5, 1.5, 13, 13));
  p.setPen(QPen(QColor(40, 120, 200), 1.2));
  for (int i = 0; i < 4; ++i) {
    // Odd rows stop at 9 and even ones at 12, like the uneven lines of a text.
    p.drawLine(QPointF(4, 4.5 + 2.5 * i), QPointF(i % 2 ? 9 : 12, 4.5 + 2.5 * i));
  }
  return image;
}

// An existing file is overwritten, but the folder must already exist, since QImage::save does not
// create it.
bool Save(const QImage& image, const QString& folder, const QString& name) {
  const QString path = folder + QStringLiteral("/") + name;
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Drawing needs no screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    // Must happen before the application object is built, because that is when Qt picks its
    // platform. A platform already set by the caller is kept.
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QGuiApplication app(argc, argv);
  // Checked only now because QGuiApplication takes the options it knows out of argc; what remains
  // must be the program name and the folder.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <pictures folder>\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  // Kept in a variable because the disabled strip is derived from it.
  const QImage normal = ToolbarStrip(kNormal);
  // The chain stops at the first failure: later pictures are neither drawn nor written, while
  // files already saved stay.
  bool ok = Save(normal, folder, QStringLiteral("toolbar.png")) &&
            Save(ToolbarStrip(kHot), folder, QStringLiteral("toolbar-hot.png")) &&
            Save(Disabled(normal), folder, QStringLiteral("toolbar-disabled.png")) &&
            Save(ToolbarLogo(), folder, QStringLiteral("toolbar-logo.png")) &&
            Save(AboutBanner(), folder, QStringLiteral("about-banner.png")) &&
            Save(SettingsPages(), folder, QStringLiteral("settings-pages.png")) &&
            Save(AlbumPaneIcon(), folder, QStringLiteral("album-pane.png")) &&
            Save(OutputPaneIcon(), folder, QStringLiteral("output-pane.png"));
  for (int size : {16, 32, 48, 64, 128, 256}) {
    ok = ok && Save(AppIcon(size), folder, QStringLiteral("fenk-%1.png").arg(size));
  }
  return ok ? 0 : 1;
}
