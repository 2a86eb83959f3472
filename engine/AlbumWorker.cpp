#include "engine/AlbumWorker.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "engine/Notifications.h"
#include "engine/TransferThreads.h"

namespace fenk {

AlbumWorker::AlbumWorker() = default;

AlbumWorker::~AlbumWorker() { Close(); }

void AlbumWorker::Close() {
  {
    std::lock_guard lock(m_mutex);
    m_bClosing = true;
  }
  StopAll();
  Abort();
  m_changed.notify_all();
  if (m_thread.joinable()) {
    m_thread.join();
  }
}

uint64_t AlbumWorker::Add(AlbumJob job) {
  std::lock_guard lock(m_mutex);
  if (m_bClosing) {
    return 0;
  }
  if (!m_thread.joinable()) {
    try {
      m_thread = std::thread([this] { ThreadLoop(); });
    } catch (const std::system_error&) {
      return 0;
    }
  }
  job.id = m_nNextId++;
  const uint64_t id = job.id;
  m_waiting.push_back(std::move(job));
  m_changed.notify_all();
  return id;
}

void AlbumWorker::Stop(uint64_t id) {
  std::lock_guard lock(m_mutex);
  if (id != 0 && m_pPrefetch && m_pPrefetch->Job() == id) {
    m_pPrefetch->Cancel();
  }
  if (id != 0 && id == m_nCurrent) {
    m_bStopCurrent = true;
    // Also ends a wait for the catalogue's lock and the reading of a page in progress; the
    // transfers in flight are cut at once, whatever the server does: a stop is never kept
    // waiting by a photo that trickles in or a server that went quiet.
    m_parser.CancelEvent().Set();
    m_parser.AbortTransfers();
    return;
  }
  const bool waiting = std::any_of(m_waiting.begin(), m_waiting.end(),
                                   [id](const AlbumJob& job) { return job.id == id; });
  if (waiting && !IsStoppedWaiting(id)) {
    m_stoppedWaiting.push_back(id);
  }
}

void AlbumWorker::StopAll() {
  std::vector<uint64_t> jobs;
  {
    std::lock_guard lock(m_mutex);
    jobs.push_back(m_nCurrent);
    for (const AlbumJob& job : m_waiting) {
      jobs.push_back(job.id);
    }
  }
  for (const uint64_t id : jobs) {
    Stop(id);
  }
}

void AlbumWorker::Abort() {
  std::lock_guard lock(m_mutex);
  if (m_pPrefetch) {
    m_pPrefetch->Cancel();
  }
  // Cleared when the next job begins: an abort is for the transfers of the job it finds.
  m_parser.AbortTransfers();
}

bool AlbumWorker::WaitUntilIdle(uint32_t timeoutMs) {
  std::unique_lock lock(m_mutex);
  const auto idle = [this] { return m_nCurrent == 0 && m_waiting.empty(); };
  if (timeoutMs == kInfinite) {
    m_changed.wait(lock, idle);
    return true;
  }
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), idle);
}

bool AlbumWorker::IsIdle() {
  std::lock_guard lock(m_mutex);
  return m_nCurrent == 0 && m_waiting.empty();
}

uint64_t AlbumWorker::CurrentJob() {
  std::lock_guard lock(m_mutex);
  return m_nCurrent;
}

bool AlbumWorker::StopAsked() {
  std::lock_guard lock(m_mutex);
  return m_bStopCurrent;
}

