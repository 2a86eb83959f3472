#include "ui/FenkView.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmapCache>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <utility>

#include "platform/Trace.h"
#include "ui/FenkDoc.h"
#include "ui/Pictures.h"
#include "ui/ThumbTile.h"
#include "ui/TileMaker.h"
#include "ui/TilePlan.h"

namespace fenk {
namespace {

// How long a burst of scroll steps is gathered before the tiles are planned again.
constexpr int kReplanDelayMs = 30;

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

// The rows the loader is asked to make, shared by the window thread (which plans them) and the
// loader (which takes them one at a time). A new plan replaces the old one, so rows scrolled past
// are never made for nothing.
struct CFenkView::TileWork {
  std::mutex lock;
  std::condition_variable_any wake;
  std::vector<FileDesc> files;  // the album's files, copied by the loader before any plan
  std::deque<int> queue;
  std::pair<int, int> inView{0, -1};  // the rows in view when the queue was planned
  std::set<int> making;  // rows taken by a lane whose tile has not reached the model yet
  bool planned = false;  // the window thread has planned once since the rows arrived
  std::array<bool, kTileLanes> running{true};  // which lanes have a loader thread at work

  bool AnyRunning() const {
    return std::find(running.begin(), running.end(), true) != running.end();
  }
};

CFenkView::CFenkView(CFenkDoc* document, QWidget* parent)
    : QListView(parent),
      m_pDocument(document),
      m_imgFallback(ErrorPicture()),
      m_fnOpenUrl(DesktopUrlOpener(this)),
      m_fnRunMenu([](QMenu& menu, const QPoint& pos) { return menu.exec(pos); }) {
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
  QPixmapCache::setCacheLimit(kPixmapBudgetKiB);
  m_replanTimer.setSingleShot(true);
  m_replanTimer.setInterval(kReplanDelayMs);
  connect(&m_replanTimer, &QTimer::timeout, this, &CFenkView::Replan);
  auto schedule = [this] {
    if (!m_replanTimer.isActive()) {
      m_replanTimer.start();
    }
  };
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, schedule);
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, schedule);
}

CFenkView::~CFenkView() { StopThumbLoader(); }

void CFenkView::closeEvent(QCloseEvent* event) {
  StopThumbLoader();
  QListView::closeEvent(event);
}

void CFenkView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  if (!m_replanTimer.isActive()) {
    m_replanTimer.start();
  }
}

void CFenkView::showEvent(QShowEvent* event) {
  QListView::showEvent(event);
  if (!m_replanTimer.isActive()) {
    m_replanTimer.start();
  }
}

bool CFenkView::ShowAlbumFolder(const QString& folder) { return ShowFolder(folder, false); }

bool CFenkView::ShowFillingFolder(const QString& folder) { return ShowFolder(folder, false, true); }

bool CFenkView::ShowFolder(const QString& folder, bool keepRows, bool filling) {
  if (folder.isEmpty()) {
    return false;
  }
  StopThumbLoader();
  m_bRefreshing = keepRows;
  m_strFolder = folder;
  m_nKeptScroll = -1;
  m_strKeptName.clear();
  m_bRowsIn = false;
  m_vectAddedPhotos.clear();
  ++m_nGeneration;
  if (!m_bRefreshing) {
    m_imgThumbs.Clear();
  }
  m_request = {folder, m_nGeneration, palette().color(QPalette::Shadow), m_imgFallback, filling};
  m_work = std::make_shared<TileWork>();
  m_bStopped = false;
  m_state = LoaderState::Scanning;
  m_hThreads[0] = std::jthread([this, request = m_request, work = m_work](std::stop_token stop) {
    AlbumLoadThread(stop, request, work);
  });
  return true;
}

void CFenkView::RefreshAlbumFolder() {
  if (m_strFolder.isEmpty()) {
    return;
  }
  const int scroll = verticalScrollBar()->value();
  const QString name = currentIndex().isValid() && m_bRowsIn
                           ? m_imgThumbs.Item(currentIndex().row()).name
                           : QString();
  ShowFolder(m_strFolder, true);
  m_nKeptScroll = scroll;
  m_strKeptName = name;
}

