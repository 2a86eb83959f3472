/*
 * Shows the queue model in a table and turns keys and menu choices into changes of that model. The
 * event filter and the context menu both end in RemoveCurrent or MoveCurrent, which act on the
 * table's current row, so the menu first makes the clicked row current. The queue decides whether
 * a row may leave or move; the pane shifts its selection only when the queue says it did. No rows
 * are copied here: the table and the progress delegate read the model as they paint.
 */
#include "app/DownloadQueuePane.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>

#include "app/DownloadQueue.h"
#include "ui/PaneIds.h"

namespace fenk {
namespace {

// Draws the progress column as the style's progress bar; nothing while the album's size is
// unknown.
class CProgressDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // The base call paints the cell's background and selection, so a row without a bar still shows
    // as selected.
    QStyledItemDelegate::paint(painter, option, index);
    const int percent = index.data(CDownloadQueue::kProgressRole).toInt();
    if (percent < 0) {
      return;
    }
    QStyleOptionProgressBar bar;
    // Inset so that the bars of neighbouring rows do not touch: a cell of 110 by 24 gets a bar of
    // 106 by 18.
    bar.rect = option.rect.adjusted(2, 3, -2, -3);
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = percent;
    bar.textVisible = true;
    bar.text = QStringLiteral("%1%").arg(percent);
    // Styles take the bar's direction from State_Horizontal; without it the bar may be drawn
    // upright.
    bar.state = option.state | QStyle::State_Horizontal;
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
  }
};

}  // namespace

// The queue is held by reference and must outlive the pane.
CDownloadQueuePane::CDownloadQueuePane(CDownloadQueue& queue, QWidget* parent)
    : QDockWidget(QString::fromUtf16(u"下载队列"), parent),
      m_queue(queue),
      m_fnRunMenu([](QMenu& menu, const QPoint& pos) { return menu.exec(pos); }) {
  setObjectName(PaneObjectName(kQueuePaneId));
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
              QDockWidget::DockWidgetFloatable);
  setAllowedAreas(Qt::AllDockWidgetAreas);
  m_pTable = new QTableView(this);
  m_pTable->setObjectName(QStringLiteral("download-queue"));
  m_pTable->setModel(&m_queue);
  // A view does not own its column delegates, so the table is made the parent that deletes this
  // one.
  m_pTable->setItemDelegateForColumn(CDownloadQueue::kProgressColumn,
                                     new CProgressDelegate(m_pTable));
  m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_pTable->setSelectionMode(QAbstractItemView::SingleSelection);
  m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_pTable->setShowGrid(false);
  m_pTable->setWordWrap(false);
  m_pTable->verticalHeader()->hide();
  // Rows of one height, so that a long queue is laid out without measuring each row.
  m_pTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_pTable->verticalHeader()->setDefaultSectionSize(m_pTable->fontMetrics().height() + 8);
  QHeaderView* header = m_pTable->horizontalHeader();
  header->setSectionResizeMode(CDownloadQueue::kNameColumn, QHeaderView::Stretch);
  header->resizeSection(CDownloadQueue::kStateColumn, 110);
  header->resizeSection(CDownloadQueue::kPhotosColumn, 80);
  header->resizeSection(CDownloadQueue::kProgressColumn, 110);
  m_pTable->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_pTable, &QWidget::customContextMenuRequested, this, &CDownloadQueuePane::OnContextMenu);
  // The filter sees keys before the table, which would otherwise use Ctrl+Up and Ctrl+Down for its
  // own navigation.
  m_pTable->installEventFilter(this);
  setWidget(m_pTable);
  setFocusProxy(m_pTable);
}

int CDownloadQueuePane::CurrentRow() const {
  const QModelIndex current = m_pTable->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void CDownloadQueuePane::RemoveCurrent() {
  const int row = CurrentRow();
  if (m_queue.Remove(row)) {
    // The keyboard stays in the list, on the album that took the removed one's place.
    const int next = std::min(row, m_queue.Size() - 1);
    // With four rows, removing row 3 leaves three, and min(3, 2) selects row 2. Removing the last
    // remaining row gives -1, and nothing is selected.
    if (next >= 0) {
      m_pTable->setCurrentIndex(m_queue.index(next, 0));
    }
  }
}

void CDownloadQueuePane::MoveCurrent(int delta) {
  const int row = CurrentRow();
  if (m_queue.Move(row, delta)) {
    // The selection follows the album to its new row, so pressing the keys again moves the same
    // album further.
    m_pTable->setCurrentIndex(m_queue.index(row + delta, 0));
  }
}

// Modifiers must match exactly, so Shift+Delete goes on to the table. A matching key is consumed
// even when the queue refuses the change.
bool CDownloadQueuePane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_pTable && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
      RemoveCurrent();
      return true;
    }
    if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
        key->modifiers() == Qt::ControlModifier) {
      MoveCurrent(key->key() == Qt::Key_Up ? -1 : 1);
      return true;
    }
  }
  return QDockWidget::eventFilter(watched, event);
}

void CDownloadQueuePane::OnContextMenu(const QPoint& pos) {
  const QModelIndex index = m_pTable->indexAt(pos);
  if (!index.isValid()) {
    return;
  }
  m_pTable->setCurrentIndex(index);
  const int row = index.row();
  const bool waiting = m_queue.Row(row).state == QueueState::Waiting;
  QMenu menu(this);
  QAction* up = menu.addAction(QString::fromUtf16(u"上移"));
  up->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
  QAction* down = menu.addAction(QString::fromUtf16(u"下移"));
  down->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
  menu.addSeparator();
  QAction* remove = menu.addAction(QString::fromUtf16(u"从队列中移除"));
  remove->setShortcut(QKeySequence(Qt::Key_Delete));
  up->setEnabled(waiting && row > 0);
  down->setEnabled(waiting && row + 1 < m_queue.Size());
  remove->setEnabled(waiting);
  QAction* chosen =
      m_fnRunMenu ? m_fnRunMenu(menu, m_pTable->viewport()->mapToGlobal(pos)) : nullptr;
  // A runner set from outside may return a disabled action. The queue also checks the row again,
  // since an album can start downloading while the menu is open.
  if (chosen == nullptr || !chosen->isEnabled()) {
    return;
  }
  if (chosen == up) {
    MoveCurrent(-1);
  } else if (chosen == down) {
    MoveCurrent(1);
  } else if (chosen == remove) {
    RemoveCurrent();
  }
}

}  // namespace fenk
