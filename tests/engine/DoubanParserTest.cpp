/*
 * Drives the page parser directly, with no worker thread and no network. One test covers what the
 * setters accept and keep, the other hands the parser a page marked as already fetched and reads
 * it with and without a stop. The stop travels through the parser's cancel event, which stays part
 * of its state between readings.
 */
#include "engine/DoubanParser.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/TextConvert.h"
#include "tests/support/TestEnvironment.h"

namespace fenk {
namespace {

TEST(DoubanParserTest, StorageFolderMustExistAndProxyMembersFollowTheirArguments) {
  CqDoubanParser parser;
  EXPECT_FALSE(parser.SetStorageFolder(nullptr));
  EXPECT_FALSE(parser.SetStorageFolder(u""));
  EXPECT_FALSE(parser.SetStorageFolder(u"/no/such/folder/anywhere"));
  EXPECT_EQ(parser.StorageFolder(), u"");
  EXPECT_TRUE(parser.SetStorageFolder(u"/tmp"));
  // A refused folder leaves the one accepted before it in place.
  EXPECT_FALSE(parser.SetStorageFolder(u"/no/such"));
  EXPECT_EQ(parser.StorageFolder(), u"/tmp");

  parser.SetProxy(u"10.0.0.1:8080", nullptr, u"ignored");
  EXPECT_EQ(parser.Proxy(), u"10.0.0.1:8080");
  EXPECT_EQ(parser.ProxyPassword(), u"");  // a password only comes with a user
  // A null proxy address leaves the earlier one standing, so the user and password can be set on
  // their own.
  parser.SetProxy(nullptr, u"user", u"secret");
  EXPECT_EQ(parser.Proxy(), u"10.0.0.1:8080");
  EXPECT_EQ(parser.ProxyUser(), u"user");
  EXPECT_EQ(parser.ProxyPassword(), u"secret");
  // Clearing drops the proxy address but leaves the user name.
  parser.ClearProxy();
  EXPECT_EQ(parser.Proxy(), u"");
  EXPECT_EQ(parser.ProxyUser(), u"user");
}

TEST(DoubanParserStopTest, AStopEndsTheReadingOfAPageAndLeavesItUnreached) {
  // A page of 200,000 entries, read after a stop: it ends at once, no folder made, no line.
  const std::string storage = test::MakeTempDir("storage");
  CqDoubanParser parser;
  const std::u16string folder = Utf8ToUtf16(storage);
  ASSERT_TRUE(parser.SetStorageFolder(folder.c_str()));
  CqDoubanParser::PageFetch page = parser.PreparePage(u"http://www.douban.com/photos/album/1/");
  ASSERT_EQ(page.state, CqDoubanParser::PageFetch::State::ToFetch);
  page.state = CqDoubanParser::PageFetch::State::Fetched;
  page.text = "<html><h1>many</h1>";
  // The entries are numbered p0 to p199999, so no two share an address and the full count can be
  // expected below.
  for (int i = 0; i < 200000; ++i) {
    page.text += "<div class=\"photo_wrap\"><img src=\"http://o/thumb/p" + std::to_string(i) +
                 ".jpg\"></div>";
  }
  page.text += "</html>";
  // Copied before the first reading, so both readings start from the same page whatever the first
  // does to its argument.
  CqDoubanParser::PageFetch unstopped = page;

  parser.CancelEvent().Set();
  const CqDoubanParser::PageEntry entry = parser.EnterPage(page);
  EXPECT_EQ(entry.result, -1);
  EXPECT_TRUE(entry.head.empty());
  EXPECT_TRUE(entry.photos.empty());
  EXPECT_TRUE(std::filesystem::is_empty(storage)) << "no album folder for a page not reached";

  // Without this reset the second reading would meet the same stop. Its full result shows that the
  // stop alone emptied the first.
  parser.CancelEvent().ResetEvent();
  const CqDoubanParser::PageEntry whole = parser.EnterPage(unstopped);
  EXPECT_EQ(whole.result, 0);
  EXPECT_EQ(whole.photos.size(), 200000u);
}

}  // namespace
}  // namespace fenk
