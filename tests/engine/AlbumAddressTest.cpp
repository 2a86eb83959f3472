#include "engine/AlbumAddress.h"

#include <gtest/gtest.h>

#include "platform/TextConvert.h"

namespace fenk {
namespace {

// How users paste addresses: every front end's text goes through this one tidying.
TEST(AlbumAddressTest, PastedAddressesAreTidiedTheSameForEveryFrontEnd) {
  const std::u16string album = u"www.douban.com/photos/album/1/";
  const struct {
    std::u16string typed;
    std::optional<std::u16string> tidy;
  } cases[] = {
      {u"http://" + album, u"http://" + album},
      {u"https://" + album, u"https://" + album},
      {u" " + album, u"https://" + album},
      {u"\t" + album + u"\r\n", u"https://" + album},
      {u"\u3000" + album + u"\u00A0", u"https://" + album},
      // The box's own "http://" left in front of a pasted address: the pasted one is meant.
      {u"http://https://" + album, u"https://" + album},
      {u"http://http://" + album, u"http://" + album},
      {u"http:// " + album, u"http://" + album},
      {u"HTTP://" + album, u"HTTP://" + album},
      // A "://" further on is no scheme.
      {album + u"?from=https://x/", u"https://" + album + u"?from=https://x/"},
      {u"", std::nullopt},
      {u"   ", std::nullopt},
      {u"http://", std::nullopt},
      {u" http://  ", std::nullopt},
      {u"https://", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TidyAlbumAddress(c.typed), c.tidy) << Utf16ToUtf8(c.typed);
  }
}

}  // namespace
}  // namespace fenk
