/*
 * Turns an album's record into JSON text and into a health summary, and leaves reading to
 * engine/AlbumRecordReader. Saving builds the whole text first and hands it to
 * WriteFileAtomically. Loading keeps a record only when the reader reports it as read; other
 * outcomes become nullopt.
 */
#include "engine/AlbumRecord.h"

#include <algorithm>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/AlbumRecordReader.h"
#include "platform/AtomicFile.h"

namespace fenk {
namespace {

using nlohmann::json;

// Written to the file but not consulted on loading: the reader passes over "version" like an
// unknown name.
constexpr int kRecordVersion = 1;

// Names of the states as the file spells them; the enums' order.
constexpr const char* kPhotoStates[] = {"pending", "saved", "failed", "skipped"};
// Both tables are repeated in engine/AlbumRecordReader.cpp. A new state needs the same position in
// the enum and in both copies, since the enum's value is the index.
constexpr const char* kRunEnds[] = {"running", "complete", "stopped",
                                    "failed",  "blocked",  "incomplete"};

template <typename Enum, size_t N>
const char* NameOf(Enum value, const char* const (&names)[N]) {
  // A value past the table is written as its first name, "pending" or "running", which is also
  // what the reader makes of an unknown word.
  const auto index = static_cast<size_t>(value);
  return index < N ? names[index] : names[0];
}

std::string Path(const std::string& folder) { return folder + "/" + kAlbumRecordName; }

}  // namespace

const PhotoRecord* AlbumRecord::Find(std::string_view address) const {
  // Of several photos with one address the first is found. The pointer leads into photos, so a
  // change to that vector may leave it dangling.
  const auto found = std::find_if(photos.begin(), photos.end(),
                                  [address](const PhotoRecord& p) { return p.address == address; });
  return found != photos.end() ? &*found : nullptr;
}

int32_t AlbumRecord::Missing() const {
  return static_cast<int32_t>(std::count_if(photos.begin(), photos.end(), [](const PhotoRecord& p) {
    return p.state != PhotoRecord::State::Saved;
  }));
}

AlbumHealth HealthOf(const AlbumRecord& record) {
  AlbumHealth health;
  health.photos = static_cast<int32_t>(record.photos.size());
  health.missing = record.Missing();
  health.pages = static_cast<int32_t>(record.pages.size());
  // A record without runs counts as one whose run never ended, and so comes out as Stopped, not
  // Unknown.
  const RunRecord::End last =
      record.runs.empty() ? RunRecord::End::Running : record.runs.back().end;
  switch (last) {
    case RunRecord::End::Running:  // never ended: the program was killed mid-album
    case RunRecord::End::Stopped:
      health.state = AlbumHealth::State::Stopped;
      break;
    case RunRecord::End::Failed:
    case RunRecord::End::Blocked:
      health.state = AlbumHealth::State::Unfinished;
      break;
    // The count decides, not the word: "complete" with 2 photos unsaved gives Incomplete, and
    // "incomplete" with none missing gives Complete.
    case RunRecord::End::Complete:
    case RunRecord::End::Incomplete:
      // A record written before "incomplete" says "complete" with photos missing.
      health.state =
          health.missing > 0 ? AlbumHealth::State::Incomplete : AlbumHealth::State::Complete;
      break;
  }
  return health;
}

RunRecord::End RunEndOf(AlbumEnd end) {
  switch (end) {
    case AlbumEnd::Complete:
      return RunRecord::End::Complete;
    case AlbumEnd::Stopped:
      return RunRecord::End::Stopped;
    case AlbumEnd::Blocked:
      return RunRecord::End::Blocked;
    case AlbumEnd::Incomplete:
      return RunRecord::End::Incomplete;
    case AlbumEnd::Failed:
      break;
  }
  // Reached by the break for Failed, and by a value outside the enum.
  return RunRecord::End::Failed;
}

std::string AlbumRecordJson(const AlbumRecord& record) {
  json photos = json::array();
  for (const PhotoRecord& photo : record.photos) {
    json entry = {{"address", photo.address},
                  {"file", photo.file},
                  {"state", NameOf(photo.state, kPhotoStates)}};
    // These fields are written for saved photos only, so one that goes back to another state loses
    // them at the next save. Fields left out read back as zero or empty.
    if (photo.state == PhotoRecord::State::Saved) {
      entry["size"] = photo.size;
      if (!photo.variant.empty()) {
        entry["variant"] = photo.variant;
      }
      if (!photo.fetched.empty()) {
        entry["fetched"] = photo.fetched;
      }
    }
    if (!photo.reason.empty()) {
      entry["reason"] = photo.reason;
    }
    if (photo.status != 0) {
      entry["status"] = photo.status;
    }
    photos.push_back(std::move(entry));
  }
  json runs = json::array();
  for (const RunRecord& run : record.runs) {
    runs.push_back({{"started", run.started},
                    {"end", NameOf(run.end, kRunEnds)},
                    {"saved", run.saved},
                    {"kept", run.kept},
                    {"failed", run.failed}});
  }
  // The library keeps an object's names sorted, so the file's order is alphabetical whatever the
  // order here.
  const json document = {{"version", kRecordVersion}, {"address", record.address},
                         {"kind", record.kind},       {"title", record.title},
                         {"pages", record.pages},     {"photos", std::move(photos)},
                         {"runs", std::move(runs)}};
  // Bytes that are not valid UTF-8, as a file name may hold, are written as U+FFFD; the default
  // handler would throw. Such text does not read back as it was.
  return document.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

std::optional<AlbumRecord> ParseAlbumRecord(std::string_view text) {
  RecordRead read = ReadAlbumRecordText(text);
  if (read.result != RecordRead::Result::Read) {
    return std::nullopt;
  }
  // Returning the member without the move would copy the whole record.
  return std::move(read.record);
}

std::optional<AlbumRecord> LoadAlbumRecord(const std::string& folder) {
  RecordRead read = ReadAlbumRecordFile(folder);
  if (read.result != RecordRead::Result::Read) {
    return std::nullopt;
  }
  return std::move(read.record);
}

std::string AlbumRecordPath(const std::string& folder) { return Path(folder); }

bool SaveAlbumRecord(const std::string& folder, const AlbumRecord& record) {
  return WriteFileAtomically(Path(folder), AlbumRecordJson(record));
}

std::string RecordTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  // The text takes 20 characters and a terminator for a four-digit year: time 0 gives
  // "1970-01-01T00:00:00Z".
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace fenk
