// The download worker: one thread that walks album jobs one at a time, in the order given.
//
// Every job ends exactly once, with one AlbumEnded notification carrying its id: when its walk
// is over, or at once (stopped, no photos) when it was stopped before its walk began. A stop
// names the job it is for, so a stop that comes after its job ended finds nothing to stop and
// never touches the job after it. Nothing here waits for a walk but the destructor: a stop only
// marks the job, and the walk notices it on its own thread.
//
// The thread is made with the first job and stays up between jobs; it goes with the worker,
// which stops every job and cuts the transfers in flight short first.
//
// When a walk has nothing more to ask of the site and a job waits behind it with the same
// connection settings, that job's first page is asked for at once (PagePrefetch): the page
// travels while the album before it finishes. Nothing of the next job is told before the album
// before it has ended.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/DoubanParser.h"
#include "engine/DownloadSettings.h"
#include "engine/PagePrefetch.h"

namespace fenk {

// One album to download.
struct AlbumJob {
  uint64_t id = 0;  // given by the worker when the job is added
  std::u16string address;
  // Taken by the driver just before the walk; none: the driver as it is (tests set it up).
  std::optional<DownloadSettings> settings;
  // Names other albums of the catalogue have: an album with such a title is named "title (ID)".
  std::vector<std::u16string> takenNames;
  // An album of the catalogue checked for new photos; none: an ordinary download.
  std::optional<CqDoubanParser::UpdateTarget> update;
};

class AlbumWorker {
 public:
  AlbumWorker();
  // Stops every job, cuts the transfers in flight short and joins the thread.
  ~AlbumWorker();
  AlbumWorker(const AlbumWorker&) = delete;
  AlbumWorker& operator=(const AlbumWorker&) = delete;

  // Queues `job` behind those waiting and gives its id (never 0); 0 when the thread could not be
  // made, or the worker is closing: the job never runs and never ends.
  uint64_t Add(AlbumJob job);
  // Stops the job `id`: the one being walked ends at once, its transfers in flight cut and
  // nothing new started; a waiting one ends as stopped without a walk when its turn comes. A job
  // that has ended (or was never given) is left alone. Never waits. Any thread.
  void Stop(uint64_t id);
  // Stops every job, the one being walked and those waiting. Any thread.
  void StopAll();
  // Cuts the transfers of the job being walked short, for an owner that will not wait for
  // them. Any thread.
  void Abort();
  // Waits up to `timeoutMs` (kInfinite: no limit) until no job is being walked or waiting.
  bool WaitUntilIdle(uint32_t timeoutMs);
  // No job is being walked or waiting.
  bool IsIdle();
  // The job being walked; 0 when none is.
  uint64_t CurrentJob();
  // Stops every job, cuts the transfers in flight short and joins the thread; no job is taken
  // after it.
  void Close();

  // The driver, for its notification target and its test seams. Its settings are the jobs'
  // to set while a job runs.
  CqDoubanParser& Parser() { return m_parser; }

 private:
  void ThreadLoop();
  // Asks for the first page of the job waiting next, when it may go now (see above).
  void PrefetchNext(const AlbumJob& current, TransferThreads& threads);
  // The page asked for ahead for `job`, taken from the worker; null when there is none.
  std::shared_ptr<PagePrefetch> TakePrefetch(uint64_t job);
  // A waiting job stopped before its turn (m_mutex held).
  bool IsStoppedWaiting(uint64_t id) const;
  // Runs one job on the worker's thread and posts its end.
  void RunJob(const AlbumJob& job);
  bool StopAsked();

  CqDoubanParser m_parser;
  std::mutex m_mutex;
  std::condition_variable m_changed;  // a job was added or ended, or the worker closes
  std::deque<AlbumJob> m_waiting;
  std::vector<uint64_t> m_stoppedWaiting;  // waiting jobs that end without a walk
  uint64_t m_nNextId = 1;
  uint64_t m_nCurrent = 0;
  bool m_bStopCurrent = false;
  bool m_bClosing = false;
  std::shared_ptr<PagePrefetch> m_pPrefetch;  // the next job's first page, asked for ahead
  std::thread m_thread;                       // last: it runs on everything above
};

}  // namespace fenk
