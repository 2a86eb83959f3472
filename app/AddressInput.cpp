/*
 * Wraps the engine's address tidying for QString callers, passing its empty result on as nullopt.
 */
#include "app/AddressInput.h"

#include "engine/AlbumAddress.h"

namespace fenk {

std::optional<QString> TidyAlbumAddress(const QString& typed) {
  const std::optional<std::u16string> tidy = fenk::TidyAlbumAddress(typed.toStdU16String());
  if (!tidy) {
    return std::nullopt;
  }
  return QString::fromStdU16String(*tidy);
}

}  // namespace fenk
