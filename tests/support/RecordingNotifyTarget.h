// A notification target that keeps every notification in the order it arrived.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Notification.h"

namespace fenk::test {

class RecordingNotifyTarget : public NotifyTarget {
 public:
  bool Post(Notification notification) override;

  std::vector<Notification> Snapshot() const;
  std::vector<uint32_t> Messages() const;
  size_t Count(uint32_t message) const;

  // Waits until `done` holds for the recorded notifications, or `timeoutMs` passes.
  bool WaitFor(const std::function<bool(const std::vector<Notification>&)>& done,
               int timeoutMs = 20000) const;
  // Waits for the n-th notification with this message number.
  bool WaitForCount(uint32_t message, size_t n, int timeoutMs = 20000) const;

  // Refuse further notifications, as a closed window does.
  void Close();

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_cv;
  std::vector<Notification> m_received;
  bool m_bClosed = false;
};

}  // namespace fenk::test
