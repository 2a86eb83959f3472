// The main view: the photos of one album folder as a grid of 162 x 142 thumbnails captioned with
// their file names. One album loader thread at a time scans the folder through the document and
// makes the tiles; the window thread starts and stops it, takes the finished tiles, and tells it
// which rows to make next: those in view first, then outward, planned again as the list scrolls.
// Tiles far from the viewport are dropped, so memory stays bounded at any album size.
#pragma once

#include <QColor>
#include <QImage>
#include <QListView>
#include <QString>
#include <QTimer>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

#include "ui/DesktopOpener.h"
#include "ui/ThumbModel.h"

class QMenu;

namespace fenk {

class CFenkDoc;

class CFenkView : public QListView {
  Q_OBJECT

 public:
  enum class LoaderState { Idle, Scanning, Loading, Stopping };

  // `document` may be null (the loader then ends at once); it must outlive the view.
  explicit CFenkView(CFenkDoc* document, QWidget* parent = nullptr);
  ~CFenkView() override;

  // Window thread. False, and nothing else, for an empty folder; otherwise stops a running
  // loader, empties the list and starts a loader for `folder`.
  bool ShowAlbumFolder(const QString& folder);
  // Shows the folder of the album being downloaded as it fills: no listing of what is there, the
  // photos come one by one as the download saves or keeps them (AddPhoto), so they stand in
  // album order whatever order their files reached the disk in. The album's end refreshes it.
  bool ShowFillingFolder(const QString& folder);
  // Window thread. Shows the folder shown again, with the photos it has gained, where the list
  // stood: the scroll position and the chosen photo stay, and the rows shown stay until the new
  // ones are there, so the list never blanks. Nothing when no folder is shown.
  void RefreshAlbumFolder();
  // Window thread. A photo just saved into the folder shown (`path` is its file): its row joins
  // the end of the list and its tile is made when it is in view. Nothing when `path` lies in
  // another folder, is listed already or holds no photo.
  void AddPhoto(const QString& path);
  // Window thread. Returns once no loader runs. The wait does not dispatch events, so no second
  // request can slip in while a loader stops; the loader never waits for the window thread, so
  // the wait lasts at most the photo being decoded.
  bool StopThumbLoader();

  LoaderState State() const { return m_state.load(); }
  const QString& Folder() const { return m_strFolder; }
  CFenkDoc* Document() const { return m_pDocument; }
  const CThumbModel& Thumbs() const { return m_imgThumbs; }
  // How a double-clicked photo is opened; the desktop's program by default.
  void SetUrlOpener(UrlOpener opener) { m_fnOpenUrl = std::move(opener); }
  // Runs the context menu at a screen position and gives the chosen action (null: none).
  using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPos)>;
  void SetMenuRunner(MenuRunner run) { m_fnRunMenu = std::move(run); }

 signals:
  // Window thread: every tile wanted where the list stands is in it, or its loader stopped.
  void albumLoaded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A photo's menu: open it, open its folder, copy its path.
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct LoadRequest {
    QString folder;
    quint64 generation = 0;
    QColor shadowBase;
    QImage fallback;
    bool filling = false;  // nothing is listed: the rows come from AddPhoto
  };
  struct TileWork;

  // Starts the loader for `folder`; `keepRows`: the rows shown stay until the new ones arrive.
  bool ShowFolder(const QString& folder, bool keepRows, bool filling = false);
  void AlbumLoadThread(std::stop_token stop, const LoadRequest& request,
                       std::shared_ptr<TileWork> work);
  void _loadAlbumThumb(std::stop_token stop, const LoadRequest& request, TileWork& work);
  // Makes planned tiles until none is left; lane 0 is the album loader itself.
  void TileLoop(std::stop_token stop, const LoadRequest& request, TileWork& work, size_t lane);
  void LoaderEnded(quint64 generation);
  void ReceiveRows(quint64 generation, std::vector<ThumbItem> rows);
  // Appends the row of a photo the document has just taken in.
  void AppendPhotoRow(const QString& path);
  void ReceiveTile(quint64 generation, int row, ThumbItem made);
  void ReceiveEnd(quint64 generation);
  // Window thread: what is in view now decides which tiles are made next and which are dropped.
  void Replan();
  void OnNMDblclk(const QModelIndex& index);
  // The file of a row; empty for none.
  QString PathAt(const QModelIndex& index) const;

  CFenkDoc* const m_pDocument;
  CThumbModel m_imgThumbs;
  QString m_strFolder;
  QImage m_imgFallback;
  LoadRequest m_request;
  std::shared_ptr<TileWork> m_work;
  // Set by StopThumbLoader: scrolling starts no loader until the next album is shown.
  bool m_bStopped = true;
  // Scrolling and resizing start it; a burst of them is planned once.
  QTimer m_replanTimer;
  std::atomic<LoaderState> m_state{LoaderState::Idle};
  // Tiles of an album no longer shown may still be queued; they carry an older generation.
  quint64 m_nGeneration = 0;
  UrlOpener m_fnOpenUrl;
  MenuRunner m_fnRunMenu;
  // Where a refresh found the list, put back when the rows arrive; -1 and empty: nothing to put
  // back. The chosen photo is kept by name, as the refresh may put it in another row.
  int m_nKeptScroll = -1;
  QString m_strKeptName;
  bool m_bRefreshing = false;  // the rows shown stay until the refreshed ones arrive
  // The rows of the folder shown have arrived: the document's list and the rows agree.
  bool m_bRowsIn = false;
  // Photos saved while the folder was being scanned, added once its rows are in.
  std::vector<QString> m_vectAddedPhotos;
  // Last member: destroyed first, so a loader never outlives what it uses. Lane 0 scans the
  // folder and makes tiles; the other lanes help make tiles while there are enough to share.
  static constexpr size_t kTileLanes = 2;
  std::array<std::jthread, kTileLanes> m_hThreads;
};

}  // namespace fenk
