/*
 * Runs one procedure on its own thread and reports its end through an event, which allows a timed
 * wait; the join in Release has no time limit.
 */
#include "engine/Thread.h"

#include <system_error>

namespace fenk {

CThread::CThread() = default;

CThread::~CThread() { Release(); }

bool CThread::Start(std::function<void()> procedure) {
  if (m_thread.joinable()) {
    return false;
  }
  // Must come before the thread starts: a short procedure may set the event before Start returns.
  m_ended.ResetEvent();
  try {
    m_thread = std::thread([this, procedure = std::move(procedure)] {
      procedure();
      m_ended.Set();
    });
  } catch (const std::system_error&) {
    m_ended.Set();
    return false;
  }
  m_dwThreadId = m_thread.get_id();
  m_dwCreatorId = std::this_thread::get_id();
  return true;
}

bool CThread::WaitForEnd(uint32_t timeoutMs) { return m_ended.Wait(timeoutMs); }

void CThread::Release() {
  if (m_thread.joinable()) {
    m_thread.join();
  }
  m_dwThreadId = {};
  m_dwCreatorId = {};
}

}  // namespace fenk
