// Files replaced whole on a thread of their own, so that the thread that has the content never
// waits for the disk: only the latest content given for a path is written, each write through
// WriteFileAtomically (flushed to the disk, then renamed into place).
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace fenk {

class BackgroundWriter {
 public:
  BackgroundWriter();
  // Writes what is still waiting, then ends the thread.
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // `content` replaces whatever waits for `path`; without a thread it is written here and now.
  void Write(const std::string& path, std::string content);
  // Waits until everything given so far is written; false when a write since the last Flush
  // or TakeError failed.
  bool Flush() { return FlushForError() == 0; }
  // The same, giving the errno of that failed write (as TakeError), 0 for none.
  int FlushForError();
  // The errno of a write that failed since the last Flush or TakeError (EIO when the write
  // left none), 0 for none; asked without waiting for the writes under way.
  int TakeError();

 private:
  void Loop();

  std::mutex m_mutex;
  std::condition_variable m_work;
  std::condition_variable m_idle;
  std::map<std::string, std::string> m_waiting;
  bool m_bWriting = false;
  bool m_bEnding = false;
  int m_nError = 0;  // of the last write that failed
  std::thread m_thread;
};

}  // namespace fenk
