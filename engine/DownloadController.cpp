#include "engine/DownloadController.h"

#include "catalogue/AlbumManager.h"
#include "engine/AlbumAddress.h"
#include "engine/CatalogueUpdate.h"
#include "engine/Notifications.h"
#include "platform/Trace.h"

namespace fenk {

DownloadObserver::~DownloadObserver() = default;

DownloadController::DownloadController(CAlbumManager& catalogue, NotifyTargetPtr ownerThread,
                                       DownloadObserver& observer)
    : m_catalogue(catalogue), m_observer(observer) {
  m_worker.Parser().SetNotifyTarget(std::move(ownerThread));
}

DownloadController::~DownloadController() { Shutdown(kInfinite); }

DownloadController::StartResult DownloadController::Start(std::u16string_view address,
                                                          const DownloadSettings& settings) {
  if (Busy()) {
    return StartResult::Busy;
  }
  return Enqueue(address, settings);
}

DownloadController::StartResult DownloadController::Enqueue(std::u16string_view address,
                                                            const DownloadSettings& settings) {
  const std::optional<std::u16string> tidy = TidyAlbumAddress(address);
  if (!tidy) {
    return StartResult::NoAddress;
  }
  AlbumJob job;
  job.address = CutToCapacity(*tidy, kPageAddressCapacity);
  // An installed program's pictures folder gets its "Fenk" when the first album goes there.
  m_catalogue.MakeDefaultStorageFolder(settings.storageFolder);
  job.settings = settings;
  // The names of other albums: the album of this address (downloaded again) keeps its own.
  const AlbumInfo* known = m_catalogue.FindByAddress(job.address.c_str());
  for (const std::unique_ptr<AlbumInfo>& album : m_catalogue.Albums()) {
    if (album.get() != known) {
      job.takenNames.push_back(album->Name);
    }
  }
  if (settings.update) {
    job.update = UpdateTargetOf(m_catalogue, job.address);
  }
  Job kept{0, job.address};
  kept.id = m_worker.Add(std::move(job));
  if (kept.id == 0) {
    // No thread: nothing would ever end this job, so none begins.
    Trace("DownloadController::Enqueue | the worker took no job\n");
    return StartResult::NoThread;
  }
  m_jobs.push_back(std::move(kept));
  return StartResult::Started;
}

std::vector<DownloadController::Job> DownloadController::WaitingJobs() const {
  if (m_jobs.size() < 2) {
    return {};
  }
  return std::vector<Job>(m_jobs.begin() + 1, m_jobs.end());
}

void DownloadController::Stop() {
  for (const Job& job : m_jobs) {
    m_worker.Stop(job.id);
  }
}

void DownloadController::Abort() { m_worker.Abort(); }

void DownloadController::Shutdown(uint32_t timeoutMs) {
  m_worker.StopAll();
  if (!m_worker.WaitUntilIdle(timeoutMs)) {
    // The user will not wait for the photos in flight: they are cut, and the walk ends at once.
    m_worker.Abort();
  }
  m_worker.Close();
}

void DownloadController::Handle(const Notification& notification) {
  const DownloadEvent* event = EventOf(notification);
  if (event == nullptr) {
    return;
  }
  if (const auto* ended = std::get_if<events::AlbumEnded>(event)) {
    EndJob(*event, *ended);
    return;
  }
  m_observer.OnEvent(*event);
}

void DownloadController::EndJob(const DownloadEvent& event, const events::AlbumEnded& ended) {
  // The worker ends its jobs in the order they were given, each once.
  if (m_jobs.empty() || m_jobs.front().id != ended.job) {
    Trace("DownloadController::EndJob | the end of a job this controller does not wait for\n");
    return;
  }
  m_jobs.pop_front();
  m_observer.OnEvent(event);
  m_observer.OnAlbumEnded(Record(ended));
  if (m_jobs.empty()) {
    m_observer.OnEvent(events::Stopped{ended.counts});
    m_observer.OnDownloadOver();
  }
}

AlbumResult DownloadController::Record(const events::AlbumEnded& ended) {
  AlbumResult result;
  result.job = ended.job;
  result.address = ended.address;
  result.title = ended.title;
  result.folder = ended.folder;
  result.pages = ended.pages;
  result.counts = ended.counts;
  result.end = ended.end;
  result.invalidAddress = ended.invalidAddress;
  // Every album whose record holds photos goes to the catalogue, also one stopped before any
  // of its pages was done: the folder has its record, and only the catalogue finds it again.
  if (!ended.folder.empty() && (ended.counts.found > 0 || ended.recordHasPhotos)) {
    auto album = std::make_unique<AlbumInfo>();
    album->Name = ended.title;
    album->Folder = ended.folder;
    album->RefURLs = ended.pages;
    if (album->RefURLs.empty()) {
      album->RefURLs.push_back(ended.address);  // resumed from the address it was asked by
    }
    result.added = m_catalogue.RecordDownload(std::move(album));
    result.entry = m_catalogue.FindByAddress(result.address.c_str());
    result.saveFailure = m_catalogue.LastSaveFailure();
    result.recorded = result.entry != nullptr && !result.saveFailure;
  }
  return result;
}

}  // namespace fenk
