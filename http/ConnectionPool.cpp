#include "http/ConnectionPool.h"

#include <curl/curl.h>

#include <algorithm>
#include <system_error>

#include "http/CurlInit.h"

namespace fenk {
namespace {

// How often the pool looks at the cancel flags of its transfers, at the latest.
constexpr int kCancelPollMs = 100;
// Idle connections kept for later requests: enough for every image host a walk meets, each at
// its limit, so a walk never closes one connection only to open another to the same host.
constexpr long kCachedConnections = 256;

CURLM* Multi(void* handle) { return static_cast<CURLM*>(handle); }

}  // namespace

ConnectionPool::ConnectionPool(long perHost) {
  InitCurlOnce();
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) {
    return;
  }
  curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kCachedConnections);
  if (perHost > 0) {
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, perHost);
  }
  // One request at a time on a connection: a slow photo never holds up the one behind it.
  curl_multi_setopt(multi, CURLMOPT_PIPELINING, 0L);
  try {
    m_hMulti = multi;
    m_thread = std::thread([this] { Loop(); });
  } catch (const std::system_error&) {
    m_hMulti = nullptr;
    curl_multi_cleanup(multi);
  }
}

ConnectionPool::~ConnectionPool() {
  if (m_hMulti == nullptr) {
    return;
  }
  {
    std::lock_guard lock(m_mutex);
    m_bEnding = true;
  }
  curl_multi_wakeup(Multi(m_hMulti));
  m_thread.join();
  curl_multi_cleanup(Multi(m_hMulti));
}

ConnectionPool::Result ConnectionPool::Run(void* easy, const std::atomic<bool>* cancel) {
  Job job;
  job.easy = easy;
  job.cancel = cancel;
  {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(&job);
  }
  curl_multi_wakeup(Multi(m_hMulti));
  std::unique_lock lock(m_mutex);
  m_done.wait(lock, [&job] { return job.done; });
  return job.result;
}

void ConnectionPool::Finish(Job& job, int code, bool cancelled) {
  {
    std::lock_guard lock(m_mutex);
    job.result.code = code;
    job.result.cancelled = cancelled;
    job.done = true;
    m_jobs.erase(std::find(m_jobs.begin(), m_jobs.end(), &job));
  }
  m_done.notify_all();
}

void ConnectionPool::Loop() {
  CURLM* multi = Multi(m_hMulti);
  std::vector<Job*> running;  // in the multi handle; only this thread touches it
  for (;;) {
    std::vector<Job*> added;
    bool ending = false;
    {
      std::lock_guard lock(m_mutex);
      for (Job* job : m_jobs) {
        if (!job->added) {
          job->added = true;
          added.push_back(job);
        }
      }
      ending = m_bEnding;
    }
    for (Job* job : added) {
      if (curl_multi_add_handle(multi, static_cast<CURL*>(job->easy)) == CURLM_OK) {
        running.push_back(job);
      } else {
        Finish(*job, CURLE_FAILED_INIT, false);
      }
    }
    for (auto it = running.begin(); it != running.end();) {
      Job* job = *it;
      if (job->cancel != nullptr && job->cancel->load()) {
        curl_multi_remove_handle(multi, static_cast<CURL*>(job->easy));
        it = running.erase(it);
        Finish(*job, CURLE_ABORTED_BY_CALLBACK, true);
      } else {
        ++it;
      }
    }
    if (ending && running.empty()) {
      return;  // no Run is waiting: the owner ends the pool only after the last one returned
    }
    int active = 0;
    curl_multi_perform(multi, &active);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) {
        continue;
      }
      CURL* easy = message->easy_handle;
      const CURLcode code = message->data.result;
      const auto it = std::find_if(running.begin(), running.end(),
                                   [easy](const Job* job) { return job->easy == easy; });
      if (it == running.end()) {
        continue;
      }
      long opened = 0;
      curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &opened);
      m_nOpened.fetch_add(static_cast<uint64_t>(std::max(0L, opened)));
      Job* job = *it;
      running.erase(it);
      curl_multi_remove_handle(multi, easy);
      Finish(*job, code, false);
    }
    curl_multi_poll(multi, nullptr, 0, kCancelPollMs, nullptr);
  }
}

}  // namespace fenk
