#include "cli/CatalogueListing.h"

#include "catalogue/AlbumManager.h"
#include "engine/FrontEndTexts.h"
#include "platform/TextConvert.h"

namespace fenk {

bool PrintCatalogue(const CAlbumManager& catalogue, std::FILE* out) {
  for (const auto& album : catalogue.Albums()) {
    // Each field shown clean, so that a tab or a line break in a title cannot split the row.
    std::u16string line = ShownText(album->Name) + u"\t" + ShownText(album->Folder) + u"\t";
    for (size_t i = 0; i < album->RefURLs.size(); ++i) {
      line += (i == 0 ? u"" : u" ") + ShownText(album->RefURLs[i]);
    }
    const std::string text = WideToAnsi(line);
    std::fprintf(out, "%s\n", text.c_str());
    if (std::fflush(out) != 0 || std::ferror(out) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace fenk
