// The main window's bars and panes: menu bar, address toolbar, user toolbars, status bar and
// the two dock panes.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "app/AppPictures.h"
#include "app/Commands.h"
#include "app/CustomizeButton.h"
#include "app/DownloadProgress.h"
#include "app/DownloadQueuePane.h"
#include "app/ExplorerToolBar.h"
#include "app/MainFrame.h"
#include "app/StatusIndicators.h"
#include "app/ToolBarButtons.h"
#include "app/ToolBarImage.h"
#include "ui/AlbumListView.h"
#include "ui/OutputWnd.h"
#include "ui/PaneIds.h"

namespace fenk {

// Menu entries are the QActions that Command hands out by id, the same ones the toolbar and the
// pane menu use, so a mark or a disabled state set on one shows in each place.
bool CMainFrame::CreateMenuBar() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(ControlObjectName(kMenuBarId));
  QMenu* program = bar->addMenu(QString::fromUtf8("程序"));
  for (int id : {ID_START_DOWNLOAD, ID_STOP_DOWNLOAD, ID_CHECK_ALL_UPDATES, ID_SETTINGS}) {
    program->addAction(Command(id));
  }
  program->addSeparator();
  program->addAction(Command(ID_APP_EXIT));
  QMenu* view = bar->addMenu(QString::fromUtf8("视图"));
  for (int id :
       {ID_VIEW_TOOLBAR, ID_VIEW_ALBUM_LIST, ID_VIEW_OUTPUT, ID_VIEW_QUEUE, ID_VIEW_STATUS_BAR}) {
    view->addAction(Command(id));
  }
  QMenu* looks = bar->addMenu(QString::fromUtf8("风格"));
  for (int id :
       {ID_VIEW_APPLOOK_WIN_XP, ID_VIEW_APPLOOK_OFF_2007_BLUE, ID_VIEW_APPLOOK_OFF_2007_SILVER,
        ID_VIEW_APPLOOK_OFF_2007_BLACK, ID_VIEW_APPLOOK_OFF_2007_AQUA}) {
    looks->addAction(Command(id));
  }
  QMenu* about = bar->addMenu(QString::fromUtf8("关于"));
  about->addAction(Command(ID_APP_ABOUT));
  // The marks follow what happened since the menu last opened (a pane closed by its button).
  for (QMenu* menu : {view, looks}) {
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::OnUpdateCommandUI);
  }
  return true;
}

// Order matters: the buttons are loaded first, then OnToolbarReset puts the address box among
// them, and only then can FindEditBox return it for its starting text. A failed Create skips the
// loading and returns false.
bool CMainFrame::CreateToolBar() {
  m_wndToolBar = new CqExplorerToolBar(this);
  if (!m_wndToolBar->Create(*this, kStandardToolBarId) ||
      !m_wndToolBar->LoadToolBar(IDR_MAINFRAME, [this](int id) { return Command(id); })) {
    return false;
  }
  connect(m_wndToolBar, &CqExplorerToolBar::toolbarReset, this, &CMainFrame::OnToolbarReset);
  // The signal is connected only after the buttons were loaded, so the first replacement is called
  // by hand.
  OnToolbarReset(IDR_MAINFRAME);
  if (CToolBarEditBoxButton* box = m_wndToolBar->FindEditBox(ID_ADDRESS_BOX)) {
    box->setText(QString::fromUtf16(kAddressBoxStart));
  }
  m_wndToolBar->setWindowTitle(QString::fromUtf16(kStandardToolBarName));
  m_wndToolBar->EnableCustomizeButton(true, Command(ID_VIEW_CUSTOMIZE),
                                      QString::fromUtf16(kCustomizeText));
  return true;
}

// Swaps the plain buttons for the logo picture and the address box, at creation and again at each
// toolbarReset signal. Other toolbars' ids are ignored, and the result is 0 in every case.
int CMainFrame::OnToolbarReset(int resourceId) {
  if (resourceId != IDR_MAINFRAME || m_wndToolBar == nullptr) {
    return 0;
  }
  m_wndToolBar->ReplaceButton(ID_TOOLBAR_LOGO, std::make_unique<CqToolBarImage>());
  QAction* address = Command(ID_ADDRESS_BOX);
  if (address != nullptr) {
    m_wndToolBar->ReplaceButton(ID_ADDRESS_BOX,
                                std::make_unique<CToolBarEditBoxButton>(*address, 0, nullptr));
  }
  m_wndToolBar->m_nStretchID = ID_ADDRESS_BOX;
  m_wndToolBar->AdjustLocations();
  // A new box is enabled: a download in progress keeps it disabled all the same.
  EnableDownloadControls(GetDownloadState() == DownloadState::Downloading);
  return 0;
}

