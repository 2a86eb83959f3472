// One album of the catalogue: its name, its folder and the page addresses it came from.
#pragma once

#include <string>
#include <vector>

namespace fenk {

struct AlbumInfo {
  std::u16string Name;
  std::u16string Folder;
  std::vector<std::u16string> RefURLs;
};

}  // namespace fenk
