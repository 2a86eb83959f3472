// The sizes the image hosts keep of every photo: the path segment "/view/photo/<size>/public/"
// names one (s, m, sqxs, thumb, l, raw, ...). Album pages list a small size; the walk fetches
// the large one, or the original first when the user asks for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fenk {

inline constexpr std::string_view kLargePhotoSize = "l";
inline constexpr std::string_view kRawPhotoSize = "raw";

// The size an address names; empty when its path has no size segment.
std::string_view PhotoSizeOf(std::string_view address);

// The address with its size segment set to `size`; the address unchanged without a segment.
std::string PhotoAddressInSize(std::string_view address, std::string_view size);

// One step of the ladder: the address to fetch and the size it names (empty: the address as the
// page gave it).
struct PhotoSizeStep {
  std::string address;
  std::string size;
};

// What to try for a photo, in order: for an address on the image hosts with a size segment,
// `raw` (when `rawFirst`) then `l`; for any other address, only the address itself.
std::vector<PhotoSizeStep> PhotoSizeLadder(std::string_view address, bool rawFirst);

}  // namespace fenk
