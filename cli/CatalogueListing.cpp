#include "cli/CatalogueListing.h"

#include "catalogue/AlbumManager.h"
#include "platform/TextConvert.h"

namespace fenk {

void PrintCatalogue(const CAlbumManager& catalogue, std::FILE* out) {
  for (const auto& album : catalogue.Albums()) {
    std::u16string line = album->Name + u"\t" + album->Folder + u"\t";
    for (size_t i = 0; i < album->RefURLs.size(); ++i) {
      line += (i == 0 ? u"" : u" ") + album->RefURLs[i];
    }
    const std::string text = WideToAnsi(line);
    std::fprintf(out, "%s\n", text.c_str());
  }
}

}  // namespace fenk
