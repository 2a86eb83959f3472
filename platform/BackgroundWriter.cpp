/*
 * Hands file contents from callers to one writer thread through a map keyed by path, which holds
 * at most one waiting content for each. The mutex guards the map and the flags but is released
 * during the disk write, so callers can queue more meanwhile. Destruction drains the map before
 * joining.
 */
#include "platform/BackgroundWriter.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/AtomicFile.h"

namespace fenk {

BackgroundWriter::BackgroundWriter() {
  try {
    m_thread = std::thread([this] { Loop(); });
  } catch (const std::system_error&) {
    // Without a thread every write is made by its caller.
  }
}

BackgroundWriter::~BackgroundWriter() {
  {
    std::lock_guard lock(m_mutex);
    m_bEnding = true;
  }
  m_work.notify_one();
  if (m_thread.joinable()) {
    m_thread.join();
  }
}

void BackgroundWriter::Write(const std::string& path, std::string content) {
  if (!m_thread.joinable()) {
    if (!WriteFileAtomically(path, content)) {
      m_nError = errno != 0 ? errno : EIO;
    }
    return;
  }
  {
    std::lock_guard lock(m_mutex);
    m_waiting[path] = std::move(content);
  }
  m_work.notify_one();
}

int BackgroundWriter::FlushForError() {
  std::unique_lock lock(m_mutex);
  // An empty map is not enough: Loop takes an entry out before writing it, so m_bWriting covers
  // the one still on its way to the disk.
  m_idle.wait(lock, [this] { return m_waiting.empty() && !m_bWriting; });
  return std::exchange(m_nError, 0);
}

int BackgroundWriter::TakeError() {
  std::lock_guard lock(m_mutex);
  return std::exchange(m_nError, 0);
}

void BackgroundWriter::Loop() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_work.wait(lock, [this] { return m_bEnding || !m_waiting.empty(); });
    // Ending counts only once the map is empty, so contents queued before destruction are still
    // written.
    if (m_waiting.empty()) {
      return;  // ending, and nothing left to write
    }
    auto next = m_waiting.extract(m_waiting.begin());
    m_bWriting = true;
    lock.unlock();
    errno = 0;
    const bool written = WriteFileAtomically(next.key(), next.mapped());
    // Read before the lock is taken again, so that later calls cannot change errno.
    const int error = errno != 0 ? errno : EIO;
    lock.lock();
    m_bWriting = false;
    if (!written) {
      m_nError = error;
    }
    if (m_waiting.empty()) {
      m_idle.notify_all();
    }
  }
}

}  // namespace fenk
