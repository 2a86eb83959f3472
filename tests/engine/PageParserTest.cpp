#include "engine/PageParser.h"

#include "engine/ImageTag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fenk {
namespace {

TEST(PageParserTest, Titles) {
  struct Case {
    std::string page;
    std::optional<std::u16string> title;
  } cases[] = {
      {"<html><h1>旅行</h1>", u"旅行"},
      {"<h1>\n  spaced out \r\n</h1>", u"\n  spaced out \r\n"},
      {"<h1><b>inner</b> &amp;</h1>", u"<b>inner</b> &amp;"},
      {"<h1></h1>", u""},
      {"</h1> <h1>late</h1>", std::nullopt},  // the first "</h1>" comes before "<h1>"
      {"<h1>no end", std::nullopt},
      {"no start</h1>", std::nullopt},
      {"<h1 class=\"x\">attrs</h1>", std::nullopt},
      {"<h1>a\xFF"
       "b</h1>",
       u"a\uFFFD"
       "b"},  // invalid bytes do not lose the title
      {std::string("<h1>cut\0</h1>", 13), std::nullopt},
      {"<h1>" + std::string(511, 'x') + "</h1>", std::u16string(511, u'x')},
      {"<h1>" + std::string(512, 'x') + "</h1>", u""},  // too long: a title, but empty
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractTitle(c.page), c.title) << c.page.substr(0, 40);
  }
}

struct Scan {
  int count = 0;
  std::vector<std::string> addresses;
};

Scan Collect(std::string page, std::string_view marker, int cancelAfter = -1) {
  Scan scan;
  int asked = 0;
  scan.count = CollectPhotos(
      page, marker, [&] { return cancelAfter >= 0 && asked++ >= cancelAfter; },
      [&](const std::string& address) { scan.addresses.push_back(address); });
  return scan;
}

std::string Wrap(const std::string& image) {
  return "<div class=\"photo_wrap\">\n<a href=\"x\"><img src=\"" + image + "\" /></a></div>\n";
}

TEST(PageParserTest, PhotoEntriesOfBothLayouts) {
  const std::string wrapPage = Wrap("http://img3.douban.com/view/photo/thumb/public/p1.jpg") +
                               Wrap("https://img3.douban.com/img/thumb/p2.jpg");
  Scan wrap = Collect(wrapPage, kPhotoWrapMarker);
  EXPECT_EQ(wrap.count, 2);
  EXPECT_EQ(wrap.addresses,
            (std::vector<std::string>{"http://img3.douban.com/view/photo/photo/public/p1.jpg",
                                      "https://img3.douban.com/img/photo/p2.jpg"}));
  EXPECT_EQ(Collect(wrapPage, kPhotoItemMarker).count, 0);

  const std::string itemPage =
      "<div class=\"photo-item\"><a><img src=\"http://site.img/thumb/a.jpg\"></a></div>"
      "<div class=\"photo-item\"><a><img src=\"http://site.img/thumb/b.jpg\"></a></div>";
  Scan item = Collect(itemPage, kPhotoItemMarker);
  EXPECT_EQ(item.addresses, (std::vector<std::string>{"http://site.img/photo/a.jpg",
                                                      "http://site.img/photo/b.jpg"}));
  EXPECT_EQ(Collect(itemPage, kPhotoWrapMarker).count, 0);
}

TEST(PageParserTest, OnlyTheFirstThumbOfAnAddressTurns) {
  Scan scan = Collect(Wrap("http://h/thumb/p_thumb.jpg"), kPhotoWrapMarker);
  EXPECT_EQ(scan.addresses, std::vector<std::string>{"http://h/photo/p_thumb.jpg"});
}

TEST(PageParserTest, AnEntryWithoutItsOwnImageTakesTheNextOne) {
  // The first entry has no image: both entries yield the second's photo, and because the
  // page was changed in place the second pass turns the address's second "thumb".
  const std::string page =
      "<div class=\"photo_wrap\"><p>no image</p></div>" + Wrap("http://h/thumb/p_thumb.jpg");
  Scan scan = Collect(page, kPhotoWrapMarker);
  EXPECT_EQ(scan.count, 2);
  EXPECT_EQ(scan.addresses,
            (std::vector<std::string>{"http://h/photo/p_thumb.jpg", "http://h/photo/p_photo.jpg"}));
}

