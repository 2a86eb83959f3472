#include "engine/PathSafety.h"

#include "platform/TextConvert.h"

namespace fenk {
namespace {

constexpr size_t kNameMaxBytes = 255;

size_t Utf8Length(char16_t unit, bool pairStart) {
  if (pairStart) {
    return 4;
  }
  return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
}

}  // namespace

std::u16string AlbumFolderName(std::u16string_view title) {
  std::u16string name;
  size_t bytes = 0;
  for (size_t i = 0; i < title.size(); ++i) {
    char16_t unit = title[i];
    const bool pairStart = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < title.size() &&
                           title[i + 1] >= 0xDC00 && title[i + 1] <= 0xDFFF;
    const size_t length = Utf8Length(unit, pairStart);
    if (bytes + length > kNameMaxBytes) {
      break;
    }
    bytes += length;
    if (unit == u'/' || IsControlCharacter(unit)) {
      unit = u'_';
    }
    name += unit;
    if (pairStart) {
      name += title[++i];
    }
  }
  if (name.empty() || name == u"." || name == u"..") {
    return u"No Title";
  }
  return name;
}

bool IsSafePhotoFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace fenk
