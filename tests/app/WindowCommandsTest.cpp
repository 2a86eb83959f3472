// The window's keys and its remembered layout: the shortcuts of the 程序 menu and Ctrl+L, typed
// as key events into the window, and the place, size and panes a new start restores.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <QWindow>

#include "app/Commands.h"
#include "app/ExplorerToolBar.h"
#include "app/ToolBarButtons.h"
#include "tests/app/AppFixture.h"
#include "ui/AlbumListView.h"
#include "ui/FenkView.h"
#include "ui/OptionPropertySheet.h"
#include "ui/OutputWnd.h"

namespace fenk {
namespace {

using test::AppFixture;

class WindowCommandsTest : public AppFixture {
 protected:
  CMainFrame& StartActive() {
    CMainFrame& frame = Start();
    frame.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
    return frame;
  }
  // A key as the keyboard gives it: to the window, which finds the focus and the shortcuts.
  static void Press(CMainFrame& frame, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(frame.windowHandle(), key, modifiers);
    QApplication::processEvents();
  }
};

TEST_F(WindowCommandsTest, TheProgramMenuCommandsHaveTheirKeys) {
  CMainFrame& frame = StartActive();
  const std::pair<int, QList<QKeySequence>> keys[] = {
      {ID_START_DOWNLOAD,
       {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}},
      {ID_STOP_DOWNLOAD, {QKeySequence(Qt::Key_Escape)}},
      {ID_SETTINGS, {QKeySequence(Qt::CTRL | Qt::Key_Comma)}},
      {ID_FOCUS_ADDRESS, {QKeySequence(Qt::CTRL | Qt::Key_L)}},
  };
  for (const auto& [id, sequences] : keys) {
    EXPECT_EQ(frame.Command(id)->shortcuts(), sequences) << id;
  }

  // Ctrl+, opens the settings; Ctrl+L puts the keyboard in the address box with its text chosen.
  QStringList opened;
  frame.SetModalRunner([&opened](QDialog& dialog) {
    opened << dialog.metaObject()->className();
    return int(QDialog::Rejected);
  });
  frame.View()->setFocus();
  Press(frame, Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_EQ(opened, QStringList{"fenk::COptionProertySheet"});
  CToolBarEditBoxButton* box = frame.ToolBar().FindEditBox(ID_ADDRESS_BOX);
  ASSERT_NE(box, nullptr);
  Press(frame, Qt::Key_L, Qt::ControlModifier);
  EXPECT_TRUE(box->hasFocus());
  EXPECT_EQ(box->selectedText(), "http://");
  // Typing then replaces the text, as in a browser's address bar.
  QTest::keyClicks(box, "douban.com/photos/album/1/");
  EXPECT_EQ(box->text(), "douban.com/photos/album/1/");
}

TEST_F(WindowCommandsTest, ANewStartRestoresTheWindowAndItsPanesAsTheyWereClosed) {
  {
    CMainFrame& frame = StartActive();
    frame.resize(900, 640);
    frame.OnTogglePane(ID_VIEW_OUTPUT);  // the information pane hidden
    frame.resizeDocks({static_cast<QDockWidget*>(&frame.AlbumView())}, {300}, Qt::Horizontal);
    QApplication::processEvents();
    ASSERT_TRUE(frame.Output().isHidden());
    frame.close();  // as the user closes it
  }
  Stop();
  CMainFrame& again = Start();
  QApplication::processEvents();
  EXPECT_EQ(again.size(), QSize(900, 640));
  EXPECT_TRUE(again.Output().isHidden());
  EXPECT_FALSE(again.Command(ID_VIEW_OUTPUT)->isChecked());
  EXPECT_EQ(again.AlbumView().width(), 300);
}

TEST_F(WindowCommandsTest, AProfileWithoutALayoutOrWithADamagedOneGivesTheDefaults) {
  {
    QSettings profile{QLatin1String(kRegistryKey), QLatin1String(kAppName)};
    profile.setValue(QStringLiteral("Workspace/WindowState"), QByteArray("not a layout"));
    profile.setValue(QStringLiteral("Workspace/WindowGeometry"), QByteArray("nor a place"));
  }
  CMainFrame& frame = Start();
  EXPECT_FALSE(frame.Output().isHidden());
  EXPECT_EQ(frame.dockWidgetArea(&frame.Output()), Qt::BottomDockWidgetArea);
  EXPECT_EQ(frame.AlbumView().width(), 220);
}

}  // namespace
}  // namespace fenk
