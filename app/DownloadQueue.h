// The window's queue of albums: every album queued in this run, in the order they download,
// with what became of each. A table model, so the pane shows hundreds of rows without building
// a widget per row, and rows join in batches (one insertion for a whole collection).
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <vector>

#include "engine/QueueFile.h"

namespace fenk {

enum class QueueState { Waiting, Downloading, Complete, Stopped, Incomplete };

// "等待", "正在下载", "完成", "已停止", "未完成".
QString QueueStateText(QueueState state);

struct QueueRow {
  QString address;
  QString name;         // the album's title once known
  bool update = false;  // a catalogue album checked for new photos
  QueueState state = QueueState::Waiting;
  int saved = 0;  // photos saved or already there
  int found = 0;  // photos the pages walked so far list
};

class CDownloadQueue : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kNameColumn, kStateColumn, kPhotosColumn, kProgressColumn, kColumnCount };
  // The progress column's value for its bar: 0-100, or -1 while nothing is known.
  static constexpr int kProgressRole = Qt::UserRole + 1;

  explicit CDownloadQueue(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  const QueueRow& Row(int row) const { return m_rows[static_cast<size_t>(row)]; }
  int Size() const { return static_cast<int>(m_rows.size()); }

  // The rows join at the end in one insertion.
  void Append(std::vector<QueueRow> rows);
  // A row with this address: any row, or only one still to download (waiting or in flight).
  bool Contains(const QString& address, bool unfinishedOnly) const;
  // The first waiting row, the row downloading; -1 for none.
  int NextWaiting() const;
  int InFlight() const;
  bool HasWaiting() const { return NextWaiting() >= 0; }

  void SetState(int row, QueueState state);
  void SetName(int row, const QString& name);
  void SetCounts(int row, int saved, int found);

  // Only a waiting row can be removed or moved; false when `row` is not one (or would leave the
  // queue). A move swaps it with its neighbour.
  bool Remove(int row);
  bool Move(int row, int delta);

  // The albums still to download, in order, the one in flight as waiting: what a restart takes
  // up again.
  std::vector<QueuedAlbum> Unfinished() const;

 signals:
  // Rows joined, left, moved or changed state: what is kept across a restart changed.
  void queueChanged();

 private:
  void RowChanged(int row, int firstColumn, int lastColumn);

  std::vector<QueueRow> m_rows;
};

}  // namespace fenk
