// An exclusive advisory lock on a lock file, held while the object lives: processes that take
// the same lock (the window and fenk-cli saving one catalogue) take turns.
#pragma once

#include <string>

namespace fenk {

class FileLock {
 public:
  // Waits for the lock on `path`, making the file when it is not there.
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // False when the lock file could not be opened (a folder that cannot be written): the holder
  // goes on unlocked, and a write it then tries fails on its own.
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

}  // namespace fenk
