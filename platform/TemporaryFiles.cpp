#include "platform/TemporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <limits>

namespace fenk {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Only a process that is gone is an orphan's owner: EPERM means it runs under another user.
bool ProcessIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::optional<pid_t> TemporaryFileOwner(std::string_view name) {
  const size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) {
    return std::nullopt;
  }
  const std::string_view rest = name.substr(mark + kTemporaryMark.size());
  const size_t dash = rest.find('-');
  if (dash == std::string_view::npos || !AllDigits(rest.substr(0, dash)) ||
      !AllDigits(rest.substr(dash + 1))) {
    return std::nullopt;
  }
  // Wider than pid_t first, so that a number too long for it is refused rather than wrapped.
  long long pid = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
  if (error != std::errc() || pid <= 0 || pid > std::numeric_limits<pid_t>::max()) {
    return std::nullopt;
  }
  return static_cast<pid_t>(pid);
}

size_t RemoveOrphanedTemporaryFiles(int folderFd) {
  // A descriptor of our own to read the entries through: reading moves the offset of the
  // caller's descriptor otherwise.
  const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) {
    return 0;
  }
  DIR* entries = ::fdopendir(listFd);
  if (entries == nullptr) {
    ::close(listFd);
    return 0;
  }
  const pid_t self = ::getpid();
  size_t removed = 0;
  while (const dirent* entry = ::readdir(entries)) {
    const std::optional<pid_t> owner = TemporaryFileOwner(entry->d_name);
    if (!owner || *owner == self || !ProcessIsGone(*owner)) {
      continue;
    }
    struct stat st {};
    if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
      continue;
    }
    // Should the entry be swapped for a link meanwhile, unlinkat removes the link, never what
    // it points to.
    if (::unlinkat(folderFd, entry->d_name, 0) == 0) {
      ++removed;
    }
  }
  ::closedir(entries);
  return removed;
}

size_t RemoveOrphanedTemporaryFiles(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return 0;
  }
  const size_t removed = RemoveOrphanedTemporaryFiles(fd);
  ::close(fd);
  return removed;
}

}  // namespace fenk
