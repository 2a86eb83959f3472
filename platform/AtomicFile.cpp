#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace fenk {
namespace {

struct HookHolder {
  std::mutex mutex;
  AtomicWriteHook hook;
};

HookHolder& Hook() {
  static HookHolder holder;
  return holder;
}

bool RunHook(const std::string& temporaryPath) {
  HookHolder& holder = Hook();
  std::lock_guard lock(holder.mutex);
  return !holder.hook || holder.hook(temporaryPath);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// O_EXCL with our own names (rather than mkstemp) so that a new file gets the umask's mode.
int CreateTemporary(const std::string& path, std::string& temporaryPath) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryPath = TemporaryNameFor(path);
    const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  return -1;
}

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    content.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// The rename is durable only once the folder's entry is on the disk too. A folder that cannot
// be synced does not undo the replacement, which has happened already.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

std::string TemporaryNameFor(std::string_view name) {
  static std::atomic<unsigned> counter{0};
  return std::string(name) + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

bool WriteFileAtomically(const std::string& path, std::string_view content) {
  struct stat old {};
  const bool existed = ::stat(path.c_str(), &old) == 0;
  std::string temporaryPath;
  const int fd = CreateTemporary(path, temporaryPath);
  if (fd < 0) {
    return false;
  }
  bool ok = WriteAll(fd, content);
  if (ok && existed) {
    ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && RunHook(temporaryPath);
  ok = ok && ::rename(temporaryPath.c_str(), path.c_str()) == 0;
  if (!ok) {
    const int error = errno;  // the reason, for a caller that tells it
    ::unlink(temporaryPath.c_str());
    errno = error;
    return false;
  }
  SyncFolder(FolderOf(path));
  return true;
}

AtomicWriteHook SetAtomicWriteHookForTesting(AtomicWriteHook hook) {
  HookHolder& holder = Hook();
  std::lock_guard lock(holder.mutex);
  std::swap(holder.hook, hook);
  return hook;
}

}  // namespace fenk
