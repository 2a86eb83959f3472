#include "catalogue/CatalogueFormat.h"

#include <gtest/gtest.h>

#include "catalogue/Base64.h"
#include "platform/ProfileFile.h"

namespace fenk {
namespace {

TEST(CatalogueFormatTest, KeysAndSectionNames) {
  EXPECT_EQ(NumberedKey(u"_Qm_Key_AlbumName", 0), u"_Qm_Key_AlbumName_0");
  EXPECT_EQ(NumberedKey(u"_Qm_Key_RefURL", 12), u"_Qm_Key_RefURL_12");
  EXPECT_EQ(AlbumSectionName(u"xWVMiA=="), u"_Qm_App_xWVMiA==_Qm_App_");
  EXPECT_EQ(std::u16string_view(kGlobalSection), u"_Qm_App_Default__I_am_Qm__Fenk");
  // A longer stored name from an older file: the section name is cut to 511 as written there.
  const std::u16string longName(600, u'n');
  EXPECT_EQ(AlbumSectionName(longName), u"_Qm_App_" + std::u16string(503, u'n'));
}

// The stored name must leave the section name within 511 characters: 495 for the name itself.
TEST(CatalogueFormatTest, NamesAreCutToWhatFitsTheSectionName) {
  const std::u16string pair = u"😀";  // one character, two units
  const struct {
    std::u16string name;
    bool base64;
    size_t expectedLength;
  } cases[] = {
      {std::u16string(184, u'a'), true, 184},
      {std::u16string(185, u'a'), true, 184},
      {std::u16string(1000, u'a'), true, 184},
      {std::u16string(183, u'a') + pair, true, 183},  // the pair would be split: left out
      {std::u16string(182, u'a') + pair + u"b", true, 184},
      {std::u16string(495, u'a'), false, 495},
      {std::u16string(496, u'a'), false, 495},
      {std::u16string(494, u'a') + pair, false, 494},
      {u"", true, 0},
  };
  for (const auto& c : cases) {
    const std::u16string_view cut = NameThatFitsSection(c.name, c.base64);
    EXPECT_EQ(cut.size(), c.expectedLength) << c.name.size();
    EXPECT_EQ(cut, std::u16string_view(c.name).substr(0, c.expectedLength));
    const std::u16string stored = EncodeValue(cut, c.base64);
    EXPECT_LE(AlbumSectionName(stored).size(), 511u);
    EXPECT_LE(stored.size(), 511u);  // and the name key's read limit keeps it whole
  }
}

TEST(CatalogueFormatTest, NumberedValuesAreThoseOfTheKeysPresentBelowTheCount) {
  ProfileFile file;
  file.Parse(
      "[s]\n"
      "_QM_KEY_ALBUMNAME_7=b\n"  // names match without regard to case
      "_Qm_Key_AlbumName_0=a\n"
      "_Qm_Key_AlbumName_070=c\n"  // not a key NumberedKey forms
      "_Qm_Key_AlbumName_x=d\n"
      "_Qm_Key_AlbumName_99999999999=e\n"
      "_Qm_Key_AlbumName_2147483646=f\n"
      "_Qm_Key_AlbumName_7=second\n"  // the same key twice is one index, read as its first
      "_Qm_Key_RefURL_3=g\n");
  using Indices = std::vector<size_t>;
  const struct {
    int32_t count;
    Indices expected;
  } cases[] = {{-1, {}},
               {INT32_MIN, {}},
               {0, {}},
               {1, {0}},
               {7, {0}},
               {8, {0, 7}},
               {INT32_MAX, {0, 7, 2147483646}}};
  const auto indices = [&file](std::u16string_view section, std::u16string_view stem,
                               int32_t count) {
    Indices found;
    for (const auto& [index, value] : NumberedValues(file.Entries(section), stem, count, 1023)) {
      found.push_back(index);
      EXPECT_EQ(value, file.GetString(section, NumberedKey(stem, index), 1023)) << index;
    }
    return found;
  };
  for (const auto& c : cases) {
    EXPECT_EQ(indices(u"S", u"_Qm_Key_AlbumName", c.count), c.expected) << c.count;
  }
  EXPECT_EQ(indices(u"s", u"_Qm_Key_RefURL", 100), Indices{3});
  EXPECT_EQ(indices(u"missing", u"_Qm_Key_RefURL", 100), Indices{});
}

}  // namespace
}  // namespace fenk
