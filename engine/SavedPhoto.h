// Whether a photo is in its album folder already: a regular file that starts as an image does
// (JPEG, PNG, GIF or WebP). Photos are written whole or not at all, so such a file is complete.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fenk {

// The first bytes of a JPEG, PNG, GIF or WebP file.
bool StartsLikeAnImage(std::string_view head);

// The size of the file at `path` when it is a regular file that starts like an image.
std::optional<uint64_t> WholeImageSize(const std::string& path);

}  // namespace fenk