void CFenkView::AddPhoto(const QString& path) {
  const QString prefix = m_strFolder + u'/';
  if (m_strFolder.isEmpty() || m_bStopped || !path.startsWith(prefix) ||
      path.indexOf(u'/', prefix.size()) >= 0 || path.size() == prefix.size()) {
    return;
  }
  if (!m_bRowsIn) {
    // The folder is being scanned: the scan may find the photo or not; it is added after.
    m_vectAddedPhotos.push_back(path);
    return;
  }
  AppendPhotoRow(path);
}

void CFenkView::AppendPhotoRow(const QString& path) {
  if (m_pDocument == nullptr || !m_work || !m_pDocument->AddFile(path)) {
    return;
  }
  const QString name = path.mid(m_strFolder.size() + 1);
  {
    std::lock_guard guard(m_work->lock);
    m_work->files.push_back({name, path});
  }
  std::vector<ThumbItem> row;
  row.push_back({name, QImage(), false, QString()});
  m_imgThumbs.Append(std::move(row));
  // Photos arriving together are planned once; a row in view gets its tile, a lane that had run
  // out of work starts again for it.
  if (!m_replanTimer.isActive()) {
    m_replanTimer.start();
  }
}

bool CFenkView::StopThumbLoader() {
  m_bStopped = true;
  m_vectAddedPhotos.clear();
  m_replanTimer.stop();
  if (std::none_of(m_hThreads.begin(), m_hThreads.end(),
                   [](const std::jthread& thread) { return thread.joinable(); })) {
    return true;
  }
  LoaderState running = m_state.load();
  while (running != LoaderState::Idle &&
         !m_state.compare_exchange_weak(running, LoaderState::Stopping)) {
  }
  for (std::jthread& thread : m_hThreads) {
    thread.request_stop();
  }
  for (std::jthread& thread : m_hThreads) {
    if (thread.joinable()) {
      thread.join();
    }
    thread = std::jthread();
  }
  m_state = LoaderState::Idle;
  return true;
}

void CFenkView::AlbumLoadThread(std::stop_token stop, const LoadRequest& request,
                                std::shared_ptr<TileWork> work) {
  if (m_pDocument != nullptr) {
    m_pDocument->SelectFolder(request.filling ? QString() : request.folder);
    LoaderState scanning = LoaderState::Scanning;
    m_state.compare_exchange_strong(scanning, LoaderState::Loading);
    _loadAlbumThumb(stop, request, *work);
    TileLoop(stop, request, *work, 0);
    if (stop.stop_requested()) {
      LoaderEnded(request.generation);  // a stopped album ends here
    }
  } else {
    std::lock_guard guard(work->lock);
    work->running[0] = false;
    LoaderEnded(request.generation);
  }
}

void CFenkView::LoaderEnded(quint64 generation) {
  QMetaObject::invokeMethod(
      this, [this, generation] { ReceiveEnd(generation); }, Qt::QueuedConnection);
  // The last loader's last step: from here on a new album may start at once.
  LoaderState current = m_state.load();
  while (current != LoaderState::Stopping &&
         !m_state.compare_exchange_weak(current, LoaderState::Idle)) {
  }
}

void CFenkView::_loadAlbumThumb(std::stop_token stop, const LoadRequest& request, TileWork& work) {
  // The walk copies the list under the lock, one step at a time, so a double click never waits
  // for it; the tiles are made afterwards, in the order the window thread asks for.
  std::mutex& lock = m_pDocument->Lock();
  const std::vector<FileDesc>& files = m_pDocument->FilesLocked();
  std::vector<FileDesc> walked;
  {
    std::lock_guard guard(lock);
    Trace("CFenkView::_loadAlbumThumb | m_vectFileDesc.size\n");
    walked.reserve(files.size());
  }
  {
    std::lock_guard guard(lock);
    Trace("CFenkView::_loadAlbumThumb | m_vectFileDesc.begin\n");
  }
  for (size_t i = 0;; ++i) {
    if (stop.stop_requested()) {
      break;
    }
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
      walked.push_back(files[i]);
    }
    std::lock_guard guard(lock);
    Trace("CFenkView::_loadAlbumThumb | m_vectFileDesc.empty\n");
  }
  std::vector<ThumbItem> rows;
  rows.reserve(walked.size());
  for (const FileDesc& file : walked) {
    rows.push_back({file.strName, QImage(), false, QString()});
  }
  {
    std::lock_guard guard(work.lock);
    work.files = std::move(walked);
  }
  auto shared = std::make_shared<std::vector<ThumbItem>>(std::move(rows));
  const quint64 generation = request.generation;
  QMetaObject::invokeMethod(
      this, [this, generation, shared] { ReceiveRows(generation, std::move(*shared)); },
      Qt::QueuedConnection);
}

