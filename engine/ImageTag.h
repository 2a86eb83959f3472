// The image tags of an album page as the site writes them today: "<img" and attributes in any
// order, the photo address in the `src` attribute.
#pragma once

#include <string>
#include <string_view>

namespace fenk {

// The longest image tag read; a tag that does not close within it has no address. It keeps
// a page of unclosed tags from being read over and over.
inline constexpr size_t kMaxImageTagBytes = 4096;

struct ImageTag {
  size_t at = std::string_view::npos;  // where "<img" begins; npos: no tag
  bool writtenOldWay = false;          // the tag begins "<img src="
  std::string address;                 // its `src` as a photo address; empty when it has none
};

// The first image tag at or after `from`: "<img" followed by a space, "/" or ">" (so not
// "<imgx"), case as written.
ImageTag FindImageTag(std::string_view page, size_t from);

// The value of attribute `name` in a tag (quoted with either quote, or bare); the name must
// stand after white space, so "data-src" is not "src" (its case is ignored, as HTML does). Empty
// when the tag has no such value.
std::string AttributeValue(std::string_view tag, std::string_view name);

// A `src` value as a photo address: an absolute http or https address, or one without a
// scheme ("//host/...") taken as https. Anything else (relative, another scheme, quotes, spaces
// or angle brackets inside) gives an empty address.
std::string PhotoAddressOfSource(std::string_view source);

// True for an address whose host is the image hosts' domain (a build setting) or one of its
// sub-domains.
bool IsImageHostAddress(std::string_view address);

}  // namespace fenk
