/*
 * Turns download events and collection listings into the lines shown to the user. EventLines picks
 * a handler by the event's type, the line functions compose the text, and Progress, Failure or
 * Result cut it to the log line's capacity, clean it and attach its kind. The functions that
 * return a bare string do not clean it, so a caller that shows one directly with site text in it
 * has to pass it through ShownText itself. No state is kept between calls.
 */
#include "engine/FrontEndTexts.h"

#include "engine/AlbumKind.h"
#include "engine/Notifications.h"
#include "platform/Overloaded.h"
#include "platform/TextConvert.h"

namespace fenk {
namespace {

// Half of kLogLineCapacity, so a page failure comes out of PageFailureLine with at most 511 units
// and the later cut in Failure never shortens it again.
constexpr size_t kRequestFailureCapacity = 512;

// The digits and minus sign of std::to_string are ASCII, so the conversion cannot fail on them.
// Taking long long lets the int32_t counts and long statuses widen without loss.
std::u16string Number(long long value) { return Utf8ToUtf16(std::to_string(value)); }

// The cut has to come before the cleaning: CutToCapacity ends the text at its first NUL, which
// ShownText would have turned into a space, letting the rest through. ShownText replaces unit for
// unit, so its result still fits the capacity. Failure and Result keep the same order.
EventLine Progress(std::u16string text) {
  return {ShownText(CutToCapacity(text, kLogLineCapacity)), EventLine::Kind::Progress};
}
EventLine Failure(std::u16string text) {
  return {ShownText(CutToCapacity(text, kLogLineCapacity)), EventLine::Kind::Failure};
}
EventLine Result(std::u16string text) {
  return {ShownText(CutToCapacity(text, kLogLineCapacity)), EventLine::Kind::Result};
}

std::u16string PageFailureLine(const events::PageFailed& e) {
  std::u16string what;
  switch (e.kind) {
    case FailureKind::Blocked:
      what = u"豆瓣要求验证或登录";
      break;
    case FailureKind::Untrusted:
      what = u"无法验证服务器的证书, 连接已中止";
      break;
    case FailureKind::TooLarge:
      what = u"页面过大";
      break;
    case FailureKind::UnsupportedRedirect:
      what = u"重定向到不支持的地址";
      break;
    case FailureKind::HttpStatus:
      // Only a proxy answers 407, over http as to the tunnel of an https address.
      what = e.status == 407 ? u"代理服务器拒绝了用户名或密码 (HTTP 407)"
                             : u"页面请求失败 (HTTP " + Number(e.status) + u")";
      break;
    // Kinds without a case above, NoAnswer among them, read as a request that could not be sent,
    // with the advice to check the network and proxy settings.
    default:
      what = u"发送 HTTP 请求失败,请检查网络及代理服务器设置";
      break;
  }
  // The address stands last so that the cut takes the tail of a long address and leaves the reason
  // whole.
  return CutToCapacity(what + u" | URL: " + e.address, kRequestFailureCapacity);
}

std::u16string PhotoFailureLine(const events::PhotoFailed& e) {
  if (e.kind == FailureKind::UnsupportedRedirect) {
    return RedirectRefusedLine(e.address);
  }
  if (e.kind == FailureKind::DiskFull) {
    // A failure that came without a file name is told by the photo's address, so the line always
    // has something after the colon unless both are empty.
    return DiskFullLine(e.file.empty() ? e.address : e.file);
  }
  return u"图片下载失败 (" + FailureText(e.kind, e.status) + u") | " + e.address;
}

std::u16string FailedPhotosLine(int32_t count) {
  return u"有 " + Number(count) + u" 张图片下载失败.";
}

// What an album came to, said once when its walk ends: the photos it already had, those that
// failed, then how it ended with the photos saved in this run.
std::vector<EventLine> AlbumEndLines(const events::AlbumEnded& e) {
  // The order of the pushes is the order shown. With kept 3, failed 2, saved 5 and found 10, a
  // Complete album gives three lines: a Result for the 3, a Failure for the 2 and the completion
  // line for the 5.
  std::vector<EventLine> lines;
  if (e.counts.kept > 0) {
    lines.push_back(Result(u"已有 " + Number(e.counts.kept) + u" 张图片, 未重新下载."));
  }
  if (e.counts.failed > 0) {
    lines.push_back(Failure(FailedPhotosLine(e.counts.failed)));
  }
  switch (e.end) {
    case AlbumEnd::Stopped:
      // Told whatever the counts are: a stop before the first photo reports 0 saved and is no
      // failure.
      lines.push_back(
          Result(u"下载已停止. Fenk 为您下载了 " + Number(e.counts.saved) + u" 张图片."));
      break;
    case AlbumEnd::Complete:
    case AlbumEnd::Incomplete:
      // The found count decides here, not the saved one: an album whose 10 photos were all there
      // already ends as completed with 0 downloaded, while one with no photos found is a Failure
      // naming the address. Incomplete shares this ending, since its failed photos have their own
      // line above.
      lines.push_back(e.counts.found > 0 ? Result(CompletionLine(e.counts.saved))
                                         : Failure(u"相册中没有找到图片 | URL: " + e.address));
      break;
    case AlbumEnd::Failed:
    case AlbumEnd::Blocked:
      // The line of what failed came before; the photos saved up to it are still told, and
      // never as a download that completed.
      if (e.counts.found > 0) {
        lines.push_back(Result(UnfinishedLine(e.counts.saved)));
      }
      break;
  }
  return lines;
}

}  // namespace

// Works on a copy and replaces each unit in place, so the length stays the same. The two
// separators are tested by value next to IsControlCharacter because Unicode does not class them as
// control characters.
std::u16string ShownText(std::u16string_view text) {
  std::u16string shown(text);
  for (char16_t& unit : shown) {
    if (IsControlCharacter(unit) || unit == u'\u2028' || unit == u'\u2029') {
      unit = u' ';
    }
  }
  return shown;
}

std::u16string FeedbackGroupAddress() {
  return u"http://www." + std::u16string(SiteDomain()) + u"/group/fenk/";
}

std::u16string AuthorPageAddress() {
  return u"http://www." + std::u16string(SiteDomain()) + u"/people/qm/";
}

std::u16string BusyLine() { return u"fenk 正在下载. 请等待当前相册下载完成后再开始新的下载. "; }

std::u16string CompletionLine(int32_t saved) {
  return u"下载完成. Fenk 为您下载了 " + Number(saved) + u" 张图片.";
}

std::u16string UnfinishedLine(int32_t saved) {
  return u"下载未完成. Fenk 为您下载了 " + Number(saved) + u" 张图片.";
}

std::u16string InvalidAddressLine() { return u"检测到无效的相册地址(URL)."; }

std::u16string InvalidAddressLine(std::u16string_view address) {
  return InvalidAddressLine() + u" | URL: " + std::u16string(address);
}

std::u16string EnterAddressLine() { return u"请输入相册地址."; }

std::u16string DiskFullLine(std::u16string_view file) {
  return u"磁盘空间不足: " + std::u16string(file);
}

std::u16string RedirectRefusedLine(std::u16string_view address) {
  return u"重定向到不支持的地址 | URL: " + std::u16string(address);
}

// For a full disk the reason is dropped, as DiskFullLine already says it; otherwise the reason
// follows the file in brackets.
std::u16string CatalogueSaveFailureLine(std::u16string_view file, std::u16string_view reason,
                                        bool diskFull) {
  if (diskFull) {
    return DiskFullLine(file);
  }
  return u"相册目录保存失败: " + std::u16string(file) + u" (" + std::u16string(reason) + u")";
}

std::u16string FailureText(FailureKind kind, long status) {
  // Only HttpStatus reads the status, so the other kinds may pass any value. NoAnswer leaves the
  // switch for the general text at the end, and with no default label a compiler that checks enum
  // switches can point out a kind added without a case.
  switch (kind) {
    case FailureKind::HttpStatus:
      return u"HTTP " + Number(status);
    case FailureKind::TooLarge:
      return u"图片过大";
    case FailureKind::HtmlPage:
      return u"HTML 页面";
    case FailureKind::EmptyAnswer:
      return u"空响应";
    case FailureKind::CannotWrite:
      return u"写入失败";
    case FailureKind::SymbolicLink:
      return u"同名的符号链接";
    case FailureKind::Untrusted:
      return u"证书无法验证";
    case FailureKind::Blocked:
      return u"豆瓣要求验证或登录";
    case FailureKind::TooSlow:
      return u"速度过慢";
    case FailureKind::FolderMissing:
      return u"文件夹不存在";
    case FailureKind::UnsupportedRedirect:
      return u"重定向到不支持的地址";
    case FailureKind::DiskFull:
      return u"磁盘空间不足";
    case FailureKind::NoAnswer:
      break;
  }
  return u"请求失败";
}

std::u16string RecordDamagedLine(const events::RecordDamaged& e) {
  // Both texts say that existing photos will be checked by content; only the first adds the new
  // name, because the record was renamed only when setAside is true.
  if (e.setAside) {
    return u"相册记录已损坏, 已改名为 .fenk-album.json.damaged, 将按文件内容检查已有图片: " +
           e.folder;
  }
  return u"相册记录已损坏, 将按文件内容检查已有图片: " + e.folder;
}

std::u16string FeedbackLine() {
  return u"如遇到无法下载的相册地址,请到fenk小组反馈问题. " + FeedbackGroupAddress();
}

std::u16string NextPageLine(std::u16string_view shownLink) {
  return u">>> 翻页 | " + std::u16string(shownLink);
}

std::u16string RefusalPauseLine(long status, std::chrono::milliseconds pause,
                                std::u16string_view photoAddress) {
  // Rounded up so that a short pause is not announced as 0 seconds: 1500 ms reads as 2, and 200 ms
  // as 1.
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(pause).count();
  return u"服务器拒绝访问 (HTTP " + Number(status) + u"), 暂停 " + Number(seconds) +
         u" 秒后继续 | " + std::u16string(photoAddress);
}

// The last handler is generic and returns no lines. Overload resolution prefers the handlers that
// name their event, so the generic one gets just the events without one, and a newly added event
// type shows nothing until it is given its own handler.
std::vector<EventLine> EventLines(const DownloadEvent& event) {
  return std::visit(
      Overloaded{
          [](const events::InvalidAddress& e) -> std::vector<EventLine> {
            return {Failure(InvalidAddressLine(e.address)), Failure(FeedbackLine())};
          },
          [](const events::PageFailed& e) -> std::vector<EventLine> {
            if (e.kind == FailureKind::Blocked) {
              // A blocked page gets a second line telling the user how to get past the wall; the
              // other page failures have one line.
              return {Failure(PageFailureLine(e)), Failure(std::u16string(kWallHintLine))};
            }
            return {Failure(PageFailureLine(e))};
          },
          [](const events::PhotoSaved& e) -> std::vector<EventLine> {
            return {Progress(e.address)};
          },
          [](const events::PhotoFailed& e) -> std::vector<EventLine> {
            // The address goes out as progress first, as for a saved or skipped photo, so each
            // photo attempted shows in the log whatever became of it.
            return {Progress(e.address), Failure(PhotoFailureLine(e))};
          },
          [](const events::PhotoSkipped& e) -> std::vector<EventLine> {
            return {Progress(e.address)};
          },
          [](const events::RefusalPause& e) -> std::vector<EventLine> {
            return {Progress(RefusalPauseLine(e.status, e.pause, e.address))};
          },
          [](const events::PageTurned& e) -> std::vector<EventLine> {
            return {Progress(NextPageLine(e.link))};
          },
          [](const events::PageLoop& e) -> std::vector<EventLine> {
            return {Progress(u"相册页面重复, 停止翻页 | URL: " + e.address)};
          },
          [](const events::FolderFailed& e) -> std::vector<EventLine> {
            if (e.kind == FailureKind::FolderMissing) {
              return {Failure(FolderMissingLine(e.folder))};
            }
            if (e.kind == FailureKind::DiskFull) {
              return {Failure(DiskFullLine(e.folder))};
            }
            return {Failure(u"无法写入相册文件夹: " + e.folder + u" (" + e.error + u")")};
          },
          [](const events::CookiesNote& e) -> std::vector<EventLine> {
            if (e.tooLarge) {
              return {Failure(u"Cookies 文件过大: " + e.file)};
            }
            return {Failure(u"Cookies 文件中有 " + Number(e.unusableLines) + u" 行无法使用.")};
          },
          [](const events::CatalogueWait&) -> std::vector<EventLine> {
            return {Progress(std::u16string(kCatalogueWaitLine))};
          },
          [](const events::RecordDamaged& e) -> std::vector<EventLine> {
            return {Failure(RecordDamagedLine(e))};
          },
          [](const events::RecordDiskFull& e) -> std::vector<EventLine> {
            return {Failure(DiskFullLine(e.file))};
          },
          [](const events::AlbumEnded& e) { return AlbumEndLines(e); },
          [](const auto&) { return std::vector<EventLine>{}; },
      },
      event);
}

std::vector<std::u16string> EventTexts(const DownloadEvent& event) {
  std::vector<std::u16string> texts;
  // The vector returned by EventLines lives until the loop ends and belongs to nobody else, so its
  // texts can be moved out.
  for (EventLine& line : EventLines(event)) {
    texts.push_back(std::move(line.text));
  }
  return texts;
}

std::u16string CollectionFoundLine(size_t albums, std::u16string_view address) {
  return u"找到 " + Number(static_cast<long long>(albums)) + u" 个相册 | URL: " +
         std::u16string(address);
}

std::u16string CollectionEmptyLine(std::u16string_view address) {
  return u"页面中没有找到相册 | URL: " + std::u16string(address);
}

std::vector<EventLine> CollectionLines(const CollectionListing& listing) {
  std::vector<EventLine> lines;
  if (listing.failure) {
    // Reusing EventLines gives a listing's failure the same words as a download's, including the
    // hint line when the page was blocked.
    lines = EventLines(DownloadEvent{*listing.failure});
  }
  if (!listing.albums.empty()) {
    // A failure does not hide albums found before it: both are told, failure first. The empty line
    // needs a listing that neither failed nor was stopped, since otherwise finding nothing does
    // not prove the page has no albums.
    lines.push_back(Progress(CollectionFoundLine(listing.albums.size(), listing.address)));
  } else if (!listing.failure && !listing.stopped) {
    lines.push_back(Failure(CollectionEmptyLine(listing.address)));
  }
  return lines;
}

std::u16string FolderMissingLine(std::u16string_view folder) {
  return u"相册文件夹不存在, 跳过更新: " + std::u16string(folder);
}

// Albums 3, complete 2, incomplete 1 and newPhotos 40 read as 3 albums, 2 complete, 1 incomplete,
// 40 new photos. The counts are printed as given.
std::u16string QueueEndLine(const QueueCounts& counts) {
  return u"共 " + Number(counts.albums) + u" 个相册: 完成 " + Number(counts.complete) +
         u" 个, 未完成 " + Number(counts.incomplete) + u" 个, 新下载 " + Number(counts.newPhotos) +
         u" 张图片.";
}

}  // namespace fenk
