// Finds the albums a collection page links to, and the page after it. The page is searched as
// raw bytes for its links; it is not parsed as HTML.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenk {

struct CollectionPage {
  // Every album linked, made absolute, in page order, each album once (a cover and a title
  // that link one album give it once).
  std::vector<std::string> albums;
  // The next page: the `<link rel="next">` of the paginator, or the paginator's next link;
  // absolute. Empty when the page is the last.
  std::string next;
};

// `pageAddress`: the absolute address the page came from, against which its links resolve.
CollectionPage ParseCollectionPage(std::string_view page, std::string_view pageAddress);

// `link` as written in a page at `base`, made absolute: a link with a scheme is taken as it
// stands, "//host/…" takes the page's scheme, "/…" its scheme and host, "?…" its address with
// that query, anything else the page's folder. "&amp;" stands for "&". Empty for a link that
// leads nowhere (empty, a fragment, "javascript:", "mailto:").
std::string ResolveLink(std::string_view link, std::string_view base);

}  // namespace fenk
