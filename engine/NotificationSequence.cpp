/*
 * Queues notifications as numbered places and passes them to the sink in place order. Append, Add
 * and Fill each end in Release, which sends whatever is no longer held back.
 */
#include "engine/NotificationSequence.h"

namespace fenk {

void NotificationSequence::Append(Notification notification) {
  std::vector<Notification> one;
  one.push_back(std::move(notification));
  Append(std::move(one));
}

void NotificationSequence::Append(std::vector<Notification> notifications) {
  m_places.push_back(Place{std::move(notifications), true});
  Release();
}

uint64_t NotificationSequence::Hold() {
  m_places.emplace_back();
  // With m_nFirst 5 and two places queued, the new one is number 6.
  return m_nFirst + m_places.size() - 1;
}

NotificationSequence::Place* NotificationSequence::Find(uint64_t place) {
  // The first test guards the unsigned subtraction. A place already sent is not found, so a late
  // Add or Fill does nothing.
  if (place < m_nFirst || place - m_nFirst >= m_places.size()) {
    return nullptr;
  }
  return &m_places[place - m_nFirst];
}

void NotificationSequence::Add(uint64_t place, Notification notification) {
  if (Place* open = Find(place); open != nullptr && !open->closed) {
    open->lines.push_back(std::move(notification));
    Release();
  }
}

void NotificationSequence::Fill(uint64_t place, std::vector<Notification> notifications) {
  Place* open = Find(place);
  if (open == nullptr || open->closed) {
    return;
  }
  for (Notification& notification : notifications) {
    open->lines.push_back(std::move(notification));
  }
  open->closed = true;
  Release();
}

void NotificationSequence::Release() {
  while (!m_places.empty()) {
    Place& front = m_places.front();
    for (Notification& notification : front.lines) {
      m_sink(std::move(notification));
    }
    // An open front place stays queued, so its sent lines must go or they would be sent twice.
    front.lines.clear();
    if (!front.closed) {
      return;
    }
    m_places.pop_front();
    ++m_nFirst;
  }
}

}  // namespace fenk
