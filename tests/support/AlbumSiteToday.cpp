/*
 * Imitates a photo site with three albums: one public, one that needs a session cookie, and one
 * that sends the client to a captcha page after some pages. Answer routes a request by host and
 * path to the login or captcha page, a photo, the member's album list or an album page. The
 * constructor fixes only addresses and photo names; HTML and pictures are generated for each
 * request. A photo's number decides its format, name, host and pixels, so a test can produce the
 * expected bytes itself with PhotoBytes.
 */
#include "tests/support/AlbumSiteToday.h"

#include <webp/encode.h>

#include <stdexcept>

#include "tests/support/AlbumSite.h"

namespace fenk::test {
namespace {

constexpr int kFirstAlbum = 7001;
constexpr int kFirstPhoto = 2001;

bool SignedIn(const SeenRequest& request) {
  const std::string cookies = request.Header("Cookie");
  const std::string wanted =
      std::string(AlbumSiteToday::kCookieName) + "=" + std::string(AlbumSiteToday::kCookieValue);
  // A substring search, so the session is found wherever it stands among other cookies.
  return cookies.find(wanted) != std::string::npos;
}

// Sizes differ in their pixels, so a test tells which one it got.
std::pair<int, int> Dimensions(std::string_view size) {
  if (size == "raw") {
    return {160, 120};
  }
  if (size == "l") {
    return {120, 90};
  }
  if (size == "m") {
    return {60, 45};
  }
  return {24, 18};
}

// A lossy WebP of the given size whose pixels depend on `seed`.
std::string MakeWebp(int width, int height, uint32_t seed) {
  std::string rgb(static_cast<size_t>(width) * height * 3, '\0');
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t at = (static_cast<size_t>(y) * width + x) * 3;
      rgb[at] = static_cast<char>((x * 255 / width + seed * 29) & 0xFF);
      rgb[at + 1] = static_cast<char>((y * 255 / height + seed * 7) & 0xFF);
      rgb[at + 2] = static_cast<char>((seed * 53) & 0xFF);
    }
  }
  uint8_t* encoded = nullptr;
  // The stride is width * 3 because the rows are packed without padding. The encoder allocates the
  // output, so it is copied into a string and then released with WebPFree.
  const size_t size = WebPEncodeRGB(reinterpret_cast<const uint8_t*>(rgb.data()), width, height,
                                    width * 3, 80.0f, &encoded);
  std::string bytes(reinterpret_cast<const char*>(encoded), size);
  WebPFree(encoded);
  if (bytes.empty()) {
    throw std::runtime_error("cannot encode a WebP");
  }
  return bytes;
}

// The site serves photos as WebP as well as JPEG, and not always under the name that says so:
// of every three photos one is a JPEG, one a WebP named ".webp", one a WebP named ".jpg".
bool IsWebp(int id) { return id % 3 != 0; }
std::string PhotoName(int id) {
  // Photo 2001 is a JPEG named p2001.jpg, 2002 a WebP named p2002.webp, and 2003 a WebP named
  // p2003.jpg, so the extension alone does not tell the format.
  return "p" + std::to_string(id) + (id % 3 == 1 ? ".webp" : ".jpg");
}

std::string Entry(int id, const std::string& name) {
  // The number also picks the host: 2001 is on img1 and 2002 on img2. The entry links the "m"
  // size, so a larger one has to be derived from this address.
  const std::string host = "img" + std::to_string(1 + id % 3) + ".doubanio.com";
  return "  <div class=\"photo_wrap\">\n    <a href=\"https://www.douban.com/photos/photo/" +
         std::to_string(id) + "/\" class=\"photolst_photo\" title=\"photo " + std::to_string(id) +
         "\">\n      <img width=\"201\" src=\"http://" + host + "/view/photo/m/public/" + name +
         "\" />\n    </a>\n    <div class=\"pl\">&nbsp;</div>\n  </div>\n";
}

}  // namespace

AlbumSiteToday::AlbumSiteToday(int pages, int perPage, int wallAfter) : m_perPage(perPage) {
  const char* const titles[] = {"今日相册", "私密相册", "验证相册"};
  // The counter runs on through all three albums, so no photo name occurs twice. With 2 pages of 3
  // photos, the first album has 2001 to 2006 and the second starts at 2007.
  int photo = kFirstPhoto;
  for (int i = 0; i < 3; ++i) {
    TodaysAlbum album;
    album.title = titles[i];
    album.isPrivate = i == 1;
    // Zero means no wall, as the test in PageAnswer shows.
    album.wallAfterPages = i == 2 ? wallAfter : 0;
    const std::string base =
        "http://www.douban.com/photos/album/" + std::to_string(kFirstAlbum + i) + "/";
    for (int page = 0; page < pages; ++page) {
      album.pageAddresses.push_back(
          page == 0 ? base : base + "?m_start=" + std::to_string(page * perPage));
      for (int k = 0; k < perPage; ++k, ++photo) {
        album.photoNames.push_back(PhotoName(photo));
      }
    }
    m_albums.push_back(std::move(album));
  }
}

