#include "cli/CliDownloader.h"

#include <filesystem>

#include "catalogue/AlbumManager.h"
#include "catalogue/ProgramSettings.h"
#include "cli/JsonEvents.h"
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
      m_controller(catalogue, m_queue, *this) {}

CliDownloader::~CliDownloader() = default;

void CliDownloader::Interrupt() {
  if (m_nInterrupts.fetch_add(1) > 0) {
    m_controller.Abort();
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
  bool allGood = true;
  for (const std::string& address : m_options.addresses) {
    if (Stopping()) {
      break;
    }
    allGood = DownloadAlbum(address) && allGood;
  }
  m_reporter.ClearProgress();
  if (Stopping()) {
    return 130;
  }
  return allGood ? 0 : 1;
}

bool CliDownloader::DownloadAlbum(const std::string& address) {
  m_result.reset();
  m_reporter.AlbumStarted();
  m_queue->Clear();
  DownloadSettings settings = Settings();
  const DownloadController::StartResult started = m_controller.Start(AnsiToWide(address), settings);
  WipeText(settings.proxyPassword);  // the worker has its own copy
  if (started != DownloadController::StartResult::Started) {
    m_reporter.Error("cannot start the download thread");
    return false;
  }
  bool stopAsked = false;
  while (m_controller.GetState() != DownloadController::State::Idle) {
    if (Stopping() && !stopAsked) {
      stopAsked = true;
      // Like the stop button: the worker stops on another thread while this one goes on
      // showing what arrives, up to the album's end. Output that has nowhere to go (the reader
      // of a pipe is gone) stops the same way, so what was saved is still recorded.
      m_controller.Stop();
    }
    if (std::optional<Notification> next = m_queue->Pop(std::chrono::milliseconds(200))) {
      m_controller.Handle(*next);
    } else {
      m_reporter.Refresh();  // a new width, a speed that fell while nothing arrived
    }
  }
  return m_result && m_result->Complete() && !m_bSaveFailed;
}

void CliDownloader::OnEvent(const DownloadEvent& event) {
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
  if (result.saveFailure) {
    m_bSaveFailed = true;
    m_reporter.Warning(Utf16ToUtf8(u"相册目录保存失败: " + result.saveFailure->file + u" (" +
                                   result.saveFailure->reason + u")"));
  }
  if (m_options.json) {
    m_reporter.Json(JsonLine(AlbumJson(result, Worker().Parser().StorageFolder())));
  }
}

}  // namespace fenk