// Takes the first empty slot and derives the object name from its index: with slots 0 and 2 in
// use, the new bar gets slot 1 and the id kFirstUserToolBarId + 1. Qt saves and restores a
// window's layout by these names, so they must stay unique. Returns null when no slot is free.
QToolBar* CMainFrame::OnToolbarCreateNew(const QString& name) {
  for (size_t i = 0; i < m_userToolBars.size(); ++i) {
    if (m_userToolBars[i]) {
      continue;
    }
    auto* bar = new QToolBar(name, this);
    bar->setObjectName(ControlObjectName(kFirstUserToolBarId + static_cast<int>(i)));
    bar->setIconSize(kToolBarImageSize);
    addToolBar(Qt::TopToolBarArea, bar);
    EnableToolBarCustomizeButton(*bar);
    m_userToolBars[i] = bar;
    return bar;
  }
  return nullptr;
}

void CMainFrame::EnableToolBarCustomizeButton(QToolBar& bar) {
  bar.addWidget(new CqCustomizeButton(Command(ID_VIEW_CUSTOMIZE),
                                      QString::fromUtf16(kCustomizeText), {}, &bar));
}

// Deletes only a bar held in a slot; the caller's pointer dangles after true. The null test is
// needed because an empty slot compares equal to null.
bool CMainFrame::DeleteUserToolBar(QToolBar* bar) {
  for (QPointer<QToolBar>& slot : m_userToolBars) {
    if (bar != nullptr && slot == bar) {
      // removeToolBar only takes the bar out of the layout, so the delete is still needed.
      removeToolBar(bar);
      delete bar;
      slot = nullptr;
      return true;
    }
  }
  return false;
}

// Empty slots are skipped, so a position here is not a slot number: slots 0 and 2 come back as 0
// and 1.
std::vector<QToolBar*> CMainFrame::UserToolBars() const {
  std::vector<QToolBar*> bars;
  for (const QPointer<QToolBar>& slot : m_userToolBars) {
    if (slot) {
      bars.push_back(slot.data());
    }
  }
  return bars;
}

// StartAddress uses m_pProgress without a test, so this must run before a download starts;
// EnableDownloadControls does test it, so the toolbar may come earlier.
bool CMainFrame::CreateStatusBar() {
  m_wndStatusBar = new QStatusBar(this);
  m_wndStatusBar->setObjectName(ControlObjectName(kStatusBarId));
  setStatusBar(m_wndStatusBar);
  // The separator pane is the status bar's message area; the lock keys follow it.
  m_pIndicators = new CLockKeyIndicators(*m_wndStatusBar, CLockKeyIndicators::SystemLocks());
  m_pProgress = new CDownloadProgress(*m_wndStatusBar);
  return true;
}

bool CMainFrame::CreatePanes() {
  m_wndAlbumView = new CAlbumListView(this);
  m_wndOutput = new COutputWnd(this);
  m_wndAlbumView->setWindowIcon(QIcon(QPixmap::fromImage(AlbumPanePicture())));
  m_wndOutput->setWindowIcon(QIcon(QPixmap::fromImage(OutputPanePicture())));
  addDockWidget(Qt::LeftDockWidgetArea, m_wndAlbumView);
  addDockWidget(Qt::BottomDockWidgetArea, m_wndOutput);
  resizeDocks({m_wndAlbumView}, {m_wndAlbumView->sizeHint().width()}, Qt::Horizontal);
  resizeDocks({m_wndOutput}, {m_wndOutput->sizeHint().height()}, Qt::Vertical);
  // CreateQueue splits the output pane's area and sets m_wndQueue, so it runs after the output
  // pane is docked and before the loop below.
  CreateQueue();
  for (QDockWidget* pane :
       {static_cast<QDockWidget*>(m_wndAlbumView), static_cast<QDockWidget*>(m_wndOutput),
        static_cast<QDockWidget*>(m_wndQueue)}) {
    connect(pane, &QDockWidget::visibilityChanged, this, &CMainFrame::OnUpdateCommandUI);
  }
  return true;
}

// Qt calls this for the context menu of toolbars and docks, and the caller owns the menu returned.
QMenu* CMainFrame::createPopupMenu() {
  auto* menu = new QMenu(this);
  for (int id : {ID_VIEW_TOOLBAR, ID_VIEW_ALBUM_LIST, ID_VIEW_OUTPUT, ID_VIEW_QUEUE}) {
    menu->addAction(Command(id));
  }
  for (QToolBar* bar : UserToolBars()) {
    // User toolbars have no command id, so Qt's own toggle action shows and hides them.
    menu->addAction(bar->toggleViewAction());
  }
  menu->addSeparator();
  menu->addAction(Command(ID_VIEW_CUSTOMIZE));
  // This menu has no aboutToShow connection, so its marks are brought up to date here.
  OnUpdateCommandUI();
  return menu;
}

}  // namespace fenk