void CFenkView::TileLoop(std::stop_token stop, const LoadRequest& request, TileWork& work,
                         size_t lane) {
  // The rows in view get their tiles before any of their thumbnails is written to the shared
  // cache; the writes follow before the lane turns to rows out of view, or before it ends.
  std::vector<UnsavedThumb> unsaved;
  const auto saveAll = [&unsaved, &stop] {
    for (const UnsavedThumb& thumb : unsaved) {
      if (stop.stop_requested()) {
        break;  // the cache is remade on the next visit
      }
      SaveThumb(thumb);
    }
    unsaved.clear();
  };
  while (!stop.stop_requested()) {
    int row = -1;
    bool inView = false;
    bool empty = false;
    QString path;  // taken under the lock: photos saved while the album shows join the list
    {
      std::unique_lock guard(work.lock);
      if (!work.wake.wait(guard, stop, [&work] { return work.planned; })) {
        return;
      }
      empty = work.queue.empty();
      if (!empty) {
        row = work.queue.front();
        inView = row >= work.inView.first && row <= work.inView.second;
        if (!inView && !unsaved.empty()) {
          row = -1;  // saved first, then the row is taken with what the plan says then
        } else {
          work.queue.pop_front();
          work.making.insert(row);
          if (size_t(row) < work.files.size()) {
            path = work.files[size_t(row)].strPath;
          }
        }
      } else if (unsaved.empty()) {
        // Under the lock, so a plan made now either sees this lane running or starts it again.
        work.running[lane] = false;
        if (!work.AnyRunning()) {
          LoaderEnded(request.generation);
        }
        return;
      }
    }
    if (row < 0) {
      saveAll();
      continue;
    }
    if (path.isEmpty()) {
      continue;
    }
    MadeTile made = MakeTile(path, request.fallback, request.shadowBase, inView);
    if (made.unsaved) {
      unsaved.push_back(std::move(*made.unsaved));
    }
    auto item = std::make_shared<ThumbItem>(
        ThumbItem{QString(), std::move(made.tile), made.failed, std::move(made.key)});
    const quint64 generation = request.generation;
    QMetaObject::invokeMethod(
        this, [this, generation, row, item] { ReceiveTile(generation, row, std::move(*item)); },
        Qt::QueuedConnection);
  }
}

void CFenkView::ReceiveRows(quint64 generation, std::vector<ThumbItem> rows) {
  if (generation != m_nGeneration) {
    return;
  }
  if (m_bRefreshing) {
    m_imgThumbs.Replace(std::move(rows));
  } else {
    m_imgThumbs.Append(std::move(rows));
  }
  m_bRefreshing = false;
  m_bRowsIn = true;
  if (m_nKeptScroll >= 0 || !m_strKeptName.isEmpty()) {
    // Laid out now, so the scroll bar has the range of the rows that came back.
    executeDelayedItemsLayout();
    for (int row = 0; !m_strKeptName.isEmpty() && row < m_imgThumbs.rowCount(); ++row) {
      if (m_imgThumbs.Item(row).name == m_strKeptName) {
        setCurrentIndex(m_imgThumbs.index(row, 0));
        break;
      }
    }
    verticalScrollBar()->setValue(std::max(m_nKeptScroll, 0));
    m_nKeptScroll = -1;
    m_strKeptName.clear();
  }
  for (const QString& path : std::exchange(m_vectAddedPhotos, {})) {
    AppendPhotoRow(path);
  }
  // The first screen is planned at once; the loader waits for it.
  Replan();
  if (m_work) {
    std::lock_guard guard(m_work->lock);
    m_work->planned = true;
  }
  if (m_work) {
    m_work->wake.notify_all();
  }
}

