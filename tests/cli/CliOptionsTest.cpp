// The command line in every form GNU programs accept, and what is refused.
#include "cli/CliOptions.h"

#include <gtest/gtest.h>

namespace fenk {
namespace {

const std::string kAlbum = "http://www.douban.com/photos/album/1/";

// The options a command line sets, as one comparable text.
std::string Summary(const CliOptions& o) {
  std::string text;
  if (o.storage) text += "storage=" + *o.storage + " ";
  if (o.proxy) text += "proxy=" + *o.proxy + " ";
  if (o.proxyUser) text += "user=" + *o.proxyUser + " ";
  if (o.jobs) text += "jobs=" + std::to_string(*o.jobs) + " ";
  if (o.quiet) text += "quiet ";
  if (o.force) text += "force ";
  if (o.json) text += "json ";
  if (o.list) text += "list ";
  if (o.noProxy) text += "no-proxy ";
  if (o.raw) text += "raw ";
  if (o.cookies) text += "cookies=" + *o.cookies + " ";
  if (o.userAgent) text += "agent=" + *o.userAgent + " ";
  if (o.input) text += "input=" + *o.input + " ";
  if (o.update) text += "update ";
  if (o.help) text += "help ";
  if (o.version) text += "version ";
  for (const std::string& address : o.addresses) text += "[" + address + "] ";
  return text;
}

TEST(CliOptionsTest, EveryFormOfAnOption) {
  const struct {
    std::vector<std::string> arguments;
    std::string expected;
  } cases[] = {
      {{"-d", "/a", kAlbum}, "storage=/a [" + kAlbum + "] "},
      {{"-d/a", kAlbum}, "storage=/a [" + kAlbum + "] "},
      {{"--storage", "/a b", kAlbum}, "storage=/a b [" + kAlbum + "] "},
      {{"--storage=/a=b", kAlbum}, "storage=/a=b [" + kAlbum + "] "},
      {{"--storage=", kAlbum}, "storage= [" + kAlbum + "] "},  // an empty value is a value
      {{"-j4", kAlbum}, "jobs=4 [" + kAlbum + "] "},
      {{"-j", "16", "--jobs=1", kAlbum}, "jobs=1 [" + kAlbum + "] "},  // the last one holds
      {{"-qf", kAlbum}, "quiet force [" + kAlbum + "] "},
      {{"-qj2", kAlbum}, "jobs=2 quiet [" + kAlbum + "] "},
      {{"-qd", "/a", kAlbum}, "storage=/a quiet [" + kAlbum + "] "},
      {{"--proxy=h:1", "--proxy-user=ann", kAlbum}, "proxy=h:1 user=ann [" + kAlbum + "] "},
      {{kAlbum, "--json", "x"}, "json [" + kAlbum + "] [x] "},  // options among addresses
      {{"--", "-q", "--json"}, "[-q] [--json] "},
      {{"-", "--list"}, "list [-] "},
      {{"--list"}, "list "},
      {{"--raw", "--cookies", "/c.txt", "--user-agent=A B/1", kAlbum},
       "raw cookies=/c.txt agent=A B/1 [" + kAlbum + "] "},
      // A list of addresses stands in for addresses on the line; "-" is standard input.
      {{"-i", "-"}, "input=- "},
      {{"-i/l.txt", kAlbum}, "input=/l.txt [" + kAlbum + "] "},
      {{"--input=/l.txt"}, "input=/l.txt "},
      {{"--update"}, "update "},  // every album of the catalogue: no address needed
      {{"-uq", kAlbum}, "quiet update [" + kAlbum + "] "},
      // --help and --version win over anything else on the line, addresses or none.
      {{"--help"}, "help "},
      {{"-h", "--proxy-user", "u"}, "user=u help "},
      {{"--version", "--no-proxy", "--proxy=h:1"}, "proxy=h:1 no-proxy version "},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& a : c.arguments) line += a + " ";
    const CliParseResult parsed = ParseCliArguments(c.arguments);
    EXPECT_EQ(parsed.error, "") << line;
    EXPECT_EQ(Summary(parsed.options), c.expected) << line;
  }
}

TEST(CliOptionsTest, WhatIsRefused) {
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--quiet=yes", kAlbum}, "option --quiet takes no value"},
      {{"--frobnicate=1"}, "unknown option --frobnicate"},
      {{"-qx", kAlbum}, "unknown option -x"},
      {{"--jobs=0", kAlbum}, "--jobs needs a number from 1 to 16"},
      {{"-j17", kAlbum}, "--jobs needs a number from 1 to 16"},
      {{"-j"}, "option --jobs needs a value"},
      {{"-qd"}, "option --storage needs a value"},
      {{"--proxy=nohost", kAlbum}, "--proxy needs HOST:PORT with a port from 1 to 65535"},
      {{"--proxy=h:1", "--no-proxy", kAlbum}, "--proxy and --no-proxy exclude each other"},
      {{"--proxy-user=u", kAlbum}, "--proxy-user needs --proxy"},
      {{"-q"}, "no album address given"},
      {{"--raw=1", kAlbum}, "option --raw takes no value"},
      {{"--input="}, "--input needs a file"},
      {{"--update=1"}, "option --update takes no value"},
      {{"--list", "-u"}, "--list and --update exclude each other"},
      {{"-i"}, "option --input needs a value"},
      {{"--cookies=", kAlbum}, "--cookies needs a file"},
      {{"--user-agent=a\r\nX-Evil: 1", kAlbum}, "--user-agent needs a text of one line"},
      {{"--user-agent="}, "--user-agent needs a text of one line"},
      // A usage error before --help is still one.
      {{"--bad", "--help"}, "unknown option --bad"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& a : c.arguments) line += a + " ";
    EXPECT_EQ(ParseCliArguments(c.arguments).error, c.error) << line;
  }
}

// The GNU form of the first lines: "program (package) version", and a usage line.
TEST(CliOptionsTest, HelpAndVersionFollowTheGnuForm) {
  // The first line as GNU has it; the second names the libraries the program runs with.
  const std::string version = CliVersion();
  EXPECT_TRUE(version.starts_with("fenk-cli (Fenk) " FENK_VERSION "\nlibcurl ")) << version;
  EXPECT_NE(version.find(", zlib "), std::string::npos) << version;
  EXPECT_NE(version.find(", libsodium "), std::string::npos) << version;
  const std::string usage = CliUsage();
  EXPECT_TRUE(usage.starts_with("Usage: fenk-cli [OPTION]... ADDRESS...\n")) << usage;
  EXPECT_NE(usage.find("\n  -h, --help              display this help and exit\n"),
            std::string::npos);
  EXPECT_NE(usage.find("\n      --version           output version information and exit\n"),
            std::string::npos);
  EXPECT_NE(usage.find("\nReport problems to: http"), std::string::npos);
}

}  // namespace
}  // namespace fenk
