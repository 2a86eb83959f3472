// Notifications that must reach the window in a fixed order though some of them are known only
// later: places are taken in order, and a place taken empty holds back every later one until it
// is filled. Used by one thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/Notification.h"

namespace fenk {

class NotificationSequence {
 public:
  using Sink = std::function<void(Notification)>;

  explicit NotificationSequence(Sink sink) : m_sink(std::move(sink)) {}

  // A place filled at once.
  void Append(Notification notification);
  void Append(std::vector<Notification> notifications);
  // An empty place; its number is for Fill.
  uint64_t Hold();
  // Fills a held place (with any number of notifications, none included).
  void Fill(uint64_t place, std::vector<Notification> notifications);

  // Every place has gone out.
  bool Drained() const { return m_places.empty(); }

 private:
  void Release();

  Sink m_sink;
  std::deque<std::optional<std::vector<Notification>>> m_places;
  uint64_t m_nFirst = 0;  // the number of m_places.front()
};

}  // namespace fenk
