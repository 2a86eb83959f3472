#include "ui/DesktopOpener.h"

#include <QDesktopServices>

namespace fenk {

UrlOpener DesktopUrlOpener() {
  return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

}  // namespace fenk
