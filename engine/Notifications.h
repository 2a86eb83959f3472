// The message numbers the download engine posts under, their payload capacities and the
// finish word of an album.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fenk {

inline constexpr uint32_t WMU_DOWNLOAD_LOG = 2024;
inline constexpr uint32_t WMU_INVALID_ALBUM_ADDRESS = 2025;
inline constexpr uint32_t WMU_ALBUM_TITLE = 2026;
inline constexpr uint32_t WMU_ALBUM_FOLDER = 2027;
inline constexpr uint32_t WMU_NEXT_PAGE = 2028;
inline constexpr uint32_t WMU_PAGE_DONE = 2029;
inline constexpr uint32_t WMU_DOWNLOAD_FINISHED = 2034;
// Sent by the album list to the main window when an album is selected.
inline constexpr uint32_t WMU_ALBUM_SELECTED = 3024;

// Capacities in UTF-16 units, terminator included: a text keeps at most capacity - 1 units.
inline constexpr size_t kLogLineCapacity = 1024;
inline constexpr size_t kTitleCapacity = 512;
inline constexpr size_t kFolderPathCapacity = 1024;
inline constexpr size_t kPageAddressCapacity = 1024;

// The finish word of WMU_DOWNLOAD_FINISHED.
inline constexpr uint32_t FINISH_COUNT_MASK = 0x00FFFFFFu;
inline constexpr uint32_t FINISH_FLAG_EMPTY = 0x40000000u;

// The end of an album: empty when no photo entry was found.
uint32_t AlbumFinishWord(int32_t photoCount);

// `text` up to its first NUL, cut to hold at most capacity - 1 units (never in the middle of a
// surrogate pair).
std::u16string CutToCapacity(std::u16string_view text, size_t capacity);

}  // namespace fenk
