/*
 * A queue under one mutex feeds a single worker thread: Read appends a request, Run takes requests
 * from the front, loads each record and reports its health, and Stop, which the destructor also
 * calls, ends the loop.
 */
#include "engine/AlbumHealthReader.h"

namespace fenk {

AlbumHealthReader::AlbumHealthReader(Ready ready) : m_fnReady(std::move(ready)) {}

AlbumHealthReader::~AlbumHealthReader() { Stop(); }

void AlbumHealthReader::Read(uint64_t ticket, std::string folder) {
  {
    std::lock_guard lock(m_mutex);
    if (m_bStopping) {
      return;
    }
    m_requests.emplace_back(ticket, std::move(folder));
    if (!m_thread.joinable()) {
      m_thread = std::thread([this] { Run(); });
    }
  }
  m_cv.notify_one();
}

void AlbumHealthReader::Stop() {
  {
    std::lock_guard lock(m_mutex);
    m_bStopping = true;
    m_requests.clear();
  }
  m_cv.notify_one();
  // False once joined or if nothing was ever read, so Stop may be called again by the destructor.
  if (m_thread.joinable()) {
    m_thread.join();
  }
}

void AlbumHealthReader::Run() {
  for (;;) {
    std::pair<uint64_t, std::string> request;
    {
      std::unique_lock lock(m_mutex);
      m_cv.wait(lock, [this] { return m_bStopping || !m_requests.empty(); });
      if (m_bStopping) {
        return;
      }
      request = std::move(m_requests.front());
      m_requests.pop_front();
    }
    // The lock is released by now, so Read need not wait for the file or the callback.
    std::optional<AlbumHealth> health;
    if (const std::optional<AlbumRecord> record = LoadAlbumRecord(request.second)) {
      health = HealthOf(*record);
    }
    m_fnReady(request.first, health);
  }
}

}  // namespace fenk
