// Notifications from the worker, handed to the command line's own thread in order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/Notification.h"

namespace fenk {

class NotificationQueue : public NotifyTarget {
 public:
  bool Post(Notification notification) override {
    {
      std::lock_guard lock(m_mutex);
      m_items.push_back(std::move(notification));
    }
    m_cv.notify_one();
    return true;
  }

  // The next notification, or nullopt after `timeout` or a Wake.
  std::optional<Notification> Pop(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    m_cv.wait_for(lock, timeout, [this] { return !m_items.empty() || m_bWoken; });
    m_bWoken = false;
    if (m_items.empty()) {
      return std::nullopt;
    }
    Notification next = std::move(m_items.front());
    m_items.pop_front();
    return next;
  }

  void Wake() {
    {
      std::lock_guard lock(m_mutex);
      m_bWoken = true;
    }
    m_cv.notify_one();
  }

  void Clear() {
    std::lock_guard lock(m_mutex);
    m_items.clear();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<Notification> m_items;
  bool m_bWoken = false;
};

}  // namespace fenk
