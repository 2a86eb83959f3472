// Notifications that must reach the window in a fixed order though some of them are known only
// later: places are taken in order, and a place taken open holds back every later one until it is
// filled. Lines added to an open place go out as soon as every earlier place has gone out. Used by
// one thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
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
  // An open place; its number is for Add and Fill.
  uint64_t Hold();
  // Adds to a held place that stays open.
  void Add(uint64_t place, Notification notification);
  // Adds the last notifications (any number, none included) to a held place and closes it.
  void Fill(uint64_t place, std::vector<Notification> notifications);

  // Every place has gone out.
  bool Drained() const { return m_places.empty(); }

 private:
  struct Place {
    std::vector<Notification> lines;  // not yet sent
    bool closed = false;
  };

  Place* Find(uint64_t place);
  void Release();

  Sink m_sink;
  std::deque<Place> m_places;
  uint64_t m_nFirst = 0;  // the number of m_places.front()
};

}  // namespace fenk
