// The album tree of the album list pane. Its context-menu requests go to the pane, which decides
// what a right click does.
#pragma once

#include <QTreeWidget>
#include <functional>

namespace fenk {

class CViewTree : public QTreeWidget {
  Q_OBJECT

 public:
  explicit CViewTree(QWidget* parent = nullptr);

  // Called for every context-menu request on the tree with the event (mouse or keyboard).
  void SetContextMenuHandler(std::function<void(QContextMenuEvent*)> handler) {
    m_fnContextMenu = std::move(handler);
  }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  std::function<void(QContextMenuEvent*)> m_fnContextMenu;
};

}  // namespace fenk
