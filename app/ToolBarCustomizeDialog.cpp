/*
 * Shows the main window's toolbars as a checkable list and passes the user's changes on to the
 * frame or to the toolbar itself. Fill() rebuilds the list and m_rows together, so that a row
 * number finds its toolbar; the slots reach a toolbar through that pairing. After a toolbar is
 * created, renamed or deleted the list must be filled again, which also brings the buttons up to
 * date.
 */
#include "app/ToolBarCustomizeDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/Commands.h"
#include "app/ExplorerToolBar.h"
#include "app/MainFrame.h"

namespace fenk {
namespace {

// Cancel gives nullopt, while OK on an empty field gives an empty string; the callers turn both
// away.
std::optional<QString> AskForName(QWidget* owner, const QString& title, const QString& suggestion) {
  bool ok = false;
  const QString name = QInputDialog::getText(owner, title, QStringLiteral("Toolbar name:"),
                                             QLineEdit::Normal, suggestion, &ok);
  if (!ok) {
    return std::nullopt;
  }
  return name;
}

// The button has no parent yet. It becomes the dialog's child when the column's row joins the
// outer layout.
QPushButton* AddButton(QVBoxLayout& column, const QString& text, const QString& name) {
  auto* button = new QPushButton(text);
  button->setObjectName(name);
  column.addWidget(button);
  return button;
}

}  // namespace

CToolBarCustomizeDialog::CToolBarCustomizeDialog(CMainFrame& frame)
    : QDialog(&frame), m_frame(frame), m_fnPromptName(AskForName) {
  setWindowTitle(QStringLiteral("Customize"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Toolbars:")));
  auto* row = new QHBoxLayout;
  m_pList = new QListWidget;
  m_pList->setObjectName(QStringLiteral("toolbar-list"));
  row->addWidget(m_pList, 1);
  auto* column = new QVBoxLayout;
  m_pReset = AddButton(*column, QStringLiteral("Reset"), QStringLiteral("reset"));
  m_pNew = AddButton(*column, QStringLiteral("New..."), QStringLiteral("new"));
  m_pRename = AddButton(*column, QStringLiteral("Rename..."), QStringLiteral("rename"));
  m_pDelete = AddButton(*column, QStringLiteral("Delete"), QStringLiteral("delete"));
  column->addStretch();
  row->addLayout(column);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  connect(m_pList, &QListWidget::itemChanged, this, &CToolBarCustomizeDialog::OnItemChanged);
  connect(m_pList, &QListWidget::currentRowChanged, this, &CToolBarCustomizeDialog::UpdateButtons);
  connect(m_pReset, &QPushButton::clicked, this, &CToolBarCustomizeDialog::OnReset);
  connect(m_pNew, &QPushButton::clicked, this, &CToolBarCustomizeDialog::OnNew);
  connect(m_pRename, &QPushButton::clicked, this, &CToolBarCustomizeDialog::OnRename);
  connect(m_pDelete, &QPushButton::clicked, this, &CToolBarCustomizeDialog::OnDelete);
  resize(360, 260);
  // Must come after the four buttons exist, because it ends in UpdateButtons(), which uses them
  // all.
  Fill();
  m_pList->setCurrentRow(0);
}

void CToolBarCustomizeDialog::Fill() {
  // Changing an item that is in the list emits itemChanged. Before its check state is set, an item
  // reads as unchecked, so without this flag OnItemChanged() would hide a visible toolbar during
  // the fill.
  m_bFilling = true;
  // Read before clear(), which drops the current item.
  QToolBar* selected = SelectedToolBar();
  m_pList->clear();
  // Row 0 is the standard toolbar; the user toolbars follow in the frame's order.
  m_rows.assign(1, &m_frame.ToolBar());
  for (QToolBar* bar : m_frame.UserToolBars()) {
    m_rows.emplace_back(bar);
  }
  for (const QPointer<QToolBar>& bar : m_rows) {
    auto* item = new QListWidgetItem(bar->windowTitle(), m_pList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // isHidden() rather than isVisible(): a toolbar that is not hidden itself stays checked even
    // while its window is not on screen.
    item->setCheckState(bar->isHidden() ? Qt::Unchecked : Qt::Checked);
    if (bar == selected) {
      m_pList->setCurrentItem(item);
    }
  }
  m_bFilling = false;
  UpdateButtons();
}

// Gives null for no item, for a row beyond m_rows and for a toolbar destroyed since the last
// Fill().
QToolBar* CToolBarCustomizeDialog::ToolBarOf(const QListWidgetItem* item) const {
  const int row = item != nullptr ? m_pList->row(item) : -1;
  return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[row].data() : nullptr;
}

QToolBar* CToolBarCustomizeDialog::SelectedToolBar() const {
  return ToolBarOf(m_pList->currentItem());
}

// With nothing selected, bar is null and differs from the standard toolbar, so Reset, Rename and
// Delete are all disabled.
void CToolBarCustomizeDialog::UpdateButtons() {
  QToolBar* bar = SelectedToolBar();
  const bool standard = bar == &m_frame.ToolBar();
  m_pReset->setEnabled(standard);
  m_pRename->setEnabled(bar != nullptr && !standard);
  m_pDelete->setEnabled(bar != nullptr && !standard);
  m_pNew->setEnabled(m_frame.UserToolBars().size() <
                     static_cast<size_t>(kLastUserToolBarId - kFirstUserToolBarId + 1));
}

void CToolBarCustomizeDialog::OnItemChanged(QListWidgetItem* item) {
  if (m_bFilling || item == nullptr) {
    return;
  }
  QToolBar* bar = ToolBarOf(item);
  if (bar == &m_frame.ToolBar()) {
    // The same command as the view menu's, so its check mark follows.
    if (bar->isHidden() == (item->checkState() == Qt::Checked)) {
      // The command toggles, so it is sent only when box and toolbar disagree: hidden but checked,
      // or shown but unchecked. Sending it when they agree would undo the user's choice.
      m_frame.OnTogglePane(ID_VIEW_TOOLBAR);
    }
  } else if (bar != nullptr) {
    bar->setVisible(item->checkState() == Qt::Checked);
  }
}

void CToolBarCustomizeDialog::OnReset() {
  if (SelectedToolBar() == &m_frame.ToolBar()) {
    m_frame.ToolBar().RestoreOriginalState();
  }
}

void CToolBarCustomizeDialog::OnNew() {
  // With two user toolbars the suggestion is "Custom 3".
  const QString suggestion = QStringLiteral("Custom %1").arg(m_frame.UserToolBars().size() + 1);
  const std::optional<QString> name =
      m_fnPromptName(this, QStringLiteral("New Toolbar"), suggestion);
  if (!name || name->trimmed().isEmpty()) {
    return;
  }
  if (QToolBar* bar = m_frame.OnToolbarCreateNew(name->trimmed())) {
    // Shown before Fill(), so that its new row starts checked.
    bar->show();
    Fill();
    // Relies on the frame listing the new toolbar last.
    m_pList->setCurrentRow(m_pList->count() - 1);
  }
}

void CToolBarCustomizeDialog::OnRename() {
  QToolBar* bar = SelectedToolBar();
  if (bar == nullptr || bar == &m_frame.ToolBar()) {
    return;
  }
  const std::optional<QString> name =
      m_fnPromptName(this, QStringLiteral("Rename Toolbar"), bar->windowTitle());
  if (name && !name->trimmed().isEmpty()) {
    bar->setWindowTitle(name->trimmed());
    // Toolbars are matched by pointer, not by title, so the renamed one stays selected.
    Fill();
  }
}

void CToolBarCustomizeDialog::OnDelete() {
  QToolBar* bar = SelectedToolBar();
  if (bar != nullptr && bar != &m_frame.ToolBar() && m_frame.DeleteUserToolBar(bar)) {
    // Fill() looks the selection up again through the QPointers in m_rows, so a toolbar already
    // destroyed reads as null.
    Fill();
  }
}

}  // namespace fenk
