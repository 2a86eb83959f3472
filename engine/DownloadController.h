// The downloads of either front end: the controller keeps the album jobs (the one the worker
// walks and those waiting behind it), gives each its settings, stops them, reads the worker's
// reports and stores each album in the catalogue when its job ends. A front end hands it
// addresses and renders what it reports.
//
// Threads: the engine posts to the target the front end supplies, which carries each
// notification to the front end's own thread; there the front end hands it back to Handle. Every
// call and every report happens on that one thread, and none of them waits for a download (a
// stop only marks the job, which the worker ends on its own thread) but Shutdown.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/AlbumInfo.h"
#include "catalogue/AlbumManager.h"
#include "engine/AlbumWorker.h"
#include "engine/DownloadEvent.h"
#include "engine/DownloadSettings.h"

namespace fenk {

// What an album came to, told when its job has ended.
struct AlbumResult {
  uint64_t job = 0;        // the job it ended
  std::u16string address;  // as the worker took it
  std::u16string title;    // the title that named the folder; empty without a folder
  std::u16string folder;
  std::vector<std::u16string> pages;  // every page begun, in order
  AlbumCounts counts;
  AlbumEnd end = AlbumEnd::Complete;
  bool invalidAddress = false;  // the address is of no album kind
  // The album is in the catalogue, and the catalogue file was saved with it.
  bool recorded = false;
  const AlbumInfo* added = nullptr;  // the catalogue's new entry, null when none was added
  const AlbumInfo* entry = nullptr;  // the catalogue's entry of the album, new or not
  // Set when the catalogue could not be saved: the album is not recorded in the file.
  std::optional<CAlbumManager::SaveFailure> saveFailure;

  // Every page walked and every photo found is in the folder.
  bool Complete() const { return end == AlbumEnd::Complete && counts.found > 0; }
};

// The front end's side: it renders what the controller reports, on the front end's thread.
class DownloadObserver {
 public:
  virtual ~DownloadObserver();

  // Every event of a download in order. Each job ends with its AlbumEnded (also one stopped
  // before its walk began: stopped, no photos); after the last job, Stopped says the download
  // is over.
  virtual void OnEvent(const DownloadEvent& event) = 0;
  // The album's job has ended and the album is in the catalogue when its record has photos.
  // Follows the event that ended it.
  virtual void OnAlbumEnded(const AlbumResult& result) = 0;
  // The last job has ended and no other waits: the download is over.
  virtual void OnDownloadOver() {}
};

class DownloadController {
 public:
  // Idle: no job; Downloading: a job is being walked, and others may wait behind it.
  enum class State { Idle, Downloading };
  // NoAddress: the text held no address (nothing but blanks or a scheme).
  enum class StartResult { Started, Busy, NoThread, NoAddress };

  // An album job as the controller keeps it.
  struct Job {
    uint64_t id = 0;
    std::u16string address;  // tidied, as the worker takes it
  };

  // The engine's notifications go to `ownerThread`; `catalogue` and `observer` must outlive
  // the controller.
  DownloadController(CAlbumManager& catalogue, NotifyTargetPtr ownerThread,
                     DownloadObserver& observer);
  // Shuts down, waiting for the jobs as long as it takes.
  ~DownloadController();
  DownloadController(const DownloadController&) = delete;
  DownloadController& operator=(const DownloadController&) = delete;

  // A start now would be refused: a job has not yet reported its end.
  bool Busy() const { return !m_jobs.empty(); }
  // Downloads `address` as Enqueue does, unless Busy.
  StartResult Start(std::u16string_view address, const DownloadSettings& settings);
  // A job for `address`, as a user typed or pasted it: tidied (TidyAlbumAddress) and cut to 1023
  // units. It waits behind the jobs there are, then downloads with `settings`. A storage folder
  // that does not exist leaves the one of the download before, unless it is the catalogue's
  // default storage folder of an installed program: that one is made. Photos the album's folder
  // has whole already are not fetched again unless `settings` asks for every photo; an album
  // whose title another catalogue album has for its name is named "title (ID)".
  StartResult Enqueue(std::u16string_view address, const DownloadSettings& settings);
  // The job being walked (or about to be); null when there is none.
  const Job* CurrentJob() const { return m_jobs.empty() ? nullptr : &m_jobs.front(); }
  // The job queued last (the one being walked when none waits); null when there is none.
  const Job* LastJob() const { return m_jobs.empty() ? nullptr : &m_jobs.back(); }
  // The jobs waiting behind it, in order.
  std::vector<Job> WaitingJobs() const;
  // Stops the download: the job being walked ends after its photos in flight, nothing new
  // starts, the album is recorded as far as it came; the jobs waiting end stopped, without a
  // walk. Never waits. Nothing when no job runs.
  void Stop();
  // Cuts the transfers in flight short (for a user who will not wait for them). Any thread.
  void Abort();
  // One notification of the engine, on the front end's thread.
  void Handle(const Notification& notification);
  // The front end goes away: stops every job, waits up to `timeoutMs` for the worker, then cuts
  // the transfers in flight short and joins its thread. Reports still on their way are the
  // front end's to drop.
  void Shutdown(uint32_t timeoutMs);

  State GetState() const { return m_jobs.empty() ? State::Idle : State::Downloading; }
  AlbumWorker& Worker() { return m_worker; }

 private:
  void EndJob(const DownloadEvent& event, const events::AlbumEnded& ended);
  // The album's result; the album is stored in the catalogue when its record has photos.
  AlbumResult Record(const events::AlbumEnded& ended);

  CAlbumManager& m_catalogue;
  DownloadObserver& m_observer;
  std::deque<Job> m_jobs;  // the one walked first, then those waiting, as the worker has them
  AlbumWorker m_worker;    // last: its thread ends before the books it reports to go
};

}  // namespace fenk