void CFenkView::ReceiveTile(quint64 generation, int row, ThumbItem made) {
  if (generation != m_nGeneration) {
    return;
  }
  if (m_work) {
    std::lock_guard guard(m_work->lock);
    m_work->making.erase(row);
  }
  m_imgThumbs.SetTile(row, std::move(made.tile), made.failed, std::move(made.key));
}

void CFenkView::ReceiveEnd(quint64 generation) {
  if (generation == m_nGeneration) {
    emit albumLoaded();
  }
}

void CFenkView::Replan() {
  if (m_bStopped || !m_work) {
    return;
  }
  TileGrid grid;
  grid.rows = m_imgThumbs.rowCount();
  grid.cell = gridSize();
  // Before the view is first shown its viewport has no size yet; the widget's own stands in.
  grid.viewport = isVisible() ? viewport()->size() : size();
  grid.scrollY = verticalScrollBar()->value();
  const std::vector<int> tiled(m_imgThumbs.TiledRows().begin(), m_imgThumbs.TiledRows().end());
  std::set<int> making;
  {
    std::lock_guard guard(m_work->lock);
    making = m_work->making;
  }
  // A row a lane is making now is not planned again.
  const TilePlan plan = PlanTiles(
      grid, [this, &making](int row) { return m_imgThumbs.HasTile(row) || making.count(row) != 0; },
      tiled);
  for (int row : plan.drop) {
    m_imgThumbs.DropTile(row);
  }
  // A lane that ran out of work starts again while the plan holds more rows than lanes at work.
  std::vector<size_t> start;
  {
    std::lock_guard guard(m_work->lock);
    m_work->queue.assign(plan.make.begin(), plan.make.end());
    m_work->inView = VisibleRows(grid);
    size_t busy = size_t(std::count(m_work->running.begin(), m_work->running.end(), true));
    for (size_t lane = 0; lane < kTileLanes && busy < m_work->queue.size(); ++lane) {
      if (!m_work->running[lane]) {
        m_work->running[lane] = true;
        m_work->planned = true;
        m_state = LoaderState::Loading;
        start.push_back(lane);
        ++busy;
      }
    }
  }
  m_work->wake.notify_all();
  for (size_t lane : start) {
    // The lane's last loader has ended or is ending: its last steps wait for nothing.
    if (m_hThreads[lane].joinable()) {
      m_hThreads[lane].join();
    }
    m_hThreads[lane] =
        std::jthread([this, request = m_request, work = m_work, lane](std::stop_token stop) {
          TileLoop(stop, request, *work, lane);
        });
  }
}

QString CFenkView::PathAt(const QModelIndex& index) const {
  // While a refresh scans, the rows shown are the old ones and the document's list a new one.
  if (!index.isValid() || index.row() < 0 || m_pDocument == nullptr || !m_bRowsIn) {
    return {};
  }
  std::lock_guard guard(m_pDocument->Lock());
  const std::vector<FileDesc>& files = m_pDocument->FilesLocked();
  return size_t(index.row()) < files.size() ? files[size_t(index.row())].strPath : QString();
}

void CFenkView::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  const QModelIndex index =
      event->reason() == QContextMenuEvent::Keyboard ? currentIndex() : indexAt(event->pos());
  const QString path = PathAt(index);
  if (path.isEmpty()) {
    return;
  }
  setCurrentIndex(index);
  QMenu menu(this);
  QAction* open = menu.addAction(QStringLiteral("打开"));
  QAction* folder = menu.addAction(QStringLiteral("打开所在目录"));
  QAction* copy = menu.addAction(QStringLiteral("复制文件路径"));
  const QPoint at = event->reason() == QContextMenuEvent::Keyboard
                        ? viewport()->mapToGlobal(visualRect(index).center())
                        : event->globalPos();
  QAction* chosen = m_fnRunMenu ? m_fnRunMenu(menu, at) : nullptr;
  if (chosen == open && m_fnOpenUrl) {
    m_fnOpenUrl(QUrl::fromLocalFile(path));
  } else if (chosen == folder && m_fnOpenUrl) {
    m_fnOpenUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
  } else if (chosen == copy) {
    QGuiApplication::clipboard()->setText(path);
  }
}

void CFenkView::OnNMDblclk(const QModelIndex& index) {
  if (!index.isValid() || index.row() < 0 || m_pDocument == nullptr || !m_bRowsIn) {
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
