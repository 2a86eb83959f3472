// Reads albums' records on a thread of its own, for a list that must come up at once: each
// record costs a file read, and a list of thousands of albums (or one huge record) would hold
// whoever asked. Results are handed to a callback on the reader's thread, in the order asked;
// the caller passes them on to its own thread. The reader stops promptly: requests not begun
// are dropped, and the one being read is the last.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "engine/AlbumRecord.h"

namespace fenk {

class AlbumHealthReader {
 public:
  // `ticket` is the caller's own name for the request; nullopt: the folder has no record to
  // trust (none, or a damaged one).
  using Ready = std::function<void(uint64_t ticket, std::optional<AlbumHealth> health)>;

  explicit AlbumHealthReader(Ready ready);
  ~AlbumHealthReader();
  AlbumHealthReader(const AlbumHealthReader&) = delete;
  AlbumHealthReader& operator=(const AlbumHealthReader&) = delete;

  // Asks for the health of the album in `folder`. The thread starts with the first request.
  void Read(uint64_t ticket, std::string folder);
  // Drops the requests not begun, waits for the one being read, and ends the thread; no
  // callback comes after it returns.
  void Stop();

 private:
  void Run();

  const Ready m_fnReady;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<std::pair<uint64_t, std::string>> m_requests;
  bool m_bStopping = false;
  std::thread m_thread;
};

}  // namespace fenk
