/*
 * Checks the text functions that prepare a request and read its response: splitting addresses,
 * normalizing verbs, cutting a header block into lines, finding charset and length in response
 * headers, converting body bytes and recognizing a page cut short. No server or connection is
 * involved; literals go in and the results are compared. Tables of cases drive the larger tests.
 * The state touched outside a test is the program's locale, switched by a guard in the character
 * set test.
 */
#include "http/MessageText.h"

#include <gtest/gtest.h>

#include "tests/http/HttpTestSupport.h"

namespace fenk {
namespace {

using test::Wide;

TEST(MessageTextTest, AddressesSplitIntoHostPortAndPath) {
  struct Case {
    const char* url;
    bool secure;
    const char* host;
    uint16_t port;
    const char* path;
  } cases[] = {
      {"http://www.douban.com/photos/album/1/", false, "www.douban.com", 80, "/photos/album/1/"},
      {"HTTPS://img3.doubanio.com:8443/view/photo/l/p1.jpg?x=1#top", true, "img3.doubanio.com",
       8443, "/view/photo/l/p1.jpg?x=1"},
      {"https://site.example", true, "site.example", 443, "/"},
      {"http://site.example?start=18", false, "site.example", 80, "/?start=18"},
      {"http://user:pw@site.example:81/a", false, "site.example", 81, "/a"},
      {"http://[::1]:8080/v6", false, "::1", 8080, "/v6"},
  };
  for (const Case& c : cases) {
    const std::optional<RequestAddress> address = SplitRequestAddress(Wide(c.url));
    ASSERT_TRUE(address) << c.url;
    EXPECT_EQ(address->secure, c.secure) << c.url;
    EXPECT_EQ(address->host, Wide(c.host)) << c.url;
    EXPECT_EQ(address->port, c.port) << c.url;
    EXPECT_EQ(address->pathAndQuery, Wide(c.path)) << c.url;
  }
}

TEST(MessageTextTest, UnusableAddressesDoNotSplit) {
  // Wrong in turn: nothing at all, no scheme, another scheme, no host twice, port 0, a port past
  // 65535, a letter in the port, an unclosed bracket. 70000 cut down to 16 bits would pass as
  // 4464, so the range has to be checked before narrowing.
  for (const char* url : {"", "www.douban.com/photos/", "ftp://site.example/x", "http://",
                          "http:///path", "http://site.example:0/", "http://site.example:70000/",
                          "http://site.example:8o/", "http://[::1/"}) {
    EXPECT_FALSE(SplitRequestAddress(Wide(url))) << url;
  }
}

TEST(MessageTextTest, HostAndPathLimitsHoldAtTheirLastCharacter) {
  // 255 + 4 makes 259 characters, and 1 + 1290 + 8 makes 1299. The asserts below tie both sums to
  // the constants, so a changed limit shows up as a wrong setup.
  const std::string host259 = std::string(255, 'h') + ".com";
  const std::string path1299 = "/" + std::string(1290, 'p') + "?q=12345";
  ASSERT_EQ(host259.size(), kMaxHostLength);
  ASSERT_EQ(path1299.size(), kMaxPathLength);
  EXPECT_TRUE(SplitRequestAddress(Wide("http://" + host259 + path1299)));
  // One character more in the host, 260, or in the path with its query, 1300, is refused.
  EXPECT_FALSE(SplitRequestAddress(Wide("http://h" + host259 + "/")));
  EXPECT_FALSE(SplitRequestAddress(Wide("http://a.com" + path1299 + "9")));
  // The fragment is not sent, so it does not count.
  EXPECT_TRUE(SplitRequestAddress(Wide("http://a.com" + path1299 + "#" + std::string(50, 'f'))));
}

TEST(MessageTextTest, VerbsAreKnownWhateverTheirCase) {
  EXPECT_EQ(NormalizeVerb(u"get"), "GET");
  EXPECT_EQ(NormalizeVerb(u"Post"), "POST");
  EXPECT_EQ(NormalizeVerb(u"hEaD"), "HEAD");
  for (const char16_t* verb : {u"PUT", u"DELETE", u"", u"GETS", u" GET"}) {
    EXPECT_FALSE(NormalizeVerb(verb));
  }
}

TEST(MessageTextTest, HeaderBlockGivesOneEntryPerLine) {
  // CRLF and a bare LF both end a line, and the last line needs neither. The empty line and
  // "broken", which has no colon, are dropped.
  EXPECT_EQ(HeaderBlockLines(u"Host: www.douban.com\r\nConnection: keep-alive\r\n\r\nbroken\r\n"
                             u"Accept-Language: zh-CN\nX-Last: 1"),
            (std::vector<std::string>{"Host: www.douban.com", "Connection: keep-alive",
                                      "Accept-Language: zh-CN", "X-Last: 1"}));
  EXPECT_TRUE(HeaderBlockLines(u"").empty());
}

TEST(MessageTextTest, ResponseHeaderPatternsTakeTheFirstMatch) {
  struct Case {
    const char* headers;
    std::optional<std::u16string> charset;
    std::optional<int32_t> length;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Length: 120\r\n\r\n",
       u"UTF-8", 120},
      {"HTTP/1.1 200 OK\r\ncontent-length: 7\r\nCONTENT-TYPE: text/html;CHARSET=gbk\r\n\r\n",
       u"gbk", 7},
      // No blank, or two, after the colon: no declared length.
      {"HTTP/1.1 200 OK\r\nContent-Length:7\r\n\r\n", std::nullopt, std::nullopt},
      {"HTTP/1.1 200 OK\r\nContent-Length:  7\r\n\r\n", std::nullopt, std::nullopt},
      // The first occurrence counts, wherever it stands.
      {"HTTP/1.1 200 OK\r\nX-Original-Content-Length: 99\r\nContent-Length: 5\r\n\r\n",
       std::nullopt, 99},
      {"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=\"utf-8\"\r\n\r\n", std::nullopt,
       std::nullopt},
      {"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=x_mac-1_2;q\r\n\r\n", u"x_mac-1_2",
       std::nullopt},
      {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", std::nullopt, INT32_MAX},
  };
  // An unquoted name is read up to the first character that cannot belong to it, so "x_mac-1_2;q"
  // gives "x_mac-1_2" and a leading quote gives nothing. A length beyond int32_t is held at
  // INT32_MAX instead of wrapping.
  for (const Case& c : cases) {
    EXPECT_EQ(FindResponseCharset(Wide(c.headers)), c.charset) << c.headers;
    EXPECT_EQ(FindDeclaredLength(Wide(c.headers)), c.length) << c.headers;
  }
}

// Found by fuzzing: the patterns were regular expressions whose matcher recursed once per
// character of the value, so a server sending one long charset or length (curl takes header
// lines up to 100 KiB) overflowed the stack.
TEST(MessageTextTest, LongHeaderValuesAreReadWhole) {
  const std::string longName(100000, 'a');
  const std::string digits(100000, '7');
  const std::u16string headers =
      Wide("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=" + longName +
           "\r\nContent-Length: " + digits + "\r\n\r\n");
  EXPECT_EQ(FindResponseCharset(headers), std::u16string(longName.begin(), longName.end()));
  EXPECT_EQ(FindDeclaredLength(headers), INT32_MAX);
  // The first "charset=" is followed at once by a semicolon and so has no value; the search has to
  // go on past 100000 of them to the second.
  const std::u16string noValue = Wide("charset=" + std::string(100000, ';') + "charset=x");
  EXPECT_EQ(FindResponseCharset(noValue), u"x");  // the first occurrence with a value
}

TEST(MessageTextTest, BodyTextStopsAtTheFirstNul) {
  std::u16string text = u"old";
  // The size is given because a plain literal would end at the NUL. The markup takes 3 + 6 + 4 =
  // 13 bytes, each Chinese character being 3 bytes in UTF-8, so the NUL is the 14th of the 17.
  EXPECT_TRUE(ConvertBodyText(std::string("<p>旅行</p>\0tail", 17), u"utf-8", text));
  EXPECT_EQ(text, u"<p>旅行</p>");
  EXPECT_TRUE(ConvertBodyText("", u"utf-8", text));
  EXPECT_EQ(text, u"");
  text = u"old";
  EXPECT_TRUE(ConvertBodyText(std::string("\0abc", 4), u"", text));
  EXPECT_EQ(text, u"");
}

TEST(MessageTextTest, CharsetChoosesUtf8OrTheLocalesCharacterSet) {
  test::ScopedGbkLocale gbk;
  if (!gbk.Available()) {
    GTEST_SKIP() << "no zh_CN.GBK locale can be built here";
  }
  const std::string utf8 = "旅行";                  // E6 97 85 E8 A1 8C
  const std::string gbkBytes = "\xC2\xC3\xD0\xD0";  // the same two characters in GBK
  // UTF-8 is chosen by "utf-8" at the start, in either case. "utf8" without the hyphen, another
  // name or none falls to the locale, here GBK, so those cases pass GBK bytes.
  struct Case {
    const char16_t* charset;
    const std::string& bytes;
  } cases[] = {
      {u"UTF-8", utf8},    {u"utf-8", utf8},   {u"Utf-8;x", utf8},
      {u"utf8", gbkBytes}, {u"GBK", gbkBytes}, {u"", gbkBytes},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::u16string text;
    EXPECT_TRUE(ConvertBodyText(cases[i].bytes, cases[i].charset, text));
    EXPECT_EQ(text, u"旅行") << "case " << i;
  }
}

TEST(MessageTextTest, HtmlIsCutShortOnlyWithTheBareOpeningTagAndNoClosingOne) {
  struct Case {
    const char16_t* body;
    bool truncated;
  } cases[] = {
      {u"<HTML><body>page", true},
      {u"<html><body>page</html>", false},
      {u"<Html>page</HTML>\r\n", false},
      {u"<html lang=\"zh\"><body>page", false},  // "<html>" itself does not occur
      {u"no markup at all", false},
      {u"", false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(IsTruncatedHtml(cases[i].body), cases[i].truncated) << "case " << i;
  }
}

}  // namespace
}  // namespace fenk
