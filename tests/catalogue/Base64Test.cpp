#include "catalogue/Base64.h"

#include <gtest/gtest.h>

#include <vector>

namespace fenk {
namespace {

TEST(Base64Test, EncodesStandardBase64AndMeasuresFirst) {
  const struct {
    std::string_view bytes, text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"foobar", "Zm9vYmFy"},
      {std::string_view("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& c : cases) {
    const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
    EXPECT_EQ(Base64Encode(data, c.bytes.size(), nullptr), c.text.size());
    // Measure, allocate two more zero bytes, convert: the caller's pattern.
    std::vector<char> buffer(c.text.size() + 2, '\0');
    EXPECT_EQ(Base64Encode(data, c.bytes.size(), buffer.data()), c.text.size());
    EXPECT_EQ(std::string_view(buffer.data()), c.text);
    EXPECT_EQ(Base64Decode(c.text), c.bytes);
  }
}

TEST(Base64Test, DecodingSkipsWhatIsNotInTheAlphabet) {
  const struct {
    std::string_view text, bytes;
  } cases[] = {
      {"Zm9vYmFy", "foobar"},
      {"Zm9v=YmFy", "foobar"},          // "=" does not end the text
      {"Zm9v\r\nYm Fy\t==", "foobar"},  // line breaks and blanks
      {"Zm\xe6\x97\x85"
       "9v",
       "foo"},             // bytes from 0x80 up
      {"Zm9vYg", "foob"},  // padding left out
      {"Zm9vY", "foo"},    // six bits left over are dropped
      {"Z", ""},
      {"====", ""},
      {"-_.!", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Decode(c.text.data(), c.text.size(), nullptr), c.bytes.size()) << c.text;
    EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
  }
}

TEST(Base64Test, StoredTextIsUtf16LittleEndianInBase64) {
  EXPECT_EQ(EncodeStoredText(u"旅行"), u"xWVMiA==");
  EXPECT_EQ(EncodeStoredText(u"D:\\Photos"), u"RAA6AFwAUABoAG8AdABvAHMA");
  EXPECT_EQ(EncodeStoredText(u""), u"");
  EXPECT_EQ(EncodeStoredText(u"😀"), u"PdgA3g==");
  EXPECT_EQ(DecodeStoredText(u"PdgA3g=="), u"😀");
}

TEST(Base64Test, DecodingStoredTextGivesTheNameWhateverTheDressing) {
  const struct {
    std::u16string_view stored;
    std::optional<std::u16string> text;
  } cases[] = {
      {u"xWVMiA==", u"旅行"},
      {u"xWVMiA", u"旅行"},
      {u"xWVM\r\niA=\n=", u"旅行"},
      {u"xW VM 旅 iA==", u"旅行"},  // a character outside ASCII adds only skipped bytes
      {u"QQBC", u"AB"},             // odd last byte: a last unit with a zero high byte
      {u"QQAAAEIA", u"A"},          // up to the first zero unit
      {u"AAA=", u""},               // bytes, but no text
      {u"", std::nullopt},
      {u"=", std::nullopt},
      {u"Q", std::nullopt},  // six bits: no byte
      {u"!!!", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeStoredText(c.stored), c.text) << std::string(c.stored.begin(), c.stored.end());
  }
  EXPECT_EQ(BytesToText(std::string("A\0B", 3)), u"AB");
  EXPECT_EQ(BytesToText(std::string("\0\x4e", 2)), u"\u4e00");
}

}  // namespace
}  // namespace fenk