void AlbumWorker::ThreadLoop() {
  for (;;) {
    AlbumJob job;
    bool stoppedBefore = false;
    {
      std::unique_lock lock(m_mutex);
      m_changed.wait(lock, [this] { return !m_waiting.empty() || m_bClosing; });
      if (m_waiting.empty()) {
        return;  // closing, every job ended
      }
      job = std::move(m_waiting.front());
      m_waiting.pop_front();
      const auto stopped = std::find(m_stoppedWaiting.begin(), m_stoppedWaiting.end(), job.id);
      stoppedBefore = stopped != m_stoppedWaiting.end();
      if (stoppedBefore) {
        m_stoppedWaiting.erase(stopped);
      }
      // The job becomes the current one and its stop state is set under one lock, so a stop of
      // it is never lost between the two, and a stop of the job before never reaches it.
      m_nCurrent = job.id;
      m_bStopCurrent = stoppedBefore;
      if (m_pPrefetch && (stoppedBefore || m_pPrefetch->Job() != job.id)) {
        m_pPrefetch->Cancel();
        m_pPrefetch.reset();
      }
      m_parser.ClearAbort();
      if (stoppedBefore) {
        m_parser.CancelEvent().Set();
      } else {
        m_parser.CancelEvent().ResetEvent();
      }
    }
    if (stoppedBefore) {
      events::AlbumEnded ended;
      ended.end = AlbumEnd::Stopped;
      ended.address = job.address;
      ended.job = job.id;
      m_parser.Post(MakeEventNotification(std::move(ended)));
    } else {
      RunJob(job);
    }
    {
      std::lock_guard lock(m_mutex);
      m_nCurrent = 0;
      m_bStopCurrent = false;
    }
    m_changed.notify_all();
  }
}

void AlbumWorker::RunJob(const AlbumJob& job) {
  if (job.settings) {
    ApplyDownloadSettings(m_parser, *job.settings);
  }
  m_parser.SetTakenNames(job.takenNames);
  m_parser.SetUpdate(job.update);
  m_parser.BeginAlbum();
  events::AlbumEnded ended = m_parser.WalkAlbum(
      job.address, [this] { return StopAsked(); }, TakePrefetch(job.id),
      [this, &job](TransferThreads& threads) { PrefetchNext(job, threads); });
  ended.job = job.id;
  m_parser.Post(MakeEventNotification(std::move(ended)));
}

std::shared_ptr<PagePrefetch> AlbumWorker::TakePrefetch(uint64_t job) {
  std::lock_guard lock(m_mutex);
  std::shared_ptr<PagePrefetch> taken;
  if (m_pPrefetch && m_pPrefetch->Job() == job) {
    taken = std::move(m_pPrefetch);
  }
  m_pPrefetch.reset();
  return taken;
}

void AlbumWorker::PrefetchNext(const AlbumJob& current, TransferThreads& threads) {
  uint64_t id = 0;
  std::u16string address;
  std::optional<CqDoubanParser::UpdateTarget> update;
  {
    std::lock_guard lock(m_mutex);
    if (m_bClosing || m_bStopCurrent || m_waiting.empty() || m_pPrefetch) {
      return;
    }
    const AlbumJob& next = m_waiting.front();
    // Its page goes out as the album before's did; other settings are taken by its own walk.
    const bool sameConnection = next.settings && current.settings
                                    ? SameConnection(*next.settings, *current.settings)
                                    : !next.settings && !current.settings;
    if (!sameConnection || IsStoppedWaiting(next.id)) {
      return;
    }
    id = next.id;
    address = next.address;
    update = next.update;
  }
  // Looked at and set up outside the lock: a folder on a slow disk, or the client setup, never
  // keeps a stop waiting. An update whose folder is gone is skipped without a request.
  if (CqDoubanParser::MissingFolderOf(update)) {
    return;
  }
  CqDoubanParser::PageFetch page = m_parser.PreparePage(address);
  if (page.state != CqDoubanParser::PageFetch::State::ToFetch) {
    return;
  }
  auto prefetch = std::make_shared<PagePrefetch>(id, std::move(page));
  // Set up here, on the thread that owns the settings: the next album's are applied to the
  // parser while the request is on its way.
  prefetch->Prepare(m_parser);
  {
    std::lock_guard lock(m_mutex);
    // Still the next job, and still to be walked: a stop may have come meanwhile.
    if (m_bClosing || m_bStopCurrent || m_waiting.empty() || m_waiting.front().id != id ||
        IsStoppedWaiting(id) || m_pPrefetch) {
      return;
    }
    m_pPrefetch = prefetch;
  }
  threads.Run([prefetch](std::unique_ptr<WinHttpClient>&) { prefetch->Fetch(); });
}

bool AlbumWorker::IsStoppedWaiting(uint64_t id) const {
  return std::find(m_stoppedWaiting.begin(), m_stoppedWaiting.end(), id) != m_stoppedWaiting.end();
}

}  // namespace fenk
