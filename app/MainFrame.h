// The main window: menu bar, address toolbar, status bar, the album list pane on the left, the
// download information pane at the bottom and the thumbnail view in the middle. It owns the
// download worker, the catalogue and the program settings, and receives the engine's
// notifications as events.
#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <memory>

#include "app/VisualManager.h"
#include "catalogue/AlbumManager.h"
#include "catalogue/ProgramSettings.h"
#include "engine/CollectionLister.h"
#include "engine/DownloadController.h"
#include "platform/Notification.h"

class QAction;
class QFileSystemWatcher;
class QActionGroup;
class QMenu;
class QStatusBar;
class QToolBar;

namespace fenk {

class CAlbumListView;
class CCollectionExpander;
class CDownloadQueue;
class CDownloadQueuePane;
class CDownloadProgress;
class CFenkApp;
class CFenkDoc;
class CFenkView;
class CLockKeyIndicators;
class COutputWnd;
class CqExplorerToolBar;
class CWindowNotifyTarget;

class CMainFrame : public QMainWindow, private DownloadObserver {
  Q_OBJECT

 public:
  // Docking modes: panes dock by outline (standard) or with docking markers (smart).
  static constexpr int DT_STANDARD = 0x01;
  static constexpr int DT_SMART = 0x80;

  // Shows dialogs modally; tests replace it to drive a dialog without a modal wait.
  using ModalRunner = std::function<int(QDialog& dialog)>;
  // Asks a Yes/No/Cancel question and gives the button chosen (Cancel when the box was closed
  // otherwise); tests answer it without a modal wait.
  using QuestionBox = std::function<QMessageBox::StandardButton(
      QWidget* owner, const QString& caption, const QString& text)>;

  // Idle: no download; Downloading: an album is being walked.
  using DownloadState = DownloadController::State;

  // Reads the look id from the profile (default 215). The window is built by OnCreate.
  explicit CMainFrame(CFenkApp& app);
  ~CMainFrame() override;

  // Builds the window in order: look, menu bar, address toolbar, status bar, docking, the
  // view over `document` (which must outlive the window), the two panes, the catalogue and
  // its albums, the engine's notification target. False when a bar or pane cannot be made.
  bool OnCreate(CFenkDoc* document);
  // Destruction stops the download (waiting up to 5000 ms before its transfers are cut) and saves
  // the catalogue a last time; notifications still queued are released unhandled.

  // The window's command of an id (menus, toolbar, looks), or null.
  QAction* Command(int id) const;

  // Commands.
  void OnApplicationLook(int id);
  void OnTogglePane(int id);
  void OnViewCustomize();
  void OnSettings();
  // Commands 7000 and 7010: every address in the box (one, or several pasted at once) joins the
  // download queue, and the box is emptied for the next; a known address asks first whether to
  // download it again. An empty box resumes a stopped queue, or asks for an address when nothing
  // waits. Albums download one after another as the queue holds them.
  void OnStartDownload();
  // Addresses from outside the box (the command line, a second start, a drop, a paste): they
  // join the queue as if typed into the box.
  void TakeAddresses(const QStringList& addresses);
  // The addresses still to download: the queue's waiting albums, then addresses behind a
  // collection being listed.
  QStringList PendingAddresses() const;
  // Command 7011: the album in flight is stopped (the worker on a short-lived thread; the
  // window never waits) and the queue pauses until Start.
  void OnStopDownload();
  // "检查所有相册的更新": every album of the catalogue, in catalogue order, joins the queue to
  // fetch what it lacks.
  void OnCheckAllUpdates();
  // "检查更新" of the album list: those albums join the queue to fetch what they lack.
  void OnCheckUpdates(const std::vector<const AlbumInfo*>& albums);
  CDownloadQueue& Queue() const { return *m_pQueue; }
  CDownloadQueuePane& QueuePane() const { return *m_wndQueue; }
  bool QueuePaused() const { return m_bQueuePaused; }
  // The album list's selection: shows the album's photos.
  void OnAlbumSelected(const AlbumInfo* album);
  // "重新下载未完成的图片": the album's address is downloaded again without the question; only
  // the photos its folder lacks are fetched.
  void OnResumeAlbum(const AlbumInfo* album);
  // "从列表中移除": asks, then takes the album out of the list and the catalogue; its folder and
  // photos stay.
  void OnRemoveAlbum(const AlbumInfo* album);
  // Ctrl+L: the address box gets the keyboard, its text chosen.
  void OnFocusAddress();
  // SIGTERM or SIGINT: closes the window as its close button does, without the question: a
  // download running is stopped as Esc stops it and recorded first. Open dialogs are closed.
  void QuitWithoutAsking();
  // Check and radio marks of the view and style commands, as the menus show them.
  void OnUpdateCommandUI();

