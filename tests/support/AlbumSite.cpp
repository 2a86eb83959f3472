/*
 * Builds a photo site in memory and answers requests from it. The constructor generates each
 * album's pages, and for each photo a full-size JPEG and a thumbnail, and stores them all as ready
 * responses in one map keyed by host and target. Serve is a lookup in that map, while Put,
 * PutPage, Retitle and Grow change its entries later. The mutex guards the responses and the page
 * counters but not the album list, so Grow must not run while another thread reads Albums().
 */
#include "tests/support/AlbumSite.h"

#include <turbojpeg.h>

#include <algorithm>
#include <stdexcept>

namespace fenk::test {
namespace {

// Indexed by kind, which starts at 1; the empty first entry only fills position 0.
const char* const kKindTitles[] = {"", "旅行", "小站相册", "同城活动", "线上活动"};

std::string Key(std::string_view host, std::string_view target) {
  return std::string(host) + std::string(target);
}

std::string PageAddress(int kind, int number, int page, int perPage) {
  // The first page has no query, so its address is the album's own. With 4 photos a page, page 2
  // gets "?start=8".
  const std::string start = page == 0 ? "" : "?start=" + std::to_string(page * perPage);
  const std::string id = std::to_string(number);
  switch (kind) {
    case 1:
      return "http://www.douban.com/photos/album/" + id + "/" + start;
    case 2:
      return "http://site.douban.com/widget/photos/" + id + "/" + start;
    case 3:
      return "http://www.douban.com/event/album/" + id + "/" + start;
    // Kind 4 has two numbers in its path: album 104 is at /online/104/album/604/.
    default:
      return "http://www.douban.com/online/" + id + "/album/" + std::to_string(number + 500) + "/" +
             start;
  }
}

std::string EntryHtml(int kind, const std::string& thumbAddress, int photoId) {
  const std::string link = "http://www.douban.com/photos/photo/" + std::to_string(photoId) + "/";
  // Kind 2 has its own markup and class names; the other three kinds share the layout below.
  if (kind == 2) {
    return "  <div class=\"photo-item\">\n    <a href=\"" + link +
           "\" class=\"photo-link\"><img src=\"" + thumbAddress + "\" alt=\"\" /></a>\n  </div>\n";
  }
  return "  <div class=\"photo_wrap\">\n    <a href=\"" + link +
         "\" class=\"photolst_photo\" title=\"\">\n      <img src=\"" + thumbAddress +
         "\" width=\"100\" />\n    </a>\n  </div>\n";
}

}  // namespace

size_t SiteAlbum::PhotoCount() const {
  size_t count = 0;
  for (const auto& page : photoAddresses) {
    count += page.size();
  }
  return count;
}

// Red and green are gradients shifted by the seed, and blue is noise from a generator started with
// it. The same size and seed therefore give the same pixels, while photos with different numbers
// can be told apart.
std::string MakeJpeg(int width, int height, uint32_t seed) {
  std::string rgb(static_cast<size_t>(width) * height * 3, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      const size_t at = (static_cast<size_t>(y) * width + x) * 3;
      // The max keeps a picture one pixel wide from dividing by zero. At width 320 the last column
      // gives 319 * 255 / 319 = 255 before the seed's shift, and the mask wraps the sum into one
      // byte.
      rgb[at] = static_cast<char>((x * 255 / std::max(1, width - 1) + seed * 37) & 0xFF);
      rgb[at + 1] = static_cast<char>((y * 255 / std::max(1, height - 1) + seed * 11) & 0xFF);
      rgb[at + 2] = static_cast<char>((state >> 24) & 0x3F);
    }
  }
  tjhandle handle = tjInitCompress();
  // Starting from null makes TurboJPEG allocate the output, which is why it is released with
  // tjFree. The pitch of 0 in the call means rows without padding.
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int result = tjCompress2(handle, reinterpret_cast<const unsigned char*>(rgb.data()), width,
                                 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420, 85, TJFLAG_FASTDCT);
  std::string bytes;
  if (result == 0) {
    bytes.assign(reinterpret_cast<const char*>(jpeg), size);
  }
  tjFree(jpeg);
  tjDestroy(handle);
  // Checked after the buffer and the handle are released, so the exception leaks neither.
  if (bytes.empty()) {
    throw std::runtime_error("cannot encode a JPEG");
  }
  return bytes;
}

