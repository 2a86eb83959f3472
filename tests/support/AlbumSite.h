// A local copy of the photo site: albums of all four kinds, in both page layouts, with real
// JPEG photos. It only makes the answers; TestHttpServer (or fenk-testsite) puts them on the
// wire, as an origin and as a proxy.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenk::test {

struct AlbumSiteOptions {
  int albumsPerKind = 1;
  int pages = 3;
  int photosPerPage = 4;
  // When set, every album has this many photos: as many pages as they fill, the last one
  // shorter (`pages` is then not used).
  int photosPerAlbum = 0;
  int photoWidth = 320;
  int photoHeight = 240;
  bool gzip = true;   // pages are sent gzip-encoded
  int latencyMs = 0;  // added to every response
  // Photos are spread over this many image hosts, img1 to imgN, by photo number; 1: every
  // photo on kPhotoHost.
  int photoHosts = 1;
  // Every page is answered `busyPages` times with `busyStatus` (an error page) before it is
  // served, each such answer asking for a wait of `retryAfterSeconds` when that is set.
  int busyPages = 0;
  int busyStatus = 500;
  std::optional<int> retryAfterSeconds;
};

// The site the front-end tests share: two pages of three small photos an album.
inline AlbumSiteOptions TwoPagesOfThreeSmallPhotos() {
  AlbumSiteOptions options;
  options.pages = 2;
  options.photosPerPage = 3;
  options.photoWidth = 64;
  options.photoHeight = 48;
  return options;
}

struct SiteAlbum {
  int kind = 0;                                          // 1 personal, 2 site, 3 event, 4 online
  std::optional<std::string> title;                      // UTF-8; none: the pages have no <h1>
  std::vector<std::string> pageAddresses;                // first page first
  std::vector<std::vector<std::string>> photoAddresses;  // full-size addresses, per page
  std::vector<std::vector<std::string>> photoNames;      // file names, per page

  size_t PhotoCount() const;
  // The address the user pastes.
  const std::string& Address() const { return pageAddresses.front(); }
};

struct SiteResponse {
  int status = 200;
  std::string contentType;
  std::shared_ptr<const std::string> body;  // shared: a photo is served many times uncopied
  bool isPage = false;                      // a page may be gzip-encoded; photos never are
};

class AlbumSite {
 public:
  explicit AlbumSite(const AlbumSiteOptions& options = {});

  const AlbumSiteOptions& Options() const { return m_options; }
  // One album of each kind per round (personal, site, event, online), then one personal
  // album whose pages have no title.
  const std::vector<SiteAlbum>& Albums() const { return m_albums; }
  const SiteAlbum& AlbumOfKind(int kind, int index = 0) const;
  const SiteAlbum& UntitledAlbum() const { return m_albums.back(); }

  // The full-size photo bytes and the thumbnail bytes of a photo address.
  std::string PhotoBytes(std::string_view fullAddress) const;

  // The answer for a host and a target (path with query); nullopt: not found.
  std::optional<SiteResponse> Serve(std::string_view host, std::string_view target) const;
  // The same for an absolute address ("http://host/target").
  std::optional<SiteResponse> ServeAddress(std::string_view address) const;

  // Adds or replaces an answer, for pages a test writes itself.
  void Put(const std::string& address, SiteResponse response);
  void PutPage(const std::string& address, std::string html);
  // Every page of `album` shows `title` in place of its own (two albums of one title).
  void Retitle(const SiteAlbum& album, const std::string& title);
  // The album of `address` gains `photos` new photos at the end of its last page, as an album
  // does when its owner adds to it; gives their full-size addresses. Between downloads only:
  // Albums() changes.
  std::vector<std::string> Grow(const std::string& address, int photos);

  // How many times the page of a host and target has been asked for, this time included.
  int CountPageAsk(std::string_view host, std::string_view target) const;

  static constexpr std::string_view kPhotoHost = "img3.douban.com";

 private:
  void AddAlbum(int kind, int number, std::optional<std::string> title);
  // A new photo of the album kind: its entry in a page, with its photo and thumbnail served.
  std::string AddPhoto(int kind, std::vector<std::string>& full, std::vector<std::string>& names);

  AlbumSiteOptions m_options;
  std::vector<SiteAlbum> m_albums;
  mutable std::mutex m_mutex;
  std::map<std::string, SiteResponse> m_responses;  // by "host/target"
  mutable std::map<std::string, int> m_pageAsks;    // by "host/target"
  int m_nextPhotoId = 1001;
};

// A JPEG of the given size whose pixels depend on `seed`.
std::string MakeJpeg(int width, int height, uint32_t seed);

// Splits "http://host/target" into host and target; false without a scheme or host.
bool SplitAddress(std::string_view address, std::string& host, std::string& target);

}  // namespace fenk::test
