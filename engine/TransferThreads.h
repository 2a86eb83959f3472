// A fixed number of threads that run transfers. Each thread keeps the photo client it was last
// given from one job to the next, until the owner begins a new round of jobs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fenk {

class WinHttpClient;

class TransferThreads {
 public:
  // `client` is the thread's own: empty until a job makes one, kept until a job drops it.
  using Job = std::function<void(std::unique_ptr<WinHttpClient>& client)>;

  // Starts up to `count` threads (fewer when the system refuses more).
  explicit TransferThreads(int count);
  // Runs the jobs still queued, then ends the threads.
  ~TransferThreads();
  TransferThreads(const TransferThreads&) = delete;
  TransferThreads& operator=(const TransferThreads&) = delete;

  int Count() const { return static_cast<int>(m_threads.size()); }

  // The next free thread runs the job; without any thread, it runs here and now. A `limited`
  // job waits in the queue while as many limited jobs run as there are permits: so jobs can be
  // queued ahead, and a thread that ends one takes the next at once, without waiting for
  // whoever queues them. `first` puts the job ahead of those queued (a photo tried again goes
  // before photos not tried yet).
  void Run(Job job, bool limited = false, bool first = false);
  // How many limited jobs may run at once from now on (those running go on); none at first.
  void SetPermits(int permits);
  // While any hold is on, no limited job starts, whatever the permits: a job that met a server
  // asking for patience holds them until its owner has taken in the answer.
  void Hold();
  void Release(int holds);

  // Lets every queued job run, whatever the permits and holds, and waits until none is queued
  // or running: after it, no job of this owner touches anything of its owner again.
  void Drain();
  // Readies idle threads for another owner's jobs: no permits, no holds, and every thread makes
  // its client afresh for its next job (the new owner's settings may differ).
  void BeginRound();

 private:
  struct Queued {
    Job job;
    bool limited = false;
  };

  void Loop();
  // The first queued job that may run now (the mutex held); end() when none.
  std::deque<Queued>::iterator FirstRunnable();

  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::condition_variable m_idle;  // the last job running ended with nothing queued
  std::deque<Queued> m_jobs;
  int m_nPermits = 0;  // none until the owner says how many
  int m_nLimitedRunning = 0;
  int m_nRunning = 0;
  int m_nHolds = 0;
  uint64_t m_nRound = 0;  // a thread whose client is from an earlier round drops it
  bool m_bEnding = false;
  bool m_bDraining = false;  // Drain lets every job through
  std::vector<std::thread> m_threads;
  std::unique_ptr<WinHttpClient> m_pInlineClient;  // for jobs run without a thread
};

}  // namespace fenk
