/*
 * Turns download events and the final album result into JSON objects, and those into single lines
 * of text. EventJson picks a handler by the event's type, and AlbumJson builds the closing
 * summary; both pass text through U8 and shorten file and folder paths with Relative. Counts
 * supplies the common base of the objects that carry totals, and callers add their own keys to it.
 * JsonLine serialises the finished value without a line break, which the code that prints it has
 * to add.
 */
#include "cli/JsonEvents.h"

#include "platform/Overloaded.h"
#include "platform/TextConvert.h"

namespace fenk {
namespace {

using nlohmann::json;

std::string U8(std::u16string_view text) { return Utf16ToUtf8(text); }

// `path` below `storage` as a path relative to it; any other path whole. Album folders are
// made as the storage folder, "/" and the name, so a storage folder given with a trailing "/"
// gives two.
std::string Relative(std::u16string_view path, std::u16string_view storage) {
  // Trailing slashes go first, so "/data/" and "/data" compare alike; a lone "/" is kept.
  while (storage.size() > 1 && storage.back() == u'/') {
    storage.remove_suffix(1);
  }
  // The character after the prefix must be a slash, or "/data/fenk2/a" would pass as lying below
  // "/data/fenk". A path equal to the storage folder is also returned whole, so the result is not
  // empty for it.
  if (storage.empty() || !path.starts_with(storage) || path.size() <= storage.size() ||
      path[storage.size()] != u'/') {
    return U8(path);
  }
  std::u16string_view rest = path.substr(storage.size());
  // For storage "/data/" and path "/data//Album/1.jpg", the rest is "//Album/1.jpg" and becomes
  // "Album/1.jpg".
  while (!rest.empty() && rest.front() == u'/') {
    rest.remove_prefix(1);
  }
  return U8(rest);
}

// A status of 0 means no answer came.
json Status(long status) { return status == 0 ? json(nullptr) : json(status); }

// A braced list made up of pairs that each start with a string becomes a JSON object, not an
// array, so callers can add further keys by name.
json Counts(const char* type, const AlbumCounts& counts) {
  return {{"type", type},
          {"found", counts.found},
          {"saved", counts.saved},
          {"kept", counts.kept},
          {"failed", counts.failed}};
}

}  // namespace

json EventJson(const DownloadEvent& event, std::u16string_view storage) {
  // std::visit needs a handler for each alternative of the event, so a new event type without one
  // does not compile. The handlers must also share one return type: those that return a braced
  // list name json explicitly, because a lambda cannot deduce a type from such a list.
  return std::visit(
      Overloaded{
          [](const events::InvalidAddress& e) -> json {
            return {{"type", "invalid_address"}, {"address", U8(e.address)}};
          },
          [](const events::PageFailed& e) -> json {
            json failed = {{"type", "page_failed"},
                           {"address", U8(e.address)},
                           {"reason", FailureWord(e.kind)},
                           {"status", Status(e.status)},
                           {"too_large", e.kind == FailureKind::TooLarge}};
            // The older form's flags, only when set: its readers see no change.
            if (e.kind == FailureKind::Blocked) {
              failed["blocked"] = true;
            }
            if (e.kind == FailureKind::Untrusted) {
              failed["untrusted"] = true;
            }
            return failed;
          },
          [](const events::AlbumTitle& e) -> json {
            return {{"type", "album_title"}, {"title", U8(e.title)}};
          },
          [storage](const events::AlbumFolder& e) -> json {
            return {{"type", "album_folder"},
                    {"title", U8(e.title)},
                    {"folder", Relative(e.folder, storage)}};
          },
          [storage](const events::PhotoSaved& e) -> json {
            return {{"type", "photo_saved"},
                    {"address", U8(e.address)},
                    {"file", Relative(e.file, storage)},
                    {"size", e.bytes}};
          },
          [storage](const events::PhotoKept& e) -> json {
            return {{"type", "photo_kept"},
                    {"address", U8(e.address)},
                    {"file", Relative(e.file, storage)},
                    {"size", e.bytes}};
          },
          [](const events::PageLoop& e) -> json {
            return {{"type", "page_loop"}, {"address", U8(e.address)}};
          },
          [storage](const events::FolderFailed& e) -> json {
            return {{"type", "folder_failed"},
                    {"folder", Relative(e.folder, storage)},
                    {"reason", FailureWord(e.kind)},
                    {"error", U8(e.error)}};
          },
          [storage](const events::PhotoFailed& e) -> json {
            json failed = {{"type", "photo_failed"},
                           {"address", U8(e.address)},
                           {"reason", FailureWord(e.kind)},
                           {"status", Status(e.status)}};
            // The key is left out, not set to null or an empty string, when the event carries no
            // file path.
            if (!e.file.empty()) {
              failed["file"] = Relative(e.file, storage);
            }
            return failed;
          },
          [storage](const events::RecordDiskFull& e) -> json {
            // This event has no failure kind of its own to pass on, so the reason is fixed to the
            // disk-full word that other failures use.
            return {{"type", "record_failed"},
                    {"file", Relative(e.file, storage)},
                    {"reason", FailureWord(FailureKind::DiskFull)}};
          },
          [](const events::PhotoSkipped& e) -> json {
            return {{"type", "photo_skipped"}, {"address", U8(e.address)}};
          },
          [](const events::RefusalPause& e) -> json {
            // The pause is rounded up to whole seconds, so 1500 ms is reported as 2 and a short
            // pause does not appear as 0.
            return {{"type", "refusal_pause"},
                    {"address", U8(e.address)},
                    {"status", e.status},
                    {"seconds", std::chrono::ceil<std::chrono::seconds>(e.pause).count()}};
          },
          [](const events::PageTurned& e) -> json {
            return {{"type", "page_turned"}, {"link", U8(e.link)}, {"address", U8(e.address)}};
          },
          [](const events::PageDone& e) -> json {
            return {{"type", "page_done"}, {"address", U8(e.address)}};
          },
          [](const events::AlbumEnded& e) {
            // The totals come from Counts, and the word for how the album ended is added on top; a
            // stopped download reports the totals alone.
            json ended = Counts("album_ended", e.counts);
            ended["end"] = AlbumEndWord(e.end);
            return ended;
          },
          [](const events::Stopped& e) { return Counts("stopped", e.counts); },
          [](const events::CookiesNote& e) -> json {
            return {{"type", "cookies"},
                    {"file", U8(e.file)},
                    {"too_large", e.tooLarge},
                    {"unusable_lines", e.unusableLines}};
          },
          [](const events::CatalogueWait&) -> json {
            return {{"type", "catalogue_wait"}};
          },
          [storage](const events::RecordDamaged& e) -> json {
            return {{"type", "record_damaged"},
                    {"folder", Relative(e.folder, storage)},
                    {"set_aside", e.setAside}};
          },
      },
      event);
}

json AlbumJson(const AlbumResult& result, std::u16string_view storage) {
  json pages = json::array();
  for (const std::u16string& page : result.pages) {
    pages.push_back(U8(page));
  }
  // Keys may be added in any order: the default json object keeps them sorted by name, so
  // "address" is printed before "type" whatever the order here.
  json album = Counts("album", result.counts);
  album["address"] = U8(result.address);
  album["title"] = U8(result.title);
  album["folder"] = Relative(result.folder, storage);
  album["storage"] = U8(storage);
  // The array is moved to avoid copying it, so pages must not be read after this line.
  album["pages"] = std::move(pages);
  album["end"] = AlbumEndWord(result.end);
  album["complete"] = result.Complete();
  album["recorded"] = result.recorded;
  // The key exists only when saving failed; readers should test for its presence.
  if (result.saveFailure) {
    // Why the catalogue could not be saved, in the words of the other failures.
    album["catalogue_failure"] = FailureWord(
        result.saveFailure->diskFull ? FailureKind::DiskFull : FailureKind::CannotWrite);
  }
  return album;
}

std::string JsonLine(const json& value) {
  // An indent of -1 gives the compact form on one line, and line breaks inside strings are
  // escaped. With ASCII escaping off, Chinese titles stay readable. The replace handler puts
  // U+FFFD in place of invalid UTF-8, where the default handler would throw.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace fenk