  // A toolbar was reset to its resource: the standard toolbar gets its picture and address box
  // back (the box empty) and stretches it again. Other resources are ignored.
  int OnToolbarReset(int resourceId);
  // A user toolbar named `name` with the next free id (59432-59441) and its own customise
  // button; null when all ten exist.
  QToolBar* OnToolbarCreateNew(const QString& name);
  bool DeleteUserToolBar(QToolBar* bar);
  // The user toolbars that exist, by id.
  std::vector<QToolBar*> UserToolBars() const;

  int DockingMode() const { return m_nDockingMode; }
  void SetDockingMode(int mode);

  CqExplorerToolBar& ToolBar() const { return *m_wndToolBar; }
  QStatusBar& StatusBar() const { return *m_wndStatusBar; }
  CAlbumListView& AlbumView() const { return *m_wndAlbumView; }
  COutputWnd& Output() const { return *m_wndOutput; }
  CFenkView* View() const { return m_pView; }
  CLockKeyIndicators& Indicators() const { return *m_pIndicators; }
  CDownloadProgress& Progress() const { return *m_pProgress; }
  DownloadState GetDownloadState() const { return m_download.GetState(); }
  CAlbumManager& AlbumManager() { return m_albumManager; }
  // A catalogue save that waits for another program's says so in the output pane, and ends
  // without saving once `stopAsked` says so.
  void WaitForCatalogueUnless(std::function<bool()> stopAsked);
  ProgramSettings& Settings() { return m_settings; }
  AlbumWorker& Worker() { return m_download.Worker(); }
  const CVisualManager& VisualManager() const { return m_visualManager; }
  NotifyTargetPtr NotifyTarget() const;

  void SetModalRunner(ModalRunner run) { m_fnRunModal = std::move(run); }
  void SetQuestionBox(QuestionBox ask) { m_fnAsk = std::move(ask); }
  // Shows a warning; tests see its text without a modal wait.
  using WarningBox =
      std::function<void(QWidget* owner, const QString& caption, const QString& text)>;
  void SetWarningBox(WarningBox warn) { m_fnWarn = std::move(warn); }
  // Tells the desktop that an album ended while the window was not in front; tests see it.
  using DesktopNotify = std::function<void(const QString& summary, const QString& body)>;
  void SetDesktopNotify(DesktopNotify notify) { m_fnNotify = std::move(notify); }
  int RunModal(QDialog& dialog) const;

 protected:
  // The engine's notifications arrive here as events on the window's thread.
  void customEvent(QEvent* event) override;
  // One engine notification, handed to its handler.
  virtual void OnNotification(const Notification& notification);
  // The bars' context menu: the toolbars and panes to show or hide, and "Customize...".
  QMenu* createPopupMenu() override;
  // Where the window is and how it is laid out are kept for the next start. While an album
  // downloads, asks whether to stop it and quit: "是" stops it as Esc does, and the window closes
  // once the album has ended and is recorded; "否" keeps both running.
  void closeEvent(QCloseEvent* event) override;

 private:
  QAction* AddCommand(int id, const QString& text, const char16_t* prompt = nullptr);
  void CreateCommands();
  bool CreateMenuBar();
  bool CreateToolBar();
  bool CreateStatusBar();
  bool CreatePanes();
  void EnableToolBarCustomizeButton(QToolBar& bar);
  // The window's place, size, bars and panes as the profile keeps them.
  void RestoreWorkspace();
  void SaveWorkspace();
  // Starts the download of `address` (tidied already); `update` marks a catalogue album
  // checked for new photos. False when it did not start.
  bool StartAddress(const std::u16string& address, bool update);
  // Albums another process (fenk-cli) adds to the catalogue join the list as they come.
  void WatchCatalogue();
  void OnCatalogueChanged();
  QWidget* PaneOf(int id) const;

