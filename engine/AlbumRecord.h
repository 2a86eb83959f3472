// The record each album folder keeps of its album, ".fenk-album.json": the album's address and
// kind, its title, the pages walked, every photo found in album order with what became of it,
// and every run with how it ended. It is the album's truth: a download after a stop or a crash
// fetches only what the record and the folder say is missing. It is always replaced whole, so a
// crash leaves the old record or the new one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DownloadEvent.h"

namespace fenk {

inline constexpr char kAlbumRecordName[] = ".fenk-album.json";

struct PhotoRecord {
  enum class State { Pending, Saved, Failed, Skipped };
  std::string address;
  std::string file;  // the file name in the album folder
  State state = State::Pending;
  // Why it failed, as a word of FailureWord ("http_status" with `status`); a record written
  // before the words may hold a line of text here.
  std::string reason;
  uint64_t size = 0;  // bytes of the saved file
  // The image hosts' size the saved file is ("l", "raw"); empty: the address as the page gave it.
  std::string variant;
  // The address the saved file came from, when it is not `address` (a larger size was asked for).
  std::string fetched;
  long status = 0;  // the last answer's status when it failed; 0 without one

  friend bool operator==(const PhotoRecord&, const PhotoRecord&) = default;
};

struct RunRecord {
  // Blocked: the site's security check or login page ended it; a new start goes on.
  // Incomplete: every page walked, some photos not had.
  enum class End { Running, Complete, Stopped, Failed, Blocked, Incomplete };
  std::string started;  // UTC, ISO 8601
  End end = End::Running;
  int32_t saved = 0;
  int32_t kept = 0;
  int32_t failed = 0;

  friend bool operator==(const RunRecord&, const RunRecord&) = default;
};

struct AlbumRecord {
  std::string address;  // the first page's address
  std::string kind;     // "personal", "site", "event" or "online"
  std::string title;
  std::vector<std::string> pages;
  std::vector<PhotoRecord> photos;
  std::vector<RunRecord> runs;

  friend bool operator==(const AlbumRecord&, const AlbumRecord&) = default;

  // The photo of this address, or null.
  const PhotoRecord* Find(std::string_view address) const;

  // Photos not saved: failed, skipped, or never fetched.
  int32_t Missing() const;
};

// What an album's record says of it, for the album list: how its last run ended, said as the
// end line and `--json` say it.
struct AlbumHealth {
  enum class State {
    Unknown,     // no record: an album from before records were kept
    Complete,    // its last run walked every page and every photo is saved
    Incomplete,  // every page walked; photos are missing or failed
    Stopped,     // its last run was stopped (or never ended: the program was killed)
    Unfinished,  // its last run was cut short by a page that could not be had or the site's wall
  };
  State state = State::Unknown;
  int32_t photos = 0;   // photos known: those of the pages walked
  int32_t missing = 0;  // of them, not saved
  int32_t pages = 0;    // pages walked
};
AlbumHealth HealthOf(const AlbumRecord& record);

// The run end the record keeps for an album's end, and back.
RunRecord::End RunEndOf(AlbumEnd end);

// The record in `folder`; nullopt when there is none, it cannot be read, or it is damaged
// (engine/AlbumRecordReader tells these apart).
std::optional<AlbumRecord> LoadAlbumRecord(const std::string& folder);
// Where the record of the album in `folder` is kept.
std::string AlbumRecordPath(const std::string& folder);
// Replaces the record in `folder` in one step; false when it cannot be written.
bool SaveAlbumRecord(const std::string& folder, const AlbumRecord& record);

std::string AlbumRecordJson(const AlbumRecord& record);
std::optional<AlbumRecord> ParseAlbumRecord(std::string_view json);

// The moment now as the record writes it.
std::string RecordTimeNow();

}  // namespace fenk
