#include "engine/CollectionLister.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <set>

#include "engine/CollectionAddress.h"
#include "engine/CollectionPage.h"
#include "engine/DoubanParser.h"
#include "engine/PageParser.h"
#include "engine/PageTries.h"
#include "platform/TextConvert.h"

namespace fenk {
namespace {

constexpr size_t kHostCapacity = 256;

using PageFetch = CqDoubanParser::PageFetch;

// Waits `pause`, looking for a stop every tenth of a second; false when one came.
bool PauseUnlessStopped(std::chrono::milliseconds pause, const std::function<bool()>& stopAsked) {
  const auto until = std::chrono::steady_clock::now() + pause;
  while (std::chrono::steady_clock::now() < until) {
    if (stopAsked && stopAsked()) {
      return false;
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        std::chrono::milliseconds(100), until - std::chrono::steady_clock::now()));
  }
  return true;
}

}  // namespace

CollectionListing CollectionLister::List(std::u16string_view address,
                                         const std::function<bool()>& stopAsked) {
  CollectionListing listing;
  listing.address = address;
  std::set<std::string> seenAlbums;
  std::set<std::u16string> walked;
  std::u16string next = CollectionFirstPage(address);
  while (!next.empty() && static_cast<int>(listing.pages.size()) < kMaxCollectionPages) {
    if (stopAsked && stopAsked()) {
      listing.stopped = true;
      break;
    }
    // A paginator that leads back to a page listed already has no more to give.
    if (!walked.insert(next).second) {
      break;
    }
    PageFetch page;
    page.address = next;
    const std::string narrow = WideToAnsi(next);
    if (CqDoubanParser::ExtractHost(narrow, page.host, kHostCapacity)) {
      size_t scheme = std::string::npos;
      HostStart(narrow, 0, &scheme);
      page.https = scheme != std::string::npos && narrow.compare(scheme, 8, "https://") == 0;
      for (int tries = 1;; ++tries) {
        page.state = PageFetch::State::ToFetch;
        page.status = 0;
        page.text.clear();
        page.retryAfter.reset();
        m_parser.FetchPage(page);
        // A busy or cut page gets an album page's tries, after the same pauses.
        const std::optional<std::chrono::milliseconds> pause =
            PageRetryPause(page, tries, m_parser.Politeness());
        if (!pause) {
          break;
        }
        if (!PauseUnlessStopped(m_parser.ActualPause(*pause), stopAsked)) {
          listing.stopped = true;
          return listing;
        }
      }
    } else {
      page.state = PageFetch::State::NoHost;
    }
    if (page.state != PageFetch::State::Fetched) {
      listing.failure = CqDoubanParser::PageFailureOf(page);
      break;
    }
    listing.pages.push_back(next);
    const CollectionPage found = ParseCollectionPage(page.text, narrow);
    for (const std::string& album : found.albums) {
      // The same album may be linked again from a later page.
      if (seenAlbums.insert(album).second) {
        listing.albums.push_back(AnsiToWide(album));
      }
    }
    next = AnsiToWide(found.next);
  }
  return listing;
}

}  // namespace fenk
