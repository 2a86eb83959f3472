// The album page parser over arbitrary page bytes: title, photo entries of both layouts, the
// next-page link and its log line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/PageParser.h"

namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

bool StartsWithScheme(std::string_view address) {
  return address.starts_with("http://") || address.starts_with("https://");
}

void CollectBoth(std::string_view bytes) {
  for (const std::string_view marker : {fenk::kPhotoWrapMarker, fenk::kPhotoItemMarker}) {
    std::string page(bytes);
    int handed = 0;
    const int count = fenk::CollectPhotos(
        page, marker, [] { return false; },
        [&](const std::string& address) {
          Require(StartsWithScheme(address));
          Require(address.find('"') == std::string::npos);
          ++handed;
        });
    Require(count == handed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) {
    return 0;
  }
  // The first byte picks the page's scheme; the rest is the page.
  const bool pageIsHttps = (data[0] & 1) != 0;
  const std::string_view page(reinterpret_cast<const char*>(data) + 1, size - 1);

  if (const auto title = fenk::ExtractTitle(page)) {
    Require(title->size() <= 511);
  }
  CollectBoth(page);
  // The page's own address is given or not by the second bit, so query-only links are tried both
  // ways.
  const std::string_view own = (data[0] & 2) != 0 ? "https://www.douban.com/photos/album/1/" : "";
  if (const auto next = fenk::FindNextLink(page, "www.douban.com", pageIsHttps, own)) {
    Require(!next->link.empty());
    // A link with a scheme is taken as it stands; any other is put under the page's.
    Require(StartsWithScheme(next->address) || next->address == next->link);
    fenk::ShownLink(next->link);
  }
  fenk::ShownLink(page);
  return 0;
}
