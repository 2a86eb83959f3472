// Holds one operating-system thread: starts it, tells when it has ended, joins it.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>

#include "platform/Event.h"

namespace fenk {

class CThread {
 public:
  CThread();
  // Joins a thread still held: the owner has asked it to end, and nothing it uses may be freed
  // while it runs, so the wait is not cut short.
  virtual ~CThread();
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // Refuses while a thread is held. Otherwise starts one that runs `procedure`.
  bool Start(std::function<void()> procedure);

  // Waits up to `timeoutMs` (kInfinite: no limit) for the thread to end. True when no thread
  // runs any more.
  bool WaitForEnd(uint32_t timeoutMs);

  // Joins the thread (waiting for its end) and forgets it.
  void Release();

  bool IsHeld() const { return m_thread.joinable(); }

  uint32_t m_dwWaitTimeout = 2000;
  std::thread::id m_dwThreadId;
  std::thread::id m_dwCreatorId;

 private:
  std::thread m_thread;
  Event m_ended{Event::Reset::Manual, true};
};

}  // namespace fenk
