#include "cli/CliDownloader.h"

#include <cstdlib>
#include <thread>

#include "catalogue/AlbumManager.h"
#include "catalogue/ProgramSettings.h"
#include "engine/DoubanParser.h"
#include "engine/FrontEndTexts.h"
#include "engine/Notifications.h"
#include "engine/TagUrl.h"
#include "platform/TextConvert.h"

namespace fenk {

// The stored setting and the engine bring a count into the same range.
static_assert(kMinParallelDownloads == kMinParallelPhotos &&
              kMaxParallelDownloads == kMaxParallelPhotos &&
              kDefaultParallelDownloads == kDefaultParallelPhotos);

CliDownloader::CliDownloader(const CliOptions& options, CAlbumManager& catalogue,
                             ProgramSettings& settings, ConsoleReporter& reporter)
    : m_options(options), m_catalogue(catalogue), m_settings(settings), m_reporter(reporter) {
  m_worker.Parser().SetNotifyTarget(m_queue);
}

CliDownloader::~CliDownloader() { m_worker.Stop(kInfinite); }

void CliDownloader::Interrupt() {
  if (m_nInterrupts.fetch_add(1) > 0) {
    m_worker.Parser().AbortTransfers();
  }
  m_queue->Wake();
}

void CliDownloader::ConfigureParser() {
  CqDoubanParser& parser = m_worker.Parser();
  const std::u16string storage =
      m_options.storage ? Utf8ToUtf16(*m_options.storage) : m_settings.StorageFolder;
  parser.SetStorageFolder(storage.c_str());
  parser.SetParallelDownloads(m_options.jobs.value_or(m_settings.ParallelDownloads));
  if (m_options.noProxy) {
    parser.ClearProxy();
  } else if (m_options.proxy) {
    const char* password = std::getenv("FENK_PROXY_PASSWORD");
    const std::u16string server = Utf8ToUtf16(*m_options.proxy);
    const std::u16string user = Utf8ToUtf16(m_options.proxyUser.value_or(""));
    const std::u16string secret = Utf8ToUtf16(password != nullptr ? password : "");
    parser.SetProxy(server.c_str(), user.c_str(), secret.c_str());
  } else if (m_settings.ProxyEnabled) {
    parser.SetProxy(m_settings.ProxyServer.c_str(), m_settings.ProxyUser.c_str(),
                    m_settings.ProxyPassword.c_str());
  } else {
    parser.ClearProxy();
  }
}

int CliDownloader::Run() {
  bool allGood = true;
  for (const std::string& address : m_options.addresses) {
    if (m_nInterrupts.load() > 0) {
      break;
    }
    allGood = DownloadAlbum(address) == Outcome::Photos && allGood;
  }
  m_reporter.ClearProgress();
  if (m_nInterrupts.load() > 0) {
    return 130;
  }
  return allGood ? 0 : 1;
}

CliDownloader::Outcome CliDownloader::DownloadAlbum(const std::string& address) {
  m_pPendingAlbum = std::make_unique<AlbumInfo>();
  ConfigureParser();
  m_reporter.AlbumStarted();
  m_queue->Clear();
  if (m_worker.Start() != 0) {
    m_reporter.Error("cannot start the download thread");
    return Outcome::Failed;
  }
  // Taken as typed into the address box: at most 1023 units.
  m_worker.Add(tagURL::FromText(AnsiToWide(address)).View());

  Outcome outcome = Outcome::Photos;
  bool stopRequested = false;
  for (;;) {
    if (m_nInterrupts.load() > 0 && !stopRequested) {
      stopRequested = true;
      // Like the stop button: the worker is stopped on another thread while this one goes on
      // showing what arrives, up to the album's finish.
      m_stopper = std::thread([this] { m_worker.Stop(kInfinite); });
    }
    std::optional<Notification> next = m_queue->Pop(std::chrono::milliseconds(200));
    if (next && Handle(*next, outcome)) {
      break;
    }
  }
  if (m_stopper.joinable()) {
    m_stopper.join();
  }
  m_worker.Stop(kInfinite);
  m_queue->Clear();
  return outcome;
}

bool CliDownloader::Handle(const Notification& notification, Outcome& outcome) {
  switch (notification.message) {
    case WMU_DOWNLOAD_LOG:
      if (const std::u16string* line = notification.Text()) {
        const bool failure = IsFailureLine(*line);
        if (IsPageFailureLine(*line)) {
          outcome = Outcome::Failed;
        }
        m_reporter.Line(*line, failure);
        if (IsPhotoLine(*line)) {
          m_reporter.PhotoDone();
        }
      }
      return false;
    case WMU_INVALID_ALBUM_ADDRESS:
      outcome = Outcome::Failed;
      m_reporter.Line(InvalidAddressLine(), true);
      m_reporter.Line(FeedbackLine(), true);
      return false;
    case WMU_ALBUM_TITLE:
      if (const std::u16string* title = notification.Text()) {
        m_reporter.Title(*title);
      }
      return false;
    case WMU_ALBUM_FOLDER:
      if (const AlbumFolderRecord* record = notification.Folder(); record && m_pPendingAlbum) {
        m_pPendingAlbum->Name = record->title;
        m_pPendingAlbum->Folder = record->folder;
      }
      return false;
    case WMU_PAGE_DONE:
      if (const std::u16string* page = notification.Text(); page && m_pPendingAlbum) {
        m_pPendingAlbum->RefURLs.push_back(*page);
      }
      m_reporter.PageDone();
      return false;
    case WMU_DOWNLOAD_FINISHED:
      if ((notification.wParam & FINISH_FLAG_STOPPED) != 0) {
        // Stopped before the walk began: the word holds an earlier album's count.
        outcome = Outcome::Failed;
        m_pPendingAlbum.reset();
        return true;
      }
      if ((notification.wParam & FINISH_FLAG_EMPTY) != 0) {
        outcome = Outcome::Failed;
      }
      FinishAlbum(notification.wParam);
      return true;
    default:
      return false;
  }
}

void CliDownloader::FinishAlbum(uint32_t finishWord) {
  if ((finishWord & FINISH_FLAG_EMPTY) == 0) {
    m_reporter.Line(CompletionLine(finishWord), true);
  }
  std::unique_ptr<AlbumInfo> album = std::move(m_pPendingAlbum);
  if ((finishWord & FINISH_FLAG_EMPTY) != 0 || !album) {
    return;
  }
  m_catalogue.RecordDownload(std::move(album));
}

}  // namespace fenk
