// The "下载队列" pane: a dock pane listing the queue, each album with its state, its photos
// saved of found and a bar. A waiting album can be removed (Delete, or the menu) or moved up and
// down (Ctrl+Up and Ctrl+Down, or the menu); albums downloading or done stay where they are.
#pragma once

#include <QDockWidget>
#include <QPoint>
#include <functional>

class QAction;
class QMenu;
class QTableView;

namespace fenk {

class CDownloadQueue;

inline constexpr int kQueuePaneId = 51200;

class CDownloadQueuePane : public QDockWidget {
  Q_OBJECT

 public:
  // Runs the context menu at a screen position and gives the chosen action (null: none).
  using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPos)>;

  CDownloadQueuePane(CDownloadQueue& queue, QWidget* parent);

  QTableView& Table() { return *m_pTable; }
  void SetMenuRunner(MenuRunner run) { m_fnRunMenu = std::move(run); }

  // The row the keyboard or the menu acts on: the current one, -1 for none.
  int CurrentRow() const;
  void RemoveCurrent();
  void MoveCurrent(int delta);

  QSize sizeHint() const override { return QSize(420, 160); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnContextMenu(const QPoint& pos);

  CDownloadQueue& m_queue;
  QTableView* m_pTable = nullptr;
  MenuRunner m_fnRunMenu;
};

}  // namespace fenk
