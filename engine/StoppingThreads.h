// Short-lived stopping threads: each only stops the worker, so the front end's thread never
// waits for a download. The controller joins them when it goes, after its own stop of the
// worker, which lets them end promptly; none ever uses a worker that is gone.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <thread>

namespace fenk {

class CStoppingThreads {
 public:
  CStoppingThreads() = default;
  ~CStoppingThreads() { JoinAll(); }
  CStoppingThreads(const CStoppingThreads&) = delete;
  CStoppingThreads& operator=(const CStoppingThreads&) = delete;

  // Runs `work` on a thread of its own; threads that have ended are joined first. False when no
  // thread could be made (nothing runs then).
  bool Launch(std::function<void()> work);

  // Waits for every thread.
  void JoinAll();

  // Threads launched and not yet joined.
  size_t Count() const { return m_threads.size(); }

 private:
  struct Entry {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void JoinEnded();

  std::list<Entry> m_threads;
};

}  // namespace fenk
