// Checking the albums of the catalogue for new photos: which albums, in which order, and where
// each one's photos are. The walk itself is a resume (photos the folder has are not fetched
// again) into the folder the catalogue knows, which must still be there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/AlbumManager.h"
#include "engine/DoubanParser.h"

namespace fenk {

// The album of `address` as the catalogue has it: its name and folder, also for an album whose
// folder was missing when the catalogue was read (the update then reports it). Empty name and
// folder for an address the catalogue does not know.
CqDoubanParser::UpdateTarget UpdateTargetOf(const CAlbumManager& catalogue,
                                            std::u16string_view address);

// The address to check each album of the catalogue by (its first page), in catalogue order,
// then those whose folder was missing when it was read, so that each is reported. Albums with
// no address are left out: there is nothing to check them by.
std::vector<std::u16string> UpdateAddresses(const CAlbumManager& catalogue);

}  // namespace fenk
