/*
 * Recognises a saved image by its file type and its first bytes, without decoding it.
 */
#include "engine/SavedPhoto.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fenk {

bool StartsLikeAnImage(std::string_view head) {
  // RIFF files carry a four-byte length after the first tag, so "WEBP" is compared at offset 8 and
  // needs 12 bytes.
  return head.starts_with("\xFF\xD8\xFF") || head.starts_with("\x89PNG\r\n\x1A\n") ||
         head.starts_with("GIF87a") || head.starts_with("GIF89a") ||
         (head.size() >= 12 && head.starts_with("RIFF") && head.substr(8, 4) == "WEBP");
}

std::optional<uint64_t> WholeImageSize(const std::string& path) {
  // With O_NOFOLLOW a symbolic link at the end of the path fails to open and counts as no photo.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    return std::nullopt;
  }
  struct stat info {};
  char head[12];
  ssize_t got = -1;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    got = ::pread(fd, head, sizeof head, 0);
  }
  ::close(fd);
  if (got <= 0 || !StartsLikeAnImage(std::string_view(head, static_cast<size_t>(got)))) {
    return std::nullopt;
  }
  return static_cast<uint64_t>(info.st_size);
}

}  // namespace fenk
