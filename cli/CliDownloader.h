// Downloads albums from the command line through the same download controller as the window,
// and prints what it reports: the download information lines, or with --json one JSON object
// for every event.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/ConsoleReporter.h"
#include "cli/NotificationQueue.h"
#include "engine/DoubanParser.h"
#include "engine/DownloadController.h"
#include "engine/QueueCounts.h"

namespace fenk {

class CAlbumManager;
struct ProgramSettings;

class CliDownloader : private DownloadObserver {
 public:
  // `proxyPassword` goes with the proxy of the options; the caller keeps it alive.
  CliDownloader(const CliOptions& options, const std::u16string& proxyPassword,
                CAlbumManager& catalogue, ProgramSettings& settings, ConsoleReporter& reporter);
  ~CliDownloader() override;

  // Downloads every address in turn, a collection's albums in its place; gives the exit status.
  int Run();

  // From the signal thread: the first call stops like the stop button (the photos in flight
  // finish, the album is recorded); a second one also cuts the transfers in flight.
  void Interrupt();
  // Whether the run is to end early: interrupted, or its output has nowhere to go.
  bool Stopping() const;

  // The worker, for tests that shorten its time-outs.
  AlbumWorker& Worker() { return m_controller.Worker(); }

 private:
  // Whether the album is complete: every page walked, every photo in its folder. `next`, the
  // album the run downloads after it, is queued behind it at once, so that the worker can ask
  // for its first page as soon as this album has nothing more to ask of the site.
  bool DownloadAlbum(const std::string& address, const std::optional<std::string>& next);
  // A stop came with an album queued behind the last one downloaded: that album is stopped too,
  // and, when it had begun, told and recorded as any album; one that never began is not told.
  // The photos it saved.
  int StopAlbumAhead();
  // The end of the album StopAlbumAhead stops, when it never began (no page of it was done).
  bool Untold(const std::vector<std::u16string>& pages, uint64_t job) const;
  // Queues `address` behind the jobs there are, with this run's settings; its job, or 0 (and,
  // with `sayWhy`, a line saying why) when it cannot be queued.
  uint64_t Enqueue(const std::string& address, bool sayWhy);
  // The addresses of the run: those given, or with --update alone every album of the catalogue.
  std::vector<std::string> Addresses() const;
  // The albums a collection address lists, its lines said; `listed` is false when a page of it
  // could not be had.
  std::vector<std::string> ListCollection(const std::string& address, bool& listed);
  // The stored settings with this run's options over them.
  DownloadSettings Settings() const;

  void OnEvent(const DownloadEvent& event) override;
  void OnAlbumEnded(const AlbumResult& result) override;

  const CliOptions& m_options;
  const std::u16string& m_proxyPassword;
  const ProgramSettings& m_settings;
  ConsoleReporter& m_reporter;
  CAlbumManager& m_catalogue;
  std::shared_ptr<NotificationQueue> m_queue = std::make_shared<NotificationQueue>();
  std::atomic<int> m_nInterrupts{0};
  std::optional<AlbumResult> m_result;  // of the album downloaded last
  // The album queued behind the one downloading, and its job.
  struct Ahead {
    std::string address;
    uint64_t job = 0;
  };
  std::optional<Ahead> m_ahead;
  uint64_t m_nUntoldJob = 0;   // see StopAlbumAhead
  bool m_bSaveFailed = false;  // the catalogue could not be saved
  // Fetches the pages of collections, with the settings of the albums' own pages.
  CqDoubanParser m_collectionPages;
  // Declared last: it stops the worker before the members it reports to go.
  DownloadController m_controller;
};

}  // namespace fenk
