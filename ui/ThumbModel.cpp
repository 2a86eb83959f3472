#include "ui/ThumbModel.h"

#include "ui/ShownText.h"

namespace fenk {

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
    case Qt::DecorationRole:
      return item.tile;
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
  endResetModel();
}

void CThumbModel::Append(std::vector<ThumbItem> items) {
  if (items.empty()) {
    return;
  }
  const int first = rowCount();
  beginInsertRows(QModelIndex(), first, first + int(items.size()) - 1);
  for (ThumbItem& item : items) {
    m_vectItems.push_back(std::move(item));
  }
  endInsertRows();
}

}  // namespace fenk
