/*
 * Builds a waitable event from a flag, a mutex and a condition variable; the flag persists, so a
 * Set made before Wait is not lost.
 */
#include "platform/Event.h"

#include <chrono>

namespace fenk {

Event::Event(Reset mode, bool signalled) : m_mode(mode), m_bSignalled(signalled) {}

void Event::Set() {
  {
    std::lock_guard lock(m_mutex);
    m_bSignalled = true;
  }
  if (m_mode == Reset::Manual) {
    m_cv.notify_all();
  } else {
    m_cv.notify_one();
  }
}

void Event::ResetEvent() {
  std::lock_guard lock(m_mutex);
  m_bSignalled = false;
}

bool Event::Wait(uint32_t timeoutMs) {
  std::unique_lock lock(m_mutex);
  auto signalled = [this] { return m_bSignalled; };
  if (timeoutMs == kInfinite) {
    m_cv.wait(lock, signalled);
  } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), signalled)) {
    return false;
  }
  // Cleared under the same lock that saw it set, so one signal releases one waiter; Manual stays
  // set until ResetEvent.
  if (m_mode == Reset::Auto) {
    m_bSignalled = false;
  }
  return true;
}

}  // namespace fenk
