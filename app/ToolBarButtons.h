// The kinds of button the window's toolbars hold, each a widget that carries its command id.
#pragma once

#include <QLineEdit>
#include <QSize>

class QAction;
class QToolButton;
class QWidget;

namespace fenk {

// The sizes of every toolbar button and of its image.
inline constexpr QSize kToolBarButtonSize{40, 40};
inline constexpr QSize kToolBarImageSize{22, 22};

// The command id a button widget issues; -1 for a widget that is no button.
void SetButtonId(QWidget& button, int id);
int ButtonId(const QWidget& button);

// A flat button showing `command` (its image, tool tip and status-bar prompt), 40 x 40.
QToolButton* MakeCommandButton(QAction& command, QWidget* parent);

// An edit box on a toolbar. Enter issues its command; its width is the default width unless
// the toolbar stretches it.
class CToolBarEditBoxButton : public QLineEdit {
  Q_OBJECT

 public:
  static constexpr int kDefaultWidth = 150;

  // Takes the command's id, tool tip and prompt; `width` 0 means the default width.
  CToolBarEditBoxButton(QAction& command, int width, QWidget* parent);

  QSize OnCalculateSize() const;

 private:
  int m_iWidth;
};

// The size a button asks for on a toolbar whose buttons are `defaultSize`.
QSize CalculateButtonSize(const QWidget& button, QSize defaultSize);

}  // namespace fenk
