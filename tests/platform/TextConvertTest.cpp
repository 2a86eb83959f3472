/*
 * Checks the conversions between UTF-16 and UTF-8, the locale's character set and named character
 * sets. Expected bytes are mostly written as hex escapes, so a result is compared with exact
 * encoded bytes and not just with another conversion. Malformed input has to give a fixed number
 * of replacement characters, and the locale-based pair is tried under the "C" locale.
 */
#include "platform/TextConvert.h"

#include <gtest/gtest.h>

#include <clocale>

namespace fenk {
namespace {

TEST(TextConvertTest, Utf8RoundTripsEveryPlane) {
  const std::u16string wide = u"Fenk 旅行 \U0001F4F7 ümlaut";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(wide)), wide);
  // A round trip alone would also pass if both directions shared one mistake, so this pins the
  // actual bytes, three for each character.
  EXPECT_EQ(Utf16ToUtf8(u"旅行"), "\xE6\x97\x85\xE8\xA1\x8C");
}

TEST(TextConvertTest, InvalidInputBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string wide;
  } cases[] = {
      {"a\xFF"
       "b",
       u"a\uFFFD"
       "b"},                    // a byte that never starts a character
      {"\xE6\x97", u"\uFFFD"},  // a character cut short at the end
      {"\xE6\x97"
       "x",
       u"\uFFFDx"},                   // a character cut short before ASCII
      {"\xC0\xAF", u"\uFFFD\uFFFD"},  // an overlong form
      {"\xED\xA0\x80", u"\uFFFD"},    // an encoded surrogate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.wide) << c.utf8;
  }
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

TEST(TextConvertTest, CLocaleMeansUtf8) {
  // Copied into a string because a later setlocale call may overwrite the buffer it returned; the
  // locale is process-wide, so it is put back at the end.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(LocaleCodeset(), "UTF-8");
  EXPECT_EQ(WideToAnsi(u"旅行"), "\xE6\x97\x85\xE8\xA1\x8C");
  EXPECT_EQ(AnsiToWide("\xE6\x97\x85\xE8\xA1\x8C"), u"旅行");
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(TextConvertTest, ConversionsStopAtTheFirstNul) {
  // The length 5 keeps the NUL and "cd" in the string; without it the constructor itself would
  // stop at "ab" and the check would prove nothing.
  EXPECT_EQ(WideToAnsi(std::u16string(u"ab\0cd", 5)), "ab");
  EXPECT_EQ(AnsiToWide(std::string("ab\0cd", 5)), u"ab");
}

TEST(TextConvertTest, EightBitCharacterSets) {
  EXPECT_EQ(WideToCodeset(u"\u00FCber 旅", "ISO-8859-1"),
            "\xFC"
            "ber ?");
  EXPECT_EQ(CodesetToWide("\xFC"
                          "ber",
                          "ISO-8859-1"),
            u"\u00FCber");
  EXPECT_EQ(WideToCodeset(u"旅行", "GBK"), "\xC2\xC3\xD0\xD0");
  EXPECT_EQ(CodesetToWide("\xC2\xC3\xD0\xD0", "GBK"), u"旅行");
  EXPECT_EQ(CodesetToWide("a\x81", "GBK"), u"a\uFFFD");    // a lead byte without its trail
  EXPECT_EQ(WideToCodeset(u"\U0001F4F7x", "GBK"), "??x");  // one "?" a unit
}

}  // namespace
}  // namespace fenk
