/*
 * Turns a download event into the notification that carries it, and reads it back out.
 * MakeEventNotification cuts the event's texts, picks the message number, adds a finish word for
 * the two ends and moves the event in as payload; EventOf hands it to the receiver. Beside these
 * stand the rule that settles an album's end from its counts and the fixed words for ends and
 * failures. The functions keep no state between calls.
 */
#include "engine/DownloadEvent.h"

#include <iterator>

#include "engine/Notifications.h"
#include "platform/Overloaded.h"

namespace fenk {
namespace {

// Texts travel in buffers of a fixed size: every receiver sees them cut the same way.
void CutToCapacities(DownloadEvent& event) {
  // There is no catch-all case, so a new event type does not compile until its texts are dealt
  // with here.
  std::visit(
      Overloaded{
          [](events::InvalidAddress& e) {
            e.address = CutToCapacity(e.address, kPageAddressCapacity);
          },
          [](events::PageFailed& e) { e.address = CutToCapacity(e.address, kPageAddressCapacity); },
          [](events::AlbumTitle& e) { e.title = CutToCapacity(e.title, kTitleCapacity); },
          [](events::AlbumFolder& e) {
            e.title = CutToCapacity(e.title, kTitleCapacity);
            e.folder = CutToCapacity(e.folder, kFolderPathCapacity);
          },
          [](events::PhotoSaved& e) { e.address = CutToCapacity(e.address, kLogLineCapacity); },
          [](events::PhotoFailed& e) {
            e.address = CutToCapacity(e.address, kLogLineCapacity);
            e.file = CutToCapacity(e.file, kFolderPathCapacity);
          },
          [](events::RecordDiskFull& e) { e.file = CutToCapacity(e.file, kFolderPathCapacity); },
          [](events::PhotoKept& e) { e.address = CutToCapacity(e.address, kLogLineCapacity); },
          [](events::PageLoop& e) { e.address = CutToCapacity(e.address, kPageAddressCapacity); },
          [](events::FolderFailed& e) { e.folder = CutToCapacity(e.folder, kFolderPathCapacity); },
          [](events::PhotoSkipped& e) { e.address = CutToCapacity(e.address, kLogLineCapacity); },
          [](events::RefusalPause& e) { e.address = CutToCapacity(e.address, kLogLineCapacity); },
          [](events::PageTurned& e) { e.address = CutToCapacity(e.address, kPageAddressCapacity); },
          [](events::PageDone& e) { e.address = CutToCapacity(e.address, kPageAddressCapacity); },
          [](events::AlbumEnded& e) {
            // The `pages` list is left at full length; just the three single texts are cut.
            e.address = CutToCapacity(e.address, kPageAddressCapacity);
            e.title = CutToCapacity(e.title, kTitleCapacity);
            e.folder = CutToCapacity(e.folder, kFolderPathCapacity);
          },
          [](events::Stopped&) {},
          [](events::CookiesNote& e) { e.file = CutToCapacity(e.file, kFolderPathCapacity); },
          [](events::CatalogueWait&) {},
          [](events::RecordDamaged& e) { e.folder = CutToCapacity(e.folder, kFolderPathCapacity); },
      },
      event);
}

// Indexed by the value of FailureKind, so the order must follow the enumeration: DiskFull, the
// thirteenth kind, has value 12 and finds "disk_full" at index 12.
constexpr const char* kFailureWords[] = {
    "no_answer",    "http_status",  "too_large",      "html_page",
    "empty_answer", "cannot_write", "symbolic_link",  "untrusted_certificate",
    "blocked",      "too_slow",     "folder_missing", "unsupported_redirect",
    "disk_full"};

}  // namespace

AlbumEnd SettledEnd(AlbumEnd walked, const AlbumCounts& counts) {
  // Stopped, Failed and Blocked say why the walk was cut short, which the counts cannot tell, so
  // they pass through unchanged.
  if (walked != AlbumEnd::Complete && walked != AlbumEnd::Incomplete) {
    return walked;
  }
  // With 10 found, 6 saved and 3 kept, 9 < 10 gives Incomplete even when none is counted as
  // failed; with 4 kept it is Complete. An album with nothing found also comes out Complete.
  return counts.failed > 0 || counts.saved + counts.kept < counts.found ? AlbumEnd::Incomplete
                                                                        : AlbumEnd::Complete;
}

const char* AlbumEndWord(AlbumEnd end) {
  switch (end) {
    case AlbumEnd::Complete:
      return "complete";
    case AlbumEnd::Stopped:
      return "stopped";
    case AlbumEnd::Blocked:
      return "blocked";
    case AlbumEnd::Incomplete:
      return "incomplete";
    case AlbumEnd::Failed:
      break;
  }
  // Reached by Failed, and by a value outside the enumeration.
  return "failed";
}

const char* FailureWord(FailureKind kind) {
  const auto index = static_cast<size_t>(kind);
  // A value past the table reads as "no_answer" instead of indexing beyond its end.
  return index < std::size(kFailureWords) ? kFailureWords[index] : kFailureWords[0];
}

uint32_t MessageOf(const DownloadEvent& event) {
  // Types without a case of their own fall to the last lambda and travel as log messages, a newly
  // added type included. AlbumEnded and Stopped share one number, so a receiver tells them apart
  // by the payload or the finish word.
  return std::visit(Overloaded{
                        [](const events::InvalidAddress&) { return WMU_INVALID_ALBUM_ADDRESS; },
                        [](const events::AlbumTitle&) { return WMU_ALBUM_TITLE; },
                        [](const events::AlbumFolder&) { return WMU_ALBUM_FOLDER; },
                        [](const events::PageTurned&) { return WMU_NEXT_PAGE; },
                        [](const events::PageDone&) { return WMU_PAGE_DONE; },
                        [](const events::AlbumEnded&) { return WMU_DOWNLOAD_FINISHED; },
                        [](const events::Stopped&) { return WMU_DOWNLOAD_FINISHED; },
                        [](const auto&) { return WMU_DOWNLOAD_LOG; },
                    },
                    event);
}

Notification MakeEventNotification(DownloadEvent event) {
  CutToCapacities(event);
  Notification notification;
  notification.message = MessageOf(event);
  // Other events leave wParam as the notification was constructed.
  if (const auto* ended = std::get_if<events::AlbumEnded>(&event)) {
    notification.wParam = AlbumFinishWord(ended->counts.found);
  } else if (const auto* stopped = std::get_if<events::Stopped>(&event)) {
    notification.wParam = AlbumFinishWord(stopped->counts.found);
  }
  // The move comes last because the message number and the finish word are read from `event`
  // above.
  notification.payload = std::move(event);
  return notification;
}

bool EndsAPhoto(const DownloadEvent& event) {
  return std::holds_alternative<events::PhotoSaved>(event) ||
         std::holds_alternative<events::PhotoKept>(event) ||
         std::holds_alternative<events::PhotoFailed>(event) ||
         std::holds_alternative<events::PhotoSkipped>(event);
}

const DownloadEvent* EventOf(const Notification& notification) {
  return notification.Payload<DownloadEvent>();
}

}  // namespace fenk
