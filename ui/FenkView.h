// The main view: the photos of one album folder as a grid of 162 x 142 thumbnails captioned with
// their file names. One album loader thread at a time scans the folder through the document and
// makes the tiles; the window thread only starts and stops it and takes the finished tiles.
#pragma once

#include <QColor>
#include <QImage>
#include <QListView>
#include <QString>
#include <atomic>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

#include "ui/DesktopOpener.h"
#include "ui/ThumbModel.h"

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

 signals:
  // Window thread: the last tile of the shown album is in the list, or its loader stopped.
  void albumLoaded();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct LoadRequest {
    QString folder;
    quint64 generation = 0;
    QColor shadowBase;
    QImage fallback;
  };
  class TileBatcher;

  void AlbumLoadThread(std::stop_token stop, const LoadRequest& request);
  void _loadAlbumThumb(std::stop_token stop, const LoadRequest& request);
  void PostTiles(quint64 generation, std::vector<ThumbItem> batch, size_t reserve, bool last);
  void ReceiveTiles(quint64 generation, std::vector<ThumbItem> batch, size_t reserve, bool last);
  void OnNMDblclk(const QModelIndex& index);

  CFenkDoc* const m_pDocument;
  CThumbModel m_imgThumbs;
  QString m_strFolder;
  QImage m_imgFallback;
  std::atomic<LoaderState> m_state{LoaderState::Idle};
  // Tiles of an album no longer shown may still be queued; they carry an older generation.
  quint64 m_nGeneration = 0;
  UrlOpener m_fnOpenUrl;
  // Last member: destroyed first, so a loader never outlives what it uses.
  std::jthread m_hThread;
};

}  // namespace fenk
