#include "engine/NotificationSequence.h"

namespace fenk {

void NotificationSequence::Append(Notification notification) {
  std::vector<Notification> one;
  one.push_back(std::move(notification));
  Append(std::move(one));
}

void NotificationSequence::Append(std::vector<Notification> notifications) {
  m_places.emplace_back(std::move(notifications));
  Release();
}

uint64_t NotificationSequence::Hold() {
  m_places.emplace_back(std::nullopt);
  return m_nFirst + m_places.size() - 1;
}

void NotificationSequence::Fill(uint64_t place, std::vector<Notification> notifications) {
  if (place < m_nFirst || place - m_nFirst >= m_places.size()) {
    return;
  }
  m_places[place - m_nFirst] = std::move(notifications);
  Release();
}

void NotificationSequence::Release() {
  while (!m_places.empty() && m_places.front()) {
    for (Notification& notification : *m_places.front()) {
      m_sink(std::move(notification));
    }
    m_places.pop_front();
    ++m_nFirst;
  }
}

}  // namespace fenk
