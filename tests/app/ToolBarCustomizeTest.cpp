// The customisation dialog: showing and hiding toolbars, the reset of the standard toolbar, and
// the user toolbars with their own customise buttons.
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>

#include "app/Commands.h"
#include "app/CustomizeButton.h"
#include "app/ExplorerToolBar.h"
#include "app/ToolBarButtons.h"
#include "app/ToolBarCustomizeDialog.h"
#include "tests/app/AppFixture.h"

namespace fenk {
namespace {

// Drives the customisation dialog through its own list and buttons, then checks the effect on the
// frame's toolbars. Start() has to come before OpenDialog(), which builds the dialog on the
// running frame. The list shows the standard toolbar in row 0 and the user toolbars after it, so a
// user toolbar at index n of UserToolBars() is in row n + 1. Names the user would type are
// supplied in advance as a queue.
class ToolBarCustomizeTest : public test::AppFixture {
 protected:
  // Each request for a name takes the next entry of the list. The text "<cancel>" stands for a
  // dismissed prompt, and once the list is used up the suggested name is accepted.
  std::unique_ptr<CToolBarCustomizeDialog> OpenDialog(std::vector<QString> names = {}) {
    auto dialog = std::make_unique<CToolBarCustomizeDialog>(Frame());
    // The prompt outlives this function and changes the queue at each call, so the lambda shares
    // ownership of it instead of referring to a local.
    auto queue = std::make_shared<std::vector<QString>>(std::move(names));
    dialog->SetNamePrompt(
        [queue](QWidget*, const QString&, const QString& suggestion) -> std::optional<QString> {
          if (queue->empty()) {
            return suggestion;
          }
          QString name = queue->front();
          queue->erase(queue->begin());
          if (name == "<cancel>") {
            return std::nullopt;
          }
          return name;
        });
    // Shown without a modal loop, so the test can go on and operate the dialog itself.
    dialog->show();
    return dialog;
  }
  static QStringList Rows(CToolBarCustomizeDialog& dialog) {
    QStringList rows;
    for (int i = 0; i < dialog.ToolBarList().count(); ++i) {
      rows << dialog.ToolBarList().item(i)->text();
    }
    return rows;
  }
};

TEST_F(ToolBarCustomizeTest, UncheckingTheStandardToolbarHidesItLikeTheViewMenu) {
  CMainFrame& frame = Start();
  auto dialog = OpenDialog();
  EXPECT_EQ(Rows(*dialog), QStringList({"Standard"}));
  QListWidgetItem* standard = dialog->ToolBarList().item(0);
  EXPECT_EQ(standard->checkState(), Qt::Checked);
  // Changing the check state in code signals the list's change just as a click would, so the
  // toolbar reacts before the next line.
  standard->setCheckState(Qt::Unchecked);
  EXPECT_TRUE(frame.ToolBar().isHidden());
  EXPECT_FALSE(frame.Command(ID_VIEW_TOOLBAR)->isChecked());
  standard->setCheckState(Qt::Checked);
  EXPECT_FALSE(frame.ToolBar().isHidden());
  EXPECT_TRUE(frame.Command(ID_VIEW_TOOLBAR)->isChecked());
}

TEST_F(ToolBarCustomizeTest, ResetFromTheDialogEmptiesTheAddressBox) {
  CMainFrame& frame = Start();
  auto dialog = OpenDialog();
  dialog->ToolBarList().setCurrentRow(0);
  // The buttons follow the kind of row: the standard toolbar can be reset but neither deleted nor
  // renamed.
  EXPECT_TRUE(dialog->ResetButton().isEnabled());
  EXPECT_FALSE(dialog->DeleteButton().isEnabled());
  EXPECT_FALSE(dialog->RenameButton().isEnabled());
  dialog->ResetButton().click();
  CToolBarEditBoxButton* box = frame.ToolBar().FindEditBox(ID_ADDRESS_BOX);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "");
}

TEST_F(ToolBarCustomizeTest, TenUserToolbarsEachWithItsOwnCustomiseButton) {
  CMainFrame& frame = Start();
  auto dialog = OpenDialog({"Mine", "<cancel>", "  "});
  dialog->NewButton().click();  // "Mine"
  dialog->NewButton().click();  // cancelled
  dialog->NewButton().click();  // a blank name makes nothing
  ASSERT_EQ(frame.UserToolBars().size(), 1u);
  for (int i = 0; i < 9; ++i) {
    // The queue is empty by now, so each click accepts the suggestion; with "Mine" these nine make
    // ten toolbars.
    dialog->NewButton().click();  // the suggested names
  }
  const std::vector<QToolBar*> bars = frame.UserToolBars();
  ASSERT_EQ(bars.size(), 10u);
  EXPECT_FALSE(dialog->NewButton().isEnabled());
  // The limit of ten holds in the frame as well, not just in the disabled button, and is reported
  // as a null pointer.
  EXPECT_EQ(frame.OnToolbarCreateNew("eleventh"), nullptr);
  for (size_t i = 0; i < bars.size(); ++i) {
    // The ids follow on from 59432, so the tenth toolbar is control-59441.
    EXPECT_EQ(bars[i]->objectName(), QStringLiteral("control-%1").arg(59432 + int(i)));
    EXPECT_TRUE(bars[i]->isVisible());
    EXPECT_EQ(frame.toolBarArea(bars[i]), Qt::TopToolBarArea);
    auto* customize = bars[i]->findChild<CqCustomizeButton*>();
    ASSERT_NE(customize, nullptr) << i;
    EXPECT_EQ(customize->Menu().actions().last()->text(), "Customize...");
  }
  EXPECT_EQ(bars[0]->windowTitle(), "Mine");
  // One toolbar existed when this name was suggested, so the numbering begins at 2.
  EXPECT_EQ(bars[1]->windowTitle(), "Custom 2");
  EXPECT_EQ(Rows(*dialog).size(), 11);
}

TEST_F(ToolBarCustomizeTest, RenameDeleteAndTheFreedIdIsUsedAgain) {
  CMainFrame& frame = Start();
  // The first three names go to the new toolbars, the fourth to the rename and the fifth to the
  // toolbar made after the deletion.
  auto dialog = OpenDialog({"One", "Two", "Three", "Renamed", "Again"});
  for (int i = 0; i < 3; ++i) {
    dialog->NewButton().click();
  }
  EXPECT_EQ(Rows(*dialog), QStringList({"Standard", "One", "Two", "Three"}));
  dialog->ToolBarList().setCurrentRow(2);
  EXPECT_FALSE(dialog->ResetButton().isEnabled());
  dialog->RenameButton().click();
  EXPECT_EQ(Rows(*dialog), QStringList({"Standard", "One", "Renamed", "Three"}));
  // Row 1 is "One", the first toolbar created and therefore the holder of id 59432.
  dialog->ToolBarList().setCurrentRow(1);
  dialog->DeleteButton().click();
  EXPECT_EQ(Rows(*dialog), QStringList({"Standard", "Renamed", "Three"}));
  dialog->NewButton().click();
  const std::vector<QToolBar*> bars = frame.UserToolBars();
  ASSERT_EQ(bars.size(), 3u);
  // The new toolbar takes over the freed id and comes first, ahead of the two older ones, so
  // position does not show the order of creation.
  EXPECT_EQ(bars[0]->windowTitle(), "Again");
  EXPECT_EQ(bars[0]->objectName(), "control-59432");
  // Hiding a user toolbar from the list.
  dialog->ToolBarList().item(1)->setCheckState(Qt::Unchecked);
  // Row 1 belongs to bars[0], because row 0 is the standard toolbar.
  EXPECT_TRUE(bars[0]->isHidden());
}

}  // namespace
}  // namespace fenk