// Found by feeding the page-parser fuzz target a large page: every entry searched the rest of
// the page for its image, so a page of many entries and a late image or none took entries x
// page length (14 s for 1 MB). The image is now looked up once for all the entries before it.
TEST(PageParserTest, ManyEntriesShareOneLookUpOfTheirImage) {
  const std::string marker(kPhotoWrapMarker);
  std::string page;
  for (int i = 0; i < 20000; ++i) {
    page += marker + "><p>no image</p></div>";
  }
  Scan late = Collect(page + Wrap("http://h/late.jpg"), kPhotoWrapMarker);
  EXPECT_EQ(late.count, 20001);
  EXPECT_EQ(late.addresses.front(), "http://h/late.jpg");
  EXPECT_EQ(late.addresses.back(), "http://h/late.jpg");

  // After the last image no entry can have one: the scan ends there, asking no more.
  int asked = 0;
  std::string none = Wrap("http://h/only.jpg") + page;
  const int count = CollectPhotos(
      none, kPhotoWrapMarker, [&] { return ++asked < 0; }, [](const std::string&) {});
  EXPECT_EQ(count, 1);
  EXPECT_EQ(asked, 2);
}

TEST(PageParserTest, EntriesWithoutAnAddressAreNotCounted) {
  struct Case {
    std::string page;
    int count;
  } cases[] = {
      {"<div class=\"photo_wrap\"><img src=\"ftp://h/a.jpg\"></div>", 0},
      {"<div class=\"photo_wrap\"><img src=\"http://h/a.jpg", 0},  // no closing quote
      {"<div class=\"photo_wrap\">no image at all", 0},
      {"<div class=\"photo_wrap\"><img src=\"http://h/a.jpg\">" + Wrap("ftp://x"), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Collect(c.page, kPhotoWrapMarker).count, c.count) << c.page;
  }
}

TEST(PageParserTest, CancelStopsBeforeTheNextEntry) {
  const std::string page = Wrap("http://h/1.jpg") + Wrap("http://h/2.jpg") + Wrap("http://h/3.jpg");
  Scan scan = Collect(page, kPhotoWrapMarker, 1);  // the second question says stop
  EXPECT_EQ(scan.count, 1);
  EXPECT_EQ(scan.addresses, std::vector<std::string>{"http://h/1.jpg"});
  EXPECT_EQ(Collect(page, kPhotoWrapMarker, 0).count, 0);
}

// Today's entries: the image tag carries attributes before its `src`, the images are on the
// image hosts, and the address is taken as it stands (no "thumb" turned).
std::string TodaysEntry(const std::string& tag) {
  return "<div class=\"photo_wrap\">\n<a href=\"https://www.douban.com/photos/photo/1/\" "
         "class=\"photolst_photo\" title=\"t\">" +
         tag + "</a></div>\n";
}

TEST(PageParserTest, TodaysEntriesTakeTheSrcOfTheirFirstImageTag) {
  struct Case {
    std::string page;
    std::vector<std::string> addresses;
  } cases[] = {
      {TodaysEntry("<img width=\"201\" src=\"https://img3.doubanio.com/view/photo/m/public/"
                   "p1.webp\" />"),
       {"https://img3.doubanio.com/view/photo/m/public/p1.webp"}},
      // written "<img src=" but on the image hosts: still today's form, "thumb" stays
      {TodaysEntry("<img src=\"https://img1.doubanio.com/view/photo/thumb/public/p2.jpg\">"),
       {"https://img1.doubanio.com/view/photo/thumb/public/p2.jpg"}},
      {TodaysEntry("<img\n  alt='a' src='https://img9.doubanio.com/p3.jpg'>"),
       {"https://img9.doubanio.com/p3.jpg"}},
      {TodaysEntry("<img class=x src=//img2.doubanio.com/view/photo/m/public/p4.webp/>"),
       {"https://img2.doubanio.com/view/photo/m/public/p4.webp"}},
      // "data-src" is not "src"; a relative source, a quote inside it, no src: nothing
      {TodaysEntry("<img data-src=\"https://a.doubanio.com/x.jpg\" alt=\"\">"), {}},
      {TodaysEntry("<img alt=\"x\" src=\"/view/photo/m/public/p5.jpg\">"), {}},
      {TodaysEntry("<img alt=\"x\" src='https://h/a\"b.jpg'>"), {}},
      {"<div class=\"photo_wrap\"><img alt=\"x\" src=\"https://h/a.jpg\"", {}},  // never closed
      {TodaysEntry("<imgx src=\"https://h/a.jpg\">"), {}},
      // the first tag decides: an avatar before the photo is what today's form gives
      {TodaysEntry("<img alt=\"icon\" src=\"https://img3.doubanio.com/icon/u1.jpg\">"
                   "<img src=\"http://h/thumb/p6.jpg\">"),
       {"https://img3.doubanio.com/icon/u1.jpg"}},
  };
  for (const Case& c : cases) {
    const Scan scan = Collect(c.page, kPhotoWrapMarker);
    EXPECT_EQ(scan.addresses, c.addresses) << c.page;
    EXPECT_EQ(scan.count, static_cast<int>(c.addresses.size()));
  }
}

