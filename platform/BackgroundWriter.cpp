#include "platform/BackgroundWriter.h"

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
      m_bFailed = true;
    }
    return;
  }
  {
    std::lock_guard lock(m_mutex);
    m_waiting[path] = std::move(content);
  }
  m_work.notify_one();
}

bool BackgroundWriter::Flush() {
  std::unique_lock lock(m_mutex);
  m_idle.wait(lock, [this] { return m_waiting.empty() && !m_bWriting; });
  return !std::exchange(m_bFailed, false);
}

void BackgroundWriter::Loop() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_work.wait(lock, [this] { return m_bEnding || !m_waiting.empty(); });
    if (m_waiting.empty()) {
      return;  // ending, and nothing left to write
    }
    auto next = m_waiting.extract(m_waiting.begin());
    m_bWriting = true;
    lock.unlock();
    const bool written = WriteFileAtomically(next.key(), next.mapped());
    lock.lock();
    m_bWriting = false;
    if (!written) {
      m_bFailed = true;
    }
    if (m_waiting.empty()) {
      m_idle.notify_all();
    }
  }
}

}  // namespace fenk
