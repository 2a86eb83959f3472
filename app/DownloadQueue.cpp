/*
 * Holds the queued albums as a Qt table model, one album a row, and tracks the state of each. New
 * rows go to the end; NextWaiting picks the row to start and InFlight finds the one downloading.
 * Adding, removing and moving rows is wrapped in the begin and end calls that keep views in step,
 * while changed values are announced with dataChanged. queueChanged is emitted as well when rows,
 * their order or a state change, but not for names or counts.
 */
#include "app/DownloadQueue.h"

#include <QSet>

namespace fenk {

QString QueueStateText(QueueState state) {
  switch (state) {
    case QueueState::Waiting:
      return QString::fromUtf16(u"等待");
    case QueueState::Downloading:
      return QString::fromUtf16(u"正在下载");
    case QueueState::Complete:
      return QString::fromUtf16(u"完成");
    case QueueState::Stopped:
      return QString::fromUtf16(u"已停止");
    case QueueState::Incomplete:
      return QString::fromUtf16(u"未完成");
  }
  return {};
}

CDownloadQueue::CDownloadQueue(QObject* parent) : QAbstractTableModel(parent) {}

int CDownloadQueue::rowCount(const QModelIndex& parent) const {
  // Cells have no children, so a valid parent has no rows; Qt expects this of a table model.
  return parent.isValid() ? 0 : Size();
}

int CDownloadQueue::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant CDownloadQueue::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Size()) {
    return {};
  }
  const QueueRow& row = Row(index.row());
  if (role == Qt::ToolTipRole && index.column() == kNameColumn) {
    return row.name.isEmpty() ? row.address : row.name + QLatin1Char('\n') + row.address;
  }
  if (role == kProgressRole && index.column() == kProgressColumn) {
    // Without a found count there is no ratio, and the division below would be by zero. A complete
    // album then reads 100, one in another state -1.
    if (row.found <= 0) {
      return row.state == QueueState::Complete ? 100 : -1;
    }
    // Whole-number percentage: 7 of 30 gives 23, and 12 of 10 is held at 100.
    return std::min(100, row.saved * 100 / row.found);
  }
  if (role != Qt::DisplayRole) {
    return {};
  }
  switch (index.column()) {
    case kNameColumn:
      // The address stands in for the name until the album's first page told its title.
      return row.name.isEmpty() ? row.address : row.name;
    case kStateColumn:
      // The note about checking for updates shows only while the row waits; later states read the
      // same for both kinds of row.
      return row.update && row.state == QueueState::Waiting
                 ? QueueStateText(row.state) + QString::fromUtf16(u" (检查更新)")
                 : QueueStateText(row.state);
    case kPhotosColumn:
      // Blank, not "0 / 0", until there is something to count.
      return row.found > 0 || row.saved > 0
                 ? QStringLiteral("%1 / %2").arg(row.saved).arg(row.found)
                 : QString();
    default:
      return {};
  }
}

QVariant CDownloadQueue::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
    return {};
  }
  switch (section) {
    case kNameColumn:
      return QString::fromUtf16(u"相册");
    case kStateColumn:
      return QString::fromUtf16(u"状态");
    case kPhotosColumn:
      return QString::fromUtf16(u"图片");
    case kProgressColumn:
      return QString::fromUtf16(u"进度");
    default:
      return {};
  }
}

void CDownloadQueue::Append(std::vector<QueueRow> rows) {
  // An empty insertion would give beginInsertRows a last row before its first.
  if (rows.empty()) {
    return;
  }
  const int first = Size();
  // The last row is inclusive: two albums added to a queue of three are rows 3 and 4.
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()),
                std::make_move_iterator(rows.end()));
  endInsertRows();
  emit queueChanged();
}

bool CDownloadQueue::Contains(const QString& address, bool unfinishedOnly) const {
  for (const QueueRow& row : m_rows) {
    // Addresses are compared exactly, so callers should pass the form that was queued. With
    // unfinishedOnly set, a row that is complete, stopped or incomplete does not count as a match.
    if (row.address == address && (!unfinishedOnly || row.state == QueueState::Waiting ||
                                   row.state == QueueState::Downloading)) {
      return true;
    }
  }
  return false;
}

