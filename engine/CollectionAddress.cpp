#include "engine/CollectionAddress.h"

#include <vector>

#include "engine/AlbumKind.h"
#include "platform/AsciiCase.h"

namespace fenk {
namespace {

struct AddressParts {
  size_t hostStart = 0;
  size_t pathStart = 0;  // at the path's "/", or the end
  size_t pathEnd = 0;    // at the query or fragment, or the end
};

AddressParts Split(std::u16string_view address) {
  AddressParts parts;
  const size_t scheme = address.find(u"://");
  parts.hostStart = scheme == std::u16string_view::npos ? 0 : scheme + 3;
  parts.pathEnd = address.find_first_of(u"?#", parts.hostStart);
  if (parts.pathEnd == std::u16string_view::npos) {
    parts.pathEnd = address.size();
  }
  parts.pathStart = address.find(u'/', parts.hostStart);
  if (parts.pathStart == std::u16string_view::npos || parts.pathStart > parts.pathEnd) {
    parts.pathStart = parts.pathEnd;
  }
  return parts;
}

// The path's segments; a trailing "/" adds no empty segment, any other empty segment stays.
std::vector<std::u16string_view> Segments(std::u16string_view path) {
  std::vector<std::u16string_view> segments;
  if (path.starts_with(u'/')) {
    path.remove_prefix(1);
  }
  if (path.ends_with(u'/')) {
    path.remove_suffix(1);
  }
  while (!path.empty()) {
    const size_t slash = path.find(u'/');
    segments.push_back(path.substr(0, slash));
    path = slash == std::u16string_view::npos ? std::u16string_view() : path.substr(slash + 1);
  }
  return segments;
}

bool AllDigits(std::u16string_view text) {
  if (text.empty()) {
    return false;
  }
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') {
      return false;
    }
  }
  return true;
}

// The host without a port, and whether it is the site's own (the domain or one of its hosts).
std::u16string_view HostName(std::u16string_view lower, const AddressParts& parts) {
  std::u16string_view host = lower.substr(parts.hostStart, parts.pathStart - parts.hostStart);
  return host.substr(0, host.find(u':'));
}

}  // namespace

CollectionKind ClassifyCollectionAddress(std::u16string_view address,
                                         std::u16string_view siteDomain) {
  if (address.empty() || ClassifyAlbumAddress(address, siteDomain) != ALBUM_KIND_NONE) {
    return CollectionKind::None;
  }
  const std::u16string lower = AsciiLower(address);
  const AddressParts parts = Split(lower);
  const std::u16string_view host = HostName(lower, parts);
  const std::u16string domain(siteDomain);
  const std::vector<std::u16string_view> segments =
      Segments(std::u16string_view(lower).substr(parts.pathStart, parts.pathEnd - parts.pathStart));

  if (host == u"site." + domain) {
    // A small site's own page; its widgets' pages are albums or photos, not the site.
    return segments.size() == 1 && segments[0] != u"widget" ? CollectionKind::SmallSite
                                                            : CollectionKind::None;
  }
  if (host != domain && !host.ends_with(u"." + domain)) {
    return CollectionKind::None;
  }
  if (segments.size() == 2 && segments[0] == u"people" && !segments[1].empty()) {
    return CollectionKind::MemberHome;
  }
  if (segments.size() == 3 && segments[0] == u"people" && !segments[1].empty() &&
      segments[2] == u"photos") {
    return CollectionKind::MemberAlbums;
  }
  if (segments.size() == 2 && segments[0] == u"event" && AllDigits(segments[1])) {
    return CollectionKind::Event;
  }
  if (segments.size() == 2 && segments[0] == u"online" && AllDigits(segments[1])) {
    return CollectionKind::Online;
  }
  return CollectionKind::None;
}

CollectionKind ClassifyCollectionAddress(std::u16string_view address) {
  return ClassifyCollectionAddress(address, SiteDomain());
}

std::u16string CollectionFirstPage(std::u16string_view address) {
  if (ClassifyCollectionAddress(address) != CollectionKind::MemberHome) {
    return std::u16string(address);
  }
  // "…/people/<member>" with or without its "/", the query left behind: that member's albums.
  const AddressParts parts = Split(address);
  std::u16string_view path = address.substr(0, parts.pathEnd);
  if (path.ends_with(u'/')) {
    path.remove_suffix(1);
  }
  return std::u16string(path) + u"/photos";
}

}  // namespace fenk
