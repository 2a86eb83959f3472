// One download at a time, for either front end: the controller gives the worker its settings,
// starts and stops it, reads its reports, keeps the record of the album being downloaded and
// stores the album in the catalogue when its walk ends. A front end hands it addresses and
// renders what it reports.
//
// Threads: the engine posts to the target the front end supplies, which carries each
// notification to the front end's own thread; there the front end hands it back to Handle. Every
// call and every report happens on that one thread, except the stops, which run on short-lived
// threads of the controller's so that the front end never waits for a download.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/AlbumInfo.h"
#include "catalogue/AlbumManager.h"
#include "catalogue/ProgramSettings.h"
#include "engine/DoubanThread.h"
#include "engine/DownloadEvent.h"
#include "engine/DownloadRun.h"
#include "engine/StoppingThreads.h"
#include "platform/SecretMemory.h"

namespace fenk {

// What one download is given: where albums go, how many transfers at once, and the proxy.
struct DownloadSettings {
  std::u16string storageFolder;
  int parallelDownloads = kDefaultParallelDownloads;
  bool useProxy = false;  // false: a direct connection
  std::u16string proxyServer;
  std::u16string proxyUser;
  std::u16string proxyPassword;
  bool fetchAll = false;      // fetch every photo again, also those the album folder has
  bool rawPhotos = false;     // the image hosts' original size first, the large one otherwise
  std::u16string cookieFile;  // a cookies file (Netscape format) read, never written; empty: none
  std::u16string userAgent;   // empty: the default one
  bool update = false;  // an album of the catalogue checked for new photos: its folder must exist

  DownloadSettings() = default;
  DownloadSettings(const DownloadSettings&) = default;
  DownloadSettings& operator=(const DownloadSettings&) = default;
  // The password goes with the settings that carried it.
  ~DownloadSettings() { WipeText(proxyPassword); }
};

// The stored settings as a download takes them.
DownloadSettings DownloadSettingsOf(const ProgramSettings& settings);

// What an album came to, told when its walk has ended.
struct AlbumResult {
  std::u16string address;  // as the worker took it
  std::u16string title;    // the title that named the folder; empty without a folder
  std::u16string folder;
  std::vector<std::u16string> pages;  // every page done, in order
  AlbumCounts counts;
  AlbumEnd end = AlbumEnd::Complete;
  bool invalidAddress = false;
  bool pageFailed = false;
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

  // Every event of a download in order. A stop report that belongs to a download already over
  // is left out; one that comes before the album's walk ended is told as a stop with no photos.
  virtual void OnEvent(const DownloadEvent& event) = 0;
  // The album's walk has ended and the album is in the catalogue when it had photos. Follows
  // the event that ended it.
  virtual void OnAlbumEnded(const AlbumResult& result) = 0;
  // The worker has stopped after the album: the download is over.
  virtual void OnDownloadOver() {}
};

class DownloadController {
 public:
  // Idle: no download; Downloading: its album is being walked; Finishing: the album has ended
  // and the worker's stop has yet to report.
  enum class State { Idle, Downloading, Finishing };
  // NoAddress: the text held no address (nothing but blanks or a scheme).
  enum class StartResult { Started, Busy, NoThread, NoAddress };

  // The engine's notifications go to `ownerThread`; `catalogue` and `observer` must outlive
  // the controller.
  DownloadController(CAlbumManager& catalogue, NotifyTargetPtr ownerThread,
                     DownloadObserver& observer);
  // Stops the worker, waiting for it as long as it takes.
  ~DownloadController();
  DownloadController(const DownloadController&) = delete;
  DownloadController& operator=(const DownloadController&) = delete;

  // A start now would be refused: the worker runs, or the album of a download whose stop was
  // asked for has not yet ended.
  bool Busy();
  // Downloads `address`, as a user typed or pasted it: tidied (TidyAlbumAddress) and cut to 1023
  // units; `address` of the result is the address downloaded. With `settings`. A storage folder
  // that does not exist leaves the one of the download before, unless it is the catalogue's default
  // storage folder of an installed program: that one is made. Photos the album's folder has whole
  // already are not fetched again unless `settings` asks for every photo; an album whose title
  // another catalogue album has for its name is named "title (ID)".
  StartResult Start(std::u16string_view address, const DownloadSettings& settings);
  // Asks the worker to stop on a thread of its own: the photos in flight end, nothing new
  // starts, the album is recorded as far as it came. Nothing when no download runs.
  void Stop();
  // Cuts the transfers in flight short (for a user who will not wait for them). Any thread.
  void Abort();
  // One notification of the engine, on the front end's thread.
  void Handle(const Notification& notification);
  // The front end goes away: stops the worker, waiting up to `timeoutMs` before cutting the
  // transfers in flight short, and joins every stopping thread.
  void Shutdown(uint32_t timeoutMs);

  State GetState() const;
  // The record of the album being downloaded; null when none is.
  const AlbumInfo* PendingAlbum() const { return m_pPendingAlbum.get(); }
  CqDoubanThread& Worker() { return m_worker; }

 private:
  void Configure(const DownloadSettings& settings);
  void Note(const DownloadEvent& event);
  void Finish(uint32_t finishWord, const DownloadEvent& event);
  void EndAlbum(const AlbumCounts& counts, AlbumEnd end);
  void StopOnOwnThread();

  CAlbumManager& m_catalogue;
  DownloadObserver& m_observer;
  CqDoubanThread m_worker;
  CDownloadRun m_run;
  std::unique_ptr<AlbumInfo> m_pPendingAlbum;
  AlbumResult m_result;  // of the download in progress, filled as its events come
  // Declared last: its threads use the worker, so they are joined before it goes.
  CStoppingThreads m_stoppingThreads;
};

}  // namespace fenk
