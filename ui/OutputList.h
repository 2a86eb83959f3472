// The lines of the download information pane, in the order they were appended.
#pragma once

#include <QListWidget>

namespace fenk {

class COutputList : public QListWidget {
  Q_OBJECT

 public:
  explicit COutputList(QWidget* parent = nullptr);

  // The lines, in order (for the pane's users and tests).
  QStringList Lines() const;

 protected:
  // A right click only takes the keyboard focus: no menu, no change of selection.
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace fenk
