/*
 * Loads PNG pictures from the compiled-in resources and gathers them into icons. Loading goes
 * through LoadPicture, which registers the resources before its first read. A toolbar icon takes
 * the same cell from three strips, one for each button state, while the application icon collects
 * six sizes.
 */
#include "app/AppPictures.h"

#include <QPixmap>
#include <QString>
#include <mutex>

// The resources live in a static library, so nothing pulls them in unless they are registered
// by name; this must sit outside any namespace.
static void RegisterAppResources() { Q_INIT_RESOURCE(app); }

namespace fenk {
namespace {

constexpr int kImageSize = 22;

QImage LoadPicture(const QString& name) {
  static std::once_flag registered;
  // Runs the registration a single time, even if several threads ask for their first picture
  // together.
  std::call_once(registered, RegisterAppResources);
  return QImage(QStringLiteral(":/fenk/app/") + name);
}

}  // namespace

QImage ToolBarStrip(ToolBarImageState state) {
  switch (state) {
    case ToolBarImageState::Hot:
      return LoadPicture(QStringLiteral("toolbar-hot.png"));
    case ToolBarImageState::Disabled:
      return LoadPicture(QStringLiteral("toolbar-disabled.png"));
    case ToolBarImageState::Normal:
      break;
  }
  // Normal leaves the switch and ends here.
  return LoadPicture(QStringLiteral("toolbar.png"));
}

QIcon ToolBarIcon(int image) {
  QIcon icon;
  const QRect cell(image * kImageSize, 0, kImageSize, kImageSize);
  const std::pair<ToolBarImageState, QIcon::Mode> modes[] = {
      {ToolBarImageState::Normal, QIcon::Normal},
      {ToolBarImageState::Hot, QIcon::Active},
      {ToolBarImageState::Disabled, QIcon::Disabled}};
  for (const auto& [state, mode] : modes) {
    const QImage strip = ToolBarStrip(state);
    // QRect::right() is the last column inside, hence the + 1: image 2 covers columns 44 to 65 and
    // needs a strip 66 wide. A strip that is too short or did not load is skipped, and the icon
    // lacks a pixmap of its own for that mode.
    if (strip.width() >= cell.right() + 1) {
      icon.addPixmap(QPixmap::fromImage(strip.copy(cell)), mode);
    }
  }
  return icon;
}

QImage ToolBarLogoPicture() { return LoadPicture(QStringLiteral("toolbar-logo.png")); }
QImage AboutBannerPicture() { return LoadPicture(QStringLiteral("about-banner.png")); }
QImage AlbumPanePicture() { return LoadPicture(QStringLiteral("album-pane.png")); }
QImage OutputPanePicture() { return LoadPicture(QStringLiteral("output-pane.png")); }

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256}) {
    icon.addPixmap(QPixmap::fromImage(LoadPicture(QStringLiteral("fenk-%1.png").arg(size))));
  }
  return icon;
}

}  // namespace fenk
