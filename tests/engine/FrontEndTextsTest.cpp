// The lines of the download information, made from the events they report.
#include "engine/FrontEndTexts.h"

#include <gtest/gtest.h>

#include "engine/PathSafety.h"
#include "platform/TextConvert.h"

namespace fenk {
namespace {

using namespace std::chrono_literals;
using Kind = EventLine::Kind;

events::AlbumEnded Ended(AlbumCounts counts, AlbumEnd end) {
  return events::AlbumEnded{counts, end, u"http://h/album/9/", 1, {}, {}, {}};
}

struct Expected {
  std::string text;
  Kind kind;
};

TEST(FrontEndTextsTest, EveryEventShowsItsLinesWithTheirKinds) {
  const std::string failedRequest = "发送 HTTP 请求失败,请检查网络及代理服务器设置 | URL: ";
  const struct {
    DownloadEvent event;
    std::vector<Expected> lines;
  } cases[] = {
      {events::InvalidAddress{u"http://x/"},
       {{"检测到无效的相册地址(URL). | URL: http://x/", Kind::Failure},
        {"如遇到无法下载的相册地址,请到fenk小组反馈问题. http://www.douban.com/group/fenk/",
         Kind::Failure}}},
      {events::PageFailed{u"http://p/1", FailureKind::NoAnswer, 0},
       {{failedRequest + "http://p/1", Kind::Failure}}},
      {events::PageFailed{u"http://p/1", FailureKind::HttpStatus, 502},
       {{"页面请求失败 (HTTP 502) | URL: http://p/1", Kind::Failure}}},
      // Only a proxy answers 407: its refusal of the user name or password says so.
      {events::PageFailed{u"http://p/1", FailureKind::HttpStatus, 407},
       {{"代理服务器拒绝了用户名或密码 (HTTP 407) | URL: http://p/1", Kind::Failure}}},
      {events::AlbumTitle{u"旅行"}, {}},
      {events::AlbumFolder{u"旅行", u"/s/旅行"}, {}},
      {events::PhotoSaved{u"http://i/p1.jpg", u"/s/旅行/p1.jpg", 9},
       {{"http://i/p1.jpg", Kind::Progress}}},
      {events::PhotoSkipped{u"http://i/"}, {{"http://i/", Kind::Progress}}},
      {events::PhotoFailed{u"http://i/p2.jpg", FailureKind::HttpStatus, 404, u""},
       {{"http://i/p2.jpg", Kind::Progress},
        {"图片下载失败 (HTTP 404) | http://i/p2.jpg", Kind::Failure}}},
      {events::RefusalPause{u"http://i/p3.jpg", 403, 30000ms},
       {{"服务器拒绝访问 (HTTP 403), 暂停 30 秒后继续 | http://i/p3.jpg", Kind::Progress}}},
      {events::RefusalPause{u"x", 418, 1500ms},
       {{"服务器拒绝访问 (HTTP 418), 暂停 2 秒后继续 | x", Kind::Progress}}},
      {events::PageTurned{u"/a?start=4", u"http://h/a?start=4"},
       {{">>> 翻页 | /a?start=4", Kind::Progress}}},
      {events::PageDone{u"http://h/a"}, {}},
      {events::PhotoKept{u"http://i/p1.jpg", u"/s/旅行/p1.jpg", 9}, {}},
      {events::PageLoop{u"http://h/a"},
       {{"相册页面重复, 停止翻页 | URL: http://h/a", Kind::Progress}}},
      {events::FolderFailed{u"/s/旅行", FailureKind::CannotWrite, u"Permission denied"},
       {{"无法写入相册文件夹: /s/旅行 (Permission denied)", Kind::Failure}}},
      {events::FolderFailed{u"/s/旅行", FailureKind::FolderMissing, u"No such file or directory"},
       {{"相册文件夹不存在, 跳过更新: /s/旅行", Kind::Failure}}},
      {events::CookiesNote{u"/h/cookies.txt", true, 0},
       {{"Cookies 文件过大: /h/cookies.txt", Kind::Failure}}},
      {events::CookiesNote{u"/h/cookies.txt", false, 3},
       {{"Cookies 文件中有 3 行无法使用.", Kind::Failure}}},
      {events::CatalogueWait{}, {{"正在等待其他 Fenk 程序保存相册目录…", Kind::Progress}}},
      {events::RecordDamaged{u"/s/旅行", true},
       {{"相册记录已损坏, 已改名为 .fenk-album.json.damaged, 将按文件内容检查已有图片: /s/旅行",
         Kind::Failure}}},
      {events::RecordDamaged{u"/s/旅行", false},
       {{"相册记录已损坏, 将按文件内容检查已有图片: /s/旅行", Kind::Failure}}},
      {events::PhotoFailed{u"http://i/p4.jpg", FailureKind::TooSlow, 0, u""},
       {{"http://i/p4.jpg", Kind::Progress},
        {"图片下载失败 (速度过慢) | http://i/p4.jpg", Kind::Failure}}},
      // A redirect to a scheme never followed is not a network fault, nor a full disk a mere
      // write that failed: each says what the user can act on.
      {events::PageFailed{u"http://p/1", FailureKind::UnsupportedRedirect, 0},
       {{"重定向到不支持的地址 | URL: http://p/1", Kind::Failure}}},
      {events::PhotoFailed{u"http://i/p5.jpg", FailureKind::UnsupportedRedirect, 0, u""},
       {{"http://i/p5.jpg", Kind::Progress},
        {"重定向到不支持的地址 | URL: http://i/p5.jpg", Kind::Failure}}},
      {events::PhotoFailed{u"http://i/p6.jpg", FailureKind::DiskFull, 0, u"/s/旅行/p6.jpg"},
       {{"http://i/p6.jpg", Kind::Progress}, {"磁盘空间不足: /s/旅行/p6.jpg", Kind::Failure}}},
      {events::RecordDiskFull{u"/s/旅行/.fenk-album.json"},
       {{"磁盘空间不足: /s/旅行/.fenk-album.json", Kind::Failure}}},
      {events::FolderFailed{u"/s/旅行", FailureKind::DiskFull, u"No space left on device"},
       {{"磁盘空间不足: /s/旅行", Kind::Failure}}},
      // The end of an album counts the photos saved in this run, after those it had already and
      // those that failed.
      {Ended({25, 25, 0, 0}, AlbumEnd::Complete),
       {{"下载完成. Fenk 为您下载了 25 张图片.", Kind::Result}}},
      {Ended({25, 4, 19, 2}, AlbumEnd::Complete),
       {{"已有 19 张图片, 未重新下载.", Kind::Result},
        {"有 2 张图片下载失败.", Kind::Failure},
        {"下载完成. Fenk 为您下载了 4 张图片.", Kind::Result}}},
      {Ended({7, 7, 0, 0}, AlbumEnd::Stopped),
       {{"下载已停止. Fenk 为您下载了 7 张图片.", Kind::Result}}},
      {Ended({0, 0, 0, 0}, AlbumEnd::Complete),
       {{"相册中没有找到图片 | URL: http://h/album/9/", Kind::Failure}}},
      // What failed said its own line before: the photos saved up to it are still told, never
      // as a download that completed.
      {Ended({4, 4, 0, 0}, AlbumEnd::Failed),
       {{"下载未完成. Fenk 为您下载了 4 张图片.", Kind::Result}}},
      {Ended({6, 2, 4, 0}, AlbumEnd::Blocked),
       {{"已有 4 张图片, 未重新下载.", Kind::Result},
        {"下载未完成. Fenk 为您下载了 2 张图片.", Kind::Result}}},
      {Ended({0, 0, 0, 0}, AlbumEnd::Failed), {}},
      // Every page walked, a photo not had: said as before, with the failures' line first.
      {Ended({5, 4, 0, 1}, AlbumEnd::Incomplete),
       {{"有 1 张图片下载失败.", Kind::Failure},
        {"下载完成. Fenk 为您下载了 4 张图片.", Kind::Result}}},
      // The worker's stop after an album says nothing more: the album's end was said once.
      {events::Stopped{{7, 7, 0, 0}}, {}},
  };
  for (const auto& c : cases) {
    const std::vector<EventLine> lines = EventLines(c.event);
    ASSERT_EQ(lines.size(), c.lines.size()) << c.event.index();
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(Utf16ToUtf8(lines[i].text), c.lines[i].text);
      EXPECT_EQ(lines[i].kind, c.lines[i].kind) << c.lines[i].text;
    }
  }
}

// How an album ended is decided once, from the walk's end and its counts; the words are what the
// record and `--json` keep, so they never change.
TEST(FrontEndTextsTest, AnAlbumsEndIsSettledOnceAndSpelledOneWay) {
  const struct {
    AlbumEnd walked;
    AlbumCounts counts;
    AlbumEnd end;
    const char* word;
  } cases[] = {
      {AlbumEnd::Complete, {6, 6, 0, 0}, AlbumEnd::Complete, "complete"},
      {AlbumEnd::Complete, {6, 2, 4, 0}, AlbumEnd::Complete, "complete"},
      {AlbumEnd::Complete, {0, 0, 0, 0}, AlbumEnd::Complete, "complete"},
      {AlbumEnd::Complete, {6, 5, 0, 1}, AlbumEnd::Incomplete, "incomplete"},
      {AlbumEnd::Complete, {6, 5, 0, 0}, AlbumEnd::Incomplete, "incomplete"},  // one skipped
      {AlbumEnd::Stopped, {6, 2, 0, 0}, AlbumEnd::Stopped, "stopped"},
      {AlbumEnd::Failed, {6, 6, 0, 0}, AlbumEnd::Failed, "failed"},
      {AlbumEnd::Blocked, {3, 3, 0, 0}, AlbumEnd::Blocked, "blocked"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SettledEnd(c.walked, c.counts), c.end) << c.word;
    EXPECT_STREQ(AlbumEndWord(c.end), c.word);
  }
  const std::pair<FailureKind, const char*> words[] = {
      {FailureKind::NoAnswer, "no_answer"},
      {FailureKind::HttpStatus, "http_status"},
      {FailureKind::TooLarge, "too_large"},
      {FailureKind::HtmlPage, "html_page"},
      {FailureKind::EmptyAnswer, "empty_answer"},
      {FailureKind::CannotWrite, "cannot_write"},
      {FailureKind::SymbolicLink, "symbolic_link"},
      {FailureKind::Untrusted, "untrusted_certificate"},
      {FailureKind::Blocked, "blocked"},
      {FailureKind::TooSlow, "too_slow"},
      {FailureKind::FolderMissing, "folder_missing"},
      {FailureKind::UnsupportedRedirect, "unsupported_redirect"},
      {FailureKind::DiskFull, "disk_full"},
  };
  for (const auto& [kind, word] : words) {
    EXPECT_STREQ(FailureWord(kind), word);
  }
}

TEST(FrontEndTextsTest, ACatalogueOnAFullDiskSaysSo) {
  EXPECT_EQ(CatalogueSaveFailureLine(u"/h/Fenk.album", u"Is a directory"),
            u"相册目录保存失败: /h/Fenk.album (Is a directory)");
  EXPECT_EQ(CatalogueSaveFailureLine(u"/h/Fenk.album", u"No space left on device", true),
            u"磁盘空间不足: /h/Fenk.album");
}

TEST(FrontEndTextsTest, LinesAreCutToTheirCapacities) {
  const std::u16string address = u"http://p/" + std::u16string(2000, u'x');
  // A page that could not be had is told in 512 units; every other line in 1024.
  EXPECT_EQ(EventLines(events::PageFailed{address, FailureKind::NoAnswer, 0})[0].text.size(), 511u);
  EXPECT_EQ(EventLines(events::PageFailed{address, FailureKind::HttpStatus, 404})[0].text.size(),
            511u);
  const auto failed = EventLines(events::PhotoFailed{address, FailureKind::HttpStatus, 500, u""});
  EXPECT_EQ(failed[0].text.size(), 1023u);
  EXPECT_EQ(failed[1].text.size(), 1023u);
}

// A title may carry anything a page sends. Control characters reach neither a file name nor a
// terminal or a widget as they are: the folder gets "_", the front ends show a space.
TEST(FrontEndTextsTest, ControlCharactersOfATitleNeitherNameAFolderNorReachTheScreen) {
  const struct {
    std::u16string title;
    std::u16string folder;
    std::u16string shown;
  } cases[] = {
      {u"旅行 2024", u"旅行 2024", u"旅行 2024"},
      {u"red\x1b[31mtext\x1b[0m", u"red_[31mtext_[0m", u"red [31mtext [0m"},
      {u"bell\a", u"bell_", u"bell "},
      {u"two\nlines\r\n", u"two_lines__", u"two lines  "},
      {u"tab\tbed", u"tab_bed", u"tab bed"},
      {std::u16string(u"nul\0end", 7), u"nul_end", u"nul end"},
      {u"del\x7f", u"del_", u"del "},
      {u"csi\x9b"
       u"2J next\x85line",
       u"csi_2J next_line", u"csi 2J next line"},
      {u"\x80\x9f", u"__", u"  "},
      // The first characters past each range are printable and stay.
      {u" ~\xa0é", u" ~\xa0é", u" ~\xa0é"},
      // Line and paragraph separators break a widget's line; a file name may hold them.
      {u"a\u2028b\u2029c", u"a\u2028b\u2029c", u"a b c"},
      {u"\x1b", u"_", u" "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AlbumFolderName(c.title), c.folder) << Utf16ToUtf8(c.shown);
    EXPECT_EQ(ShownText(c.title), c.shown) << Utf16ToUtf8(c.shown);
  }
}

// Every line an event shows is shown clean, whatever part of it came from a page.
TEST(FrontEndTextsTest, LinesShowControlCharactersFromPagesAsSpaces) {
  const std::u16string address = u"http://p/\x1b]0;owned\x07photo\n.jpg";
  const std::u16string shown = u"http://p/ ]0;owned photo .jpg";
  const DownloadEvent events[] = {
      events::PhotoSaved{address, u"p.jpg", 1},
      events::PhotoFailed{address, FailureKind::HttpStatus, 500, u""},
      events::PageFailed{address, FailureKind::HttpStatus, 404},
      events::PageTurned{u"?start=\n18", address},
      events::PageLoop{address},
  };
  for (const DownloadEvent& event : events) {
    for (const EventLine& line : EventLines(event)) {
      for (const char16_t unit : line.text) {
        EXPECT_FALSE(IsControlCharacter(unit)) << Utf16ToUtf8(ShownText(line.text));
      }
    }
  }
  EXPECT_EQ(EventTexts(events::PhotoSaved{address, u"p.jpg", 1}),
            std::vector<std::u16string>{shown});
  EXPECT_EQ(EventTexts(events::PhotoFailed{address, FailureKind::HtmlPage, 200, u""}),
            (std::vector<std::u16string>{shown, u"图片下载失败 (HTML 页面) | " + shown}));
}

}  // namespace
}  // namespace fenk
