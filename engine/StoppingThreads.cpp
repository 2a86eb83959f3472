/*
 * Runs each piece of work on its own thread, with a shared flag that shows when it is over, so
 * ended threads are joined without waiting for the others. The list has no lock: calls must not
 * overlap.
 */
#include "engine/StoppingThreads.h"

#include <system_error>

namespace fenk {

bool CStoppingThreads::Launch(std::function<void()> work) {
  JoinEnded();
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread thread([work = std::move(work), done] {
      work();
      done->store(true);
    });
    m_threads.push_back(Entry{std::move(thread), std::move(done)});
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CStoppingThreads::JoinEnded() {
  for (auto entry = m_threads.begin(); entry != m_threads.end();) {
    if (entry->done->load()) {
      // The join must precede the erase, since destroying a joinable std::thread terminates the
      // program.
      entry->thread.join();  // its work is over: only the thread's exit is left
      entry = m_threads.erase(entry);
    } else {
      ++entry;
    }
  }
}

void CStoppingThreads::JoinAll() {
  for (Entry& entry : m_threads) {
    if (entry.thread.joinable()) {
      entry.thread.join();
    }
  }
  m_threads.clear();
}

}  // namespace fenk
