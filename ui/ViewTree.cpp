/*
 * Sets up a single-column tree without a header and passes its context-menu events to the handler,
 * if one is set.
 */
#include "ui/ViewTree.h"

#include <QContextMenuEvent>
#include <QHeaderView>

#include "ui/PaneIds.h"

namespace fenk {

CViewTree::CViewTree(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(ControlObjectName(kAlbumTreeId));
  setColumnCount(1);
  setHeaderHidden(true);
  setRootIsDecorated(true);
  setItemsExpandable(true);
  setSortingEnabled(false);
  setUniformRowHeights(true);
  setIconSize(QSize(22, 22));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  // Under this policy Qt delivers the request to contextMenuEvent().
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

void CViewTree::contextMenuEvent(QContextMenuEvent* event) {
  if (m_fnContextMenu) {
    m_fnContextMenu(event);
  }
  // Accepted even without a handler, so the event does not travel on to the parent widget.
  event->accept();
}

}  // namespace fenk
