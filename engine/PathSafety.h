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

// The name of a photo's file in the album folder `folder`: the last segment of its address, cut
// at a character boundary so that it fits the 255 bytes a file name may hold and the folder, a
// "/" and the name fit the 1024 units a path is composed in. The walk, the album record and the
// check for a photo already there all name a photo's file through this, so a cut name is the
// same everywhere.
std::u16string PhotoFileName(std::u16string_view folder, std::string_view address);

// The album title as the album's name: its blanks around it gone, and "No Title" for a title
// that names no usable folder (nothing left, ".", "..").
std::u16string AlbumTitleName(std::u16string_view title);

}  // namespace fenk
