/*
 * Reads the catalogue both ways for an update, from each album to one address and from an address
 * back to its album, covering absent albums too and keeping no state between calls.
 */
#include "engine/CatalogueUpdate.h"

#include "platform/AsciiCase.h"

namespace fenk {

CqDoubanParser::UpdateTarget UpdateTargetOf(const CAlbumManager& catalogue,
                                            std::u16string_view address) {
  // A string_view need not end in a null; the copy's c_str() does.
  const std::u16string text(address);
  if (const AlbumInfo* album = catalogue.FindByAddress(text.c_str())) {
    return {album->Name, album->Folder};
  }
  // Albums whose folder was missing at the load are not looked up by address: few, so searched.
  const std::u16string key = AsciiLower(address);
  for (const AlbumInfo& album : catalogue.AbsentAlbums()) {
    for (const std::u16string& page : album.RefURLs) {
      // Any page of the album matches, not only its first, with ASCII case ignored on both sides.
      if (AsciiLower(page) == key) {
        return {album.Name, album.Folder};
      }
    }
  }
  return {};
}

std::vector<std::u16string> UpdateAddresses(const CAlbumManager& catalogue) {
  std::vector<std::u16string> addresses;
  addresses.reserve(catalogue.Albums().size() + catalogue.AbsentAlbums().size());
  for (const std::unique_ptr<AlbumInfo>& album : catalogue.Albums()) {
    // Calling front() on an empty vector is undefined, so this check must come first.
    if (!album->RefURLs.empty()) {
      addresses.push_back(album->RefURLs.front());
    }
  }
  for (const AlbumInfo& album : catalogue.AbsentAlbums()) {
    if (!album.RefURLs.empty()) {
      addresses.push_back(album.RefURLs.front());
    }
  }
  return addresses;
}

}  // namespace fenk
