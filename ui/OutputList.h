// The lines of the download information pane, in the order they were appended. Lines can be
// chosen (Shift and Ctrl add to the choice) and copied with Ctrl+C or the context menu, whose
// other command empties the pane.
#pragma once

#include <QListWidget>
#include <functional>

class QMenu;

namespace fenk {

class COutputList : public QListWidget {
  Q_OBJECT

 public:
  // Runs the context menu at a screen position and gives the chosen action (null: none).
  using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPos)>;

  explicit COutputList(QWidget* parent = nullptr);

  // The lines, in order (for the pane's users and tests).
  QStringList Lines() const;
  // The chosen lines, in pane order, one a line, to the clipboard. Nothing when none is chosen.
  void CopySelectedLines();

  void SetMenuRunner(MenuRunner run) { m_fnRunMenu = std::move(run); }

 protected:
  // A right click only takes the keyboard focus and offers the menu: the choice stays.
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  MenuRunner m_fnRunMenu;
};

}  // namespace fenk
