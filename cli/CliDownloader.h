// Downloads albums from the command line exactly as the window's start command does, and keeps
// the catalogue as the window's finish does.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "catalogue/AlbumInfo.h"
#include "cli/CliOptions.h"
#include "cli/ConsoleReporter.h"
#include "cli/NotificationQueue.h"
#include "engine/DoubanThread.h"

namespace fenk {

class CAlbumManager;
struct ProgramSettings;

class CliDownloader {
 public:
  CliDownloader(const CliOptions& options, CAlbumManager& catalogue, ProgramSettings& settings,
                ConsoleReporter& reporter);
  ~CliDownloader();

  // Downloads every address in turn; gives the exit status.
  int Run();

  // From the signal thread: the first call stops like the stop button (the photos in flight
  // finish, the album is recorded); a second one also cuts the transfers in flight.
  void Interrupt();

  // The worker, for tests that shorten its time-outs.
  CqDoubanThread& Worker() { return m_worker; }

 private:
  enum class Outcome { Photos, Failed };

  Outcome DownloadAlbum(const std::string& address);
  // Handles one notification; true when it ends the album.
  bool Handle(const Notification& notification, Outcome& outcome);
  void FinishAlbum(uint32_t finishWord);
  void ConfigureParser();

  const CliOptions& m_options;
  CAlbumManager& m_catalogue;
  ProgramSettings& m_settings;
  ConsoleReporter& m_reporter;
  std::shared_ptr<NotificationQueue> m_queue = std::make_shared<NotificationQueue>();
  CqDoubanThread m_worker;
  std::unique_ptr<AlbumInfo> m_pPendingAlbum;
  std::atomic<int> m_nInterrupts{0};
  std::thread m_stopper;
};

}  // namespace fenk
