#include "platform/AsciiCase.h"

#include <gtest/gtest.h>

namespace fenk {
namespace {

using namespace std::string_view_literals;

constexpr size_t npos = std::string_view::npos;

// ASCII cases hold alike for bytes and for UTF-16 units.
std::u16string Widened(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

TEST(AsciiCaseTest, WholeTextsEqualWhenOnlyTheLettersDifferInCase) {
  const struct {
    std::string_view a;
    std::string_view b;
    bool equal;
  } ascii[] = {
      {"", "", true},
      {"Content-Length", "content-LENGTH", true},
      {"AZaz", "azAZ", true},
      {"utf-8", "UTF-8", true},
      {"abc", "abd", false},
      {"abc", "ab", false},  // a prefix is not the whole text
      {"", "a", false},
      {"@[`{", "`{@[", false},     // the neighbours of the letters are not letters
      {"a\0b"sv, "A\0B"sv, true},  // a NUL is one more unit, not an end
      {"a\0b"sv, "A", false},
  };
  for (const auto& c : ascii) {
    EXPECT_EQ(EqualIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " | " << c.b;
    EXPECT_EQ(EqualIgnoringAsciiCase(Widened(c.a), Widened(c.b)), c.equal) << c.a << " | " << c.b;
  }

  // From 0x80 up, bytes and units compare exactly: no Latin-1 or Unicode folding, and a unit
  // is never cut down to its low byte.
  EXPECT_FALSE(EqualIgnoringAsciiCase("\xC9t\xC9", "\xE9t\xE9"));  // Latin-1 É and é
  EXPECT_TRUE(EqualIgnoringAsciiCase("\xC9T\xFF", "\xC9t\xFF"));
  const struct {
    std::u16string_view a;
    std::u16string_view b;
    bool equal;
  } wide[] = {
      {u"\u00C9t\u00C9", u"\u00E9t\u00E9", false},
      {u"\u0141", u"\u0161", false},  // 0x20 apart, but no ASCII letters
      {u"\u0141", u"A", false},       // low byte 'A'
      {u"\u0141", u"a", false},
      {u"\u212A", u"k", false},  // KELVIN SIGN
      {u"\u0130", u"i", false},  // dotted capital I
      {u"旅行 Album", u"旅行 ALBUM", true},
  };
  for (const auto& c : wide) {
    EXPECT_EQ(EqualIgnoringAsciiCase(c.a, c.b), c.equal)
        << static_cast<int>(c.a[0]) << " | " << static_cast<int>(c.b[0]);
  }
}

TEST(AsciiCaseTest, PrefixesIgnoreCaseAndNeverReachPastTheText) {
  const struct {
    std::string_view text;
    std::string_view prefix;
    bool starts;
  } cases[] = {
      {"<!DOCTYPE html>", "<!doctype html", true},
      {"HTTPS://x", "https://", true},
      {"abc", "", true},
      {"", "", true},
      {"<htm", "<html", false},  // the text ends first
      {"x<html", "<html", false},
      {"[html", "{html", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StartsWithIgnoringAsciiCase(c.text, c.prefix), c.starts) << c.text;
    EXPECT_EQ(StartsWithIgnoringAsciiCase(Widened(c.text), Widened(c.prefix)), c.starts) << c.text;
  }
  EXPECT_FALSE(StartsWithIgnoringAsciiCase(u"\u00C9cole", u"\u00E9cole"));
}

TEST(AsciiCaseTest, FindGivesTheFirstPlaceAtOrAfterTheStart) {
  const struct {
    std::string_view text;
    std::string_view word;
    size_t from;
    size_t at;
  } cases[] = {
      {"<p>x</p></HTML>", "</html>", 0, 8},
      {"Charset=a; charset=b", "CHARSET=", 0, 0},
      {"Charset=a; charset=b", "CHARSET=", 1, 11},
      {"aaAB", "aab", 0, 1},  // a partial match that fails does not skip the real one
      {"abc", "abc", 0, 0},
      {"abc", "abcd", 0, npos},
      {"abc", "bc", 2, npos},
      {"abc", "", 0, 0},
      {"abc", "", 3, 3},
      {"abc", "", 4, npos},
      {"abc", "a", 9, npos},
      {"", "a", 0, npos},
      {"x{y", "[", 0, npos},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindIgnoringAsciiCase(c.text, c.word, c.from), c.at) << c.text << " | " << c.word;
    EXPECT_EQ(FindIgnoringAsciiCase(Widened(c.text), Widened(c.word), c.from), c.at)
        << c.text << " | " << c.word;
  }
  EXPECT_EQ(FindIgnoringAsciiCase(u"\u0141\u0161 ls", u"LS"), 3u);
  EXPECT_EQ(FindIgnoringAsciiCase("\xC9T\xE9t", "\xE9T"), 2u);
}

TEST(AsciiCaseTest, CopiesChangeOnlyTheAsciiLetters) {
  const std::u16string_view mixed = u"Az@[`{ \u00C9\u00E9\u0141\u0161 旅";
  EXPECT_EQ(AsciiLower(mixed), u"az@[`{ \u00C9\u00E9\u0141\u0161 旅");
  EXPECT_EQ(AsciiUpper(mixed), u"AZ@[`{ \u00C9\u00E9\u0141\u0161 旅");
  EXPECT_EQ(AsciiUpper(std::u16string_view(u"a\0b", 3)), std::u16string(u"A\0B", 3));
  EXPECT_EQ(AsciiLower(u""), u"");
}

}  // namespace
}  // namespace fenk
