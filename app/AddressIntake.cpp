/*
 * Extracts address strings from MIME data, using its text only when it has no URLs.
 */
#include "app/AddressIntake.h"

#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

namespace fenk {

QStringList AddressesIn(const QMimeData& data) {
  QStringList addresses;
  if (data.hasUrls()) {
    for (const QUrl& url : data.urls()) {
      addresses << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    }
  } else if (data.hasText()) {
    static const QRegularExpression kBlanks(QStringLiteral("\\s+"));
    addresses = data.text().split(kBlanks, Qt::SkipEmptyParts);
  }
  // An empty URL turns into an empty string; dropping those lets callers test isEmpty().
  addresses.removeAll(QString());
  return addresses;
}

}  // namespace fenk
