/*
 * Finds the size segment of a photo address and swaps it to build the addresses to try. Reading
 * and replacing share one search, so they agree on which addresses have a size.
 */
#include "engine/PhotoSize.h"

#include "engine/ImageTag.h"

namespace fenk {
namespace {

constexpr std::string_view kBefore = "/view/photo/";
constexpr std::string_view kAfter = "/public/";

// Where the size segment begins and its length; npos when there is none. Only the path counts:
// the search stops at a query or fragment.
std::pair<size_t, size_t> SizeSegment(std::string_view address) {
  // Only the tail is cut off, so the offsets found here also hold in the caller's whole address.
  address = address.substr(0, address.find_first_of("?#"));
  const size_t before = address.find(kBefore);
  if (before == std::string_view::npos) {
    return {std::string_view::npos, 0};
  }
  const size_t start = before + kBefore.size();
  const size_t slash = address.find('/', start);
  if (slash == std::string_view::npos || slash == start ||
      address.compare(slash, kAfter.size(), kAfter) != 0) {
    return {std::string_view::npos, 0};
  }
  return {start, slash - start};
}

}  // namespace

std::string_view PhotoSizeOf(std::string_view address) {
  const auto [start, length] = SizeSegment(address);
  return start == std::string_view::npos ? std::string_view() : address.substr(start, length);
}

std::string PhotoAddressInSize(std::string_view address, std::string_view size) {
  std::string sized(address);
  const auto [start, length] = SizeSegment(address);
  if (start != std::string_view::npos) {
    sized.replace(start, length, size);
  }
  return sized;
}

std::vector<PhotoSizeStep> PhotoSizeLadder(std::string_view address, bool rawFirst) {
  if (!IsImageHostAddress(address) || PhotoSizeOf(address).empty()) {
    return {{std::string(address), std::string()}};
  }
  std::vector<PhotoSizeStep> ladder;
  if (rawFirst) {
    ladder.push_back({PhotoAddressInSize(address, kRawPhotoSize), std::string(kRawPhotoSize)});
  }
  ladder.push_back({PhotoAddressInSize(address, kLargePhotoSize), std::string(kLargePhotoSize)});
  return ladder;
}

}  // namespace fenk
