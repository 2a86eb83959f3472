/*
 * A list of text lines that can be copied or cleared. Ctrl+C and the context menu share
 * CopySelectedLines, which works on the current selection, so the mouse handler takes care to
 * leave that selection alone on a right click.
 */
#include "ui/OutputList.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>

#include "ui/PaneIds.h"

namespace fenk {

// The default runner blocks in exec and returns null when the menu is dismissed.
COutputList::COutputList(QWidget* parent)
    : QListWidget(parent),
      m_fnRunMenu([](QMenu& menu, const QPoint& pos) { return menu.exec(pos); }) {
  setObjectName(ControlObjectName(kOutputListId));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSortingEnabled(false);
  setUniformItemSizes(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QStringList COutputList::Lines() const {
  QStringList lines;
  lines.reserve(count());
  for (int i = 0; i < count(); ++i) {
    lines.append(item(i)->text());
  }
  return lines;
}

// The base handler could change the selection on a right press. Skipping it keeps several chosen
// lines for the menu's copy.
void COutputList::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    setFocus(Qt::MouseFocusReason);
    event->accept();
    return;
  }
  QListWidget::mousePressEvent(event);
}

void COutputList::CopySelectedLines() {
  QList<QListWidgetItem*> chosen = selectedItems();
  // With nothing selected the clipboard keeps what it holds.
  if (chosen.isEmpty()) {
    return;
  }
  // In the pane's order, whatever order they were chosen in.
  std::sort(chosen.begin(), chosen.end(),
            [this](QListWidgetItem* a, QListWidgetItem* b) { return row(a) < row(b); });
  QStringList lines;
  for (const QListWidgetItem* item : chosen) {
    lines << item->text();
  }
  QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void COutputList::keyPressEvent(QKeyEvent* event) {
  // Caught here because the base view's own copy takes only the current item, not the whole
  // selection.
  if (event->matches(QKeySequence::Copy)) {
    CopySelectedLines();
    event->accept();
    return;
  }
  QListWidget::keyPressEvent(event);
}

void COutputList::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  QMenu menu(this);
  QAction* copy = menu.addAction(QStringLiteral("复制"));
  copy->setShortcut(QKeySequence::Copy);
  copy->setEnabled(!selectedItems().isEmpty());
  QAction* clearAll = menu.addAction(QStringLiteral("清除"));
  clearAll->setEnabled(count() > 0);
  // A null result, from a dismissed menu or an empty runner, matches neither action, so nothing
  // happens.
  QAction* chosen = m_fnRunMenu ? m_fnRunMenu(menu, event->globalPos()) : nullptr;
  if (chosen == copy) {
    CopySelectedLines();
  } else if (chosen == clearAll) {
    clear();
  }
}

}  // namespace fenk
