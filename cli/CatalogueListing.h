// `fenk-cli --list`: one album a line, name, tab, folder, tab, addresses separated by blanks.
#pragma once

#include <cstdio>

namespace fenk {

class CAlbumManager;

// False when `out` could not be written; the listing ends there.
bool PrintCatalogue(const CAlbumManager& catalogue, std::FILE* out);

}  // namespace fenk
