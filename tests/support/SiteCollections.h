// Pages of the local album site that lead to albums: a member's album list on two pages, a
// small site's page, an event's and an online activity's page. Each links its albums twice (the
// cover and the title) among links that are no albums: the member's home, photo pages, notes.
#pragma once

#include <string>
#include <vector>

#include "tests/support/AlbumSite.h"

namespace fenk::test {

struct SiteCollection {
  std::string address;              // the page the user pastes
  std::vector<std::string> albums;  // the albums it lists, in page order
};

struct SiteCollections {
  SiteCollection memberAlbums;  // every personal album (the untitled one too), on two pages
  SiteCollection memberHome;    // the same member's home: that member's album list
  SiteCollection smallSite;     // every small site album
  SiteCollection event;         // every event album
  SiteCollection online;        // every online activity album
};

// Puts the pages on `site` (the old face, http).
SiteCollections AddCollectionPages(AlbumSite& site);

}  // namespace fenk::test
