// The words both front ends show. Every line of a download is made here from the event it
// reports; nothing else composes a download line or looks into one.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/CollectionLister.h"
#include "engine/DownloadEvent.h"
#include "engine/QueueCounts.h"

namespace fenk {

// Said after the site's security check or login page ended an album.
inline constexpr std::u16string_view kWallHintLine =
    u"请在浏览器中打开该地址完成验证 (或登录后导出 cookies), 然后重新开始下载.";

// Said once another Fenk program has held the catalogue for a second while this one waits.
inline constexpr std::u16string_view kCatalogueWaitLine = u"正在等待其他 Fenk 程序保存相册目录…";

// Text from the site as it is shown: control characters (C0, DEL, C1) and the line and paragraph
// separators become spaces, so that a title can neither drive a terminal nor break a line of a
// pane, the status bar or a listing in two. Every front end shows site text through this.
std::u16string ShownText(std::u16string_view text);

// The program's feedback group and its author's page on the photo site.
std::u16string FeedbackGroupAddress();
std::u16string AuthorPageAddress();

// Shown when a download is asked for while one runs.
std::u16string BusyLine();

// One line of the download information, its text as shown.
struct EventLine {
  enum class Kind {
    Progress,  // what is going on
    Failure,   // something could not be had
    Result,    // what an album came to
  };
  std::u16string text;
  Kind kind = Kind::Progress;

  friend bool operator==(const EventLine&, const EventLine&) = default;
};

// The lines an event shows, in order (none for the events that show none: the title, the
// folder, a photo already there, a page done, and the worker's stop).
std::vector<EventLine> EventLines(const DownloadEvent& event);

// The lines' texts alone.
std::vector<std::u16string> EventTexts(const DownloadEvent& event);

// The single lines, for tests and for the few places that show one on its own.
std::u16string CompletionLine(int32_t saved);
// The end of an album a page or the site's wall cut short: never said as complete.
std::u16string UnfinishedLine(int32_t saved);
std::u16string InvalidAddressLine();
// The line of an address of no album kind, naming it.
std::u16string InvalidAddressLine(std::u16string_view address);
// Said when a download is asked for with no address.
std::u16string EnterAddressLine();
// The catalogue file could not be saved: the album is on disk but not recorded in it. A full
// disk is said as such.
std::u16string CatalogueSaveFailureLine(std::u16string_view file, std::u16string_view reason,
                                        bool diskFull = false);
// A file (a photo, an album's record, the catalogue) found no room on the disk.
std::u16string DiskFullLine(std::u16string_view file);
// A page or a photo was redirected to an address of a scheme never followed (file:, ftp:, …).
std::u16string RedirectRefusedLine(std::u16string_view address);
// Why a photo could not be had, as the information line says it ("HTTP 404", "写入失败").
std::u16string FailureText(FailureKind kind, long status);
std::u16string FeedbackLine();
// A damaged album record put aside (or not), with the album folder.
std::u16string RecordDamagedLine(const events::RecordDamaged& event);
std::u16string NextPageLine(std::u16string_view shownLink);
std::u16string RefusalPauseLine(long status, std::chrono::milliseconds pause,
                                std::u16string_view photoAddress);

// A collection page listed: why a page could not be had, then the albums found ("找到 …") or
// that it led to none; nothing more for a listing a stop cut short.
std::vector<EventLine> CollectionLines(const CollectionListing& listing);
std::u16string CollectionFoundLine(size_t albums, std::u16string_view address);
std::u16string CollectionEmptyLine(std::u16string_view address);
// An album checked for new photos whose folder is gone: it is skipped, its folder not made again.
std::u16string FolderMissingLine(std::u16string_view folder);
// Said once a queue of albums has ended.
std::u16string QueueEndLine(const QueueCounts& counts);

}  // namespace fenk
