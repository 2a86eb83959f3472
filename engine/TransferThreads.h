// A fixed number of threads that run transfers. Each thread keeps the photo client it was last
// given (and so that client's connection) from one job to the next.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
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

  // The next free thread runs the job; without any thread, it runs here and now.
  void Run(Job job);

 private:
  void Loop();

  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<Job> m_jobs;
  bool m_bEnding = false;
  std::vector<std::thread> m_threads;
  std::unique_ptr<WinHttpClient> m_pInlineClient;  // for jobs run without a thread
};

}  // namespace fenk
