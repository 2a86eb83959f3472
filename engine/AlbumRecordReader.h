// Reads an album's record without trusting it: the record lies in a folder anyone may write to,
// so a file too large, nested too deep, or holding numbers no field can take is damaged rather
// than a reason to run out of memory or convert a number past its type. The record is built
// while the text is read (no document tree in between), so reading costs little more than the
// record itself, and a record that would cost much more than its text is damaged too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/AlbumRecord.h"

namespace fenk {

// A record file larger than this is damaged: no album has that many photos.
inline constexpr uint64_t kLargestAlbumRecord = uint64_t{64} << 20;
// Objects and arrays nested deeper than this make a record damaged (the walk writes three).
inline constexpr int kDeepestAlbumRecord = 32;
// Where a damaged record is put aside, in its album's folder; an older one there is replaced.
inline constexpr char kDamagedRecordName[] = ".fenk-album.json.damaged";

struct RecordRead {
  enum class Result {
    Read,     // `record` is the folder's record
    Missing,  // the folder has none (or it cannot be opened): as an album from before records
    Damaged,  // there is one, but it cannot be trusted: put it aside and go on without it
  };
  Result result = Result::Missing;
  AlbumRecord record;
};

// The record a text holds. A value of the wrong kind for a known field (a title that is a
// number, a photo that is a list) makes it damaged; a number out of range for its field is left
// out (the field keeps its default); names it does not know are passed over.
RecordRead ReadAlbumRecordText(std::string_view text);

// The record of the album in `folder`. Only a regular file is read; anything else in its place
// (a symbolic link, a FIFO, a folder) is damaged.
RecordRead ReadAlbumRecordFile(const std::string& folder);

// Puts the damaged record of `folder` aside as kDamagedRecordName; false when it cannot be moved.
bool SetDamagedRecordAside(const std::string& folder);

}  // namespace fenk
