// The main window's downloads: the start and stop commands, and what the download controller
// reports: lines, progress, and the end of an album, which shows and lists it.
#include <QAction>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTreeWidgetItem>

#include "app/AddressInput.h"
#include "app/Commands.h"
#include "app/DesktopNotifier.h"
#include "app/DownloadProgress.h"
#include "app/DownloadQueue.h"
#include "app/ExplorerToolBar.h"
#include "app/MainFrame.h"
#include "app/ToolBarButtons.h"
#include "engine/FrontEndTexts.h"
#include "engine/Notifications.h"
#include "platform/Overloaded.h"
#include "platform/SecretMemory.h"
#include "ui/AlbumListView.h"
#include "ui/FenkView.h"
#include "ui/OutputWnd.h"
#include "ui/ShownText.h"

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
  box.setTextFormat(Qt::PlainText);  // names come from web pages: never read as markup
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

QMessageBox::StandardButton AskYesNo(QWidget* owner, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, owner);
  box.setTextFormat(Qt::PlainText);
  box.button(QMessageBox::Yes)->setText(QString::fromUtf16(u"是"));
  box.button(QMessageBox::No)->setText(QString::fromUtf16(u"否"));
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::No;
}

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

void CMainFrame::OnStartDownload() {
  CToolBarEditBoxButton* box =
      m_wndToolBar != nullptr ? m_wndToolBar->FindEditBox(ID_ADDRESS_BOX) : nullptr;
  if (box == nullptr) {
    return;
  }
  // Several addresses pasted at once: lines or blanks between them.
  static const QRegularExpression kBlanks(QStringLiteral("\\s+"));
  QStringList addresses;
  for (const QString& word : box->text().split(kBlanks, Qt::SkipEmptyParts)) {
    if (TidyAlbumAddress(word)) {
      addresses << word;
    }
  }
  if (addresses.isEmpty()) {
    if (m_pQueue->HasWaiting() || !m_unlisted.isEmpty()) {
      // Start with nothing typed goes on with the queue a stop paused.
      m_bQueuePaused = false;
      SaveQueueSoon();
      RunQueue();
      return;
    }
    // No address, so no request: said here rather than as a network error.
    m_wndOutput->AppendLine(QString::fromUtf16(kEnterAddressLine));
    box->setFocus(Qt::OtherFocusReason);
    return;
  }
  // The queue lists them now; the box is ready for the next.
  box->clear();
  EnqueueAddresses(addresses, true);
}

bool CMainFrame::StartAddress(const std::u16string& address, bool update) {
  DownloadSettings settings = DownloadSettingsOf(m_settings);
  settings.update = update;
  const std::u16string cut = CutToCapacity(address, kAddressCapacity);
  const DownloadController::StartResult started = m_download.Start(cut, settings);
  WipeText(settings.proxyPassword);  // the worker has its own copy
  if (started != DownloadController::StartResult::Started) {
    return false;
  }
  const AlbumInfo* known = m_albumManager.FindByAddress(cut.c_str());
  m_pProgress->Begin(Shown(cut));
  m_strDownloadFolder.clear();
  m_strDownloadAddress = Q(cut);
  m_strDownloadTitle.clear();
  m_wndAlbumView->ShowDownloading(known != nullptr ? Shown(known->Name) : Shown(cut),
                                  known != nullptr ? Q(known->Folder) : QString());
  EnableDownloadControls(true);
  return true;
}

void CMainFrame::OnResumeAlbum(const AlbumInfo* album) {
  if (album == nullptr || album->RefURLs.empty()) {
    return;
  }
  // Chosen from the album's own menu: the question whether to download it again is answered.
  EnqueueAddresses({Q(album->RefURLs.front())}, false);
}

void CMainFrame::OnRemoveAlbum(const AlbumInfo* album) {
  if (album == nullptr) {
    return;
  }
  const QString text =
      QString::fromUtf16(u"从列表中移除相册 \"%1\"?\n相册文件夹 %2 和其中的图片不会被删除.")
          .arg(Shown(album->Name), Q(album->Folder));
  const QString caption = QLatin1String(kAppName);
  const QMessageBox::StandardButton answer =
      m_fnAsk ? m_fnAsk(this, caption, text) : AskYesNo(this, caption, text);
  if (answer != QMessageBox::Yes) {
    return;
  }
  // The list and the view let go of the album before the catalogue destroys it.
  m_wndAlbumView->RemoveAlbum(album);
  m_albumManager.Remove(album);
  if (m_bCatalogueLoaded) {
    m_albumManager.Save();
  }
}

bool CMainFrame::AskDownloadAgain(const QString& address, const AlbumInfo& known) {
  const QString text = QString::fromUtf16(kDownloadAgainText).arg(address, Shown(known.Name));
  const QString caption = QLatin1String(kAppName);
  const QMessageBox::StandardButton answer =
      m_fnAsk ? m_fnAsk(this, caption, text) : AskYesNoCancel(this, caption, text);
  if (answer == QMessageBox::No) {
    ShowAlbumFolder(known.Folder);
  }
  return answer == QMessageBox::Yes;
}

void CMainFrame::OnStopDownload() {
  if (!m_bQuitting) {
    // The queue waits for Start; a window that closes keeps it going at its next start.
    m_bQueuePaused = true;
    m_bQueueRunning = false;
    SaveQueueSoon();
  }
  m_pProgress->Stopping();
  m_download.Stop();
}

void CMainFrame::OnNotification(const Notification& notification) {
  m_download.Handle(notification);
}

