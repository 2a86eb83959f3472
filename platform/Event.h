// A waitable event: signalled or not, reset by hand or by the one waiter it releases.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace fenk {

// A wait without a time limit.
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

class Event {
 public:
  enum class Reset { Manual, Auto };

  explicit Event(Reset mode, bool signalled = false);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void ResetEvent();

  // Waits until the event is signalled or `timeoutMs` passes (kInfinite: no limit).
  // True when it was signalled; an auto-reset event is then reset by this wait.
  bool Wait(uint32_t timeoutMs = kInfinite);

  // Tests without waiting; like a wait of 0 ms it consumes an auto-reset signal.
  bool TryWait() { return Wait(0); }

 private:
  const Reset m_mode;
  bool m_bSignalled;
  std::mutex m_mutex;
  std::condition_variable m_cv;
};

}  // namespace fenk
