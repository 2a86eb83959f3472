/*
 * Queues jobs and runs them on a fixed set of threads, with the queue and its counters guarded by
 * one mutex. Run queues a job and wakes a thread; Loop takes the first one that FirstRunnable
 * allows, runs it outside the lock and settles its counts on the next pass. SetPermits, Hold and
 * Release change what FirstRunnable allows, and Drain waits on m_idle until the queue is empty and
 * no job counts as running.
 */
#include "engine/TransferThreads.h"

#include <algorithm>
#include <system_error>

#include "http/WinHttpClient.h"

namespace fenk {

TransferThreads::TransferThreads(int count) {
  for (int i = 0; i < count; ++i) {
    try {
      m_threads.emplace_back([this] { Loop(); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

TransferThreads::~TransferThreads() {
  {
    std::lock_guard lock(m_mutex);
    m_bEnding = true;
    m_nPermits = std::numeric_limits<int>::max();  // what is queued still runs
    m_nHolds = 0;
  }
  m_cv.notify_all();
  for (std::thread& thread : m_threads) {
    thread.join();
  }
}

void TransferThreads::Run(Job job, bool limited, bool first) {
  if (m_threads.empty()) {
    job(m_pInlineClient);
    return;
  }
  {
    std::lock_guard lock(m_mutex);
    if (first) {
      m_jobs.push_front({std::move(job), limited});
    } else {
      m_jobs.push_back({std::move(job), limited});
    }
  }
  m_cv.notify_one();
}

void TransferThreads::SetPermits(int permits) {
  bool more = false;
  {
    std::lock_guard lock(m_mutex);
    more = permits > m_nPermits;
    m_nPermits = permits;
  }
  // Fewer permits free no waiting job, so only a rise wakes the threads.
  if (more) {
    m_cv.notify_all();
  }
}

void TransferThreads::Hold() {
  std::lock_guard lock(m_mutex);
  ++m_nHolds;
}

void TransferThreads::Release(int holds) {
  {
    std::lock_guard lock(m_mutex);
    // BeginRound may have cleared the holds already; a count below zero would fail the == 0 test
    // and block limited jobs.
    m_nHolds = std::max(0, m_nHolds - holds);
  }
  m_cv.notify_all();
}

void TransferThreads::Drain() {
  if (m_threads.empty()) {
    return;  // jobs ran as they were given
  }
  std::unique_lock lock(m_mutex);
  m_nPermits = std::numeric_limits<int>::max();
  m_bDraining = true;
  m_cv.notify_all();
  // m_nRunning falls only once a job has returned and its thread is back under the mutex.
  m_idle.wait(lock, [this] { return m_jobs.empty() && m_nRunning == 0; });
  m_bDraining = false;
}

void TransferThreads::BeginRound() {
  std::lock_guard lock(m_mutex);
  m_nPermits = 0;
  m_nHolds = 0;
  ++m_nRound;
  if (m_threads.empty()) {
    m_pInlineClient.reset();
  }
}

std::deque<TransferThreads::Queued>::iterator TransferThreads::FirstRunnable() {
  return std::find_if(m_jobs.begin(), m_jobs.end(), [this](const Queued& queued) {
    // Holds count for nothing once the threads drain or end: a job held now would wait for ever.
    return !queued.limited ||
           ((m_nHolds == 0 || m_bDraining || m_bEnding) && m_nLimitedRunning < m_nPermits);
  });
}

void TransferThreads::Loop() {
  std::unique_ptr<WinHttpClient> client;
  uint64_t clientRound = 0;
  bool limited = false;  // the job just run held a permit
  bool ran = false;
  for (;;) {
    Queued next;
    bool moreRunnable = false;
    bool freshClient = false;
    {
      std::unique_lock lock(m_mutex);
      if (limited) {
        --m_nLimitedRunning;  // this thread looks for the next job itself, first
        limited = false;
      }
      if (ran) {
        ran = false;
        if (--m_nRunning == 0 && m_jobs.empty()) {
          m_idle.notify_all();
        }
      }
      auto runnable = m_jobs.end();
      // The iterator found here stays valid until the erase, because the mutex is held from the
      // predicate's last call on.
      m_cv.wait(lock, [this, &runnable] {
        runnable = FirstRunnable();
        return runnable != m_jobs.end() || (m_bEnding && m_jobs.empty());
      });
      if (runnable == m_jobs.end()) {
        return;
      }
      next = std::move(*runnable);
      m_jobs.erase(runnable);
      ++m_nRunning;
      ran = true;
      freshClient = clientRound != m_nRound;
      clientRound = m_nRound;
      if (next.limited) {
        ++m_nLimitedRunning;
        limited = true;
      }
      // Run wakes one thread, so the wake-up is passed on: with 3 permits, 1 limited job running
      // and 2 queued, taking one makes 2 running, still below 3, and another thread is called.
      moreRunnable = FirstRunnable() != m_jobs.end();
    }
    if (moreRunnable) {
      m_cv.notify_one();  // the permit given back, or a page, may let another job go
    }
    if (freshClient) {
      // Done outside the lock, so that other threads need not wait while the old client is
      // destroyed.
      client.reset();
    }
    next.job(client);
  }
}

}  // namespace fenk
