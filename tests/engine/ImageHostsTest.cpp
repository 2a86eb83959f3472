// The image hosts' photo sizes and the site's walls, as pure functions of addresses and pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/AlbumRecord.h"
#include "engine/PhotoSize.h"
#include "engine/SiteWall.h"

namespace fenk {
namespace {

// Each case flattens the ladder into two lists and compares them whole, so the number of steps and
// their order count as well as their contents. Only the size segment of the path is replaced: in
// the "sqxs" case that segment becomes "l", while the same pattern inside the query keeps its "m".
TEST(ImageHostsTest, TheSizeLadderOfAPhotoAddress) {
  const std::string m = "https://img3.doubanio.com/view/photo/m/public/p1.webp";
  struct Case {
    std::string address;
    // Asking for raw puts a "raw" step ahead of "l", and does nothing for an address that has no
    // size to replace.
    bool raw;
    std::vector<std::string> addresses;  // tried in this order
    // Runs index for index with the addresses; an empty size marks an address kept as the page
    // gave it.
    std::vector<std::string> sizes;
  } cases[] = {
      {m, false, {"https://img3.doubanio.com/view/photo/l/public/p1.webp"}, {"l"}},
      {m,
       true,
       {"https://img3.doubanio.com/view/photo/raw/public/p1.webp",
        "https://img3.doubanio.com/view/photo/l/public/p1.webp"},
       {"raw", "l"}},
      {"http://img1.doubanio.com/view/photo/sqxs/public/p2.jpg?x=/view/photo/m/public/",
       false,
       {"http://img1.doubanio.com/view/photo/l/public/p2.jpg?x=/view/photo/m/public/"},
       {"l"}},
      // the old form's turned address, off the image hosts, stays as the page gave it
      {"http://img3.douban.com/view/photo/photo/public/p3.jpg",
       true,
       {"http://img3.douban.com/view/photo/photo/public/p3.jpg"},
       {""}},
      // on the image hosts without a size segment: as it stands
      {"https://img3.doubanio.com/icon/u1.jpg",
       true,
       {"https://img3.doubanio.com/icon/u1.jpg"},
       {""}},
      {"https://img3.doubanio.com/view/photo//public/p4.jpg",
       false,
       {"https://img3.doubanio.com/view/photo//public/p4.jpg"},
       {""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> addresses, sizes;
    for (const PhotoSizeStep& step : PhotoSizeLadder(c.address, c.raw)) {
      addresses.push_back(step.address);
      sizes.push_back(step.size);
    }
    EXPECT_EQ(addresses, c.addresses) << c.address;
    EXPECT_EQ(sizes, c.sizes) << c.address;
  }
}

// The host alone decides, compared without regard to case or port. A wall's name in the query does
// not count, nor does a host that merely begins or ends with that name, and an empty address is no
// wall.
TEST(ImageHostsTest, WallAddresses) {
  struct Case {
    std::string address;
    bool wall;
  } cases[] = {
      {"https://sec.douban.com/c?r=https%3A%2F%2Fwww.douban.com%2Fphotos%2Falbum%2F1%2F", true},
      {"https://accounts.douban.com/passport/login?redir=x", true},
      {"http://SEC.douban.com:443/", true},
      {"https://www.douban.com/photos/album/1/?r=sec.douban.com", false},
      {"https://sec.douban.com.example.org/", false},
      {"https://notsec.douban.com/", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsWallAddress(c.address), c.wall) << c.address;
  }
}

// The word may be just a part of the value, as in "lzform-captcha", in either case and with
// double, single or no quotes. It has to stand in the form's own tag: a field inside the form or
// another element with that id does not make a captcha page.
TEST(ImageHostsTest, CaptchaForms) {
  struct Case {
    std::string page;
    bool captcha;
  } cases[] = {
      {"<form id=\"captcha_form\" method=\"post\">", true},
      {"<FORM name='lzform-captcha'>", true},
      {"<form class=\"x\"\n  id=Captcha>", true},
      {"<form action=\"/captcha\">", false},  // only the id or the name counts
      {"<form id=\"search\"><input name=\"captcha\"></form>", false},
      {"<div id=\"captcha\"></div>", false},
      {"<form id=\"captcha", false},  // the value never ends
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasCaptchaForm(c.page), c.captcha) << c.page;
  }
}

// Writes a record to JSON and reads it back, with one photo that knows its size and source address
// and one that has neither, so that empty values must survive the trip too.
TEST(ImageHostsTest, TheRecordKeepsTheSizeEachPhotoWasSavedIn) {
  AlbumRecord record;
  record.address = "https://www.douban.com/photos/album/1/";
  PhotoRecord large{"https://img3.doubanio.com/view/photo/m/public/p1.jpg",
                    "p1.jpg",
                    PhotoRecord::State::Saved,
                    "",
                    10,
                    "l",
                    "https://img3.doubanio.com/view/photo/l/public/p1.jpg"};
  PhotoRecord old{"http://img3.douban.com/view/photo/photo/public/p2.jpg",
                  "p2.jpg",
                  PhotoRecord::State::Saved,
                  "",
                  20,
                  "",
                  ""};
  record.photos = {large, old};
  RunRecord run;
  // Both photos are saved, so it is this end of the run that keeps the album from counting as
  // complete below.
  run.end = RunRecord::End::Blocked;
  record.runs = {run};
  const std::string json = AlbumRecordJson(record);
  // The text is checked besides the round trip, because a key or word changed in writer and reader
  // alike would still compare equal while records already on disk stopped matching.
  EXPECT_NE(json.find("\"variant\": \"l\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"end\": \"blocked\""), std::string::npos) << json;
  EXPECT_EQ(ParseAlbumRecord(json), record);
  EXPECT_EQ(HealthOf(record).state, AlbumHealth::State::Unfinished);  // a new start goes on
}

}  // namespace
}  // namespace fenk
