// The album-kind classifier over arbitrary addresses: as UTF-8 text and as raw UTF-16 units.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/AlbumKind.h"
#include "platform/TextConvert.h"

namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

bool IsKind(fenk::AlbumKind kind) {
  return kind >= fenk::ALBUM_KIND_NONE && kind <= fenk::ALBUM_KIND_ONLINE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = fenk::Utf8ToUtf16(bytes);
  Require(IsKind(fenk::ClassifyAlbumAddress(text.c_str())));
  Require(IsKind(fenk::ClassifyAlbumAddress(text, fenk::SiteDomain())));
  Require(IsKind(fenk::ClassifyAlbumAddress(text, u"")));

  std::u16string units(size / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  Require(IsKind(fenk::ClassifyAlbumAddress(units.c_str())));
  // Letters compare without regard to case: an address in upper case is of the same kind.
  std::u16string upper = text;
  for (char16_t& c : upper) {
    if (c >= u'a' && c <= u'z') {
      c = static_cast<char16_t>(c - u'a' + u'A');
    }
  }
  Require(fenk::ClassifyAlbumAddress(upper, fenk::SiteDomain()) ==
          fenk::ClassifyAlbumAddress(text, fenk::SiteDomain()));
  return 0;
}
