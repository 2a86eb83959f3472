// The entry scanner over large pages made from a small input: a head, an entry repeated many
// times and a tail. Small pages are checked against the plain rule (every entry looks for its
// own image and scheme from scratch), which the scanner must match while looking each up once;
// large ones must finish (a scan that reads the page once per entry is a hang here) and hand
// over no more photos than there are entries, each a bounded address with a scheme.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ImageTag.h"
#include "engine/PageParser.h"

namespace {

constexpr size_t npos = std::string_view::npos;
// Most pages are kept small so that many are tried; one input in four may make a page of two
// megabytes, where a scan that reads the page once per entry runs past the time-out.
constexpr size_t kSmallPageBytes = 64u << 10;
constexpr size_t kLargePageBytes = 2u << 20;
// Pages up to this size are also scanned by the plain rule, whose cost is entries x page.
constexpr size_t kComparedPageBytes = 8u << 10;
constexpr char kPartSeparator = '\x01';

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// Every entry on its own: its first image tag, and for the old form the first scheme after it.
std::vector<std::string> PlainRule(std::string page, std::string_view marker) {
  page.resize(std::min(page.size(), page.find('\0')));
  std::vector<std::string> found;
  for (size_t entry = page.find(marker); entry != npos;) {
    const fenk::ImageTag tag = fenk::FindImageTag(page, entry);
    if (tag.at == npos) {
      break;
    }
    const size_t next = page.find(marker, entry + 1);
    if (tag.writtenOldWay && !fenk::IsImageHostAddress(tag.address)) {
      size_t scheme = npos;
      fenk::HostStart(page, tag.at, &scheme);
      const size_t quote = scheme == npos ? npos : page.find('"', scheme);
      if (quote != npos && quote - scheme <= fenk::kMaxImageTagBytes) {
        const size_t thumb = page.substr(scheme, quote - scheme).find("thumb");
        if (thumb != npos) {
          page.replace(scheme + thumb, 5, "photo");
        }
        found.push_back(page.substr(scheme, quote - scheme));
      }
    } else if (!tag.address.empty() && (next == npos || tag.at < next)) {
      found.push_back(tag.address);
    }
    entry = next;
  }
  return found;
}

size_t Count(std::string_view text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) {
    return 0;
  }
  // The first byte picks the layout, a stop and the page's bound; the next two how often the
  // entry repeats; the rest is head, entry and tail, parted by \x01.
  const std::string_view marker =
      (data[0] & 1) != 0 ? fenk::kPhotoItemMarker : fenk::kPhotoWrapMarker;
  const bool stopEarly = (data[0] & 2) != 0;
  const size_t maxPageBytes = (data[0] & 12) == 12 ? kLargePageBytes : kSmallPageBytes;
  const size_t repeats = static_cast<size_t>(data[1]) << 8 | data[2];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  const size_t first = rest.find(kPartSeparator);
  const size_t second = first == npos ? npos : rest.find(kPartSeparator, first + 1);
  const std::string_view head = rest.substr(0, first);
  const std::string_view unit =
      first == npos ? std::string_view() : rest.substr(first + 1, second - first - 1);
  const std::string_view tail = second == npos ? std::string_view() : rest.substr(second + 1);

  std::string page(head);
  const size_t room = maxPageBytes - std::min(maxPageBytes, head.size() + tail.size());
  const size_t times = unit.empty() ? 0 : std::min(repeats, room / unit.size());
  page.reserve(head.size() + unit.size() * times + tail.size());
  for (size_t i = 0; i < times; ++i) {
    page += unit;
  }
  page += tail;

  const std::string original = page;
  const size_t entries = Count(std::string_view(page).substr(0, page.find('\0')), marker);
  size_t asked = 0;
  std::vector<std::string> handed;
  const int count = fenk::CollectPhotos(
      page, marker, [&] { return stopEarly && ++asked > 3; },
      [&](const std::string& address) {
        Require(address.starts_with("http://") || address.starts_with("https://"));
        Require(address.size() <= fenk::kMaxImageTagBytes + 8);
        handed.push_back(address);
      });
  Require(count >= 0 && static_cast<size_t>(count) == handed.size());
  Require(handed.size() <= entries);
  if (stopEarly) {
    Require(handed.size() <= 3);
  } else if (original.size() <= kComparedPageBytes) {
    Require(handed == PlainRule(original, marker));
  }
  return 0;
}
