#include "engine/TransferThreads.h"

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
  }
  m_cv.notify_all();
  for (std::thread& thread : m_threads) {
    thread.join();
  }
}

void TransferThreads::Run(Job job) {
  if (m_threads.empty()) {
    job(m_pInlineClient);
    return;
  }
  {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
  }
  m_cv.notify_one();
}

void TransferThreads::Loop() {
  std::unique_ptr<WinHttpClient> client;
  for (;;) {
    Job job;
    {
      std::unique_lock lock(m_mutex);
      m_cv.wait(lock, [this] { return m_bEnding || !m_jobs.empty(); });
      if (m_jobs.empty()) {
        return;
      }
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    job(client);
  }
}

}  // namespace fenk
