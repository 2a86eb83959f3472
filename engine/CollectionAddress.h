// Pages whose job is to lead to albums: a member's album list or home, a small site's page, an
// event's or an online activity's page. An album address is never one of them.
#pragma once

#include <string>
#include <string_view>

namespace fenk {

enum class CollectionKind {
  None,          // an album address, or no address of the site at all
  MemberAlbums,  // …/people/<member>/photos
  MemberHome,    // …/people/<member>/ (listed as that member's album list)
  SmallSite,     // site.<domain>/<name>/
  Event,         // …/event/<id>/
  Online,        // …/online/<id>/
};

// Letters A-Z compare as a-z; the query and fragment play no part. `siteDomain` is the site's
// registered domain in lower case.
CollectionKind ClassifyCollectionAddress(std::u16string_view address,
                                         std::u16string_view siteDomain);
CollectionKind ClassifyCollectionAddress(std::u16string_view address);

// The first page to list: a member's home becomes that member's album list; any other
// collection address is its own first page.
std::u16string CollectionFirstPage(std::u16string_view address);

}  // namespace fenk
