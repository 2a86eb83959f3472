/*
 * Records posted notifications in a list and lets tests count them or wait for them. Post may run
 * on other threads than the readers: one mutex guards the list and the closed flag, and every
 * accepted notification wakes the waiters. Reading methods give copies or counts, so a caller
 * holds nothing that a later Post could change.
 */
#include "tests/support/RecordingNotifyTarget.h"

#include <algorithm>
#include <chrono>

namespace fenk::test {

bool RecordingNotifyTarget::Post(Notification notification) {
  {
    std::lock_guard lock(m_mutex);
    if (m_bClosed) {
      return false;
    }
    m_received.push_back(std::move(notification));
  }
  m_cv.notify_all();
  return true;
}

std::vector<Notification> RecordingNotifyTarget::Snapshot() const {
  std::lock_guard lock(m_mutex);
  return m_received;
}

std::vector<uint32_t> RecordingNotifyTarget::Messages() const {
  std::lock_guard lock(m_mutex);
  std::vector<uint32_t> messages;
  for (const Notification& n : m_received) {
    messages.push_back(n.message);
  }
  return messages;
}

size_t RecordingNotifyTarget::Count(uint32_t message) const {
  std::lock_guard lock(m_mutex);
  return static_cast<size_t>(
      std::count_if(m_received.begin(), m_received.end(),
                    [message](const Notification& n) { return n.message == message; }));
}

// `done` runs with the mutex held, first at once and then after wake-ups, so it must look only at
// the list it is given: calling Snapshot or Count from it would deadlock.
bool RecordingNotifyTarget::WaitFor(
    const std::function<bool(const std::vector<Notification>&)>& done, int timeoutMs) const {
  std::unique_lock lock(m_mutex);
  return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return done(m_received); });
}

bool RecordingNotifyTarget::WaitForCount(uint32_t message, size_t n, int timeoutMs) const {
  return WaitFor(
      [message, n](const std::vector<Notification>& all) {
        return static_cast<size_t>(std::count_if(all.begin(), all.end(), [message](auto& x) {
                 return x.message == message;
               })) >= n;
      },
      timeoutMs);
}

// What was recorded before stays readable.
void RecordingNotifyTarget::Close() {
  std::lock_guard lock(m_mutex);
  m_bClosed = true;
}

}  // namespace fenk::test
