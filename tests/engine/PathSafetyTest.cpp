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

// A title that names no usable folder is "No Title", as the album's name and its folder's, so
// the same-name rule gives "No Title (ID)" and never a name that is " (ID)" alone.
TEST(PathSafetyTest, AlbumNamesAreTitlesWithoutBlanksAroundThemOrNoTitle) {
  const struct {
    std::u16string title;
    std::u16string name;
  } cases[] = {
      {u"旅行", u"旅行"},
      {u"", u"No Title"},
      {u".", u"No Title"},
      {u"..", u"No Title"},
      {u" \n\t ", u"No Title"},
      {u" 旅行\n", u"旅行"},
      {u"\u3000旅 行\u3000", u"旅 行"},
      {u" .. ", u"No Title"},
      {u"...", u"..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AlbumTitleName(c.title), c.name) << Utf16ToUtf8(c.title);
  }
}

// One name for a photo's file, cut the same way wherever it is asked for: to 255 bytes, and so
// that the folder, "/" and the name fit the 1023 units of a path.
TEST(PathSafetyTest, PhotoFileNamesAreTheAddressesLastSegmentCutToFit) {
  EXPECT_EQ(PhotoFileName(u"/s/a", "http://img3.douban.com/view/photo/l/public/p1.jpg"), u"p1.jpg");
  const std::string longName = std::string(300, 'n') + ".jpg";
  EXPECT_EQ(PhotoFileName(u"/s/a", "http://h/" + longName), std::u16string(255, u'n'));
  // 100 three-byte characters: 85 fit.
  EXPECT_EQ(PhotoFileName(u"/s/a", "http://h/" + Utf16ToUtf8(std::u16string(100, u'图'))),
            std::u16string(85, u'图'));
  const std::u16string deep = u"/" + std::u16string(1000, u'd');
  const std::u16string cut = PhotoFileName(deep, "http://h/p1234567890123456789012345.jpg");
  EXPECT_EQ(cut, u"p12345678901234567890");
  EXPECT_EQ(deep.size() + 1 + cut.size(), 1023u);
}

}  // namespace
}  // namespace fenk
