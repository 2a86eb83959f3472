#include "platform/FileUri.h"

#include <gtest/gtest.h>

namespace fenk {
namespace {

// Every expected URI here is what GLib's g_filename_to_uri gave for the same path (GLib 2.74),
// the string whose MD5 names a thumbnail in the cache the desktop shares.
TEST(FileUriTest, EscapesAPathExactlyAsGlibDoes) {
  const struct {
    const char* path;
    const char* uri;
  } cases[] = {
      {"/photos/a b/été#1.jpg", "file:///photos/a%20b/%C3%A9t%C3%A9%231.jpg"},
      {"/a;b/c[1].jpg", "file:///a%3Bb/c%5B1%5D.jpg"},
      {"/猫 &amp; 狗/p%20.jpg", "file:///%E7%8C%AB%20&amp%3B%20%E7%8B%97/p%2520.jpg"},
      {"/x/!$&'()*+,=:@-._~/y", "file:///x/!$&'()*+,=:@-._~/y"},
      {"/q?x/\"<>\\^`{|}/z", "file:///q%3Fx/%22%3C%3E%5C%5E%60%7B%7C%7D/z"},
      {"/tab\tnl/é", "file:///tab%09nl/%C3%A9"},
      {"/a//b", "file:///a//b"},
      {"/", "file:///"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileUriOfPath(c.path), c.uri) << c.path;
  }
}

TEST(FileUriTest, EveryPrintableAsciiCharacterAndStrayBytesAsGlibTreatsThem) {
  std::string printable = "/";
  for (char c = 0x20; c < 0x7F; ++c) {
    printable += c;
  }
  EXPECT_EQ(FileUriOfPath(printable),
            "file:///%20!%22%23$%25&'()*+,-./0123456789:%3B%3C=%3E%3F@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
            "%5B%5C%5D%5E_%60abcdefghijklmnopqrstuvwxyz%7B%7C%7D~");
  // Control characters, DEL, and bytes that are no UTF-8 at all: a file name may hold them.
  EXPECT_EQ(FileUriOfPath("/\x01\x7F\xFF\xC3"), "file:///%01%7F%FF%C3");
}

}  // namespace
}  // namespace fenk
