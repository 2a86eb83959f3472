/*
 * Packs an album's photo count into a finish word and trims texts to their payload capacity.
 */
#include "engine/Notifications.h"

namespace fenk {

uint32_t AlbumFinishWord(int32_t photoCount) {
  uint32_t word = static_cast<uint32_t>(photoCount) & FINISH_COUNT_MASK;
  if (photoCount == 0) {
    word |= FINISH_FLAG_EMPTY;
  }
  return word;
}

std::u16string CutToCapacity(std::u16string_view text, size_t capacity) {
  text = text.substr(0, text.find(u'\0'));
  if (capacity == 0) {
    return {};
  }
  // Zero capacity has returned by now, so the subtraction cannot wrap; capacity 1 leaves an empty
  // text.
  size_t keep = std::min(text.size(), capacity - 1);
  if (keep < text.size() && keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) {
    --keep;  // do not leave half of a surrogate pair behind
  }
  return std::u16string(text.substr(0, keep));
}

}  // namespace fenk