std::string AlbumSiteToday::PhotoBytes(const std::string& name, std::string_view size) const {
  const auto [width, height] = Dimensions(size);
  // Skips the "p", and stoi stops at the dot, so "p2002.webp" gives 2002. A name without digits
  // after its first character would make stoi throw.
  const int id = std::stoi(name.substr(1));
  return IsWebp(id) ? MakeWebp(width, height, static_cast<uint32_t>(id))
                    : MakeJpeg(width, height, static_cast<uint32_t>(id));
}

std::string AlbumSiteToday::CookiesFileText() {
  // The session is the site's; a browser holds it for the image hosts' domain as well.
  std::string text = "# Netscape HTTP Cookie File\n";
  for (const char* domain : {".douban.com", ".doubanio.com"}) {
    // The fields of this format are separated by tabs: domain, whether subdomains match, path,
    // whether HTTPS is required, expiry, name and value. An expiry of 0 marks a session cookie.
    text += std::string(domain) + "\tTRUE\t/\tFALSE\t0\t" + std::string(kCookieName) + "\t" +
            std::string(kCookieValue) + "\n";
  }
  return text;
}

Reply AlbumSiteToday::Answer(const SeenRequest& request) const {
  // The captcha and login hosts answer whatever the path is, so a client that follows a redirect
  // gets an ordinary HTML page and not an error status.
  if (request.host == kSecurityHost) {
    return Reply::Html(
        "<html><body><h1>检测到有异常请求</h1><form id=\"captcha_form\" method=\"post\">"
        "<input name=\"captcha-solution\"></form></body></html>");
  }
  if (request.host == kLoginHost) {
    return Reply::Html("<html><body><h1>登录豆瓣</h1><form name=\"lzform\"></form></body></html>");
  }
  if (request.host.ends_with(".doubanio.com")) {
    return PhotoAnswer(request);
  }
  if (request.host == "www.douban.com" && request.target.starts_with("/people/")) {
    return MemberAnswer(request);
  }
  for (const TodaysAlbum& album : m_albums) {
    for (size_t page = 0; page < album.pageAddresses.size(); ++page) {
      std::string host, target;
      SplitAddress(album.pageAddresses[page], host, target);
      // The target includes the query, so a page is found only under the exact address stored for
      // it; another m_start value ends in the 404 below.
      if (host == request.host && target == request.target) {
        return PageAnswer(album, page, request);
      }
    }
  }
  return Reply::Status(404);
}

Reply AlbumSiteToday::MemberAnswer(const SeenRequest& request) const {
  std::string host;
  std::string list;
  SplitAddress(kMemberAlbums, host, list);
  // The first list page is accepted with or without the final slash; the second only as
  // "?start=16". Other paths below /people/ get a 404 even without a session.
  const bool first = request.target == list || request.target == list + "/";
  if (!first && request.target != list + "?start=16") {
    return Reply::Status(404);
  }
  if (!SignedIn(request)) {
    return Reply::Redirect("http://" + std::string(kLoginHost) +
                           "/passport/login?redir=" + std::string(kMemberAlbums));
  }
  // Links as the site writes them today: relative to the site, a cover and a title for each.
  const auto album = [](const TodaysAlbum& a) {
    std::string host;
    std::string target;
    SplitAddress(a.Address(), host, target);
    return "<div class=\"albumlst\"><a class=\"album_photo\" href=\"" + target +
           "\"><img src=\"https://img1.doubanio.com/view/photo/m/public/p1.jpg\"></a>"
           "<div class=\"pl2\"><a href=\"" +
           target + "\">" + a.title + "</a></div></div>\n";
  };
  std::string html = "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"UTF-8\">";
  if (first) {
    html += "<link rel=\"next\" href=\"?start=16\">";
  }
  html +=
      "<title>fenk-today的相册</title></head>\n<body>\n<h1>fenk-today的相册</h1>\n"
      "<a href=\"https://www.douban.com/people/fenk-today/\">fenk-today</a>\n"
      "<a href=\"https://www.douban.com/note/1/\">日记</a>\n";
  // The second page lists the public album again, so a client that follows the next link meets the
  // same album twice.
  html += first ? album(PublicAlbum()) + album(PrivateAlbum()) : album(PublicAlbum());
  html += "</body></html>\n";
  return Reply::Html(html);
}

