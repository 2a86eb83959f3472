#include "app/AddressInput.h"

#include <QStringList>

namespace fenk {

std::optional<QString> TidyAlbumAddress(const QString& typed) {
  // trimmed() takes every kind of blank, also the ideographic space of a Chinese input method.
  QString address = typed.trimmed();
  const qsizetype scheme = address.indexOf(QLatin1String("://"));
  if (scheme < 0) {
    address.prepend(QLatin1String("https://"));
  }
  const qsizetype rest = address.indexOf(QLatin1String("://")) + 3;
  if (address.mid(rest).trimmed().isEmpty()) {
    return std::nullopt;
  }
  return address;
}

}  // namespace fenk