// Searches from the top, so Move changes which album comes next. -1 means none is waiting.
int CDownloadQueue::NextWaiting() const {
  for (int i = 0; i < Size(); ++i) {
    if (Row(i).state == QueueState::Waiting) {
      return i;
    }
  }
  return -1;
}

// Returns the first downloading row; the model itself does not stop SetState from marking a second
// one.
int CDownloadQueue::InFlight() const {
  for (int i = 0; i < Size(); ++i) {
    if (Row(i).state == QueueState::Downloading) {
      return i;
    }
  }
  return -1;
}

void CDownloadQueue::RowChanged(int row, int firstColumn, int lastColumn) {
  emit dataChanged(index(row, firstColumn), index(row, lastColumn));
}

void CDownloadQueue::SetState(int row, QueueState state) {
  if (row < 0 || row >= Size()) {
    return;
  }
  m_rows[static_cast<size_t>(row)].state = state;
  // The whole row is announced because the state shows in more than its own column: progress
  // depends on it too when no photos are counted.
  RowChanged(row, 0, kColumnCount - 1);
  emit queueChanged();
}

void CDownloadQueue::SetName(int row, const QString& name) {
  // An empty name is ignored, so it cannot wipe out a known title, and an unchanged one causes no
  // repaint.
  if (row < 0 || row >= Size() || name.isEmpty() || Row(row).name == name) {
    return;
  }
  m_rows[static_cast<size_t>(row)].name = name;
  RowChanged(row, kNameColumn, kNameColumn);
}

void CDownloadQueue::SetCounts(int row, int saved, int found) {
  if (row < 0 || row >= Size()) {
    return;
  }
  QueueRow& changed = m_rows[static_cast<size_t>(row)];
  changed.saved = saved;
  changed.found = found;
  // The range runs from the photos column to the progress column, since both are worked out from
  // these counts.
  RowChanged(row, kPhotosColumn, kProgressColumn);
}

bool CDownloadQueue::Remove(int row) {
  // Only waiting rows can go. Rows below the removed one move up, so a row number kept from before
  // may then point to another album.
  if (row < 0 || row >= Size() || Row(row).state != QueueState::Waiting) {
    return false;
  }
  beginRemoveRows({}, row, row);
  m_rows.erase(m_rows.begin() + row);
  endRemoveRows();
  emit queueChanged();
  return true;
}

bool CDownloadQueue::Move(int row, int delta) {
  const int to = row + delta;
  // Waiting albums trade places among themselves: one cannot go before the album in flight or
  // those done.
  if (row < 0 || row >= Size() || to < 0 || to >= Size() || (delta != 1 && delta != -1) ||
      Row(row).state != QueueState::Waiting || Row(to).state != QueueState::Waiting) {
    return false;
  }
  // beginMoveRows counts the destination before the move: one further down.
  beginMoveRows({}, row, row, {}, delta > 0 ? to + 1 : to);
  // Swapping is enough because the two rows are neighbours. Moving row 2 down passes 4 as the
  // destination above and swaps rows 2 and 3; moving it up passes 1.
  std::swap(m_rows[static_cast<size_t>(row)], m_rows[static_cast<size_t>(to)]);
  endMoveRows();
  emit queueChanged();
  return true;
}

// The downloading album is included along with those waiting, in queue order. Address, name and
// update flag are carried over, but not the state or the counts.
std::vector<QueuedAlbum> CDownloadQueue::Unfinished() const {
  std::vector<QueuedAlbum> albums;
  for (const QueueRow& row : m_rows) {
    if (row.state == QueueState::Waiting || row.state == QueueState::Downloading) {
      albums.push_back({row.address.toStdU16String(), row.name.toStdU16String(), row.update});
    }
  }
  return albums;
}

}  // namespace fenk
