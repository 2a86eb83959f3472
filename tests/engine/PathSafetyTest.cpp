#include "engine/PathSafety.h"

#include <gtest/gtest.h>

#include "platform/TextConvert.h"

namespace fenk {
namespace {

TEST(PathSafetyTest, AlbumFolderNamesStayInsideTheStorageFolder) {
  struct Case {
    std::u16string title;
    std::u16string folder;
  } cases[] = {
      {u"旅行", u"旅行"},
      {u"", u"No Title"},
      {u".", u"No Title"},
      {u"..", u"No Title"},
      {u"../../etc", u".._.._etc"},
      {u"/abs/path", u"_abs_path"},
      {std::u16string(u"a\0b", 3), u"a_b"},
      {u"...", u"..."},
      {u" spaced \n", u" spaced _"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AlbumFolderName(c.title), c.folder) << Utf16ToUtf8(c.title);
  }
}

TEST(PathSafetyTest, LongTitlesAreCutAtACharacterBoundaryTo255Bytes) {
  // 100 three-byte characters: 85 fit in 255 bytes.
  const std::u16string chinese(100, u'旅');
  EXPECT_EQ(AlbumFolderName(chinese), std::u16string(85, u'旅'));
  EXPECT_EQ(Utf16ToUtf8(AlbumFolderName(chinese)).size(), 255u);
  // A four-byte character that would straddle the limit is left out whole.
  const std::u16string mixed = std::u16string(253, u'a') + u"\U0001F4F7";
  EXPECT_EQ(AlbumFolderName(mixed), std::u16string(253, u'a'));
  EXPECT_EQ(AlbumFolderName(std::u16string(300, u'x')).size(), 255u);
}

TEST(PathSafetyTest, PhotoFileNames) {
  EXPECT_TRUE(IsSafePhotoFileName("p123.jpg"));
  EXPECT_TRUE(IsSafePhotoFileName("p1.jpg?x=1"));
  EXPECT_TRUE(IsSafePhotoFileName("..jpg"));
  EXPECT_FALSE(IsSafePhotoFileName(""));
  EXPECT_FALSE(IsSafePhotoFileName("."));
  EXPECT_FALSE(IsSafePhotoFileName(".."));
}

}  // namespace
}  // namespace fenk
