/*
 * Checks how a page that lists several albums is recognised, read and reported. An address is
 * first sorted by kind, and a member's home is turned into the address of that member's album
 * list. The page's HTML then yields album addresses and the address of the next page, and the
 * finished listing becomes lines of text. The checks work on literals in memory, with no server
 * and no state shared between tests, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/CollectionAddress.h"
#include "engine/CollectionPage.h"
#include "engine/FrontEndTexts.h"

namespace fenk {
namespace {

TEST(CollectionAddressTest, TellsCollectionsFromAlbumsAndOtherPages) {
  using K = CollectionKind;
  struct Case {
    const char16_t* address;
    K kind;
  } cases[] = {
      {u"http://www.douban.com/people/ahbei/photos", K::MemberAlbums},
      {u"https://www.douban.com/people/ahbei/photos/", K::MemberAlbums},
      {u"https://www.douban.com/people/ahbei/photos?start=16", K::MemberAlbums},
      {u"HTTPS://WWW.DOUBAN.COM/PEOPLE/Ahbei/PHOTOS", K::MemberAlbums},
      {u"www.douban.com/people/ahbei/photos", K::MemberAlbums},
      {u"http://www.douban.com/people/ahbei/", K::MemberHome},
      {u"https://www.douban.com/people/ahbei", K::MemberHome},
      {u"https://douban.com/people/ahbei/", K::MemberHome},
      {u"http://site.douban.com/fenk/", K::SmallSite},
      {u"https://site.douban.com/fenk", K::SmallSite},
      {u"http://www.douban.com/event/12345/", K::Event},
      {u"https://www.douban.com/online/678/", K::Online},
      // Albums stay albums, whatever else their address holds.
      {u"http://www.douban.com/photos/album/123/", K::None},
      {u"http://www.douban.com/event/album/555/", K::None},
      {u"http://www.douban.com/online/678/album/9/", K::None},
      {u"http://site.douban.com/widget/photos/77/", K::None},
      {u"http://site.douban.com/widget/public_album/77/", K::None},
      // Pages that lead to no albums, and other sites.
      {u"http://www.douban.com/people/ahbei/notes", K::None},
      {u"http://www.douban.com/photos/photo/1001/", K::None},
      {u"http://www.douban.com/people/", K::None},
      {u"http://www.douban.com/event/abc/", K::None},
      {u"http://site.douban.com/", K::None},
      {u"http://site.douban.com/widget/", K::None},
      {u"http://www.example.com/people/ahbei/photos", K::None},
      {u"http://www.notdouban.com/people/ahbei/", K::None},
      {u"", K::None},
  };
  for (const Case& c : cases) {
    // The message narrows each char16_t to a char, which keeps the text intact because the
    // addresses in the table are ASCII.
    EXPECT_EQ(ClassifyCollectionAddress(c.address, u"douban.com"), c.kind)
        << std::string(c.address, c.address + std::char_traits<char16_t>::length(c.address));
  }
}

// A home address gets "photos" as its last part, with or without a closing slash, and loses its
// query: ahbei?from=x becomes ahbei/photos. The scheme and the case of the member's name are kept.
// Addresses of other kinds come back unchanged, so a caller can pass in whatever it has.
TEST(CollectionAddressTest, MemberHomeIsListedAsThatMembersAlbums) {
  EXPECT_EQ(CollectionFirstPage(u"https://www.douban.com/people/Ahbei/"),
            u"https://www.douban.com/people/Ahbei/photos");
  EXPECT_EQ(CollectionFirstPage(u"http://www.douban.com/people/ahbei?from=x"),
            u"http://www.douban.com/people/ahbei/photos");
  EXPECT_EQ(CollectionFirstPage(u"http://site.douban.com/fenk/"), u"http://site.douban.com/fenk/");
  EXPECT_EQ(CollectionFirstPage(u"http://www.douban.com/photos/album/1/"),
            u"http://www.douban.com/photos/album/1/");
}

TEST(CollectionPageTest, ResolvesLinksAgainstThePage) {
  // The base has both a file part and a query, so each form of link shows what it replaces:
  // "?start=32" swaps only the query, "album/4/" also drops "photos" and continues from
  // /people/ahbei/, and "//" keeps just the https. An empty result marks a link that leads to no
  // page to fetch.
  const std::string base = "https://www.douban.com/people/ahbei/photos?start=16";
  struct Case {
    const char* link;
    const char* address;
  } cases[] = {
      {"http://site.douban.com/widget/photos/1/", "http://site.douban.com/widget/photos/1/"},
      {"//www.douban.com/photos/album/2/", "https://www.douban.com/photos/album/2/"},
      {"/photos/album/3/", "https://www.douban.com/photos/album/3/"},
      {"?start=32", "https://www.douban.com/people/ahbei/photos?start=32"},
      {"?start=32&amp;x=1", "https://www.douban.com/people/ahbei/photos?start=32&x=1"},
      {"album/4/", "https://www.douban.com/people/ahbei/album/4/"},
      {" /photos/album/5/ ", "https://www.douban.com/photos/album/5/"},
      {"#top", ""},
      {"", ""},
      {"javascript:void(0)", ""},
      {"mailto:a@b", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveLink(c.link, base), c.address) << c.link;
  }
  // A base with a host but no path still needs a slash put between the host and the link. A base
  // without a scheme gives nothing to resolve against, so even a rooted link yields an empty
  // address.
  EXPECT_EQ(ResolveLink("x/", "http://site.douban.com"), "http://site.douban.com/x/");
  EXPECT_EQ(ResolveLink("/x/", "no scheme"), "");
}

// A member's album list as the site served it: each album from its cover and its title, links
// that are no albums, and the paginator.
constexpr std::string_view kMemberPage = R"(<html><head>
<link rel="stylesheet" href="/css/a.css">
<link rel="next" href="?start=16">
</head><body>
<a href="http://www.douban.com/people/ahbei/">ahbei</a>
<div class="albumlst">
  <a class="album_photo" href="http://www.douban.com/photos/album/11/"><img src="x.jpg"></a>
  <a href="http://www.douban.com/photos/album/11/">旅行</a>
  <a class="album_photo" href='/photos/album/12/'><img src="y.jpg"></a>
  <a href=/photos/album/12/>猫</a>
  <a href="http://www.douban.com/photos/photo/1001/">a photo</a>
  <a href="http://www.douban.com/note/5/">a note</a>
  <a href="http://www.douban.com/online/7/album/13/#comments">online</a>
  <a href="http://www.douban.com/online/7/album/13/">online again</a>
  <a data-href="http://www.douban.com/photos/album/99/">not a link</a>
</div>
<span class="next"><a href="?start=999">后页</a></span>
</body></html>)";

TEST(CollectionPageTest, GathersEveryAlbumOnceInPageOrder) {
  // Duplicates are judged on the resolved address without its fragment, so album 13 with #comments
  // and album 13 without it count once. The two links to album 12, one in single quotes and one
  // unquoted, take https from the page address. The photo, the note and the data-href are passed
  // over.
  const CollectionPage page =
      ParseCollectionPage(kMemberPage, "https://www.douban.com/people/ahbei/photos");
  EXPECT_EQ(page.albums, (std::vector<std::string>{"http://www.douban.com/photos/album/11/",
                                                   "https://www.douban.com/photos/album/12/",
                                                   "http://www.douban.com/online/7/album/13/"}));
  // The head's link wins over the paginator's.
  EXPECT_EQ(page.next, "https://www.douban.com/people/ahbei/photos?start=16");
}

TEST(CollectionPageTest, NextPageFromEitherPaginatorOrNone) {
  const std::string base = "http://site.douban.com/fenk/";
  // Tag and attribute names match in any case and the attributes may come in any order: here HREF
  // stands before REL.
  EXPECT_EQ(
      ParseCollectionPage(R"(<LINK HREF="http://x.douban.com/p?start=2" REL="next">)", base).next,
      "http://x.douban.com/p?start=2");
  EXPECT_EQ(
      ParseCollectionPage(R"(<span class="next"><a href="/fenk/?p=2">next</a></span>)", base).next,
      "http://site.douban.com/fenk/?p=2");
  // A "prev" link is no next page, and an anchor counts only inside the "next" span: the one here
  // comes after the span has closed.
  EXPECT_EQ(ParseCollectionPage(R"(<link rel="prev" href="?p=0"><span class="next">后页</span>)"
                                R"(<a href="?p=9">)",
                                base)
                .next,
            "");
  // A page without links is a valid, empty result. The NUL case that follows gives its length, 28,
  // by hand: a view made from the literal alone would stop at the leading NUL, and the check would
  // pass without testing anything.
  const CollectionPage empty = ParseCollectionPage("<html><h1>no albums here</h1></html>", base);
  EXPECT_TRUE(empty.albums.empty());
  EXPECT_TRUE(empty.next.empty());
  // The page ends at a NUL, as album pages do.
  EXPECT_TRUE(ParseCollectionPage(std::string_view("\0<a href=\"/photos/album/1/\">", 28), base)
                  .albums.empty());
}

// One listing is changed step by step through this test, so each block relies on the fields the
// earlier ones left behind.
TEST(CollectionTextsTest, LinesOfAListing) {
  CollectionListing listing;
  listing.address = u"http://site.douban.com/fenk/";
  listing.albums = {u"a", u"b"};
  std::vector<EventLine> lines = CollectionLines(listing);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, u"找到 2 个相册 | URL: http://site.douban.com/fenk/");

  // Finding no album is reported as a failure, with its own wording in place of a count of 0.
  listing.albums.clear();
  lines = CollectionLines(listing);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, u"页面中没有找到相册 | URL: http://site.douban.com/fenk/");
  EXPECT_EQ(lines[0].kind, EventLine::Kind::Failure);

  // The album list is still empty here, yet a stopped listing gives no line at all: the stop
  // outranks the "none found" failure.
  listing.stopped = true;
  EXPECT_TRUE(CollectionLines(listing).empty());

  listing.stopped = false;
  // A failure on a later page does not discard what was already found. The failure line comes
  // first with the address of the page that failed, ?p=2, then the count with the address of the
  // listing itself.
  listing.failure =
      events::PageFailed{u"http://site.douban.com/fenk/?p=2", FailureKind::HttpStatus, 503};
  listing.albums = {u"a"};
  lines = CollectionLines(listing);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, u"页面请求失败 (HTTP 503) | URL: http://site.douban.com/fenk/?p=2");
  EXPECT_EQ(lines[1].text, u"找到 1 个相册 | URL: http://site.douban.com/fenk/");

  // The four numbers are the total, the complete albums, the incomplete ones and the new photos,
  // in that order; 3 and 2 make up the 5.
  EXPECT_EQ(QueueEndLine({5, 3, 2, 41}), u"共 5 个相册: 完成 3 个, 未完成 2 个, 新下载 41 张图片.");
}

}  // namespace
}  // namespace fenk
