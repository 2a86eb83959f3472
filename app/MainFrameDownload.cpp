// The main window's downloads: the start and stop commands, and what the download controller
// reports: lines, progress, and the end of an album, which shows and lists it.
#include <QAction>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidgetItem>

#include "app/Commands.h"
#include "app/DownloadProgress.h"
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
  if (m_download.Busy()) {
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
  m_wndOutput->ClearLines();
  DownloadSettings settings = DownloadSettingsOf(m_settings);
  const DownloadController::StartResult started = m_download.Start(address, settings);
  WipeText(settings.proxyPassword);  // the worker has its own copy
  if (started != DownloadController::StartResult::Started) {
    return;
  }
  m_pProgress->Begin(Shown(address));
  EnableDownloadControls(true);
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
  std::visit(Overloaded{
                 [this](const events::AlbumFolder& e) { m_pProgress->SetTitle(Shown(e.title)); },
                 [this](const events::PageTurned&) { m_pProgress->NextPage(); },
                 [](const auto&) {},
             },
             event);
  if (EndsAPhoto(event)) {
    m_pProgress->PhotoDone();
  }
}

void CMainFrame::OnAlbumEnded(const AlbumResult& result) {
  if (result.saveFailure) {
    // The album is on disk but not in the catalogue file: the user must know.
    const QString text = QString::fromUtf16(u"相册目录保存失败: %1 (%2)")
                             .arg(Q(result.saveFailure->file), Q(result.saveFailure->reason));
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

void CMainFrame::OnDownloadOver() { EnableDownloadControls(false); }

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
