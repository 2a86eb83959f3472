// The toolbar customisation dialog: the toolbars with a check box each to show or hide them, a
// reset of the standard toolbar, and up to ten user toolbars to create, rename and delete. It is
// modeless; the main window stays usable while it is open.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolBar;

namespace fenk {

class CMainFrame;

class CToolBarCustomizeDialog : public QDialog {
  Q_OBJECT

 public:
  // Asks for a toolbar name, starting from `suggestion`; nothing when the user cancels.
  using NamePrompt = std::function<std::optional<QString>(QWidget* owner, const QString& title,
                                                          const QString& suggestion)>;

  explicit CToolBarCustomizeDialog(CMainFrame& frame);

  void SetNamePrompt(NamePrompt prompt) { m_fnPromptName = std::move(prompt); }

  QListWidget& ToolBarList() { return *m_pList; }
  QPushButton& ResetButton() { return *m_pReset; }
  QPushButton& NewButton() { return *m_pNew; }
  QPushButton& RenameButton() { return *m_pRename; }
  QPushButton& DeleteButton() { return *m_pDelete; }

 private:
  void Fill();
  void UpdateButtons();
  QToolBar* SelectedToolBar() const;
  QToolBar* ToolBarOf(const QListWidgetItem* item) const;
  void OnItemChanged(QListWidgetItem* item);
  void OnReset();
  void OnNew();
  void OnRename();
  void OnDelete();

  CMainFrame& m_frame;
  QListWidget* m_pList;
  QPushButton* m_pReset;
  QPushButton* m_pNew;
  QPushButton* m_pRename;
  QPushButton* m_pDelete;
  NamePrompt m_fnPromptName;
  // The toolbar of each row of the list.
  std::vector<QPointer<QToolBar>> m_rows;
  bool m_bFilling = false;
};

}  // namespace fenk
