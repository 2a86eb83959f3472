// Finds the title, the photo entries and the next-page link of one album page.
//
// The page is searched as raw bytes with exact substring searches; it is not parsed as HTML.
// The page text ends at its first NUL.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fenk {

inline constexpr std::string_view kPhotoWrapMarker = "<div class=\"photo_wrap\"";
inline constexpr std::string_view kPhotoItemMarker = "<div class=\"photo-item\"";

// The title between the first "<h1>" and the first "</h1>", decoded as UTF-8. A title longer
// than 511 UTF-16 units comes out empty (the page still has a title). No title: nullopt.
std::optional<std::u16string> ExtractTitle(std::string_view page);

// Calls `photoStep` with the photo address of every entry of one layout, in page order, and
// gives the number of addresses handed over. `cancelled` is asked before each entry.
//
// An entry of the old form (its first image tag written "<img src=", the image not on the image
// hosts) gives the first "http://" or "https://" address after its "<img src=", even one of a
// later entry; the first "thumb" of that address is turned into "photo" in the page itself, so an
// entry that reuses the next entry's image sees that image as already turned; an address longer
// than kMaxImageTagBytes gives nothing. An entry of today's
// form gives the `src` of its first image tag as it stands, and nothing when that tag is not
// inside the entry.
int CollectPhotos(std::string& page, std::string_view marker,
                  const std::function<bool()>& cancelled,
                  const std::function<void(const std::string& address)>& photoStep);

struct NextPageLink {
  std::string link;     // exactly as found on the page
  std::string address;  // the full address of the next page
};

// The next-page link of the page, made absolute with the page's scheme and host; a link that is
// a query alone ("?m_start=18") replaces the query of `pageAddress`, when that has a scheme.
std::optional<NextPageLink> FindNextLink(std::string_view page, std::string_view host,
                                         bool pageIsHttps, std::string_view pageAddress = {});

// The part of a next-page link that the page-turn line shows: at most its first 500 bytes.
std::u16string ShownLink(std::string_view link);

// Where the address text after the scheme begins: after the first "http://" or "https://",
// whichever comes first; 0 when there is neither. `schemeAt` receives the scheme's position.
size_t HostStart(std::string_view address, size_t from = 0, size_t* schemeAt = nullptr);

// The host of an address that begins with "http://" or "https://", without its port; nullopt
// for any other address.
std::optional<std::string_view> AbsoluteAddressHost(std::string_view address);

}  // namespace fenk
