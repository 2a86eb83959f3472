// The thumbnails of the shown album: one row per photo file, in the document's order, each with
// its caption and its 162 x 142 tile. Tiles are kept as 24-bit images (no alpha), a third
// smaller than the screen's 32-bit pixels; they are turned into pixmaps only while painted.
#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QString>
#include <vector>

namespace fenk {

struct ThumbItem {
  QString name;
  QImage tile;
  bool failed = false;  // the file did not decode and shows the fallback picture
};

class CThumbModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // True when the item's file did not decode.
  static constexpr int FailedRole = Qt::UserRole + 1;

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void Clear();
  // Makes room for `count` rows before the first tile arrives.
  void Reserve(size_t count) { m_vectItems.reserve(count); }
  // Appends a batch of rows at the end with one insertion notice.
  void Append(std::vector<ThumbItem> items);
  const ThumbItem& Item(int row) const { return m_vectItems[size_t(row)]; }

 private:
  std::vector<ThumbItem> m_vectItems;
};

}  // namespace fenk
