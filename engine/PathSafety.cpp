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

// A path is composed in this many units, its terminating NUL among them.
constexpr size_t kPathCapacity = 1024;

// `text` up to `maxUnits` units and `maxBytes` bytes of UTF-8, never splitting a surrogate pair;
// "/" and control characters become "_" when `replace` is set.
std::u16string CutName(std::u16string_view text, size_t maxUnits, size_t maxBytes, bool replace) {
  std::u16string name;
  size_t bytes = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    const bool pairStart = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() &&
                           text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    const size_t length = Utf8Length(unit, pairStart);
    if (bytes + length > maxBytes || name.size() + (pairStart ? 2 : 1) > maxUnits) {
      break;
    }
    bytes += length;
    if (replace && (unit == u'/' || IsControlCharacter(unit))) {
      unit = u'_';
    }
    name += unit;
    if (pairStart) {
      name += text[++i];
    }
  }
  return name;
}

// Blanks as a title may carry them: those of ASCII, the no-break and the ideographic space.
bool IsBlank(char16_t unit) {
  return unit == u' ' || (unit >= u'\t' && unit <= u'\r') || unit == 0x85 || unit == 0xA0 ||
         unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 ||
         unit == 0x202F || unit == 0x205F || unit == 0x3000;
}

}  // namespace

std::u16string AlbumFolderName(std::u16string_view title) {
  const std::u16string name = CutName(title, title.size(), kNameMaxBytes, true);
  if (name.empty() || name == u"." || name == u"..") {
    return u"No Title";
  }
  return name;
}

std::u16string AlbumTitleName(std::u16string_view title) {
  while (!title.empty() && IsBlank(title.front())) {
    title.remove_prefix(1);
  }
  while (!title.empty() && IsBlank(title.back())) {
    title.remove_suffix(1);
  }
  if (title.empty() || title == u"." || title == u"..") {
    return u"No Title";
  }
  return std::u16string(title);
}

std::u16string PhotoFileName(std::u16string_view folder, std::string_view address) {
  const size_t slash = address.rfind('/');
  const std::u16string name =
      AnsiToWide(slash == std::string_view::npos ? address : address.substr(slash + 1));
  const size_t used = folder.size() + 1;  // the folder and its "/"
  const size_t room = used < kPathCapacity - 1 ? kPathCapacity - 1 - used : 0;
  return CutName(name, room, kNameMaxBytes, false);
}

bool IsSafePhotoFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace fenk
