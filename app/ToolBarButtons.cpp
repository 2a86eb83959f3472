/*
 * Builds the widgets that issue commands from a toolbar and tells how large each wants to be. The
 * command id travels with a widget as a dynamic property, so widgets of unrelated classes can
 * carry one without a common base.
 */
#include "app/ToolBarButtons.h"

#include <QAction>
#include <QToolButton>
#include <QVariant>

#include "app/ToolBarImage.h"

namespace fenk {
namespace {

const char kButtonIdProperty[] = "fenkCommandId";

}  // namespace

void SetButtonId(QWidget& button, int id) { button.setProperty(kButtonIdProperty, id); }

// An unset property gives -1, which keeps such a widget apart from one whose id is 0.
int ButtonId(const QWidget& button) {
  const QVariant id = button.property(kButtonIdProperty);
  return id.isValid() ? id.toInt() : -1;
}

QToolButton* MakeCommandButton(QAction& command, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setDefaultAction(&command);
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setIconSize(kToolBarImageSize);
  button->setFixedSize(kToolBarButtonSize);
  // A click must not take the keyboard focus from the widget being typed in.
  button->setFocusPolicy(Qt::NoFocus);
  SetButtonId(*button, command.data().toInt());
  return button;
}

// A width of 0 or less becomes 150; 200 stays 200.
CToolBarEditBoxButton::CToolBarEditBoxButton(QAction& command, int width, QWidget* parent)
    : QLineEdit(parent), m_iWidth(width > 0 ? width : kDefaultWidth) {
  SetButtonId(*this, command.data().toInt());
  setToolTip(command.toolTip());
  setStatusTip(command.statusTip());
  setMinimumWidth(0);
  resize(m_iWidth, sizeHint().height());
  connect(this, &QLineEdit::returnPressed, &command, &QAction::trigger);
}

QSize CToolBarEditBoxButton::OnCalculateSize() const {
  return QSize(m_iWidth, sizeHint().height());
}

// Anything but a picture or an edit box, such as a QToolButton, gets the default size.
QSize CalculateButtonSize(const QWidget& button, QSize defaultSize) {
  if (const auto* image = qobject_cast<const CqToolBarImage*>(&button)) {
    return image->OnCalculateSize(defaultSize);
  }
  if (const auto* edit = qobject_cast<const CToolBarEditBoxButton*>(&button)) {
    return edit->OnCalculateSize();
  }
  return defaultSize;
}

}  // namespace fenk
