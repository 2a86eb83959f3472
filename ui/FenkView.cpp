#include "ui/FenkView.h"

#include <QCloseEvent>
#include <QStyledItemDelegate>
#include <chrono>
#include <mutex>

#include "platform/Trace.h"
#include "ui/FenkDoc.h"
#include "ui/Pictures.h"
#include "ui/ThumbTile.h"

namespace fenk {
namespace {

// Tiles travel to the window thread a few at a time: often enough that they appear as they are
// made, seldom enough that the list does not relayout for every single one.
constexpr size_t kBatchTiles = 8;
constexpr auto kBatchInterval = std::chrono::milliseconds(100);

// Room for the caption under each tile.
constexpr int kGridWidth = kTileWidth + 22;
constexpr int kGridHeight = kTileHeight + 42;

// Every item has the same size, with room for a caption of two lines under its tile, so the
// list never measures thousands of captions.
class CThumbDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(kGridWidth - 4, kTileHeight + 2 * option.fontMetrics.lineSpacing() + 8);
  }
};

}  // namespace

// Collects the loader's tiles and hands them to the view in batches.
class CFenkView::TileBatcher {
 public:
  TileBatcher(CFenkView& view, quint64 generation) : m_view(view), m_generation(generation) {}

  void SetReserve(size_t count) { m_reserve = count; }

  void Add(ThumbItem item) {
    m_batch.push_back(std::move(item));
    const auto now = std::chrono::steady_clock::now();
    if (m_batch.size() >= kBatchTiles || now - m_lastPost >= kBatchInterval) {
      Post(false);
    }
  }

  void Finish() { Post(true); }

 private:
  void Post(bool last) {
    m_view.PostTiles(m_generation, std::move(m_batch), m_reserve, last);
    m_batch.clear();
    m_reserve = 0;
    m_lastPost = std::chrono::steady_clock::now();
  }

  CFenkView& m_view;
  const quint64 m_generation;
  std::vector<ThumbItem> m_batch;
  size_t m_reserve = 0;
  std::chrono::steady_clock::time_point m_lastPost = std::chrono::steady_clock::now();
};

CFenkView::CFenkView(CFenkDoc* document, QWidget* parent)
    : QListView(parent),
      m_pDocument(document),
      m_imgFallback(ErrorPicture()),
      m_fnOpenUrl(DesktopUrlOpener()) {
  setModel(&m_imgThumbs);
  setViewMode(QListView::IconMode);
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setIconSize(QSize(kTileWidth, kTileHeight));
  setGridSize(QSize(kGridWidth, kGridHeight));
  setUniformItemSizes(true);
  setWordWrap(true);
  setTextElideMode(Qt::ElideRight);
  setItemDelegate(new CThumbDelegate(this));
  connect(this, &QAbstractItemView::doubleClicked, this, &CFenkView::OnNMDblclk);
}

CFenkView::~CFenkView() { StopThumbLoader(); }

void CFenkView::closeEvent(QCloseEvent* event) {
  StopThumbLoader();
  QListView::closeEvent(event);
}

bool CFenkView::ShowAlbumFolder(const QString& folder) {
  if (folder.isEmpty()) {
    return false;
  }
  StopThumbLoader();
  m_strFolder = folder;
  ++m_nGeneration;
  m_imgThumbs.Clear();
  LoadRequest request{folder, m_nGeneration, palette().color(QPalette::Shadow), m_imgFallback};
  m_state = LoaderState::Scanning;
  m_hThread = std::jthread([this, request = std::move(request)](std::stop_token stop) {
    AlbumLoadThread(stop, request);
  });
  return true;
}

bool CFenkView::StopThumbLoader() {
  if (!m_hThread.joinable()) {
    return true;
  }
  LoaderState running = m_state.load();
  while (running != LoaderState::Idle &&
         !m_state.compare_exchange_weak(running, LoaderState::Stopping)) {
  }
  m_hThread.request_stop();
  m_hThread.join();
  m_hThread = std::jthread();
  m_state = LoaderState::Idle;
  return true;
}

