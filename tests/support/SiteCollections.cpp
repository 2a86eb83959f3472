/*
 * Builds HTML pages that list the site's albums, puts them on the site, and returns for each page
 * its address and the albums a reader should find from it. OfKind picks the albums by their kind
 * number, Page renders them through Entry, and Put joins both steps for a collection that fits on
 * one page. The member's list is laid out by hand because it spans two pages. The site must
 * already have its albums when AddCollectionPages is called.
 */
#include "tests/support/SiteCollections.h"

namespace fenk::test {
namespace {

constexpr const char* kMember = "fenkuser";

std::string Entry(const SiteAlbum& album, int photoId) {
  // An album without a title still gets a text for its title link.
  const std::string title = album.title.value_or("无题");
  return "<div class=\"albumlst\">\n"
         "  <a class=\"album_photo\" href=\"" +
         album.Address() + "\"><img src=\"http://" + std::string(AlbumSite::kPhotoHost) +
         "/view/photo/thumb/public/p" + std::to_string(photoId) +
         ".jpg\"></a>\n"
         "  <div class=\"pl2\"><a href=\"" +
         album.Address() + "\">" + title +
         "</a></div>\n"
         "  <a href=\"http://www.douban.com/photos/photo/" +
         std::to_string(photoId) +
         "/\">最新照片</a>\n"
         "</div>\n";
}

// A next link is written twice, as a link element in the head and in the paginator. An empty
// nextLink marks the last page, whose paginator shows the same words without a link.
std::string Page(const std::string& title, const std::vector<const SiteAlbum*>& albums,
                 const std::string& nextLink) {
  std::string html = "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n";
  if (!nextLink.empty()) {
    html += "<link rel=\"next\" href=\"" + nextLink + "\">\n";
  }
  html += "<title>" + title + "</title>\n</head>\n<body>\n<h1>" + title + "</h1>\n" +
          "<a href=\"http://www.douban.com/people/" + kMember + "/\">" + kMember + "</a>\n" +
          "<a href=\"/note/77/\">日记</a>\n";
  // Numbering starts again on each page, so the first entry of any page has photo 9001.
  int photoId = 9001;
  for (const SiteAlbum* album : albums) {
    html += Entry(*album, photoId++);
  }
  html += "<div class=\"paginator\">";
  html += nextLink.empty()
              ? "<span class=\"next\">后页&gt;</span>"
              : "<span class=\"next\"><a href=\"" + nextLink + "\">后页&gt;</a></span>";
  html += "</div>\n</body>\n</html>\n";
  return html;
}

// The result points at the site's own albums and keeps their order; it is good only as long as
// those albums stay in place.
std::vector<const SiteAlbum*> OfKind(const AlbumSite& site, int kind) {
  std::vector<const SiteAlbum*> albums;
  for (const SiteAlbum& album : site.Albums()) {
    if (album.kind == kind) {
      albums.push_back(&album);
    }
  }
  return albums;
}

SiteCollection Put(AlbumSite& site, const std::string& address, const std::string& title,
                   const std::vector<const SiteAlbum*>& albums) {
  site.PutPage(address, Page(title, albums, ""));
  SiteCollection collection{address, {}};
  for (const SiteAlbum* album : albums) {
    collection.albums.push_back(album->Address());
  }
  return collection;
}

}  // namespace

SiteCollections AddCollectionPages(AlbumSite& site) {
  SiteCollections collections;
  // Kind 1 holds the member's own albums. At least one is needed, since the home page below shows
  // the first.
  const std::vector<const SiteAlbum*> personal = OfKind(site, 1);

  // The member's album list: the first half on the first page, the rest on the second, which
  // the first names by a relative link of the paginator.
  const std::string list = std::string("http://www.douban.com/people/") + kMember + "/photos";
  // Rounded up, so an odd album falls on the first page: 5 albums give 3 and 2.
  const size_t half = (personal.size() + 1) / 2;
  const std::vector<const SiteAlbum*> first(personal.begin(), personal.begin() + half);
  const std::vector<const SiteAlbum*> second(personal.begin() + half, personal.end());
  const std::string firstPage = Page("fenkuser的相册", first, "?start=16");
  site.PutPage(list, firstPage);
  // The list answers with and without the closing slash.
  site.PutPage(list + "/", firstPage);
  site.PutPage(list + "?start=16", Page("fenkuser的相册", second, ""));
  collections.memberAlbums.address = list;
  for (const SiteAlbum* album : personal) {
    collections.memberAlbums.albums.push_back(album->Address());
  }
  // The home is expected to lead to the same albums as the list, though its own page differs; only
  // the address is replaced.
  collections.memberHome = collections.memberAlbums;
  collections.memberHome.address = std::string("http://www.douban.com/people/") + kMember + "/";
  // The home itself shows one album only: a download that took it for the list would miss some.
  site.PutPage(collections.memberHome.address,
               Page(kMember, {personal.begin(), personal.begin() + 1}, ""));

  collections.smallSite = Put(site, "http://site.douban.com/fenk/", "Fenk 小站", OfKind(site, 2));
  collections.event = Put(site, "http://www.douban.com/event/20001/", "同城活动", OfKind(site, 3));
  collections.online =
      Put(site, "http://www.douban.com/online/30001/", "线上活动", OfKind(site, 4));
  return collections;
}

}  // namespace fenk::test