TEST(PageParserTest, TodaysEntryWithoutItsOwnImageYieldsNothing) {
  // Where an old-form entry would take the next entry's image, today's takes nothing; the old
  // form still does, in the same page.
  const std::string page =
      "<div class=\"photo_wrap\"><p>no image</p></div>" +
      TodaysEntry("<img width=\"1\" src=\"https://img3.doubanio.com/p1.jpg\">") +
      "<div class=\"photo_wrap\"><p>none</p></div>" + Wrap("http://h/thumb/p2.jpg");
  const Scan scan = Collect(page, kPhotoWrapMarker);
  EXPECT_EQ(scan.addresses,
            (std::vector<std::string>{"https://img3.doubanio.com/p1.jpg", "http://h/photo/p2.jpg",
                                      "http://h/photo/p2.jpg"}));
  EXPECT_EQ(scan.count, 3);
}

TEST(PageParserTest, ManyTodaysEntriesWithUnclosedTagsStayLinear) {
  // Each entry reads at most one bounded tag: a page of unclosed tags is not read over and over.
  std::string page;
  for (int i = 0; i < 20000; ++i) {
    page += std::string(kPhotoWrapMarker) + "><img alt=\"" + std::string(100, 'x');
  }
  page += TodaysEntry("<img alt=\"\" src=\"https://img1.doubanio.com/last.jpg\">");
  const Scan scan = Collect(page, kPhotoWrapMarker);
  EXPECT_EQ(scan.addresses, std::vector<std::string>{"https://img1.doubanio.com/last.jpg"});
}

TEST(PageParserTest, QueryOnlyNextLinksReplaceThePagesQuery) {
  struct Case {
    std::string link;
    std::string own;
    std::string address;
  } cases[] = {
      {"?m_start=18", "https://www.douban.com/photos/album/1/",
       "https://www.douban.com/photos/album/1/?m_start=18"},
      {"?m_start=36", "https://www.douban.com/photos/album/1/?m_start=18",
       "https://www.douban.com/photos/album/1/?m_start=36"},
      {"?m_start=36", "http://www.douban.com/photos/album/1/#top",
       "http://www.douban.com/photos/album/1/?m_start=36"},
      // without the page's address the old rule stands
      {"?m_start=18", "", "https://www.douban.com?m_start=18"},
      // a link that is not a query alone keeps the old rules
      {"/photos/album/1/?m_start=18", "https://www.douban.com/photos/album/1/",
       "https://www.douban.com/photos/album/1/?m_start=18"},
  };
  for (const Case& c : cases) {
    const std::string page = "<span class=\"next\"><link rel=\"next\" href=\"" + c.link +
                             "\"/><a href=\"" + c.link + "\">后页&gt;</a></span>";
    const auto next = FindNextLink(page, "www.douban.com", true, c.own);
    ASSERT_TRUE(next) << c.link;
    EXPECT_EQ(next->link, c.link);
    EXPECT_EQ(next->address, c.address) << c.own;
  }
}

TEST(PageParserTest, ImageHostAddresses) {
  struct Case {
    std::string address;
    bool imageHost;
  } cases[] = {
      {"https://img3.doubanio.com/view/photo/m/public/p1.webp", true},
      {"http://doubanio.com/a.jpg", true},
      {"https://img3.doubanio.com:443/a.jpg", true},
      {"https://img3.notdoubanio.com/a.jpg", false},
      {"https://doubanio.com.evil.org/a.jpg", false},
      {"https://img3.douban.com/a.jpg?h=doubanio.com", false},
      {"img3.doubanio.com/a.jpg", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsImageHostAddress(c.address), c.imageHost) << c.address;
  }
}

