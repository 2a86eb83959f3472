#include "app/MainFrame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileSystemWatcher>
#include <QLayout>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <chrono>
#include <thread>

#include "app/CollectionExpander.h"
#include "app/Commands.h"
#include "app/DownloadQueuePane.h"
#include "app/ExplorerToolBar.h"
#include "app/FenkApp.h"
#include "app/ToolBarButtons.h"
#include "app/ToolBarCustomizeDialog.h"
#include "app/WindowNotifyTarget.h"
#include "catalogue/PasswordProtection.h"
#include "engine/FrontEndTexts.h"
#include "ui/AlbumListView.h"
#include "ui/FenkView.h"
#include "ui/OptionPropertySheet.h"
#include "ui/OutputWnd.h"

namespace fenk {
namespace {

// Shows the wait cursor while it lives.
class CWaitCursor {
 public:
  CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
};

constexpr QSize kDefaultWindowSize{1000, 700};
// How long the window waits for the worker when it goes.
constexpr uint32_t kWindowStopTimeoutMs = 5000;
// A download stopped for the window to close ends within this time: photos in flight that
// take longer are cut.
constexpr int kQuitGraceMs = 1000;

}  // namespace

CMainFrame::CMainFrame(CFenkApp& app)
    : m_app(app),
      m_pNotifyTarget(std::make_shared<CWindowNotifyTarget>(this)),
      m_download(m_albumManager, m_pNotifyTarget, *this) {
  setObjectName(QStringLiteral("main-frame"));
  m_app.m_nAppLook = static_cast<uint32_t>(m_app.GetProfileInt(
      QLatin1String(kWorkspaceSection), QLatin1String(kAppLookEntry), kDefaultAppLook));
  // The application's title alone: the document adds no name to it.
  setWindowTitle(QLatin1String(kAppName));
  resize(kDefaultWindowSize);
}

CMainFrame::~CMainFrame() {
  m_bGoing = true;
  FinishDownloadBeforeGoing();
  // What still waits is kept for the next start, the album stopped just now among it, and the
  // collection being listed is let go.
  SaveQueueNow();
  delete m_pExpander;
  m_pExpander = nullptr;
  // From here on a worker that is still running posts nowhere.
  m_pNotifyTarget->Detach();
  m_download.Shutdown(kWindowStopTimeoutMs);
  if (m_bCatalogueLoaded) {
    m_albumManager.Save();
  }
  if (m_pView != nullptr) {
    m_pView->StopThumbLoader();
  }
  // The view and the panes borrow the document and the catalogue's albums: they go first.
  delete m_pView;
  delete m_wndAlbumView;
  delete m_wndOutput;
  // What is left goes in the base class's destructor, which hides it (the queue pane says so by
  // its visibility signal): nothing may call into this window any more by then.
  for (QObject* child : findChildren<QObject*>()) {
    disconnect(child, nullptr, this, nullptr);
  }
}

bool CMainFrame::OnCreate(CFenkDoc* document) {
  CreateCommands();
  m_pView = new CFenkView(document, this);
  setCentralWidget(m_pView);

  OnApplicationLook(static_cast<int>(m_app.m_nAppLook));
  if (!CreateMenuBar() || !CreateToolBar() || !CreateStatusBar()) {
    return false;
  }
  SetDockingMode(DT_SMART);
  if (!CreatePanes()) {
    return false;
  }

  m_albumManager.Load();
  m_bCatalogueLoaded = true;
  // Every catalogue written from now on keeps its values in Base64.
  m_albumManager.SetBase64Mode(true);
  std::vector<const AlbumInfo*> albums;
  albums.reserve(m_albumManager.Albums().size());
  for (const std::unique_ptr<AlbumInfo>& album : m_albumManager.Albums()) {
    albums.push_back(album.get());
  }
  m_wndAlbumView->AddAlbums(albums);
  for (const AlbumInfo& album : m_albumManager.AbsentAlbums()) {
    m_wndAlbumView->AddAbsentAlbum(album);
  }
  if (m_settings.ProxyEnabled && !m_settings.UnreadablePassword.empty()) {
    m_wndOutput->AppendLine(QString::fromUtf16(kUnreadablePasswordLine));
  }
  if (m_settings.PasswordReadInClear && !CanProtectPasswords()) {
    m_wndOutput->AppendLine(QString::fromUtf16(kClearPasswordKeptLine));
  }
  WatchCatalogue();
  connect(m_wndAlbumView, &CAlbumListView::albumSelected, this, &CMainFrame::OnAlbumSelected,
          Qt::DirectConnection);
  connect(m_wndAlbumView, &CAlbumListView::resumeRequested, this, &CMainFrame::OnResumeAlbum);
  connect(m_wndAlbumView, &CAlbumListView::removeRequested, this, &CMainFrame::OnRemoveAlbum);
  connect(m_wndAlbumView, &CAlbumListView::updateRequested, this, &CMainFrame::OnCheckUpdates);
  EnableDownloadControls(false);
  CreateAddressIntake();
  RestoreWorkspace();
  OnUpdateCommandUI();
  return true;
}

void CMainFrame::RestoreWorkspace() {
  const QString section = QLatin1String(kWorkspaceSection);
  const QByteArray geometry = m_app.GetProfileBinary(section, QLatin1String(kWindowGeometryEntry));
  const QByteArray state = m_app.GetProfileBinary(section, QLatin1String(kWindowStateEntry));
  // A value that does not restore (another version's, a damaged profile) leaves the defaults.
  if (!geometry.isEmpty()) {
    restoreGeometry(geometry);
  }
  if (!state.isEmpty()) {
    restoreState(state);
  }
}

void CMainFrame::SaveWorkspace() {
  const QString section = QLatin1String(kWorkspaceSection);
  m_app.WriteProfileBinary(section, QLatin1String(kWindowGeometryEntry), saveGeometry());
  m_app.WriteProfileBinary(section, QLatin1String(kWindowStateEntry), saveState());
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  const auto downloading = [this] { return GetDownloadState() == DownloadState::Downloading; };
  // A quit signal that comes while the question is open answers it: the close it asks for is
  // refused while this one runs, so this one goes on in its place.
  if (downloading() && !m_bQuitting && !m_bQuitWithoutAsking && !AskStopAndQuit() &&
      !m_bQuitWithoutAsking) {
    event->ignore();  // "否": the download goes on, and so does the window
    return;
  }
  if (downloading()) {  // still: the album may have ended while the question was open
    event->ignore();
    StopToQuit();
    return;
  }
  SaveWorkspace();
  QMainWindow::closeEvent(event);
}

void CMainFrame::QuitWithoutAsking() {
  m_bQuitWithoutAsking = true;
  // A dialog's own event loop would keep the program waiting for its answer.
  while (QWidget* modal = QApplication::activeModalWidget()) {
    if (!modal->close()) {
      break;
    }
  }
  close();
}

void CMainFrame::StopToQuit() {
  if (m_bQuitting) {
    return;
  }
  m_bQuitting = true;
  OnStopDownload();
  QTimer::singleShot(kQuitGraceMs, this, [this] {
    if (GetDownloadState() == DownloadState::Downloading) {
      m_download.Abort();
    }
  });
}

void CMainFrame::FinishDownloadBeforeGoing() {
  if (GetDownloadState() != DownloadState::Downloading) {
    return;
  }
  // The window is going without its close (the program is ending some other way): the album is
  // stopped and its end taken here, from the notifications queued for this window, so that it
  // is recorded like any stopped album. Bounded: photos in flight are cut after a moment.
  m_download.Stop();
  const auto start = std::chrono::steady_clock::now();
  bool cut = false;
  while (GetDownloadState() == DownloadState::Downloading) {
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
    if (waited >= kWindowStopTimeoutMs) {
      break;  // the shutdown below cuts what is left; the album then stays unrecorded
    }
    if (!cut && waited >= kQuitGraceMs) {
      m_download.Abort();
      cut = true;
    }
    QCoreApplication::sendPostedEvents(this, 0);
    if (GetDownloadState() == DownloadState::Downloading) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

void CMainFrame::OnFocusAddress() {
  if (m_wndToolBar == nullptr) {
    return;
  }
  if (CToolBarEditBoxButton* box = m_wndToolBar->FindEditBox(ID_ADDRESS_BOX)) {
    if (!m_wndToolBar->isVisible()) {
      OnTogglePane(ID_VIEW_TOOLBAR);
    }
    box->setFocus(Qt::ShortcutFocusReason);
    box->selectAll();
  }
}

QAction* CMainFrame::AddCommand(int id, const QString& text, const char16_t* prompt) {
  auto* action = new QAction(text, this);
  action->setObjectName(QStringLiteral("command-%1").arg(id));
  action->setData(id);
  if (prompt != nullptr) {
    // "prompt\ntool tip": the status bar shows the first, the tool tip the second.
    const QStringList parts = QString::fromUtf16(prompt).split(QLatin1Char('\n'));
    action->setStatusTip(parts.value(0));
    action->setToolTip(parts.value(1, parts.value(0)));
    if (text.isEmpty()) {
      action->setText(action->toolTip());
    }
  }
  m_commands[id] = action;
  return action;
}

void CMainFrame::CreateCommands() {
  connect(AddCommand(ID_APP_EXIT, QString::fromUtf8("退出")), &QAction::triggered, this,
          &QWidget::close);
  const std::pair<int, const char*> toggles[] = {{ID_VIEW_TOOLBAR, "工具条"},
                                                 {ID_VIEW_ALBUM_LIST, "相册列表"},
                                                 {ID_VIEW_OUTPUT, "下载信息"},
                                                 {ID_VIEW_QUEUE, "下载队列"},
                                                 {ID_VIEW_STATUS_BAR, "状态栏"}};
  for (const auto& [id, text] : toggles) {
    QAction* toggle = AddCommand(id, QString::fromUtf8(text));
    toggle->setCheckable(true);
    connect(toggle, &QAction::triggered, this, [this, id] { OnTogglePane(id); });
  }
  m_pLooks = new QActionGroup(this);
  m_pLooks->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  const std::pair<int, const char*> looks[] = {{ID_VIEW_APPLOOK_WIN_2000, "Windows 2000"},
                                               {ID_VIEW_APPLOOK_OFF_XP, "Office XP"},
                                               {ID_VIEW_APPLOOK_WIN_XP, "经典"},
                                               {ID_VIEW_APPLOOK_OFF_2003, "Office 2003"},
                                               {ID_VIEW_APPLOOK_VS_2005, "Visual Studio 2005"},
                                               {ID_VIEW_APPLOOK_OFF_2007_BLUE, "蓝色"},
                                               {ID_VIEW_APPLOOK_OFF_2007_BLACK, "黑色"},
                                               {ID_VIEW_APPLOOK_OFF_2007_SILVER, "银色"},
                                               {ID_VIEW_APPLOOK_OFF_2007_AQUA, "金属"}};
  for (const auto& [id, text] : looks) {
    QAction* look = AddCommand(id, QString::fromUtf8(text));
    look->setCheckable(true);
    m_pLooks->addAction(look);
    connect(look, &QAction::triggered, this, [this, id] { OnApplicationLook(id); });
  }
  connect(AddCommand(ID_APP_ABOUT, QString::fromUtf8("关于 Fenk..."),
                     u"Display program information, version number and copyright\nAbout"),
          &QAction::triggered, &m_app, &CFenkApp::OnAppAbout);
  connect(AddCommand(ID_ADDRESS_BOX, QString(),
                     u"支持豆瓣个人相册,小站相册,同城相册,线上活动相册.\n相册地址"),
          &QAction::triggered, this, &CMainFrame::OnStartDownload);
  connect(AddCommand(ID_START_DOWNLOAD, QString(), u"获取图片到本地.\n开始下载"),
          &QAction::triggered, this, &CMainFrame::OnStartDownload);
  connect(AddCommand(ID_STOP_DOWNLOAD, QString(), u"停止当前正在进行的下载.\n停止下载"),
          &QAction::triggered, this, &CMainFrame::OnStopDownload);
  connect(AddCommand(ID_SETTINGS, QString::fromUtf16(u"设置…"), u"Fenk 设置项.\n设置"),
          &QAction::triggered, this, &CMainFrame::OnSettings);
  connect(AddCommand(ID_FOCUS_ADDRESS, QString::fromUtf16(u"相册地址")), &QAction::triggered, this,
          &CMainFrame::OnFocusAddress);
  connect(AddCommand(ID_CHECK_ALL_UPDATES, QString::fromUtf16(u"检查所有相册的更新"),
                     u"下载相册列表中每个相册新增或缺少的图片."),
          &QAction::triggered, this, &CMainFrame::OnCheckAllUpdates);
  // The keys users of other download programs reach for. The address box's own Enter starts
  // too; Ctrl+Enter starts from anywhere in the window.
  Command(ID_START_DOWNLOAD)
      ->setShortcuts(
          {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  Command(ID_STOP_DOWNLOAD)->setShortcut(QKeySequence(Qt::Key_Escape));
  Command(ID_SETTINGS)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
  Command(ID_FOCUS_ADDRESS)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  Command(ID_APP_EXIT)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  // Held by the window too, so the keys work whichever bars are hidden.
  for (int id : {ID_START_DOWNLOAD, ID_STOP_DOWNLOAD, ID_SETTINGS, ID_FOCUS_ADDRESS, ID_APP_EXIT}) {
    addAction(Command(id));
  }
  connect(AddCommand(ID_VIEW_CUSTOMIZE, QString::fromUtf16(kCustomizeText)), &QAction::triggered,
          this, &CMainFrame::OnViewCustomize);
}

QAction* CMainFrame::Command(int id) const {
  const auto found = m_commands.find(id);
  return found == m_commands.end() ? nullptr : found->second;
}

void CMainFrame::OnApplicationLook(int id) {
  CWaitCursor wait;
  m_app.m_nAppLook = static_cast<uint32_t>(id);
  m_visualManager.Install(id, *this);
  if (CVisualManager::UsesSmartDocking(id)) {
    SetDockingMode(DT_SMART);
  }
  update();
  m_app.WriteProfileInt(QLatin1String(kWorkspaceSection), QLatin1String(kAppLookEntry), id);
  if (layout() != nullptr) {
    layout()->invalidate();
  }
  if (m_wndToolBar != nullptr) {
    if (CToolBarEditBoxButton* box = m_wndToolBar->FindEditBox(ID_ADDRESS_BOX)) {
      box->setCursorPosition(0);
    }
  }
  OnUpdateCommandUI();
}

void CMainFrame::SetDockingMode(int mode) {
  m_nDockingMode = mode;
  QMainWindow::DockOptions options = AnimatedDocks | AllowTabbedDocks;
  if (mode == DT_SMART) {
    options |= AllowNestedDocks | GroupedDragging;
  }
  setDockOptions(options);
}

QWidget* CMainFrame::PaneOf(int id) const {
  switch (id) {
    case ID_VIEW_TOOLBAR:
      return m_wndToolBar;
    case ID_VIEW_ALBUM_LIST:
      return m_wndAlbumView;
    case ID_VIEW_OUTPUT:
      return m_wndOutput;
    case ID_VIEW_QUEUE:
      return m_wndQueue;
    case ID_VIEW_STATUS_BAR:
      return m_wndStatusBar;
    default:
      return nullptr;
  }
}

void CMainFrame::OnTogglePane(int id) {
  if (QWidget* pane = PaneOf(id)) {
    pane->setVisible(pane->isHidden());
    if (layout() != nullptr) {
      layout()->invalidate();
    }
  }
  OnUpdateCommandUI();
}

void CMainFrame::OnUpdateCommandUI() {
  for (int id :
       {ID_VIEW_TOOLBAR, ID_VIEW_ALBUM_LIST, ID_VIEW_OUTPUT, ID_VIEW_QUEUE, ID_VIEW_STATUS_BAR}) {
    const QWidget* pane = PaneOf(id);
    if (QAction* item = Command(id)) {
      item->setChecked(pane != nullptr && !pane->isHidden());
    }
  }
  for (QAction* look : m_pLooks->actions()) {
    look->setChecked(look->data().toInt() == static_cast<int>(m_app.m_nAppLook));
  }
}

void CMainFrame::OnViewCustomize() {
  auto* dialog = new CToolBarCustomizeDialog(*this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
}

void CMainFrame::WatchCatalogue() {
  // An installed program's data folder may not be there before its first save; it is watched
  // from the start so the first album of a fenk-cli run shows.
  CAlbumManager::MakeCatalogueFolder();
  const std::optional<std::u16string> folder = CAlbumManager::GetCatalogueFolder();
  if (!folder) {
    return;
  }
  // The folder, not the file: every save puts a new file in place of the old one.
  m_pCatalogueWatcher = new QFileSystemWatcher(this);
  m_pCatalogueWatcher->addPath(QString::fromStdU16String(*folder));
  connect(m_pCatalogueWatcher, &QFileSystemWatcher::directoryChanged, this,
          &CMainFrame::OnCatalogueChanged);
}

void CMainFrame::WaitForCatalogueUnless(std::function<bool()> stopAsked) {
  LockWait wait;
  wait.stopAsked = std::move(stopAsked);
  wait.waiting = [this] {
    m_wndOutput->AppendLine(QString::fromUtf16(kCatalogueWaitLine.data(),
                                               static_cast<qsizetype>(kCatalogueWaitLine.size())));
  };
  m_albumManager.SetLockWait(std::move(wait));
}

void CMainFrame::OnCatalogueChanged() {
  // A fenk-cli run may have added hundreds: they join in one insertion. The album downloading
  // now is listed from its first page on, by its own download: its row is the one marked
  // downloading, and the end of the album lists it for good.
  std::vector<const AlbumInfo*> added = m_albumManager.Refresh();
  if (!m_strDownloadFolder.isEmpty()) {
    std::erase_if(added, [this](const AlbumInfo* album) {
      return QString::fromStdU16String(album->Folder) == m_strDownloadFolder;
    });
  }
  m_wndAlbumView->AddAlbums(added);
}

void CMainFrame::OnSettings() {
  COptionProertySheet sheet(m_settings, this);
  // Saved at once: a change must not wait for an album's end or the window's close.
  if (RunModal(sheet) == QDialog::Accepted && m_bCatalogueLoaded) {
    m_albumManager.Save();
  }
}

int CMainFrame::RunModal(QDialog& dialog) const {
  return m_fnRunModal ? m_fnRunModal(dialog) : dialog.exec();
}

NotifyTargetPtr CMainFrame::NotifyTarget() const { return m_pNotifyTarget; }

void CMainFrame::customEvent(QEvent* event) {
  if (const CNotificationEvent* notification = CNotificationEvent::From(event)) {
    OnNotification(notification->Value());
    return;  // the event, and with it the notification's payload, is released by Qt
  }
  QMainWindow::customEvent(event);
}

}  // namespace fenk
