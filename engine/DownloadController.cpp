#include "engine/DownloadController.h"

#include "catalogue/AlbumManager.h"
#include "engine/AlbumAddress.h"
#include "engine/AlbumRecord.h"
#include "engine/CatalogueUpdate.h"
#include "engine/Notifications.h"
#include "engine/TagUrl.h"
#include "platform/Overloaded.h"
#include "platform/TextConvert.h"
#include "platform/Trace.h"

namespace fenk {

DownloadSettings DownloadSettingsOf(const ProgramSettings& settings) {
  DownloadSettings download;
  download.storageFolder = settings.StorageFolder;
  download.parallelDownloads = settings.ParallelDownloads;
  download.useProxy = settings.ProxyEnabled;
  download.proxyServer = settings.ProxyServer;
  download.proxyUser = settings.ProxyUser;
  download.proxyPassword = settings.ProxyPassword;
  download.rawPhotos = settings.RawPhotos;
  download.cookieFile = settings.CookieFile;
  download.userAgent = settings.UserAgent;
  return download;
}

DownloadObserver::~DownloadObserver() = default;

namespace {

bool HasRecordedPhotos(const std::u16string& folder) {
  if (folder.empty()) {
    return false;
  }
  const std::optional<AlbumRecord> record = LoadAlbumRecord(Utf16ToUtf8(folder));
  return record && !record->photos.empty();
}

}  // namespace

DownloadController::DownloadController(CAlbumManager& catalogue, NotifyTargetPtr ownerThread,
                                       DownloadObserver& observer)
    : m_catalogue(catalogue), m_observer(observer) {
  m_worker.Parser().SetNotifyTarget(std::move(ownerThread));
}

DownloadController::~DownloadController() { Shutdown(kInfinite); }

bool DownloadController::Busy() { return m_run.RefusesStart(m_worker.IsStopped() == 0); }

DownloadController::StartResult DownloadController::Start(std::u16string_view address,
                                                          const DownloadSettings& settings) {
  if (Busy()) {
    return StartResult::Busy;
  }
  const std::optional<std::u16string> tidy = TidyAlbumAddress(address);
  if (!tidy) {
    return StartResult::NoAddress;
  }
  const tagURL item = tagURL::FromText(*tidy);
  m_pPendingAlbum = std::make_unique<AlbumInfo>();
  m_result = AlbumResult{};
  m_result.address = item.View();
  Configure(settings);
  // The names of other albums: the album of this address (downloaded again) keeps its own.
  const std::u16string addressText(item.View());
  const AlbumInfo* known = m_catalogue.FindByAddress(addressText.c_str());
  std::vector<std::u16string> taken;
  for (const std::unique_ptr<AlbumInfo>& album : m_catalogue.Albums()) {
    if (album.get() != known) {
      taken.push_back(album->Name);
    }
  }
  m_worker.Parser().SetTakenNames(std::move(taken));
  m_worker.Parser().SetUpdate(
      settings.update ? std::optional(UpdateTargetOf(m_catalogue, addressText)) : std::nullopt);
  if (m_worker.Start() != 0) {
    // No thread: nothing would ever end this download, so none begins.
    Trace("DownloadController::Start | m_worker.Start failed\n");
    m_pPendingAlbum.reset();
    return StartResult::NoThread;
  }
  m_run.Begin();
  m_worker.Add(item.View());
  return StartResult::Started;
}

void DownloadController::Configure(const DownloadSettings& settings) {
  CqDoubanParser& parser = m_worker.Parser();
  // An installed program's pictures folder gets its "Fenk" when the first album goes there.
  m_catalogue.MakeDefaultStorageFolder(settings.storageFolder);
  parser.SetStorageFolder(settings.storageFolder.c_str());
  parser.SetParallelDownloads(settings.parallelDownloads);
  parser.SetFetchAll(settings.fetchAll);
  parser.SetRawPhotos(settings.rawPhotos);
  parser.SetCookieFile(settings.cookieFile);
  parser.SetUserAgent(settings.userAgent);
  if (settings.useProxy) {
    parser.SetProxy(settings.proxyServer.c_str(), settings.proxyUser.c_str(),
                    settings.proxyPassword.c_str());
  } else {
    parser.ClearProxy();
  }
}

void DownloadController::Stop() {
  if (m_run.TakeStop(m_worker.IsStopped() == 0)) {
    StopOnOwnThread();
  }
}

void DownloadController::Abort() { m_worker.Parser().AbortTransfers(); }

void DownloadController::StopOnOwnThread() {
  if (!m_stoppingThreads.Launch([this] { m_worker.Stop(kInfinite); })) {
    m_worker.Stop(kInfinite);  // no thread to be had: the front end waits this once
  }
}

void DownloadController::Shutdown(uint32_t timeoutMs) {
  // Past the wait the worker cuts its transfers short: it has ended when Stop returns, and so
  // the stopping threads end promptly too.
  m_worker.Stop(timeoutMs);
  m_stoppingThreads.JoinAll();
}

DownloadController::State DownloadController::GetState() const {
  if (!m_run.IsOpen()) {
    return State::Idle;
  }
  return m_run.AlbumEnded() ? State::Finishing : State::Downloading;
}

void DownloadController::Handle(const Notification& notification) {
  const DownloadEvent* event = EventOf(notification);
  if (event == nullptr) {
    return;
  }
  if (notification.message == WMU_DOWNLOAD_FINISHED) {
    Finish(notification.wParam, *event);
    return;
  }
  Note(*event);
  m_observer.OnEvent(*event);
}

void DownloadController::Note(const DownloadEvent& event) {
  std::visit(Overloaded{
                 [this](const events::InvalidAddress&) { m_result.invalidAddress = true; },
                 [this](const events::PageFailed&) { m_result.pageFailed = true; },
                 [this](const events::AlbumFolder& e) {
                   // Every page says it again; the last one wins.
                   if (m_pPendingAlbum) {
                     m_pPendingAlbum->Name = e.title;
                     m_pPendingAlbum->Folder = e.folder;
                   }
                 },
                 [this](const events::PageDone& e) {
                   if (m_pPendingAlbum) {
                     m_pPendingAlbum->RefURLs.push_back(e.address);
                   }
                 },
                 [](const auto&) {},
             },
             event);
}

void DownloadController::Finish(uint32_t finishWord, const DownloadEvent& event) {
  const bool stopReport = (finishWord & FINISH_FLAG_STOPPED) != 0;
  const bool walkEnded = !m_run.IsOpen() || m_run.AlbumEnded();
  if (!m_run.Finish(finishWord)) {
    return;  // the stop of a download that is over, reported after a new one began
  }
  if (!stopReport) {
    const auto& ended = std::get<events::AlbumEnded>(event);
    m_observer.OnEvent(event);
    EndAlbum(ended.counts, ended.end);
    // Every album ends with the worker stopped; its stop reports here once more.
    Stop();
    return;
  }
  if (!walkEnded) {
    // Stopped before the walk took the address: the report holds an earlier album's counts.
    m_observer.OnEvent(events::Stopped{});
    EndAlbum(AlbumCounts{}, AlbumEnd::Stopped);
  } else {
    m_observer.OnEvent(event);
  }
  m_observer.OnDownloadOver();
}

void DownloadController::EndAlbum(const AlbumCounts& counts, AlbumEnd end) {
  AlbumResult result = std::move(m_result);
  m_result = AlbumResult{};
  result.counts = counts;
  result.end = end;
  std::unique_ptr<AlbumInfo> album = std::move(m_pPendingAlbum);
  if (album) {
    result.title = album->Name;
    result.folder = album->Folder;
    result.pages = album->RefURLs;
    // Every album whose record holds photos goes to the catalogue, also one stopped before any
    // of its pages was done: the folder has its record, and only the catalogue finds it again.
    if (counts.found > 0 || HasRecordedPhotos(album->Folder)) {
      if (album->RefURLs.empty()) {
        album->RefURLs.push_back(result.address);  // resumed from the address it was asked by
      }
      result.added = m_catalogue.RecordDownload(std::move(album));
      result.entry = m_catalogue.FindByAddress(result.address.c_str());
      result.saveFailure = m_catalogue.LastSaveFailure();
      result.recorded = result.entry != nullptr && !result.saveFailure;
    }
  }
  m_observer.OnAlbumEnded(result);
}

}  // namespace fenk
