#include "ui/Pictures.h"

#include <QtCore/qresource.h>
#include <mutex>

// The resources live in a static library, so nothing pulls them in unless they are registered
// by name; this must sit outside any namespace.
static void RegisterFenkResources() { Q_INIT_RESOURCE(fenk); }

namespace fenk {
namespace {

QImage LoadPicture(const char* name) {
  static std::once_flag registered;
  std::call_once(registered, RegisterFenkResources);
  return QImage(QStringLiteral(":/fenk/") + QLatin1String(name));
}

}  // namespace

QImage ErrorPicture() { return LoadPicture("error.png"); }
QImage FolderStarPicture() { return LoadPicture("folder-star.png"); }
QImage BookRibbonPicture() { return LoadPicture("book-ribbon.png"); }

}  // namespace fenk
