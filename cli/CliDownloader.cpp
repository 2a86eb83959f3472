#include "cli/CliDownloader.h"

#include <filesystem>
#include <set>

#include "catalogue/AlbumManager.h"
#include "catalogue/PasswordProtection.h"
#include "catalogue/ProgramSettings.h"
#include "cli/JsonEvents.h"
#include "engine/CatalogueUpdate.h"
#include "engine/CollectionAddress.h"
#include "engine/CollectionLister.h"
#include "engine/DownloadSettings.h"
#include "engine/FrontEndTexts.h"
#include "platform/Overloaded.h"
#include "platform/SecretMemory.h"
#include "platform/TextConvert.h"

namespace fenk {

CliDownloader::CliDownloader(const CliOptions& options, const std::u16string& proxyPassword,
                             CAlbumManager& catalogue, ProgramSettings& settings,
                             ConsoleReporter& reporter)
    : m_options(options),
      m_proxyPassword(proxyPassword),
      m_settings(settings),
      m_reporter(reporter),
      m_catalogue(catalogue),
      m_controller(catalogue, m_queue, *this) {
  // A save that waits for another program's is said, and Ctrl+C or SIGTERM end the wait.
  LockWait wait;
  wait.stopAsked = [this] { return Stopping(); };
  wait.waiting = [this] { OnEvent(events::CatalogueWait{}); };
  m_catalogue.SetLockWait(std::move(wait));
}

CliDownloader::~CliDownloader() { m_catalogue.SetLockWait({}); }

void CliDownloader::Interrupt() {
  if (m_nInterrupts.fetch_add(1) > 0) {
    m_controller.Abort();
    m_collectionPages.AbortTransfers();
  }
  m_queue->Wake();
}

bool CliDownloader::Stopping() const { return m_nInterrupts.load() > 0 || m_reporter.OutputLost(); }

DownloadSettings CliDownloader::Settings() const {
  DownloadSettings settings = DownloadSettingsOf(m_settings);
  if (m_options.storage) {
    // Made absolute: the catalogue keeps album folders that any working folder finds again.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(*m_options.storage, error);
    settings.storageFolder =
        Utf8ToUtf16(error ? *m_options.storage : absolute.lexically_normal().string());
  }
  if (m_options.jobs) {
    settings.parallelDownloads = *m_options.jobs;
  }
  settings.fetchAll = m_options.force;
  settings.rawPhotos = settings.rawPhotos || m_options.raw;
  if (m_options.cookies) {
    settings.cookieFile = Utf8ToUtf16(*m_options.cookies);
  }
  if (m_options.userAgent) {
    settings.userAgent = Utf8ToUtf16(*m_options.userAgent);
  }
  if (m_options.noProxy) {
    settings.useProxy = false;
  } else if (m_options.proxy) {
    // The password only ever comes from the environment: a command line is visible to all.
    settings.useProxy = true;
    settings.proxyServer = Utf8ToUtf16(*m_options.proxy);
    settings.proxyUser = Utf8ToUtf16(m_options.proxyUser.value_or(""));
    WipeText(settings.proxyPassword);
    settings.proxyPassword = m_proxyPassword;
  }
  return settings;
}

int CliDownloader::Run() {
  if (m_settings.ProxyEnabled && !m_settings.UnreadablePassword.empty() && !m_options.proxy &&
      !m_options.noProxy) {
    m_reporter.Error(Utf16ToUtf8(kUnreadablePasswordLine));
  }
  if (m_settings.PasswordReadInClear && !CanProtectPasswords()) {
    m_reporter.Warning(Utf16ToUtf8(kClearPasswordKeptLine));
  }
  bool allGood = true;
  // One address, or several: a run of several, of a collection or an update ends with the
  // queue's line.
  const std::vector<std::string> addresses = Addresses();
  bool queue = addresses.size() > 1 || m_options.input.has_value() || m_options.update;
  QueueCounts counts;
  std::set<std::string> queued;  // an album named twice (by itself and by a collection) goes once
  for (size_t a = 0; a < addresses.size(); ++a) {
    const std::string& address = addresses[a];
    if (Stopping()) {
      // The albums given that a stop kept from starting did not end complete either (the albums
      // of a collection not listed yet are not known).
      for (size_t rest = a; rest < addresses.size(); ++rest) {
        if (ClassifyCollectionAddress(AnsiToWide(addresses[rest])) == CollectionKind::None &&
            queued.insert(addresses[rest]).second) {
          ++counts.albums;
          ++counts.incomplete;
        }
      }
      break;
    }
    std::vector<std::string> albums{address};
    if (ClassifyCollectionAddress(AnsiToWide(address)) != CollectionKind::None) {
      queue = true;
      bool listed = true;
      albums = ListCollection(address, listed);
      // A collection that leads to no album is not what was asked for either.
      allGood = listed && !albums.empty() && allGood;
    }
    std::erase_if(albums,
                  [&queued](const std::string& album) { return !queued.insert(album).second; });
    for (size_t i = 0; i < albums.size(); ++i) {
      if (Stopping()) {
        // Those a stop kept from starting are queued albums that did not end complete.
        counts.albums += static_cast<int>(albums.size() - i);
        counts.incomplete += static_cast<int>(albums.size() - i);
        break;
      }
      // The album after it, when it is known without a request: the next of the list, or the
      // next address given when that is an album not downloaded in this run yet.
      std::optional<std::string> next;
      if (i + 1 < albums.size()) {
        next = albums[i + 1];
      } else if (a + 1 < addresses.size() &&
                 ClassifyCollectionAddress(AnsiToWide(addresses[a + 1])) == CollectionKind::None &&
                 !queued.contains(addresses[a + 1])) {
        next = addresses[a + 1];
      }
      const bool complete = DownloadAlbum(albums[i], next);
      allGood = complete && allGood;
      ++counts.albums;
      ++(complete ? counts.complete : counts.incomplete);
      counts.newPhotos += m_result ? m_result->counts.saved : 0;
    }
  }
  if (m_ahead) {
    counts.newPhotos += StopAlbumAhead();
  }
  m_reporter.ClearProgress();
  if (queue) {
    if (m_options.json) {
      m_reporter.Json(JsonLine({{"type", "queue_ended"},
                                {"albums", counts.albums},
                                {"complete", counts.complete},
                                {"incomplete", counts.incomplete},
                                {"new_photos", counts.newPhotos}}));
    } else {
      m_reporter.Line(QueueEndLine(counts), true);
    }
  }
  if (Stopping()) {
    return 130;
  }
  return allGood ? 0 : 1;
}

std::vector<std::string> CliDownloader::Addresses() const {
  if (!m_options.update || !m_options.addresses.empty()) {
    return m_options.addresses;
  }
  std::vector<std::string> addresses;
  for (const std::u16string& address : UpdateAddresses(m_catalogue)) {
    addresses.push_back(WideToAnsi(address));
  }
  return addresses;
}

std::vector<std::string> CliDownloader::ListCollection(const std::string& address, bool& listed) {
  DownloadSettings settings = Settings();
  ApplySiteAccess(m_collectionPages, settings);
  WipeText(settings.proxyPassword);
  // The pages of a collection are fetched outside an album walk, which is where the cookies of
  // the run are otherwise read.
  m_collectionPages.LoadCookies();
  CollectionLister lister(m_collectionPages);
  const CollectionListing listing = lister.List(AnsiToWide(address), [this] { return Stopping(); });
  listed = !listing.failure;
  std::vector<std::string> albums;
  for (const std::u16string& album : listing.albums) {
    albums.push_back(WideToAnsi(album));
  }
  if (m_options.json) {
    if (listing.failure) {
      m_reporter.Json(JsonLine(EventJson(DownloadEvent{*listing.failure}, {})));
    }
    nlohmann::json pages = nlohmann::json::array();
    for (const std::u16string& page : listing.pages) {
      pages.push_back(Utf16ToUtf8(page));
    }
    m_reporter.Json(JsonLine({{"type", "collection"},
                              {"page", address},
                              {"pages", pages},
                              {"albums", albums},
                              {"complete", !listing.failure && !listing.stopped}}));
  } else {
    for (const EventLine& line : CollectionLines(listing)) {
      m_reporter.Line(line.text, line.kind != EventLine::Kind::Progress);
    }
  }
  return albums;
}

uint64_t CliDownloader::Enqueue(const std::string& address, bool sayWhy) {
  DownloadSettings settings = Settings();
  // An album of the catalogue is checked for new photos in its own folder; one the catalogue does
  // not have yet (a collection's new album) is downloaded as any other.
  settings.update =
      m_options.update && !UpdateTargetOf(m_catalogue, AnsiToWide(address)).folder.empty();
  const DownloadController::StartResult started =
      m_controller.Enqueue(AnsiToWide(address), settings);
  WipeText(settings.proxyPassword);  // the worker has its own copy
  if (started == DownloadController::StartResult::Started) {
    return m_controller.LastJob()->id;
  }
  if (!sayWhy) {
    return 0;
  }
  if (started == DownloadController::StartResult::NoAddress) {
    m_reporter.Error(Utf16ToUtf8(EnterAddressLine()));
  } else {
    m_reporter.Error("cannot start the download thread");
  }
  return 0;
}

bool CliDownloader::DownloadAlbum(const std::string& address,
                                  const std::optional<std::string>& next) {
  m_result.reset();
  m_reporter.AlbumStarted();
  uint64_t job = 0;
  if (m_ahead && m_ahead->address == address) {
    job = m_ahead->job;  // queued behind the album before: its notifications may be here already
  } else {
    m_queue->Clear();
    job = Enqueue(address, true);
    if (job == 0) {
      return false;
    }
  }
  m_ahead.reset();
  if (next && !Stopping()) {
    if (const uint64_t ahead = Enqueue(*next, false); ahead != 0) {
      m_ahead = Ahead{*next, ahead};
    }
  }
  bool stopAsked = false;
  while (!(m_result && m_result->job == job) &&
         m_controller.GetState() != DownloadController::State::Idle) {
    if (Stopping() && !stopAsked) {
      stopAsked = true;
      // Like the stop button: the worker stops on another thread while this one goes on
      // showing what arrives, up to the album's end. Output that has nowhere to go (the reader
      // of a pipe is gone) stops the same way, so what was saved is still recorded.
      m_controller.Stop();
    }
    if (std::optional<Notification> notification = m_queue->Pop(std::chrono::milliseconds(200))) {
      m_controller.Handle(*notification);
    } else {
      m_reporter.Refresh();  // a new width, a speed that fell while nothing arrived
    }
  }
  return m_result && m_result->Complete() && !m_bSaveFailed;
}

int CliDownloader::StopAlbumAhead() {
  m_nUntoldJob = m_ahead->job;
  m_ahead.reset();
  m_result.reset();
  m_controller.Stop();
  while (m_controller.GetState() != DownloadController::State::Idle) {
    if (std::optional<Notification> notification = m_queue->Pop(std::chrono::milliseconds(200))) {
      m_controller.Handle(*notification);
    }
  }
  m_nUntoldJob = 0;
  return m_result ? m_result->counts.saved : 0;
}

bool CliDownloader::Untold(const std::vector<std::u16string>& pages, uint64_t job) const {
  return job != 0 && job == m_nUntoldJob && pages.empty();
}

void CliDownloader::OnEvent(const DownloadEvent& event) {
  if (const auto* ended = std::get_if<events::AlbumEnded>(&event);
      ended != nullptr && Untold(ended->pages, ended->job)) {
    return;
  }
  if (m_options.json) {
    m_reporter.Json(JsonLine(EventJson(event, Worker().Parser().StorageFolder())));
  } else {
    for (const EventLine& line : EventLines(event)) {
      m_reporter.Line(line.text, line.kind != EventLine::Kind::Progress);
    }
  }
  std::visit(Overloaded{
                 [this](const events::AlbumTitle& e) { m_reporter.Title(e.title); },
                 [this](const events::PageDone&) { m_reporter.PageDone(); },
                 [this](const events::PhotoSaved& e) { m_reporter.BytesArrived(e.bytes); },
                 [](const auto&) {},
             },
             event);
  if (EndsAPhoto(event)) {
    m_reporter.PhotoDone();
  }
}

void CliDownloader::OnAlbumEnded(const AlbumResult& result) {
  m_result = result;
  if (Untold(result.pages, result.job)) {
    return;
  }
  if (result.saveFailure) {
    m_bSaveFailed = true;
    m_reporter.Warning(Utf16ToUtf8(CatalogueSaveFailureLine(
        result.saveFailure->file, result.saveFailure->reason, result.saveFailure->diskFull)));
  }
  if (m_options.json) {
    m_reporter.Json(JsonLine(AlbumJson(result, Worker().Parser().StorageFolder())));
  }
}

}  // namespace fenk
