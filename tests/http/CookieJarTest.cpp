/*
 * Tests reading a cookie file into a CookieJar and choosing the lines for a host. Most tests feed
 * tab-separated text straight to the jar; others read real files, and the last sends requests with
 * one jar shared by several clients. Lines that cannot be used are counted and not reported as a
 * failed read, so the tests check the count and the jar's size together.
 */
#include "http/CookieJar.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "http/WinHttpClient.h"
#include "tests/http/HttpTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

namespace fenk {
namespace {

using test::Reply;

// Builds one line in the Netscape cookie file format: domain, subdomain flag, path, secure,
// expiry, name, value. An expiry of 0 marks a session cookie. The value is the single letter "v",
// which the name search in a later test depends on.
std::string Line(const std::string& domain, const std::string& name, const std::string& path = "/",
                 const std::string& expires = "0", const std::string& secure = "FALSE") {
  return domain + "\tTRUE\t" + path + "\t" + secure + "\t" + expires + "\t" + name + "\tv\n";
}

TEST(CookieJarTest, LinesLibcurlWouldDropAreCountedAndLeftOut) {
  struct Case {
    std::string line;
    bool usable;
  } cases[] = {
      {Line(".douban.com", "dbcl2"), true},
      {"#HttpOnly_.douban.com\tTRUE\t/\tFALSE\t0\tck\tv\n", true},
      {".douban.com\tTRUE\t/\tFALSE\t0\tnovalue\n", true},  // six fields: an empty value
      {".douban.com\tTRUE\tFALSE\t0\tnopath\tv\n", true},   // no path field: "/"
      {Line(".douban.com", "later", "/", "4102444800"), true},
      {Line(".douban.com", "__Secure-id", "/", "0", "TRUE"), true},
      {"# a comment\n", true},  // not a cookie, and not counted
      {"\n", true},
      {Line(".douban.com", "gone", "/", "1000"), false},  // expired
      {Line(".douban.com", "when", "/", "soon"), false},
      {".douban.com\tTRUE\t/\tFALSE\t0\n", false},  // five fields
      {".douban.com\tTRUE\t/\tFALSE\t0\tname\tv\textra\n", false},
      {Line(".douban.com", "__Secure-id"), false},                  // not secure
      {Line(".douban.com", "__Host-id", "/", "0", "TRUE"), false},  // a domain cookie
      {Line(".douban.com", "ctl\x01"), false},
      {Line(".douban.com", std::string(5000, 'n')), false},
      {"just some text\n", false},
  };
  std::string text;
  int unusable = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Each line is read into a jar of its own first, so a wrong verdict is pinned to its case. All
    // lines are then read together to check that the counts add up.
    CookieJar one;
    one.ReadText(cases[i].line);
    EXPECT_EQ(one.UnusableLines(), cases[i].usable ? 0 : 1) << "case " << i;
    text += cases[i].line;
    unusable += cases[i].usable ? 0 : 1;
  }
  CookieJar jar;
  jar.ReadText(text);
  EXPECT_EQ(jar.UnusableLines(), unusable);
  // Eight lines are usable, but the comment and the blank line hold no cookie, which leaves six.
  EXPECT_EQ(jar.Size(), 6u);
}

TEST(CookieJarTest, AHostGetsItsOwnAndItsParentsCookiesMostSpecificFirst) {
  CookieJar jar;
  // Seven lines give six cookies, as the second "site" replaces the first. ".ban.com" is there
  // because it is a tail of "douban.com" as text but not a parent domain.
  jar.ReadText(Line(".douban.com", "site") + Line("www.douban.com", "deep", "/photos/") +
               "www.douban.com\tFALSE\t/\tFALSE\t0\texact\tv\n" +
               "douban.com\tFALSE\t/\tFALSE\t0\tbare\tv\n" + Line(".other.com", "other") +
               Line(".ban.com", "suffix") + Line(".douban.com", "site"));  // a repeat replaces
  std::vector<std::string> names;
  for (const std::string& line : jar.LinesFor("WWW.Douban.com")) {
    // The name lies between the last two tabs. Starting four characters from the end steps over
    // the last tab, because the value is one letter long.
    names.push_back(line.substr(line.rfind('\t', line.size() - 4) + 1,
                                line.rfind('\t') - line.rfind('\t', line.size() - 4) - 1));
  }
  // "bare" is missing because its line has the subdomain flag FALSE, which keeps it to douban.com
  // itself.
  EXPECT_EQ(names, (std::vector<std::string>{"deep", "exact", "site"}));
  EXPECT_EQ(jar.LinesFor("douban.com").size(), 2u);  // "site" and "bare"
  EXPECT_EQ(jar.LinesFor("img1.doubanio.com").size(), 0u);
  EXPECT_EQ(jar.Size(), 6u);
}

TEST(CookieJarTest, AFileOverSixteenMebibytesIsRefusedUnread) {
  const std::string path = test::MakeTempDir("cookies") + "/cookies.txt";
  std::ofstream(path) << Line(".douban.com", "dbcl2");
  CookieJar jar;
  EXPECT_EQ(jar.Read(path), CookieJar::Result::Read);
  EXPECT_EQ(jar.Size(), 1u);
  // Growing a file with truncate fills it with zeros, so no large file has to be written. One byte
  // over the limit is refused, and a file of exactly the limit is read.
  ASSERT_EQ(::truncate(path.c_str(), CookieJar::kMaxFileBytes + 1), 0);
  EXPECT_EQ(jar.Read(path), CookieJar::Result::TooLarge);
  ASSERT_EQ(::truncate(path.c_str(), CookieJar::kMaxFileBytes), 0);
  EXPECT_EQ(jar.Read(path), CookieJar::Result::Read);
  EXPECT_EQ(jar.Read(path + ".missing"), CookieJar::Result::Unreadable);
}

// Tens of thousands of cookies are read once and shared: each connection is given only the
// few a request can carry. (Handed one by one to libcurl, 32,000 take minutes a connection.)
TEST(CookieJarTest, ThirtyTwoThousandCookiesAreReadOnceAndShared) {
  test::TestHttpServer server;
  server.Serve("*", "/page", Reply::Html("<html></html>"));
  const std::string path = test::MakeTempDir("cookies") + "/cookies.txt";
  {
    // The inner block closes the file, and so flushes it, before the jar reads it.
    std::ofstream file(path);
    for (int i = 0; i < 32000; ++i) {
      file << "127.0.0.1\tFALSE\t/\tFALSE\t0\tc" << i << "\tv" << i << "\n";
    }
  }
  auto jar = std::make_shared<CookieJar>();
  ASSERT_EQ(jar->Read(path), CookieJar::Result::Read);
  EXPECT_EQ(jar->Size(), 32000u);
  for (int i = 0; i < 4; ++i) {
    WinHttpClient client(test::Wide(server.Url("/page")));
    client.SetUserProxyLookup({});
    client.UseCookies(jar);
    ASSERT_TRUE(client.Send(u"GET"));
  }
  const std::vector<test::SeenRequest> seen = server.Requests();
  ASSERT_EQ(seen.size(), 4u);
  // The longest names, the first of them in the file: as libcurl chooses the 150 it sends.
  for (const test::SeenRequest& request : seen) {
    const std::string cookies = request.Header("Cookie");
    // The names c10000 to c31999 are the longest, with six characters. The first 150 of them in
    // the file run from c10000 to c10149, so both ends are checked, and c31999, the last line,
    // must be left out.
    EXPECT_NE(cookies.find("c10000=v10000"), std::string::npos);
    EXPECT_NE(cookies.find("c10149=v10149"), std::string::npos);
    EXPECT_EQ(cookies.find("c31999=v31999"), std::string::npos);
  }
}

}  // namespace
}  // namespace fenk
