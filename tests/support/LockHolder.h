// Another process holding a file lock (flock) until the test lets it go: a forked child takes
// it, says so through a pipe, and holds it until it is killed (or a minute has passed).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace fenk::test {

class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    int ready[2];
    if (::pipe(ready) != 0) {
      return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
      // Only calls that are safe in the child of a process with threads.
      ::close(ready[0]);
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
        ::_exit(1);
      }
      // Never for ever: a program that ignores its stop makes its test fail, not hang.
      ::alarm(60);
      const char byte = 1;
      [[maybe_unused]] const ssize_t written = ::write(ready[1], &byte, 1);
      for (;;) {
        ::pause();
      }
    }
    ::close(ready[1]);
    char byte = 0;
    m_bHolding = m_pid > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~LockHolder() { LetGo(); }
  bool Holding() const { return m_bHolding; }
  // Kills the holder, and with it its lock.
  void LetGo() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
      m_pid = -1;
    }
  }

 private:
  pid_t m_pid = -1;
  bool m_bHolding = false;
};

}  // namespace fenk::test
