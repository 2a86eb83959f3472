// The small button at the end of a toolbar that opens its customisation menu: the toolbar's
// buttons to show or hide ("Add or Remove Buttons", the quick customisation), a reset, and the
// command that opens the customisation dialog.
#pragma once

#include <QToolButton>
#include <functional>

class QAction;
class QMenu;

namespace fenk {

class CqCustomizeButton : public QToolButton {
  Q_OBJECT

 public:
  // Fills the "Add or Remove Buttons" submenu each time the menu opens; may be empty, then
  // that submenu is left out.
  using QuickCustomizer = std::function<void(QMenu& buttons)>;

  // `customize` is the window's customise command (126); `text` its caption on the menu.
  CqCustomizeButton(QAction* customize, const QString& text, QuickCustomizer quick,
                    QWidget* parent);

  // The menu as it would open now (rebuilt on every call).
  QMenu& Menu();

 private:
  void Rebuild();

  QAction* m_pCustomize;
  QString m_strText;
  QuickCustomizer m_fnQuick;
  QMenu* m_pMenu;
  QMenu* m_pButtons = nullptr;
};

}  // namespace fenk