Reply AlbumSiteToday::PageAnswer(const TodaysAlbum& album, size_t page,
                                 const SeenRequest& request) const {
  const std::string here = album.pageAddresses[page];
  if (album.isPrivate && !SignedIn(request)) {
    return Reply::Redirect("http://" + std::string(kLoginHost) + "/passport/login?redir=" + here);
  }
  // Pages count from 0: with wallAfterPages 1, page 0 is served and page 1 redirects to the
  // captcha host until m_wallLifted is set.
  if (album.wallAfterPages > 0 && static_cast<int>(page) >= album.wallAfterPages && !m_wallLifted) {
    return Reply::Redirect("http://" + std::string(kSecurityHost) + "/c?r=" + here);
  }
  std::string html = "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"UTF-8\"><title>" +
                     album.title + "</title></head>\n<body>\n<div id=\"content\"><h1>" +
                     album.title + "</h1>\n<div class=\"photolst clearfix\">\n";
  for (int k = 0; k < m_perPage; ++k) {
    // photoNames is one flat list for the whole album: with 3 photos a page, page 1 covers indexes
    // 3 to 5.
    const size_t index = page * static_cast<size_t>(m_perPage) + static_cast<size_t>(k);
    const std::string& name = album.photoNames[index];
    html += Entry(std::stoi(name.substr(1)), name);
  }
  html += "</div>\n<div class=\"paginator\">";
  if (page + 1 < album.pageAddresses.size()) {
    // The link is only a query, so the client must resolve it against the address of the current
    // page.
    const std::string query = "?m_start=" + std::to_string((page + 1) * m_perPage);
    html += "<span class=\"next\"><link rel=\"next\" href=\"" + query + "\"/><a href=\"" + query +
            "\">后页&gt;</a></span>";
  } else {
    html += "<span class=\"next\">后页&gt;</span>";
  }
  html += "</div></div></body></html>\n";
  return Reply::Html(std::move(html));
}

Reply AlbumSiteToday::PhotoAnswer(const SeenRequest& request) const {
  // "/view/photo/<size>/public/<name>"
  constexpr std::string_view before = "/view/photo/";
  const std::string& target = request.target;
  const size_t sizeEnd = target.find("/public/");
  if (!target.starts_with(before) || sizeEnd == std::string::npos) {
    return Reply::Status(404);
  }
  const std::string size = target.substr(before.size(), sizeEnd - before.size());
  // The 8 is the length of "/public/". "/view/photo/l/public/p2002.webp" splits into size "l" and
  // name "p2002.webp".
  const std::string name = target.substr(sizeEnd + 8);
  bool known = false;
  for (const TodaysAlbum& album : m_albums) {
    for (const std::string& photo : album.photoNames) {
      known = known || photo == name;
    }
  }
  // Only names from the albums get past this point, which PhotoBytes and the stoi below rely on to
  // find a number in the name. It also keeps Dimensions from giving an unknown size its fallback.
  if (!known || (size != "s" && size != "m" && size != "l" && size != "raw")) {
    return Reply::Status(404);
  }
  // Hotlink protection: no photo without the site's Referer, no original without a session.
  if (request.Header("Referer") != kReferer && size != "m" && size != "s") {
    // Reached only for "l" and "raw"; the "m" and "s" sizes are served whatever the Referer is.
    Reply refused = Reply::Html("<html><body>403 Forbidden</body></html>");
    refused.status = 403;
    return refused;
  }
  // The original thus needs both the Referer and the session, while "l" needs the Referer alone.
  if (size == "raw" && !SignedIn(request)) {
    Reply refused = Reply::Html("<html><body>403 Forbidden</body></html>");
    refused.status = 403;
    return refused;
  }
  // The type describes the real bytes and not the name: p2003.jpg is sent as image/webp.
  return Reply::Bytes(PhotoBytes(name, size),
                      IsWebp(std::stoi(name.substr(1))) ? "image/webp" : "image/jpeg");
}

void ServeAlbumSiteToday(TestHttpServer& server, std::shared_ptr<const AlbumSiteToday> site) {
  // The copied shared_ptr keeps the site alive for as long as the handler exists.
  server.HandlePrefix("*", "/",
                      [site](const SeenRequest& request) { return site->Answer(request); });
}

}  // namespace fenk::test
