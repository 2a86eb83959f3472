// What happens in a download, as the engine tells it. Every notification the engine posts
// carries one of these events with its data; the lines a user reads are made from the events in
// one place (engine/EventLines), so nothing downstream ever reads meaning back out of a line.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Notification.h"

namespace fenk {

// What one album came to: photo entries found on the pages walked, photos written in this run,
// photos already in the folder (not fetched again), photos that could not be had.
struct AlbumCounts {
  int32_t found = 0;
  int32_t saved = 0;
  int32_t kept = 0;
  int32_t failed = 0;

  friend bool operator==(const AlbumCounts&, const AlbumCounts&) = default;
};

// How an album ended, said one way everywhere (the end line, the album list, `--json` and the
// exit status): every page walked and every photo found saved; stopped by the user; cut short
// by a page or a folder that could not be had; by the site's security check or login page (a new
// start after the user passed it in a browser goes on where the album stopped); or every page
// walked with photos that could not be had.
enum class AlbumEnd { Complete, Stopped, Failed, Blocked, Incomplete };

// How a walk that ran its course ended, once its counts are known: Complete, unless photos
// found were not saved (nor already there), which makes it Incomplete. Other ends stay.
AlbumEnd SettledEnd(AlbumEnd walked, const AlbumCounts& counts);

// The end as `--json`, the album record and the README spell it: "complete", "stopped",
// "failed", "blocked", "incomplete".
const char* AlbumEndWord(AlbumEnd end);

// Why a page or a photo could not be had. The record and `--json` carry it as a stable English
// word; the lines a user reads are made from it in engine/FrontEndTexts.
enum class FailureKind {
  NoAnswer,             // "no_answer": the request got no answer (network, proxy, time-out)
  HttpStatus,           // "http_status": an answer that is not a success; its status goes with it
  TooLarge,             // "too_large": more than a page or a photo may be
  HtmlPage,             // "html_page": an HTML page came in a photo's place
  EmptyAnswer,          // "empty_answer": a success with nothing in it
  CannotWrite,          // "cannot_write": the file could not be written
  SymbolicLink,         // "symbolic_link": a symbolic link holds the photo's name; never followed
  Untrusted,            // "untrusted_certificate": the server's certificate could not be verified
  Blocked,              // "blocked": the site's security check or login page came instead
  TooSlow,              // "too_slow": the answer came slower than the speed floor for too long
  FolderMissing,        // "folder_missing": the folder of an album being updated is not there
  UnsupportedRedirect,  // "unsupported_redirect": redirected to an address of a refused scheme
  DiskFull,             // "disk_full": the disk (or the user's quota) has no room for the file
};
const char* FailureWord(FailureKind kind);

namespace events {

// The address asked for is of no album kind.
struct InvalidAddress {
  std::u16string address;
};

// A page could not be had; the album ends with it. `status` is the answer's status, 0 when no
// answer came at all.
struct PageFailed {
  std::u16string address;
  FailureKind kind = FailureKind::NoAnswer;
  long status = 0;
};

// A page carried the album's title.
struct AlbumTitle {
  std::u16string title;
};

// The folder the album's photos go to, and the title that named it ("No Title" without one).
// Said again for every page, with the count of the photo entries that page holds.
struct AlbumFolder {
  std::u16string title;
  std::u16string folder;
  int32_t pagePhotos = 0;
};

// A photo was written to `file` (its full path), `bytes` long. `address` is the address fetched:
// the image hosts' larger size when one was asked for in place of the one the page listed.
struct PhotoSaved {
  std::u16string address;
  std::u16string file;
  uint64_t bytes = 0;
};

// A photo could not be had; `status` is the last answer's status, 0 without one. `file` is the
// full path it was being written to, given for a full disk.
struct PhotoFailed {
  std::u16string address;
  FailureKind kind = FailureKind::NoAnswer;
  long status = 0;
  std::u16string file;
};

// A photo already in the album folder, whole: it is not fetched again.
struct PhotoKept {
  std::u16string address;
  std::u16string file;
  uint64_t bytes = 0;
};

// A photo entry whose address names no file that could be written: nothing is fetched.
struct PhotoSkipped {
  std::u16string address;
};

// The photo server refused `address`; new transfers of the album wait for `pause`.
struct RefusalPause {
  std::u16string address;
  long status = 0;
  std::chrono::milliseconds pause{0};
};

// The album goes on at `address`; `link` is the link as the page wrote it.
struct PageTurned {
  std::u16string link;
  std::u16string address;
};

// The next page is one the album has walked already: the walk ends here instead of going round.
struct PageLoop {
  std::u16string address;
};

// The album folder cannot be made or written; the album ends before any photo is asked for.
// `error` is the system's own word for it. For an album checked for new photos whose folder is
// gone (kind FolderMissing), the album is skipped: its folder is never made again.
struct FolderFailed {
  std::u16string folder;
  FailureKind kind = FailureKind::CannotWrite;
  std::u16string error;
};

// A page and all its photos are done.
struct PageDone {
  std::u16string address;
};

// The album's walk is over (its last page, a failed page or a stop), or its job was stopped
// before the walk began (no photos, no folder). Every job of the worker ends with exactly one of
// these. What the catalogue needs to list the album comes with it, as the walk's record has it.
struct AlbumEnded {
  AlbumCounts counts;
  AlbumEnd end = AlbumEnd::Complete;
  std::u16string address;             // the address the album was asked for by
  uint64_t job = 0;                   // the worker's job it ends
  std::u16string title;               // the name of the album's folder; empty when no page began
  std::u16string folder;              // empty when no page began
  std::vector<std::u16string> pages;  // every page begun, in order
  bool recordHasPhotos = false;       // the record in the folder lists photos
  bool invalidAddress = false;        // the address is of no album kind
};

// The cookies file cannot be used whole: it is too large to read (none of it is used), or some
// of its lines are not cookies libcurl would take.
struct CookiesNote {
  std::u16string file;
  bool tooLarge = false;
  int32_t unusableLines = 0;
};

// The album folder's record could not be trusted (too large, too deep, not a record): it was
// put aside as ".fenk-album.json.damaged" (`setAside`), and the folder's photos are kept by what
// the files hold, as in a folder that never had a record.
struct RecordDamaged {
  std::u16string folder;
  bool setAside = true;
};

// The album's record (`file`, its full path) could not be written: the disk has no room. Said
// once an album; the photos already written stay.
struct RecordDiskFull {
  std::u16string file;
};

// Another Fenk program has held the catalogue for a while: the album waits to claim its folder.
struct CatalogueWait {};

// The download is over: the controller's last job has ended. `counts` are those of that job's
// album. Told by the controller to its front end; the worker never posts it.
struct Stopped {
  AlbumCounts counts;
};

}  // namespace events

using DownloadEvent =
    std::variant<events::InvalidAddress, events::PageFailed, events::AlbumTitle,
                 events::AlbumFolder, events::PhotoSaved, events::PhotoKept, events::PhotoFailed,
                 events::PhotoSkipped, events::RefusalPause, events::PageTurned, events::PageLoop,
                 events::FolderFailed, events::PageDone, events::AlbumEnded, events::Stopped,
                 events::CookiesNote, events::CatalogueWait, events::RecordDamaged,
                 events::RecordDiskFull>;

// The notification that carries `event`: its message number, and for the two ends its finish
// word, as the window has always received them.
Notification MakeEventNotification(DownloadEvent event);

// The event a notification carries, or null for one that carries none.
const DownloadEvent* EventOf(const Notification& notification);

// Whether the event ends one photo entry, whatever became of it (saved, kept, failed or
// skipped): the front ends count these for their progress.
bool EndsAPhoto(const DownloadEvent& event);

// The message number an event travels under.
uint32_t MessageOf(const DownloadEvent& event);

}  // namespace fenk
