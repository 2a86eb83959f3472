/*
 * Serves the rows to a Qt view and keeps two records in step: the items, and the set of row
 * numbers whose tile is not null. Painting goes through data(), which looks in the pixmap cache by
 * the item's key before it converts the tile. Each change of the row count runs between the base
 * class's begin and end calls, which keep attached views in step.
 */
#include "ui/ThumbModel.h"

#include <QPixmapCache>
#include <unordered_map>

#include "ui/ShownText.h"
#include "ui/ThumbTile.h"

namespace fenk {
namespace {

// Built on the first call rather than at program start, because a QPixmap needs the GUI
// application to exist.
const QPixmap& BlankTile() {
  static const QPixmap blank = [] {
    QPixmap pixmap(kTileWidth, kTileHeight);
    pixmap.fill(Qt::white);
    return pixmap;
  }();
  return blank;
}

}  // namespace

int CThumbModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(m_vectItems.size());
}

QVariant CThumbModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) {
    return {};
  }
  const ThumbItem& item = m_vectItems[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return Shown(item.name);
    case Qt::DecorationRole: {
      if (item.tile.isNull()) {
        QPixmap cached;
        // DropTile() leaves the key in place, so the row can still show its old pixmap while the
        // cache holds it.
        return !item.key.isEmpty() && QPixmapCache::find(item.key, &cached) ? cached : BlankTile();
      }
      QPixmap pixmap;
      if (item.key.isEmpty() || !QPixmapCache::find(item.key, &pixmap)) {
        pixmap = QPixmap::fromImage(item.tile);
        // Under an empty key, different rows would share one cache entry.
        if (!item.key.isEmpty()) {
          QPixmapCache::insert(item.key, pixmap);
        }
      }
      return pixmap;
    }
    case FailedRole:
      return item.failed;
    default:
      return {};
  }
}

void CThumbModel::Clear() {
  if (m_vectItems.empty()) {
    return;
  }
  beginResetModel();
  m_vectItems.clear();
  m_vectItems.shrink_to_fit();
  m_tiledRows.clear();
  endResetModel();
}

void CThumbModel::Append(std::vector<ThumbItem> items) {
  if (items.empty()) {
    return;
  }
  const int first = rowCount();
  // The last row is inclusive: 20 items added to 40 rows announce 40 to 59.
  beginInsertRows(QModelIndex(), first, first + int(items.size()) - 1);
  for (ThumbItem& item : items) {
    if (!item.tile.isNull()) {
      m_tiledRows.insert(int(m_vectItems.size()));
    }
    m_vectItems.push_back(std::move(item));
  }
  endInsertRows();
}

void CThumbModel::Replace(std::vector<ThumbItem> items) {
  std::unordered_map<QString, const ThumbItem*> old;
  old.reserve(m_vectItems.size());
  for (const ThumbItem& item : m_vectItems) {
    // Of rows with the same name, emplace keeps the first. The pointers reach into m_vectItems, so
    // they must be read before it is replaced below.
    old.emplace(item.name, &item);
  }
  for (ThumbItem& item : items) {
    const auto known = old.find(item.name);
    if (known != old.end() && item.key.isEmpty()) {
      item.key = known->second->key;
      item.failed = known->second->failed;
    }
  }
  beginResetModel();
  m_vectItems = std::move(items);
  m_tiledRows.clear();
  for (size_t row = 0; row < m_vectItems.size(); ++row) {
    if (!m_vectItems[row].tile.isNull()) {
      m_tiledRows.insert(int(row));
    }
  }
  endResetModel();
}

void CThumbModel::SetTile(int row, QImage tile, bool failed, QString key) {
  if (row < 0 || row >= rowCount()) {
    return;
  }
  ThumbItem& item = m_vectItems[size_t(row)];
  if (!key.isEmpty()) {
    // data() prefers a cached pixmap to the tile, so an entry left under this key would hide the
    // new picture.
    QPixmapCache::remove(key);
  }
  item.tile = std::move(tile);
  item.failed = failed;
  item.key = std::move(key);
  if (item.tile.isNull()) {
    m_tiledRows.erase(row);
  } else {
    m_tiledRows.insert(row);
  }
  const QModelIndex changed = index(row);
  emit dataChanged(changed, changed, {Qt::DecorationRole, FailedRole});
}

void CThumbModel::DropTile(int row) {
  if (row < 0 || row >= rowCount() || !HasTile(row)) {
    return;
  }
  m_vectItems[size_t(row)].tile = QImage();
  m_tiledRows.erase(row);
}

}  // namespace fenk
