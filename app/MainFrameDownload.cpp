// The main window's downloads: the start and stop commands, the engine's notifications and the
// end of an album, which shows, lists and stores it.
#include <QAction>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidgetItem>
#include <optional>

#include "app/Commands.h"
#include "app/DownloadProgress.h"
#include "app/ExplorerToolBar.h"
#include "app/MainFrame.h"
#include "app/ToolBarButtons.h"
#include "engine/FrontEndTexts.h"
#include "engine/Notifications.h"
#include "engine/TagUrl.h"
#include "platform/Trace.h"
#include "ui/AlbumListView.h"
#include "ui/FenkView.h"
#include "ui/OutputWnd.h"

namespace fenk {
namespace {

// The address box holds at most this many units, as a work item does.
constexpr size_t kAddressCapacity = 1024;

constexpr char16_t kDownloadAgainText[] =
    u"您已经下载过这个相册地址:\n%1\n相册名为: %2\n您是否需要从这个地址重新下载?\n"
    u"点击\"是\":  重新下载\n点击\"否\":  打开已经下载过的相册\n点击\"取消\":  取消这次操作";

QMessageBox::StandardButton AskYesNoCancel(QWidget* owner, const QString& caption,
                                           const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption, text,
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner);
  // The question names its buttons by these words.
  box.button(QMessageBox::Yes)->setText(QString::fromUtf16(u"是"));
  box.button(QMessageBox::No)->setText(QString::fromUtf16(u"否"));
  box.button(QMessageBox::Cancel)->setText(QString::fromUtf16(u"取消"));
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::Cancel);
  const int answer = box.exec();
  return answer == QMessageBox::Yes || answer == QMessageBox::No
             ? static_cast<QMessageBox::StandardButton>(answer)
             : QMessageBox::Cancel;
}

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

void CMainFrame::OnStartDownload() {
  CToolBarEditBoxButton* box =
      m_wndToolBar != nullptr ? m_wndToolBar->FindEditBox(ID_ADDRESS_BOX) : nullptr;
  if (box == nullptr) {
    return;
  }
  if (m_run.RefusesStart(m_worker.IsStopped() == 0)) {
    m_wndOutput->AppendLine(Q(BusyLine()));
    return;
  }
  const std::u16string address = CutToCapacity(box->text().toStdU16String(), kAddressCapacity);
  if (address.empty()) {
    return;
  }
  if (const AlbumInfo* known = m_albumManager.FindByAddress(address.c_str())) {
    if (!AskDownloadAgain(Q(address), *known)) {
      return;
    }
  }
  if (!m_pPendingAlbum) {
    m_pPendingAlbum = std::make_unique<AlbumInfo>();
  }
  m_pPendingAlbum->RefURLs.clear();
  m_pPendingAlbum->Name.clear();
  m_wndOutput->ClearLines();
  ConfigureParser();
  if (m_worker.Start() != 0) {
    // No thread: nothing would ever end this download, so none begins.
    Trace("CMainFrame::OnStartDownload | m_worker.Start failed\n");
    m_pPendingAlbum.reset();
    return;
  }
  m_run.Begin();
  m_worker.Add(address);
  m_pProgress->Begin(Q(address));
  EnableDownloadControls(true);
}

bool CMainFrame::AskDownloadAgain(const QString& address, const AlbumInfo& known) {
  const QString text = QString::fromUtf16(kDownloadAgainText).arg(address, Q(known.Name));
  const QString caption = QLatin1String(kAppName);
  const QMessageBox::StandardButton answer =
      m_fnAsk ? m_fnAsk(this, caption, text) : AskYesNoCancel(this, caption, text);
  if (answer == QMessageBox::No) {
    ShowAlbumFolder(known.Folder);
  }
  return answer == QMessageBox::Yes;
}

void CMainFrame::ConfigureParser() {
  CqDoubanParser& parser = m_worker.Parser();
  // A folder that is refused leaves the one the parser had.
  parser.SetStorageFolder(m_settings.StorageFolder.c_str());
  parser.SetParallelDownloads(m_settings.ParallelDownloads);
  if (m_settings.ProxyEnabled) {
    parser.SetProxy(m_settings.ProxyServer.c_str(), m_settings.ProxyUser.c_str(),
                    m_settings.ProxyPassword.c_str());
  } else {
    parser.ClearProxy();
  }
}

void CMainFrame::OnStopDownload() {
  if (m_run.TakeStop(m_worker.IsStopped() == 0)) {
    StopOnOwnThread();
  }
}

void CMainFrame::StopOnOwnThread() {
  if (!m_stoppingThreads.Launch([this] { m_worker.Stop(kInfinite); })) {
    m_worker.Stop(kInfinite);  // no thread to be had: the window waits this once
  }
}