void CMainFrame::OnEvent(const DownloadEvent& event) {
  for (const std::u16string& line : EventTexts(event)) {
    m_wndOutput->AppendLine(Q(line));
  }
  OnQueueEvent(event);
  std::visit(Overloaded{
                 [this](const events::AlbumFolder& e) { OnDownloadFolder(e); },
                 [this](const events::PageTurned&) { m_pProgress->NextPage(); },
                 [this](const events::PhotoSaved& e) { OnPhotoArrived(e.file, e.bytes); },
                 [this](const events::PhotoKept& e) { OnPhotoArrived(e.file, 0); },
                 [this](const events::PhotoFailed&) { m_pProgress->PhotoFailed(); },
                 [this](const events::PhotoSkipped&) { m_pProgress->PhotoFailed(); },
                 [](const auto&) {},
             },
             event);
}

void CMainFrame::OnDownloadFolder(const events::AlbumFolder& folder) {
  m_pProgress->SetTitle(Shown(folder.title));
  m_strDownloadTitle = Shown(folder.title);
  m_pProgress->PageBegins(folder.pagePhotos);
  const QString path = Q(folder.folder);
  QTreeWidgetItem* item = m_wndAlbumView->ShowDownloading(Shown(folder.title), path);
  if (path == m_strDownloadFolder || m_pView == nullptr) {
    return;
  }
  // The album's first page: the view turns to it, to fill as its photos arrive.
  m_strDownloadFolder = path;
  ShowAlbumFolder(folder.folder, true);
  CViewTree& tree = m_wndAlbumView->Tree();
  const QSignalBlocker quiet(tree);
  tree.setCurrentItem(item);
}

void CMainFrame::OnPhotoArrived(const std::u16string& file, uint64_t bytes) {
  m_pProgress->PhotoSaved(bytes);
  // The view grows by the photo's tile; a user who turned to another album keeps it.
  if (m_pView != nullptr && !m_strDownloadFolder.isEmpty() &&
      m_pView->Folder() == m_strDownloadFolder) {
    m_pView->AddPhoto(Q(file));
  }
}

bool CMainFrame::AskStopAndQuit() {
  const QString name =
      !m_strDownloadTitle.isEmpty() ? m_strDownloadTitle : Shown(m_strDownloadAddress);
  const QString text = QString::fromUtf16(u"正在下载相册 %1. 停止下载并退出?").arg(name);
  const QString caption = QLatin1String(kAppName);
  const QMessageBox::StandardButton answer =
      m_fnAsk ? m_fnAsk(this, caption, text) : AskYesNo(this, caption, text);
  return answer == QMessageBox::Yes;
}

void CMainFrame::NotifyAlbumEnded(const AlbumResult& result) {
  if (isActiveWindow() || result.invalidAddress) {
    return;
  }
  // A wall or a page that failed is never said as done.
  const QString summary = result.end == AlbumEnd::Stopped ? QString::fromUtf16(u"相册下载已停止")
                          : result.end == AlbumEnd::Complete
                              ? QString::fromUtf16(u"相册下载完成")
                              : QString::fromUtf16(u"相册下载未完成");
  const QString title = result.title.empty() ? Shown(result.address) : Shown(result.title);
  const QString body = QString::fromUtf16(u"%1\n已保存 %2 张, 失败 %3 张")
                           .arg(title, QString::number(result.counts.saved + result.counts.kept),
                                QString::number(result.counts.failed));
  if (m_fnNotify) {
    m_fnNotify(summary, body);
  } else {
    NotifyDesktop(summary, body);
  }
}

void CMainFrame::OnAlbumEnded(const AlbumResult& result) {
  NotifyAlbumEnded(result);
  OnQueueAlbumEnded(result);
  m_wndAlbumView->EndDownloading();
  m_strDownloadFolder.clear();
  if (result.saveFailure) {
    // The album is on disk but not in the catalogue file: the user must know.
    const QString text = Q(CatalogueSaveFailureLine(
        result.saveFailure->file, result.saveFailure->reason, result.saveFailure->diskFull));
    if (m_fnWarn) {
      m_fnWarn(this, QLatin1String(kAppName), text);
    } else {
      QMessageBox::warning(this, QLatin1String(kAppName), text);
    }
  }
  if (result.recorded) {
    if (result.added != nullptr) {
      m_wndAlbumView->AddAlbum(result.added);
    } else {
      m_wndAlbumView->RefreshAlbum(result.entry);
    }
    ShowAlbumFolder(result.folder);
  }
  EnableDownloadControls(false);
}

void CMainFrame::OnDownloadOver() {
  m_wndAlbumView->EndDownloading();
  EnableDownloadControls(false);
  if (m_bQuitting) {
    // The album stopped for the window to close has ended and is recorded: the close goes on,
    // and no address waiting starts.
    QTimer::singleShot(0, this, &QWidget::close);
  } else {
    RunQueueSoon();
  }
}

void CMainFrame::OnAlbumSelected(const AlbumInfo* album) {
  if (album != nullptr && m_pView != nullptr) {
    m_pView->ShowAlbumFolder(Q(album->Folder));
  }
}

void CMainFrame::ShowAlbumFolder(const std::u16string& folder, bool filling) {
  if (m_pView == nullptr) {
    return;
  }
  if (m_pView->Folder() == Q(folder)) {
    // Shown already (it filled as the album downloaded): where the user scrolled to stays.
    m_pView->RefreshAlbumFolder();
  } else if (filling) {
    m_pView->ShowFillingFolder(Q(folder));
  } else {
    m_pView->ShowAlbumFolder(Q(folder));
  }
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
  // The box and Start stay open while an album downloads: what is entered joins the queue.
  if (QAction* stop = Command(ID_STOP_DOWNLOAD)) {
    stop->setEnabled(downloading);
  }
  if (m_pProgress != nullptr && !downloading) {
    m_pProgress->End();
  }
}

}  // namespace fenk
