#include "engine/AlbumAddress.h"

#include "platform/AsciiCase.h"

namespace fenk {
namespace {

// Every blank a paste may bring: those of ASCII, the no-break and the other Unicode spaces, the
// line separators and the ideographic space.
bool IsBlank(char16_t unit) {
  return unit == u' ' || (unit >= u'\t' && unit <= u'\r') || unit == 0x85 || unit == 0xA0 ||
         unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 ||
         unit == 0x202F || unit == 0x205F || unit == 0x3000 || unit == 0xFEFF;
}

std::u16string_view Trimmed(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Whether the text begins with a scheme and "://" (a "://" later on, in a query, is no scheme).
bool HasScheme(std::u16string_view text) {
  const size_t end = text.find(u"://");
  if (end == std::u16string_view::npos || end == 0) {
    return false;
  }
  for (size_t i = 0; i < end; ++i) {
    const char16_t c = text[i];
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (!letter && (i == 0 || !((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::u16string> TidyAlbumAddress(std::u16string_view typed) {
  std::u16string_view address = Trimmed(typed);
  std::u16string tidy;
  if (StartsWithIgnoringAsciiCase(address, u"http://")) {
    const std::u16string_view rest = Trimmed(address.substr(7));
    // The box's "http://" with the pasted address after it: the pasted one is meant.
    tidy = HasScheme(rest) ? std::u16string(rest)
                           : std::u16string(address.substr(0, 7)) + std::u16string(rest);
  } else {
    tidy = HasScheme(address) ? std::u16string(address) : u"https://" + std::u16string(address);
  }
  const size_t rest = tidy.find(u"://") + 3;
  if (Trimmed(std::u16string_view(tidy).substr(rest)).empty()) {
    return std::nullopt;
  }
  return tidy;
}

}  // namespace fenk
