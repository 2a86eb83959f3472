/*
 * Checks how an album address is sorted into a kind by looking for marker texts inside it,
 * whatever the scheme or the text around them. Each test passes addresses to ClassifyAlbumAddress
 * and compares the kind returned. The tables and single cases also fix the order in which kinds
 * are tried, where the search for the online marker's second part begins, which letters are
 * lowered, and how a domain passed by the caller replaces the default one.
 */
#include "engine/AlbumKind.h"

#include <gtest/gtest.h>

namespace fenk {
namespace {

TEST(AlbumKindTest, ClassifiesByMarkersAlone) {
  struct Case {
    const char16_t* address;
    AlbumKind kind;
  } cases[] = {
      {u"", ALBUM_KIND_NONE},
      {u"http://www.douban.com/photos/album/123/", ALBUM_KIND_PERSONAL},
      {u"HTTP://WWW.DOUBAN.COM/PHOTOS/ALBUM/123/", ALBUM_KIND_PERSONAL},
      {u"douban.com/photos/album/1", ALBUM_KIND_PERSONAL},
      {u"ftp://x/douban.com/photos/album/1", ALBUM_KIND_PERSONAL},
      {u"https://www.douban.com/photos/album/1/?start=18", ALBUM_KIND_PERSONAL},
      // kind 1 is tested before kind 3
      {u"http://www.douban.com/photos/album/1/douban.com/event/album/2/", ALBUM_KIND_PERSONAL},
      {u"http://site.douban.com/widget/photos/77/", ALBUM_KIND_SITE},
      {u"http://site.douban.com/widget/public_album/77/", ALBUM_KIND_SITE},
      {u"http://www.douban.com/widget/photos/77/", ALBUM_KIND_NONE},
      {u"http://site.example.com/widget/public_album/77/", ALBUM_KIND_NONE},
      {u"http://www.douban.com/event/album/555/", ALBUM_KIND_EVENT},
      {u"http://www.douban.com/online/123/album/456/", ALBUM_KIND_ONLINE},
      {u"http://www.douban.com/online/123/", ALBUM_KIND_NONE},
      {u"http://www.douban.com/photos/123/", ALBUM_KIND_NONE},
      {u"www.douban.com/album/", ALBUM_KIND_NONE},
  };
  for (const Case& c : cases) {
    // Both views cover the same characters, so begin and end belong to one range. The copy narrows
    // each unit to a char, which suits these plain ASCII addresses.
    EXPECT_EQ(ClassifyAlbumAddress(c.address), c.kind) << std::string(
        std::u16string_view(c.address).begin(), std::u16string_view(c.address).end());
  }
  // A null address is allowed and gives the same answer as an empty one.
  EXPECT_EQ(ClassifyAlbumAddress(nullptr), ALBUM_KIND_NONE);
}

// The online marker "douban.com/online/" is 18 units long; "/album/" counts only from index 18
// of the whole address, wherever the marker itself stands.
TEST(AlbumKindTest, OnlineAlbumMarkerIsSearchedFromTheMarkersLength) {
  EXPECT_EQ(ClassifyAlbumAddress(u"/album/douban.com/online/"), ALBUM_KIND_NONE);
  // The slash that ends the marker is at index 17, so a search from 18 sees only "album/". The
  // extra slash in the next case is at 18 and is found.
  EXPECT_EQ(ClassifyAlbumAddress(u"douban.com/online/album/"), ALBUM_KIND_NONE);
  EXPECT_EQ(ClassifyAlbumAddress(u"douban.com/online//album/"), ALBUM_KIND_ONLINE);
  // "/album/" before the marker but past index 18 still counts
  EXPECT_EQ(ClassifyAlbumAddress(u"http://xxxxxxxxxxxxx/album/douban.com/online/"),
            ALBUM_KIND_ONLINE);
}

TEST(AlbumKindTest, OnlyAsciiLettersAreLowered) {
  EXPECT_EQ(ClassifyAlbumAddress(u"Douban.Com/Photos/Album/1"), ALBUM_KIND_PERSONAL);
  // A letter outside ASCII stays as it is and is not taken for the plain "u" of the marker.
  EXPECT_EQ(ClassifyAlbumAddress(u"douban.com/photos/alb\u00DCm/1"), ALBUM_KIND_NONE);
}

TEST(AlbumKindTest, DomainIsASetting) {
  EXPECT_EQ(SiteDomain(), u"douban.com");
  EXPECT_EQ(ClassifyAlbumAddress(u"http://example.org/photos/album/1", u"example.org"),
            ALBUM_KIND_PERSONAL);
  // The domain passed in replaces the default instead of adding to it, so the usual address no
  // longer matches.
  EXPECT_EQ(ClassifyAlbumAddress(u"http://douban.com/photos/album/1", u"example.org"),
            ALBUM_KIND_NONE);
}

}  // namespace
}  // namespace fenk