  // What the download controller reports.
  void OnEvent(const DownloadEvent& event) override;
  void OnAlbumEnded(const AlbumResult& result) override;
  void OnDownloadOver() override;
  // The album's folder, told for every page: the status bar, the list and the view follow it.
  void OnDownloadFolder(const events::AlbumFolder& folder);
  // A photo saved or kept (`bytes` long, in `file`): counted, and the view adds its tile.
  void OnPhotoArrived(const std::u16string& file, uint64_t bytes);
  // Asks whether to stop the album downloading and quit; true for "是".
  bool AskStopAndQuit();
  // Stops the download for the window to close once it has ended; cuts the photos in flight
  // if they take longer than a moment.
  void StopToQuit();
  // The window is being destroyed mid-album (not closed through closeEvent): the album is
  // stopped and its end handled here, waiting a bounded time, so that it is recorded.
  void FinishDownloadBeforeGoing();
  // The album's end, told to the desktop when the user is looking elsewhere.
  void NotifyAlbumEnded(const AlbumResult& result);
  // Asks about an address the catalogue knows; true to download it again.
  bool AskDownloadAgain(const QString& address, const AlbumInfo& known);
  // `filling`: the album downloading now, shown as its photos arrive rather than as listed.
  void ShowAlbumFolder(const std::u16string& folder, bool filling = false);
  // Start, stop and the address box as a download running (or not) allows them.
  void EnableDownloadControls(bool downloading);
  // Makes the download queue and its pane, takes up what the last run left waiting, and lets
  // drops and pastes reach the queue.
  void CreateAddressIntake();
  // The queue's side of the window (MainFrameQueue.cpp).
  void CreateQueue();
  // Addresses typed, pasted or handed over: tidied, asked about when known (`askIfKnown`), and
  // queued in order; a collection is listed first, the addresses after it waiting for it.
  void EnqueueAddresses(const QStringList& addresses, bool askIfKnown);
  // Moves the addresses waiting for listings into the queue, listing the next collection.
  void TakeUnlisted();
  void OnCollectionListed(const CollectionListing& listing);
  // Starts the next waiting album unless the queue is paused or an album downloads.
  void RunQueue();
  void RunQueueSoon();
  // What the controller reports, as the queue's row of the album in flight shows it.
  void OnQueueEvent(const DownloadEvent& event);
  void OnQueueAlbumEnded(const AlbumResult& result);
  // The queue file beside the catalogue follows every change, a moment later.
  void SaveQueueSoon();
  void SaveQueueNow();
  void LoadQueue();

  CFenkApp& m_app;
  // The settings before the catalogue, which keeps a reference to them.
  ProgramSettings m_settings;
  CAlbumManager m_albumManager{m_settings};
  std::shared_ptr<CWindowNotifyTarget> m_pNotifyTarget;
  DownloadController m_download;
  bool m_bCatalogueLoaded = false;  // only a loaded catalogue is saved back
  // The folder of the album being downloaded, once its first page has said it.
  QString m_strDownloadFolder;
  // The address of the download running, as the close question names it before the title.
  QString m_strDownloadAddress;
  QString m_strDownloadTitle;  // the album's name once its first page has begun
  // The window closes once the download it stopped has ended.
  bool m_bQuitting = false;
  // The next close asks nothing (a quit signal).
  bool m_bQuitWithoutAsking = false;

  // Bars, panes and view belong to the window as Qt children.
  CqExplorerToolBar* m_wndToolBar = nullptr;
  QStatusBar* m_wndStatusBar = nullptr;
  CAlbumListView* m_wndAlbumView = nullptr;
  COutputWnd* m_wndOutput = nullptr;
  CFenkView* m_pView = nullptr;
  CLockKeyIndicators* m_pIndicators = nullptr;
  CDownloadProgress* m_pProgress = nullptr;
  QFileSystemWatcher* m_pCatalogueWatcher = nullptr;
  CDownloadQueue* m_pQueue = nullptr;
  CDownloadQueuePane* m_wndQueue = nullptr;
  CCollectionExpander* m_pExpander = nullptr;
  // Addresses behind a collection being listed (the collection first), in the order given.
  QStringList m_unlisted;
  bool m_bQueuePaused = false;   // the user stopped the queue
  bool m_bQueueRunning = false;  // albums have followed one another since the queue last rested
  bool m_bQueueSaveDue = false;
  // The window is being destroyed: the album stopped now comes back as waiting.
  bool m_bGoing = false;
  std::array<QPointer<QToolBar>, 10> m_userToolBars;

  std::map<int, QAction*> m_commands;
  QActionGroup* m_pLooks = nullptr;
  CVisualManager m_visualManager;
  int m_nDockingMode = DT_STANDARD;
  ModalRunner m_fnRunModal;
  QuestionBox m_fnAsk;
  WarningBox m_fnWarn;
  DesktopNotify m_fnNotify;
};

}  // namespace fenk
