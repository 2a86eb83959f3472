/*
 * Sorts album addresses by searching for path markers behind the site's domain, and takes an
 * album's number from the path. The pointer form of ClassifyAlbumAddress supplies the configured
 * domain to the form that holds the rules. Markers are tried in a fixed order on a lower-cased
 * copy, and the first match decides.
 */
#include "engine/AlbumKind.h"

#include <string>

#include "platform/AsciiCase.h"

namespace fenk {
namespace {

bool Contains(std::u16string_view text, std::u16string_view marker) {
  return text.find(marker) != std::u16string_view::npos;
}

}  // namespace

std::u16string_view SiteDomain() {
  // Built on the first call and kept, so the view returned does not dangle.
  static const std::u16string domain = [] {
    std::u16string wide;
    for (const char* p = FENK_SITE_DOMAIN; *p != '\0'; ++p) {
      // Going through unsigned char keeps a byte above 0x7F from being sign-extended where char is
      // signed.
      wide += static_cast<char16_t>(static_cast<unsigned char>(*p));
    }
    return AsciiLower(wide);
  }();
  return domain;
}

AlbumKind ClassifyAlbumAddress(const char16_t* address) {
  if (address == nullptr) {
    return ALBUM_KIND_NONE;
  }
  return ClassifyAlbumAddress(std::u16string_view(address), SiteDomain());
}

AlbumKind ClassifyAlbumAddress(std::u16string_view address, std::u16string_view siteDomain) {
  if (address.empty()) {
    return ALBUM_KIND_NONE;
  }
  const std::u16string lower = AsciiLower(address);
  // Taken as given: the caller must pass it in lower case, or it cannot match the lowered address.
  const std::u16string domain(siteDomain);

  if (Contains(lower, domain + u"/photos/album/")) {
    return ALBUM_KIND_PERSONAL;
  }
  if (Contains(lower, u"site." + domain + u"/widget/photos/") ||
      Contains(lower, u"site." + domain + u"/widget/public_album/")) {
    return ALBUM_KIND_SITE;
  }
  if (Contains(lower, domain + u"/event/album/")) {
    return ALBUM_KIND_EVENT;
  }
  // "/album/" is looked for from index L of the whole address, L being the online marker's
  // length, not from the marker's own position.
  const std::u16string online = domain + u"/online/";
  if (Contains(lower, online) && lower.size() > online.size() &&
      lower.find(u"/album/", online.size()) != std::u16string::npos) {
    return ALBUM_KIND_ONLINE;
  }
  return ALBUM_KIND_NONE;
}

const char* AlbumKindName(AlbumKind kind) {
  switch (kind) {
    case ALBUM_KIND_PERSONAL:
      return "personal";
    case ALBUM_KIND_SITE:
      return "site";
    case ALBUM_KIND_EVENT:
      return "event";
    case ALBUM_KIND_ONLINE:
      return "online";
    default:
      return "";
  }
}

std::u16string AlbumId(std::u16string_view address) {
  address = address.substr(0, address.find_first_of(u"?#"));
  const size_t scheme = address.find(u"://");
  const size_t host = scheme == std::u16string_view::npos ? 0 : scheme + 3;
  // Searching from the host on keeps the slashes of "://" from being taken for the path's start.
  const size_t path = address.find(u'/', host);
  if (path == std::u16string_view::npos) {
    return {};
  }
  size_t end = address.size();
  while (end > path && !(address[end - 1] >= u'0' && address[end - 1] <= u'9')) {
    --end;
  }
  size_t start = end;
  while (start > path && address[start - 1] >= u'0' && address[start - 1] <= u'9') {
    --start;
  }
  return std::u16string(address.substr(start, end - start));
}

}  // namespace fenk
