#include "engine/Notifications.h"

namespace fenk {

uint32_t AlbumFinishWord(int32_t photoCount) {
  uint32_t word = static_cast<uint32_t>(photoCount) & FINISH_COUNT_MASK;
  if (photoCount == 0) {
    word |= FINISH_FLAG_EMPTY;
  }
  return word;
}

uint32_t StopFinishWord(int32_t photoCount) {
  uint32_t word = (static_cast<uint32_t>(photoCount) & FINISH_COUNT_MASK) | FINISH_FLAG_STOPPED;
  if (photoCount <= 0) {
    word |= FINISH_FLAG_EMPTY;
  }
  return word;
}

std::u16string CutToCapacity(std::u16string_view text, size_t capacity) {
  text = text.substr(0, text.find(u'\0'));
  if (capacity == 0) {
    return {};
  }
  size_t keep = std::min(text.size(), capacity - 1);
  if (keep < text.size() && keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) {
    --keep;  // do not leave half of a surrogate pair behind
  }
  return std::u16string(text.substr(0, keep));
}

Notification MakeTextNotification(uint32_t message, std::u16string_view text, size_t capacity) {
  return Notification{message, 0, CutToCapacity(text, capacity)};
}

Notification MakeAlbumFolderNotification(std::u16string_view title, std::u16string_view folder) {
  return Notification{WMU_ALBUM_FOLDER, 0,
                      AlbumFolderRecord{CutToCapacity(title, kTitleCapacity),
                                        CutToCapacity(folder, kFolderPathCapacity)}};
}

Notification MakeFinishNotification(uint32_t finishWord) {
  return Notification{WMU_DOWNLOAD_FINISHED, finishWord, std::monostate{}};
}

}  // namespace fenk