TEST(PageParserTest, NextPageLinks) {
  struct Case {
    std::string page;
    bool https;
    std::optional<std::string> link;
    std::string address;
  } cases[] = {
      {"<span class=\"next\"><a href=\"/a/b/?p=2\">后页</a></span>", false, "/a/b/?p=2",
       "http://www.douban.com/a/b/?p=2"},
      {"<span class=\"next\"><a href=\"http://x.com/a?p=2\"></a></span>", false,
       "http://x.com/a?p=2", "http://x.com/a?p=2"},
      {"<span class=\"next\"><a href=\"https://x.org/a\"></a></span>", false, "https://x.org/a",
       "https://x.org/a"},
      {"<span class=\"next\"><a href=\"site.douban.com/w/?p=2\"></a></span>", false,
       "site.douban.com/w/?p=2", "http://site.douban.com/w/?p=2"},
      {"<span class=\"next\"><a href=\"/a?start=18&amp;x=1\"></a></span>", false,
       "/a?start=18&amp;x=1", "http://www.douban.com/a?start=18&amp;x=1"},
      {"<span class=\"next\"><a href=\"/p2\"></a></span>", true, "/p2",
       "https://www.douban.com/p2"},
      // the closing quote may lie past the span
      {"<span class=\"next\"><a href=\"/p</span>2\">", false, "/p</span>2",
       "http://www.douban.com/p</span>2"},
      {"<span class=\"next\">last page</span> <a href=\"/p3\">", false, std::nullopt, ""},
      {"<span class=\"next\"><a href=\"\">x</a></span>", false, std::nullopt, ""},
      {"<span class=\"next\"><a href=\"/p3", false, std::nullopt, ""},
      {"<span class=\"prev\"><a href=\"/p1\"></a></span>", false, std::nullopt, ""},
      {"<span class=\"next\"><a href=\"/p2\">", false, std::nullopt, ""},  // no </span>
  };
  for (const Case& c : cases) {
    const auto next = FindNextLink(c.page, "www.douban.com", c.https);
    ASSERT_EQ(next.has_value(), c.link.has_value()) << c.page;
    if (next) {
      EXPECT_EQ(next->link, *c.link);
      EXPECT_EQ(next->address, c.address);
    }
  }
}

TEST(PageParserTest, NextPageLineShowsAtMost500BytesOfTheLink) {
  EXPECT_EQ(ShownLink("/a?p=2"), u"/a?p=2");
  EXPECT_EQ(ShownLink(std::string(600, 'x')), std::u16string(500, u'x'));
}

TEST(PageParserTest, HostStartFindsEitherScheme) {
  size_t at = 0;
  EXPECT_EQ(HostStart("http://h/x", 0, &at), 7u);
  EXPECT_EQ(at, 0u);
  EXPECT_EQ(HostStart("xx https://h/ http://g/", 0, &at), 11u);
  EXPECT_EQ(at, 3u);
  EXPECT_EQ(HostStart("h/x", 0, &at), 0u);
  EXPECT_EQ(at, std::string_view::npos);
  // Near misses before the scheme are passed over.
  EXPECT_EQ(HostStart("httpx http:/ https:/ https://h/", 0, &at), 29u);
  EXPECT_EQ(at, 21u);
  EXPECT_EQ(HostStart("http://a/ http://b/", 1, &at), 17u);
  EXPECT_EQ(at, 10u);
  EXPECT_EQ(HostStart("x http", 0, &at), 0u);
}

TEST(PageParserTest, ManyOldFormEntriesStayLinear) {
  // Every entry of the old form looks for the scheme of its image: over plain http, with no
  // "https://" anywhere, the look must not run on to the end of the page each time. (Quadratic,
  // 200,000 entries take hours; linear, a fraction of a second.)
  std::string page;
  for (int i = 0; i < 200000; ++i) {
    page += Wrap("http://old.example.com/thumb/p" + std::to_string(i) + ".jpg");
  }
  const Scan scan = Collect(page, kPhotoWrapMarker);
  ASSERT_EQ(scan.count, 200000);
  EXPECT_EQ(scan.addresses.back(), "http://old.example.com/photo/p199999.jpg");
}

TEST(PageParserTest, ManyOldFormEntriesWithoutAnAddressStayLinear) {
  // Entries whose image has no scheme: each one's look for a scheme ran on to the end of the page,
  // or to the one far address they all share. (Quadratic, 200,000 entries take hours.)
  std::string page;
  for (int i = 0; i < 200000; ++i) {
    page += Wrap("p" + std::to_string(i) + ".jpg");
  }
  EXPECT_EQ(Collect(page, kPhotoWrapMarker).count, 0);

  const Scan late = Collect(page + Wrap("http://h/late.jpg"), kPhotoWrapMarker);
  ASSERT_EQ(late.count, 200001);
  EXPECT_EQ(late.addresses.front(), "http://h/late.jpg");
  EXPECT_EQ(late.addresses.back(), "http://h/late.jpg");
}

TEST(PageParserTest, AnOldFormAddressLongerThanATagIsNoPhoto) {
  // Many entries may share one address: one of megabytes would be copied for each of them.
  const std::string scheme = "http://h/";
  struct Case {
    size_t length;
    int count;
  } cases[] = {{kMaxImageTagBytes, 2}, {kMaxImageTagBytes + 1, 0}, {1u << 20, 0}};
  for (const Case& c : cases) {
    const std::string address = scheme + std::string(c.length - scheme.size(), 'a');
    const std::string page = std::string(kPhotoWrapMarker) + "><img src=\"x\">" + Wrap(address);
    const Scan scan = Collect(page, kPhotoWrapMarker);
    EXPECT_EQ(scan.count, c.count) << c.length;
    for (const std::string& found : scan.addresses) {
      EXPECT_EQ(found, address);
    }
  }
}

}  // namespace
}  // namespace fenk