void CFenkView::AlbumLoadThread(std::stop_token stop, const LoadRequest& request) {
  if (m_pDocument != nullptr) {
    m_pDocument->SelectFolder(request.folder);
    LoaderState scanning = LoaderState::Scanning;
    m_state.compare_exchange_strong(scanning, LoaderState::Loading);
    _loadAlbumThumb(stop, request);
  } else {
    PostTiles(request.generation, {}, 0, true);
  }
  // The loader's last step: from here on a new album may start at once.
  LoaderState current = m_state.load();
  while (current != LoaderState::Stopping &&
         !m_state.compare_exchange_weak(current, LoaderState::Idle)) {
  }
}

void CFenkView::_loadAlbumThumb(std::stop_token stop, const LoadRequest& request) {
  std::mutex& lock = m_pDocument->Lock();
  const std::vector<FileDesc>& files = m_pDocument->FilesLocked();
  TileBatcher batcher(*this, request.generation);
  {
    std::lock_guard guard(lock);
    Trace("CFenkView::_loadAlbumThumb | m_vectFileDesc.size\n");
    batcher.SetReserve(files.size());
  }
  {
    std::lock_guard guard(lock);
    Trace("CFenkView::_loadAlbumThumb | m_vectFileDesc.begin\n");
  }
  for (size_t i = 0;; ++i) {
    if (stop.stop_requested()) {
      break;
    }
    FileDesc entry;
    {
      std::lock_guard guard(lock);
      Trace("CFenkView::_loadAlbumThumb | m_vectFileDesc.empty\n");
      if (files.empty()) {
        break;
      }
      Trace("CFenkView::_loadAlbumThumb | m_vectFileDesc.end\n");
      if (i >= files.size()) {
        break;
      }
      Trace("CFenkView::_loadAlbumThumb | m_vectFileDesc.empty\n");
      entry = files[i];
    }
    // Decoded without the lock, so a double click never waits for a photo.
    const TilePicture picture = LoadTilePicture(entry.strPath, request.fallback);
    QImage tile = DrawTile(picture, request.shadowBase).convertToFormat(QImage::Format_RGB888);
    batcher.Add({entry.strName, std::move(tile), picture.failed});
    if (stop.stop_requested()) {
      break;
    }
    std::lock_guard guard(lock);
    Trace("CFenkView::_loadAlbumThumb | m_vectFileDesc.empty\n");
  }
  batcher.Finish();
}

void CFenkView::PostTiles(quint64 generation, std::vector<ThumbItem> batch, size_t reserve,
                          bool last) {
  auto tiles = std::make_shared<std::vector<ThumbItem>>(std::move(batch));
  QMetaObject::invokeMethod(
      this,
      [this, generation, tiles, reserve, last] {
        ReceiveTiles(generation, std::move(*tiles), reserve, last);
      },
      Qt::QueuedConnection);
}

void CFenkView::ReceiveTiles(quint64 generation, std::vector<ThumbItem> batch, size_t reserve,
                             bool last) {
  if (generation != m_nGeneration) {
    return;
  }
  if (reserve > 0) {
    m_imgThumbs.Reserve(reserve);
  }
  m_imgThumbs.Append(std::move(batch));
  if (last) {
    emit albumLoaded();
  }
}

void CFenkView::OnNMDblclk(const QModelIndex& index) {
  if (!index.isValid() || index.row() < 0 || m_pDocument == nullptr) {
    return;
  }
  QString path;
  {
    std::lock_guard guard(m_pDocument->Lock());
    Trace("CFenkView::OnNMDblclk | m_vectFileDesc.at\n");
    const std::vector<FileDesc>& files = m_pDocument->FilesLocked();
    if (size_t(index.row()) >= files.size()) {
      return;
    }
    path = files[size_t(index.row())].strPath;
  }
  if (m_fnOpenUrl) {
    m_fnOpenUrl(QUrl::fromLocalFile(path));
  }
}

}  // namespace fenk
