// The connections of one album, shared by all its transfers: one libcurl multi handle, driven by
// a thread of its own, runs the transfers that clients hand it. A connection to a host (or to the
// proxy) serves the next request for that host whichever client sends it, and names are resolved
// once, so a walk that spreads its photos over several image hosts and several threads opens no
// more connections than it has transfers to one host at once.
//
// A client hands over its easy handle with every option set and waits; the handle's callbacks run
// on the pool's thread meanwhile, so they touch only what the waiting client owns.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace fenk {

class ConnectionPool {
 public:
  // `perHost`: connections to one host (or proxy) at most, 0 for no limit; transfers past it
  // wait for one of that host's connections to come free.
  explicit ConnectionPool(long perHost);
  // Every Run must have returned.
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // False when the pool could not be made; clients then run their transfers themselves.
  bool Usable() const { return m_hMulti != nullptr; }

  struct Result {
    int code = 0;  // the CURLcode the transfer ended with
    bool cancelled = false;
  };
  // Runs one transfer of `easy` (a CURL*) to its end. When `*cancel` turns true the transfer is
  // taken out within a tenth of a second and the result says so.
  Result Run(void* easy, const std::atomic<bool>* cancel);

  // Connections opened through the pool so far.
  uint64_t ConnectionsOpened() const { return m_nOpened.load(); }

 private:
  struct Job {
    void* easy = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    bool added = false;
    bool done = false;
    Result result;
  };

  void Loop();
  void Finish(Job& job, int code, bool cancelled);

  void* m_hMulti = nullptr;  // CURLM*, touched only by the pool's thread after construction
  std::mutex m_mutex;
  std::condition_variable m_done;
  std::vector<Job*> m_jobs;  // waiting to be added, or in the multi handle
  bool m_bEnding = false;
  std::atomic<uint64_t> m_nOpened{0};
  std::thread m_thread;
};

}  // namespace fenk
