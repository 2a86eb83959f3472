// Names that come from a page never lead out of the storage folder.
#pragma once

#include <string>
#include <string_view>

namespace fenk {

// The folder name for an album title: "/" and control characters (NUL among them) become "_", a
// title that is empty, "." or ".." gives "No Title", and the name is cut at a character
// boundary to the 255 bytes a file name may hold.
std::u16string AlbumFolderName(std::u16string_view title);

// A photo's file name may not be empty, "." or "..".
bool IsSafePhotoFileName(std::string_view name);

}  // namespace fenk
