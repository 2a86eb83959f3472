#include "ui/OutputList.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

#include "ui/PaneIds.h"

namespace fenk {

COutputList::COutputList(QWidget* parent) : QListWidget(parent) {
  setObjectName(ControlObjectName(kOutputListId));
  setSelectionMode(QAbstractItemView::SingleSelection);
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

void COutputList::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    setFocus(Qt::MouseFocusReason);
    event->accept();
    return;
  }
  QListWidget::mousePressEvent(event);
}

void COutputList::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

}  // namespace fenk
