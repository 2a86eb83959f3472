#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace fenk {

FileLock::FileLock(const std::string& path, const LockWait& wait) {
  // O_NONBLOCK: a FIFO planted under the name would otherwise hold the open itself.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) {
    // A symbolic link (ELOOP), a folder (EISDIR) or a socket (ENXIO) in the lock file's place.
    m_state =
        errno == ELOOP || errno == EISDIR || errno == ENXIO ? State::NotRegular : State::Unopened;
    return;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    m_state = State::NotRegular;
    return;
  }
  m_fd = fd;
  if (!Wait(wait)) {
    ::close(m_fd);
    m_fd = -1;
    return;
  }
  m_state = State::Held;
}

bool FileLock::Wait(const LockWait& wait) {
  const bool patient = !wait.stopAsked && !wait.waiting;
  if (patient) {
    int result;
    do {
      result = ::flock(m_fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    m_state = State::Unopened;  // a lock that cannot be had at all is as good as none
    return result == 0;
  }
  // Asked again and again rather than waited for in the kernel: a blocked flock cannot be
  // given up when the user stops.
  const auto start = std::chrono::steady_clock::now();
  bool said = false;
  for (;;) {
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
      return true;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      m_state = State::Unopened;
      return false;
    }
    if (wait.stopAsked && wait.stopAsked()) {
      m_state = State::Stopped;
      return false;
    }
    if (!said && std::chrono::steady_clock::now() - start >= wait.sayAfter) {
      said = true;
      if (wait.waiting) {
        wait.waiting();
      }
    }
    std::this_thread::sleep_for(wait.poll);
  }
}

FileLock::~FileLock() {
  if (m_fd >= 0) {
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
  }
}

}  // namespace fenk
