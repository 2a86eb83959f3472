// The local photo site as it is served today: album pages whose entries carry attributes before
// the image's `src`, next links that are a query alone ("?m_start=N"), photos on the image hosts
// in the sizes s, m, l and raw, hotlink protection (photos want the site's Referer, the original
// also a signed-in cookie), a private album that wants the cookie, and a security check after
// some pages; photos come as JPEG and as WebP, not always under the name that says so. It makes
// the answers; TestHttpServer (or fenk-testsite) puts them on the wire.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TestHttpServer.h"

namespace fenk::test {

struct TodaysAlbum {
  std::string title;
  std::vector<std::string> pageAddresses;  // first page first
  // In album order: "p2001.jpg" (a JPEG), "p2002.webp" (a WebP), "p2003.jpg" (a WebP too)...
  std::vector<std::string> photoNames;
  bool isPrivate = false;  // its pages want the signed-in cookie
  int wallAfterPages = 0;  // pages from this one on go to the security check

  const std::string& Address() const { return pageAddresses.front(); }
};

class AlbumSiteToday {
 public:
  static constexpr std::string_view kCookieName = "dbcl2";
  static constexpr std::string_view kCookieValue = "\"1234:SeCrEtVaLuE\"";
  static constexpr std::string_view kReferer = "https://www.douban.com/";
  static constexpr std::string_view kSecurityHost = "sec.douban.com";
  static constexpr std::string_view kLoginHost = "accounts.douban.com";

  // Three albums of `pages` pages of `perPage` photos: public, private, and one whose pages
  // after the first `wallAfter` go to the security check.
  explicit AlbumSiteToday(int pages = 2, int perPage = 3, int wallAfter = 1);

  const TodaysAlbum& PublicAlbum() const { return m_albums[0]; }
  const TodaysAlbum& PrivateAlbum() const { return m_albums[1]; }
  const TodaysAlbum& WalledAlbum() const { return m_albums[2]; }
  // A signed-in member's album list on two pages: the public and the private album, each from
  // its cover and its title, the second page linking the public one again. Without the cookie
  // it goes to the login page.
  static constexpr std::string_view kMemberAlbums =
      "http://www.douban.com/people/fenk-today/photos";
  std::vector<std::string> MemberAlbums() const {
    return {PublicAlbum().Address(), PrivateAlbum().Address()};
  }
  // The security check is passed: the walled album shows all its pages from now on.
  void LiftWall() { m_wallLifted.store(true); }

  // The bytes of a photo in a size ("s", "m", "l" or "raw"); the raw one is the largest.
  std::string PhotoBytes(const std::string& name, std::string_view size) const;

  // The answer to a request for any of the site's hosts.
  Reply Answer(const SeenRequest& request) const;

  // A cookies file in the Netscape format with the signed-in cookie for the site and its image
  // hosts, as browser extensions export it.
  static std::string CookiesFileText();

 private:
  Reply PageAnswer(const TodaysAlbum& album, size_t page, const SeenRequest& request) const;
  Reply PhotoAnswer(const SeenRequest& request) const;
  Reply MemberAnswer(const SeenRequest& request) const;

  int m_perPage;
  std::vector<TodaysAlbum> m_albums;
  std::atomic<bool> m_wallLifted{false};  // set from another thread than the server's
};

void ServeAlbumSiteToday(TestHttpServer& server, std::shared_ptr<const AlbumSiteToday> site);

}  // namespace fenk::test
