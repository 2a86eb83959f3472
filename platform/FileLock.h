// An exclusive advisory lock on a lock file, held while the object lives: processes that take
// the same lock (the window and fenk-cli saving one catalogue) take turns.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace fenk {

// How a wait for a lock another process holds is borne: `waiting` is told once when the wait
// has lasted `sayAfter`, and the wait ends, without the lock, as soon as `stopAsked` says so
// (it is asked every `poll`). Empty functions: told nothing, never stopped.
struct LockWait {
  std::function<bool()> stopAsked;
  std::function<void()> waiting;
  std::chrono::milliseconds sayAfter{1000};
  std::chrono::milliseconds poll{20};
};

class FileLock {
 public:
  // Held: ours. Unopened: the lock file could not be opened (a folder that cannot be written):
  // the holder goes on unlocked, and a write it then tries fails on its own. NotRegular: a
  // symbolic link, a FIFO or anything else but a plain file has the lock file's name: refused,
  // since nothing would then keep two writers apart. Stopped: the wait was given up.
  enum class State { Held, Unopened, NotRegular, Stopped };

  // Waits for the lock on `path`, making the file when it is not there.
  explicit FileLock(const std::string& path, const LockWait& wait = {});
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  State GetState() const { return m_state; }
  bool Held() const { return m_state == State::Held; }
  // Whether the holder may go on: locked, or without a lock file to lock.
  bool MayWrite() const { return m_state == State::Held || m_state == State::Unopened; }

 private:
  bool Wait(const LockWait& wait);

  int m_fd = -1;
  State m_state = State::Unopened;
};

}  // namespace fenk
