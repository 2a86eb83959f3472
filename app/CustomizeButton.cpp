/*
 * Shows a narrow arrow button whose menu is rebuilt from scratch whenever it is about to open.
 * Rebuild lets the callback fill a submenu and then adds an entry that triggers the customise
 * action.
 */
#include "app/CustomizeButton.h"

#include <QAction>
#include <QMenu>

namespace fenk {

CqCustomizeButton::CqCustomizeButton(QAction* customize, const QString& text, QuickCustomizer quick,
                                     QWidget* parent)
    : QToolButton(parent),
      m_pCustomize(customize),
      m_strText(text),
      m_fnQuick(std::move(quick)),
      m_pMenu(new QMenu(this)) {
  setObjectName(QStringLiteral("customize-button"));
  setAutoRaise(true);
  setArrowType(Qt::DownArrow);
  setFixedWidth(14);
  setFocusPolicy(Qt::NoFocus);
  setToolTip(text);
  setPopupMode(QToolButton::InstantPopup);
  setMenu(m_pMenu);
  connect(m_pMenu, &QMenu::aboutToShow, this, &CqCustomizeButton::Rebuild);
}

QMenu& CqCustomizeButton::Menu() {
  Rebuild();
  return *m_pMenu;
}

void CqCustomizeButton::Rebuild() {
  // clear() deletes the actions the menu owns, but not the submenu widget, which would otherwise
  // pile up with each opening.
  m_pMenu->clear();
  delete m_pButtons;  // closed: it opens only from this menu
  m_pButtons = nullptr;
  if (m_fnQuick) {
    m_pButtons = new QMenu(QStringLiteral("Add or Remove Buttons"), m_pMenu);
    m_fnQuick(*m_pButtons);
    // When the callback adds nothing, the submenu is not shown.
    if (!m_pButtons->isEmpty()) {
      m_pMenu->addMenu(m_pButtons);
    }
  }
  if (m_pCustomize != nullptr) {
    // The command itself, under this button's caption.
    QAction* item = m_pMenu->addAction(m_strText);
    item->setData(m_pCustomize->data());
    // The entry is an action of its own, so its click is passed on to the original command.
    connect(item, &QAction::triggered, m_pCustomize, &QAction::trigger);
  }
}

}  // namespace fenk