void CMainFrame::OnNotification(const Notification& notification) {
  switch (notification.message) {
    case WMU_DOWNLOAD_LOG:
      OnDownloadLog(notification);
      break;
    case WMU_INVALID_ALBUM_ADDRESS:
      OnInvalidAlbumAddress();
      break;
    case WMU_ALBUM_FOLDER:
      OnAlbumFolder(notification);
      break;
    case WMU_NEXT_PAGE:
      m_pProgress->NextPage();
      break;
    case WMU_PAGE_DONE:
      OnPageDone(notification);
      break;
    case WMU_DOWNLOAD_FINISHED:
      OnDownloadFinished(notification.wParam);
      break;
    default:
      break;  // the title: its text goes with the event
  }
}

void CMainFrame::OnDownloadLog(const Notification& notification) {
  if (const std::u16string* line = notification.Text()) {
    m_wndOutput->AppendLine(Q(*line));
    if (IsPhotoLine(*line)) {
      m_pProgress->PhotoDone();
    }
  }
}

void CMainFrame::OnInvalidAlbumAddress() {
  m_wndOutput->AppendLine(Q(InvalidAddressLine()));
  m_wndOutput->AppendLine(Q(FeedbackLine()));
}

void CMainFrame::OnAlbumFolder(const Notification& notification) {
  const AlbumFolderRecord* record = notification.Folder();
  if (record == nullptr || !m_pPendingAlbum) {
    return;
  }
  m_pPendingAlbum->Name = record->title;
  m_pPendingAlbum->Folder = record->folder;
  m_pProgress->SetTitle(Q(record->title));
}

void CMainFrame::OnPageDone(const Notification& notification) {
  if (const std::u16string* page = notification.Text(); page && m_pPendingAlbum) {
    m_pPendingAlbum->RefURLs.push_back(*page);
  }
}

void CMainFrame::OnDownloadFinished(uint32_t finishWord) {
  const std::optional<uint32_t> word = m_run.Finish(finishWord);
  if (!word) {
    return;  // the stop of a download that is over, reported after a new one began
  }
  const bool empty = (*word & FINISH_FLAG_EMPTY) != 0;
  if (!empty) {
    m_wndOutput->AppendLine(Q(CompletionLine(*word)));
  }
  std::unique_ptr<AlbumInfo> album = std::move(m_pPendingAlbum);
  if (!empty && album) {
    const std::u16string folder = album->Folder;
    if (const AlbumInfo* joined = m_albumManager.RecordDownload(std::move(album))) {
      m_wndAlbumView->AddAlbum(joined);
    }
    ShowAlbumFolder(folder);
  }
  EnableDownloadControls(false);
  // Every album ends with the worker stopped; its stop reports here once more.
  if (m_run.TakeStop(m_worker.IsStopped() == 0)) {
    StopOnOwnThread();
  }
}

CMainFrame::DownloadState CMainFrame::GetDownloadState() const {
  if (!m_run.IsOpen()) {
    return DownloadState::Idle;
  }
  return m_run.AlbumEnded() ? DownloadState::Finishing : DownloadState::Downloading;
}

void CMainFrame::OnAlbumSelected(const AlbumInfo* album) {
  if (album != nullptr && m_pView != nullptr) {
    m_pView->ShowAlbumFolder(Q(album->Folder));
  }
}

void CMainFrame::ShowAlbumFolder(const std::u16string& folder) {
  if (m_pView == nullptr) {
    return;
  }
  m_pView->ShowAlbumFolder(Q(folder));
  // The list marks the album now shown, or none, so that picking the one it marked before
  // shows that one again. Marking it is no new choice: the view is not told twice.
  QTreeWidgetItem* root = m_wndAlbumView->RootItem();
  QTreeWidgetItem* shown = nullptr;
  for (int i = 0; root != nullptr && i < root->childCount() && shown == nullptr; ++i) {
    const AlbumInfo* album = CAlbumListView::AlbumOf(root->child(i));
    if (album != nullptr && album->Folder == folder) {
      shown = root->child(i);
    }
  }
  CViewTree& tree = m_wndAlbumView->Tree();
  const QSignalBlocker quiet(tree);
  tree.setCurrentItem(shown);
  if (shown == nullptr) {
    tree.clearSelection();
  }
}

void CMainFrame::EnableDownloadControls(bool downloading) {
  if (m_wndToolBar != nullptr) {
    if (CToolBarEditBoxButton* box = m_wndToolBar->FindEditBox(ID_ADDRESS_BOX)) {
      box->setEnabled(!downloading);
    }
  }
  if (QAction* start = Command(ID_START_DOWNLOAD)) {
    start->setEnabled(!downloading);
  }
  if (QAction* stop = Command(ID_STOP_DOWNLOAD)) {
    stop->setEnabled(downloading);
  }
  if (m_pProgress != nullptr && !downloading) {
    m_pProgress->End();
  }
}

}  // namespace fenk
