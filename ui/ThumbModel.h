// The thumbnails of the shown album: one row per photo file, in the document's order, each with
// its caption and, while it is near the viewport, its 162 x 142 tile. Tiles are kept as 24-bit
// images (no alpha), a third smaller than the screen's 32-bit pixels. The pixmap a row is painted
// with is made once from its tile and kept in the process's pixmap cache under the file's path and
// modification time, so painting never converts an image again.
#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <set>
#include <vector>

namespace fenk {

// What the pixmap cache may hold, in KiB: about 700 tiles, several screens of them.
inline constexpr int kPixmapBudgetKiB = 64 * 1024;

struct ThumbItem {
  QString name;
  QImage tile;          // null until made, and again once dropped far from the viewport
  bool failed = false;  // the file did not decode and shows the fallback picture
  QString key;          // path and modification time: names the row's pixmap in the cache
};

class CThumbModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // True when the item's file did not decode.
  static constexpr int FailedRole = Qt::UserRole + 1;

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // DecorationRole gives a QPixmap: the cached one, made from the tile on first use; a row
  // whose tile is not made yet shows a white one.
  QVariant data(const QModelIndex& index, int role) const override;

  void Clear();
  // Makes room for `count` rows before the first tile arrives.
  void Reserve(size_t count) { m_vectItems.reserve(count); }
  // Appends a batch of rows at the end with one insertion notice.
  void Append(std::vector<ThumbItem> items);
  // Puts `items` in place of every row at once, as one reset: the list goes from the old rows
  // to the new ones without an empty moment. A new row of a name the old rows had keeps that
  // row's cached pixmap (its tile is made again, as the file may have changed).
  void Replace(std::vector<ThumbItem> items);
  const ThumbItem& Item(int row) const { return m_vectItems[size_t(row)]; }

  bool HasTile(int row) const { return !m_vectItems[size_t(row)].tile.isNull(); }
  // Puts a made tile in its row. Its pixmap is made again from it, as the file may have changed.
  void SetTile(int row, QImage tile, bool failed, QString key);
  // Forgets the tile of `row` (its cached pixmap may stay until the cache needs room).
  void DropTile(int row);
  // The rows that hold a tile, in order.
  const std::set<int>& TiledRows() const { return m_tiledRows; }

 private:
  std::vector<ThumbItem> m_vectItems;
  std::set<int> m_tiledRows;
};

}  // namespace fenk
