// The four kinds of album address the photo site keeps, told apart by markers in the address.
#pragma once

#include <string>
#include <string_view>

namespace fenk {

enum AlbumKind : int {
  ALBUM_KIND_NONE = 0,
  ALBUM_KIND_PERSONAL = 1,
  ALBUM_KIND_SITE = 2,
  ALBUM_KIND_EVENT = 3,
  ALBUM_KIND_ONLINE = 4,
};

// The photo site's registered domain, lower case (a build setting).
std::u16string_view SiteDomain();

// Classifies an album address; a null or empty address is of no kind. Letters A-Z compare as
// a-z; nothing is anchored, so the scheme and the host's position play no part.
AlbumKind ClassifyAlbumAddress(const char16_t* address);
AlbumKind ClassifyAlbumAddress(std::u16string_view address, std::u16string_view siteDomain);

// "personal", "site", "event" or "online"; empty for no kind.
const char* AlbumKindName(AlbumKind kind);

// The album's number: the last run of digits in the address's path (the query and fragment
// left out), which every page of the album shares. Empty when the path has none.
std::u16string AlbumId(std::u16string_view address);

}  // namespace fenk