bool SplitAddress(std::string_view address, std::string& host, std::string& target) {
  size_t start = 0;
  if (address.starts_with("http://")) {
    start = 7;
  } else if (address.starts_with("https://")) {
    start = 8;
  } else {
    return false;
  }
  const size_t slash = address.find('/', start);
  host = std::string(
      address.substr(start, slash == std::string_view::npos ? address.npos : slash - start));
  target = slash == std::string_view::npos ? "/" : std::string(address.substr(slash));
  return !host.empty();
}

AlbumSite::AlbumSite(const AlbumSiteOptions& options) : m_options(options) {
  // One round numbers the albums 101 to 104, by kind, and the untitled album gets 105. That one
  // must be added last, because UntitledAlbum() returns the last element.
  int number = 100;
  for (int round = 0; round < options.albumsPerKind; ++round) {
    for (int kind = 1; kind <= 4; ++kind) {
      ++number;
      AddAlbum(kind, number, std::string(kKindTitles[kind]) + " " + std::to_string(number));
    }
  }
  AddAlbum(1, ++number, std::nullopt);
}

const SiteAlbum& AlbumSite::AlbumOfKind(int kind, int index) const {
  for (const SiteAlbum& album : m_albums) {
    // The index is counted down only when kind and title both match, because && stops early; the
    // untitled personal album is thus never returned nor counted.
    if (album.kind == kind && album.title && index-- == 0) {
      return album;
    }
  }
  throw std::out_of_range("no such album");
}

void AlbumSite::AddAlbum(int kind, int number, std::optional<std::string> title) {
  SiteAlbum album;
  album.kind = kind;
  album.title = title;
  const int perPage = m_options.photosPerPage;
  int pages = m_options.pages;
  if (m_options.photosPerAlbum > 0 && perPage > 0) {
    // Rounds up: 10 photos at 4 a page give (10 + 3) / 4 = 3 pages, and the last page holds min(4,
    // 10 - 8) = 2.
    pages = (m_options.photosPerAlbum + perPage - 1) / perPage;
  }
  // All addresses are made before any page, since each page links to the one after it.
  for (int page = 0; page < pages; ++page) {
    album.pageAddresses.push_back(PageAddress(kind, number, page, perPage));
  }
  for (int page = 0; page < pages; ++page) {
    const int photos = m_options.photosPerAlbum > 0
                           ? std::min(perPage, m_options.photosPerAlbum - page * perPage)
                           : perPage;
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
        title.value_or("相册") + "</title>\n</head>\n<body>\n<div id=\"content\">\n";
    if (title) {
      html += "<h1>" + *title + "</h1>\n";
    }
    html += "<div class=\"photolst clearfix\">\n";
    std::vector<std::string> full;
    std::vector<std::string> names;
    for (int i = 0; i < photos; ++i) {
      html += AddPhoto(kind, full, names);
    }
    html += "</div>\n<div class=\"paginator\">\n";
    if (page + 1 < pages) {
      // Alternate absolute and relative links, as the site does across its kinds.
      std::string link = album.pageAddresses[page + 1];
      if (page % 2 == 1) {
        std::string host;
        std::string target;
        SplitAddress(album.pageAddresses[page + 1], host, target);
        link = target;
      }
      html += "<span class=\"next\">\n<link rel=\"next\" href=\"" + link + "\"/>\n<a href=\"" +
              link + "\">后页&gt;</a>\n</span>\n";
    } else {
      html += "<span class=\"next\">后页&gt;</span>\n";
    }
    html += "</div>\n</div>\n</body>\n</html>\n";
    std::string host;
    std::string target;
    SplitAddress(album.pageAddresses[page], host, target);
    // No lock is needed here: AddAlbum is called only from the constructor, before another thread
    // can hold the object.
    m_responses[Key(host, target)] =
        SiteResponse{200, "text/html; charset=utf-8",
                     std::make_shared<const std::string>(std::move(html)), true};
    album.photoAddresses.push_back(std::move(full));
    album.photoNames.push_back(std::move(names));
  }
  m_albums.push_back(std::move(album));
}

