/*
 * Pins down how a profile of sections and key=value lines is parsed, looked up, edited and written
 * back. Text goes in through Parse or Read, look-ups and WriteString work on what is held in
 * memory, and Serialize or Write gives the result, so an edit reaches the disk only with Write.
 * Names match whatever their case and the first match wins, for sections as for keys. Lines that
 * no write touches come back as they were, apart from their line ends, which become LF.
 */
#include "platform/ProfileFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TestEnvironment.h"

namespace fenk {
namespace {

// A file as the Windows functions leave it after hand editing: CR LF, blanks, quotes, names in
// other cases, a repeated section and key, entries before any section, a lone CR.
constexpr std::string_view kWindowsFile =
    "orphan=before any section\r\n"
    "[Main]\r\n"
    "  Name  =  spaced value  \r\n"
    "Quoted=\"with quotes\"\r\n"
    "OneQuote=\"open\r\n"
    "Inner=a \"b\" c\r\n"
    "Empty=\r\n"
    "name=second of the same key\r\n"
    "Chinese=\xe6\x97\x85\xe8\xa1\x8c\r\n"
    "\r\n"
    "[a]b]\r"
    "k=bracket\n"
    "[MAIN]\r\n"
    "Name=second section of the same name\r\n"
    "Extra=only here\r\n";

// The section name runs to the last bracket of its line, so "[a]b]" is the section "a]b". The lone
// CR after it must end the line, or "k=bracket" would not be found as a key. Quotes go only as a
// pair around the whole value: OneQuote and Inner keep theirs.
TEST(ProfileFileTest, ReadsWhatTheWindowsFunctionsRead) {
  ProfileFile file;
  file.Parse(kWindowsFile);
  const struct {
    std::u16string_view section, key, expected;
  } cases[] = {
      {u"Main", u"Name", u"spaced value"},
      {u"mAIN", u"nAME", u"spaced value"},
      {u"Main", u"Quoted", u"with quotes"},
      {u"Main", u"OneQuote", u"\"open"},
      {u"Main", u"Inner", u"a \"b\" c"},
      {u"Main", u"Empty", u""},
      {u"Main", u"Chinese", u"旅行"},
      {u"Main", u"Extra", u""},  // only in the second [MAIN], which is never read
      {u"Main", u"Missing", u""},
      {u"a]b", u"k", u"bracket"},
      {u"Nowhere", u"Name", u""},
      {u"", u"orphan", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file.GetString(c.section, c.key, 1023), c.expected)
        << std::string(c.section.begin(), c.section.end()) << "/"
        << std::string(c.key.begin(), c.key.end());
  }
  EXPECT_TRUE(file.HasSection(u"main"));
  EXPECT_FALSE(file.HasSection(u"Nowhere"));
  // The names come in file order and in the file's own spelling. The repeated "name" is listed
  // although look-ups never reach it, and Extra is absent because the second [MAIN] is not merged
  // into the first.
  EXPECT_EQ(file.KeyNames(u"MAIN"),
            (std::vector<std::u16string>{u"Name", u"Quoted", u"OneQuote", u"Inner", u"Empty",
                                         u"name", u"Chinese"}));
}

// If the limit were applied first, a limit of 3 would give a quote and "ab" instead of "abc". The
// limit counts characters of the value alone: 6 is enough for all of "abcdef", with no place kept
// for a terminator.
TEST(ProfileFileTest, ReadLimitCutsTheValueAfterTheQuotesAreGone) {
  ProfileFile file;
  file.Parse("[s]\nk=\"abcdef\"\n");
  EXPECT_EQ(file.GetString(u"s", u"k", 3), u"abc");
  EXPECT_EQ(file.GetString(u"s", u"k", 6), u"abcdef");
  EXPECT_EQ(file.GetString(u"s", u"k", 0), u"");
}

// An optional sign and the digits straight after it count, and reading stops at the first other
// character: "12abc" is 12, "0x10" is 0. Values wrap at 32 bits, so 4294967295 becomes -1 and
// 4294967296 becomes 0.
TEST(ProfileFileTest, IntegersReadAsTheWindowsFunctionsReadThem) {
  const struct {
    const char* value;
    int32_t expected;
  } cases[] = {
      {"123", 123},
      {"-1062731519", -1062731519},
      {"+7", 7},
      {"70000", 70000},
      {"12abc", 12},
      {"abc", 0},
      {"-", 0},
      {"- 5", 0},
      {"4294967295", -1},
      {"4294967296", 0},
      {"2147483648", INT32_MIN},
      {"  42  ", 42},
      {"\"42\"", 42},
      {"0x10", 0},
      {"007", 7},
  };
  for (const auto& c : cases) {
    ProfileFile file;
    file.Parse(std::string("[s]\nk=") + c.value + "\n");
    // The default 99 is no case's expected value, so the 0 for "abc" shows that text without
    // digits does not fall back to the default.
    EXPECT_EQ(file.GetInt(u"s", u"k", 99), c.expected) << c.value;
  }
  // An empty value counts like a missing key: both give the caller's default.
  ProfileFile file;
  file.Parse("[s]\nempty=\n");
  EXPECT_EQ(file.GetInt(u"s", u"empty", 99), 99);
  EXPECT_EQ(file.GetInt(u"s", u"missing", -3), -3);
}

TEST(ProfileFileTest, WritesReplaceInPlaceAppendToTheSectionAndKeepOtherLines) {
  ProfileFile file;
  file.Parse(
      "; a comment\r\n"
      "[One]\r\n"
      "  KeyA = old \r\n"
      "raw \xff byte line\r\n"
      "\r\n"
      "[Two]\r\n"
      "k=v\r\n");
  // A replaced line keeps the file's spelling of the key but loses its blanks: "  KeyA = old "
  // becomes "KeyA=new".
  file.WriteString(u"one", u"keya", u"new");
  // An appended key goes after the section's last line that is not blank, so the blank line still
  // parts [One] from [Two].
  file.WriteString(u"ONE", u"KeyB", u"appended");
  file.WriteString(u"Three", u"k", u"旅行");
  // Writing an empty value keeps the key as "k="; it does not remove the line.
  file.WriteString(u"Two", u"k", u"");
  EXPECT_EQ(file.Serialize(),
            "; a comment\n"
            "[One]\n"
            "KeyA=new\n"
            "raw \xff byte line\n"
            "KeyB=appended\n"
            "\n"
            "[Two]\n"
            "k=\n"
            "[Three]\n"
            "k=\xe6\x97\x85\xe8\xa1\x8c\n");
  EXPECT_EQ(file.GetString(u"one", u"KEYB", 1023), u"appended");
  EXPECT_EQ(file.GetString(u"three", u"K", 1023), u"旅行");
}

// Short sections are searched and long ones indexed; a section may grow from one to the other
// under writes. Reads and writes must not tell the two apart.
TEST(ProfileFileTest, LongAndShortSectionsReadAndWriteAlike) {
  std::string text = "[Short]\nKey=first\nkey=second\n[Long]\n";
  for (int i = 0; i < 40; ++i) {
    text += "K" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  }
  text += "k5=repeated\n\n[Growing]\nA=1\n\n";
  ProfileFile file;
  file.Parse(text);
  // Growing starts with the single key A and ends with 31, all added by writes after the parse.
  for (int i = 0; i < 30; ++i) {  // past the length at which a section is indexed
    const std::u16string key = u"g" + std::u16string(1, static_cast<char16_t>(u'a' + i));
    file.WriteString(u"growing", key, u"v");
  }
  file.WriteString(u"GROWING", u"a", u"2");  // written before the index existed
  file.WriteString(u"long", u"K39", u"changed");
  file.WriteString(u"long", u"k40", u"added");
  const struct {
    std::u16string_view section, key, expected;
  } cases[] = {
      {u"short", u"KEY", u"first"},  {u"long", u"k0", u"0"},      {u"LONG", u"K5", u"5"},
      {u"long", u"k39", u"changed"}, {u"long", u"K40", u"added"}, {u"long", u"K41", u""},
      {u"growing", u"A", u"2"},      {u"growing", u"GA", u"v"},   {u"growing", u"g\u0100", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file.GetString(c.section, c.key, 1023), c.expected)
        << std::string(c.key.begin(), c.key.end());
  }
  const std::string written = file.Serialize();
  // The write to K5's section leaves the repeated k5 line alone, and k40 lands before the blank
  // line. A=2 shows that the old line was replaced, not doubled.
  EXPECT_NE(written.find("k5=repeated\nk40=added\n\n[Growing]\nA=2\n"), std::string::npos);
  ProfileFile reread;
  reread.Parse(written);
  EXPECT_EQ(reread.Serialize(), written);
  for (const auto& c : cases) {
    EXPECT_EQ(reread.GetString(c.section, c.key, 1023), c.expected);
  }
}

// Sections stand in the order of their first write, so b joins [G] although [P] was begun in
// between. The last write finds "a" under the name "A" and changes its value only.
TEST(ProfileFileTest, AnEmptyProfileGrowsAsKeyByKeyWritesWould) {
  ProfileFile file;
  file.WriteString(u"G", u"a", u"1");
  file.WriteString(u"P", u"x", u"");
  file.WriteString(u"G", u"b", u"2");
  file.WriteString(u"G", u"A", u"3");
  EXPECT_EQ(file.Serialize(), "[G]\na=3\nb=2\n[P]\nx=\n");
}

// Each CR and each LF becomes one blank, which is why CR LF leaves two before "k=injected". On
// reading back, the blank after the key is trimmed but the one inside the brackets is kept, so the
// section must be asked for as "s ".
TEST(ProfileFileTest, LineBreaksInWrittenTextCannotAddLines) {
  ProfileFile file;
  file.WriteString(u"s\n", u"k\r", u"v\n[Evil]\r\nk=injected");
  EXPECT_EQ(file.Serialize(), "[s ]\nk =v [Evil]  k=injected\n");
  ProfileFile reread;
  reread.Parse(file.Serialize());
  EXPECT_FALSE(reread.HasSection(u"Evil"));
  EXPECT_EQ(reread.GetString(u"s ", u"k", 1023), u"v [Evil]  k=injected");
}

TEST(ProfileFileTest, ReadTellsAMissingFileFromOneThatCannotBeRead) {
  const std::string dir = test::MakeTempDir("profile-read");
  ProfileFile file;
  file.Parse("[stale]\nk=v\n");
  EXPECT_EQ(file.Read(dir + "/absent.ini"), ProfileFile::ReadResult::Missing);
  // A failed look for the file still empties the profile: nothing of the earlier parse may pass
  // for its content.
  EXPECT_FALSE(file.HasSection(u"stale"));
  EXPECT_EQ(file.Read(dir + "/absent/deeper.ini"), ProfileFile::ReadResult::Missing);
  EXPECT_EQ(file.Read(dir), ProfileFile::ReadResult::Failed);  // a folder
  test::WriteFile(dir + "/f.ini", "[s]\r\nk=v\r\n");
  EXPECT_EQ(file.Read(dir + "/f.ini"), ProfileFile::ReadResult::Read);
  EXPECT_EQ(file.GetString(u"S", u"K", 1023), u"v");
  // A path that goes through a plain file counts as missing too, not as a failed read.
  EXPECT_EQ(file.Read(dir + "/f.ini/below"), ProfileFile::ReadResult::Missing);
}

TEST(ProfileFileTest, WriteReplacesTheFileWhole) {
  const std::string dir = test::MakeTempDir("profile-write");
  const std::string path = dir + "/f.ini";
  test::WriteFile(path, "[s]\r\nk=old\r\nother=kept\r\n");
  ProfileFile file;
  ASSERT_EQ(file.Read(path), ProfileFile::ReadResult::Read);
  file.WriteString(u"s", u"k", u"new");
  ASSERT_TRUE(file.Write(path));
  EXPECT_EQ(test::ReadFile(path), "[s]\nk=new\nother=kept\n");
  // A single entry in the folder shows that no helper file stays behind after the write.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace fenk
