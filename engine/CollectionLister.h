// Lists the albums of a collection address: fetches its first page and every next page, one at
// a time and through the album pages' own fetch (the same cookies, proxy, user agent, walls and
// bounds), and gathers the albums they link, each once, in page order.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DownloadEvent.h"

namespace fenk {

class CqDoubanParser;

// More pages than any collection of the site has: a paginator that never ends stops here.
inline constexpr int kMaxCollectionPages = 1000;

struct CollectionListing {
  std::u16string address;              // as given
  std::vector<std::u16string> pages;   // every page listed, in order
  std::vector<std::u16string> albums;  // every album found, in page order, each once
  // The page that could not be had; the albums of the pages before it are kept.
  std::optional<events::PageFailed> failure;
  bool stopped = false;  // a stop came between two pages
};

class CollectionLister {
 public:
  // `parser` fetches the pages and must outlive the lister.
  explicit CollectionLister(const CqDoubanParser& parser) : m_parser(parser) {}

  // `stopAsked` is asked before every page.
  CollectionListing List(std::u16string_view address, const std::function<bool()>& stopAsked);

 private:
  const CqDoubanParser& m_parser;
};

}  // namespace fenk