std::string AlbumSite::AddPhoto(int kind, std::vector<std::string>& full,
                                std::vector<std::string>& names) {
  const int id = m_nextPhotoId++;
  const std::string name = "p" + std::to_string(id) + ".jpg";
  // With 3 hosts, photo 1001 goes to img3, since 1001 % 3 is 2. The host is part of the map key,
  // so a photo is found only under its own host.
  const std::string photoHost =
      m_options.photoHosts > 1
          ? "img" + std::to_string(1 + id % m_options.photoHosts) + ".douban.com"
          : std::string(kPhotoHost);
  const std::string base = "http://" + photoHost + "/view/photo/";
  const std::string thumbAddress = base + "thumb/public/" + name;
  full.push_back(base + "photo/public/" + name);
  names.push_back(name);
  // Grow calls this after construction too, so the two responses are stored under the mutex.
  std::lock_guard lock(m_mutex);
  m_responses[Key(photoHost, "/view/photo/photo/public/" + name)] =
      SiteResponse{200, "image/jpeg",
                   std::make_shared<const std::string>(MakeJpeg(
                       m_options.photoWidth, m_options.photoHeight, static_cast<uint32_t>(id))),
                   false};
  m_responses[Key(photoHost, "/view/photo/thumb/public/" + name)] = SiteResponse{
      200, "image/jpeg",
      std::make_shared<const std::string>(MakeJpeg(48, 36, static_cast<uint32_t>(id) ^ 0x5A5A)),
      false};
  // The page shows only the thumbnail's address. The full-size one goes to the caller through
  // `full`, so a client has to derive it from the thumbnail's.
  return EntryHtml(kind, thumbAddress, id);
}

std::vector<std::string> AlbumSite::Grow(const std::string& address, int photos) {
  const auto album = std::find_if(m_albums.begin(), m_albums.end(),
                                  [&](const SiteAlbum& one) { return one.Address() == address; });
  if (album == m_albums.end()) {
    throw std::out_of_range("no such album");
  }
  std::vector<std::string> added;
  std::string entries;
  for (int i = 0; i < photos; ++i) {
    // Names go straight into the album's last page, while addresses are gathered in `added` first
    // because they are also the return value.
    entries += AddPhoto(album->kind, added, album->photoNames.back());
  }
  album->photoAddresses.back().insert(album->photoAddresses.back().end(), added.begin(),
                                      added.end());
  const std::string& last = album->pageAddresses.back();
  std::string html = *ServeAddress(last)->body;
  // Puts the entries just before the end of the photo list. The searched text must match what
  // AddAlbum writes; if it were not found, insert would throw.
  html.insert(html.find("</div>\n<div class=\"paginator\">"), entries);
  // The page is stored as a new string, so responses already handed out keep their old body.
  PutPage(last, std::move(html));
  return added;
}

std::string AlbumSite::PhotoBytes(std::string_view fullAddress) const {
  const auto response = ServeAddress(fullAddress);
  return response && response->body ? *response->body : std::string();
}

std::optional<SiteResponse> AlbumSite::Serve(std::string_view host, std::string_view target) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_responses.find(Key(host, target));
  if (found == m_responses.end()) {
    return std::nullopt;
  }
  // Returns a copy, which stays valid after the lock is released; the body is shared, so no photo
  // bytes are copied.
  return found->second;
}

int AlbumSite::CountPageAsk(std::string_view host, std::string_view target) const {
  std::lock_guard lock(m_mutex);
  // A new key starts at zero, so the first ask returns 1.
  return ++m_pageAsks[Key(host, target)];
}

std::optional<SiteResponse> AlbumSite::ServeAddress(std::string_view address) const {
  std::string host;
  std::string target;
  if (!SplitAddress(address, host, target)) {
    return std::nullopt;
  }
  return Serve(host, target);
}

void AlbumSite::Put(const std::string& address, SiteResponse response) {
  std::string host;
  std::string target;
  // An address that cannot be split is ignored without an error.
  if (SplitAddress(address, host, target)) {
    std::lock_guard lock(m_mutex);
    m_responses[Key(host, target)] = std::move(response);
  }
}

void AlbumSite::PutPage(const std::string& address, std::string html) {
  Put(address, SiteResponse{200, "text/html; charset=utf-8",
                            std::make_shared<const std::string>(std::move(html)), true});
}

void AlbumSite::Retitle(const SiteAlbum& album, const std::string& title) {
  const std::string old = album.title.value_or("");
  for (const std::string& page : album.pageAddresses) {
    std::string html = *ServeAddress(page)->body;
    // An empty old title would match at every position, so the loop is then skipped. The search
    // resumes behind the inserted title, so a new title containing the old one is not replaced
    // again.
    for (size_t at = old.empty() ? std::string::npos : html.find(old); at != std::string::npos;
         at = html.find(old, at + title.size())) {
      html.replace(at, old.size(), title);
    }
    PutPage(page, std::move(html));
  }
}

}  // namespace fenk::test
