// The main window after start-up: bars, panes, menus, the catalogue's albums and the toggles.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QTreeWidgetItem>
#include <filesystem>

#include "app/Commands.h"
#include "app/DownloadQueuePane.h"
#include "app/ExplorerToolBar.h"
#include "app/StatusIndicators.h"
#include "app/ToolBarButtons.h"
#include "app/WindowNotifyTarget.h"
#include "catalogue/AlbumManager.h"
#include "engine/DownloadEvent.h"
#include "engine/Notifications.h"
#include "platform/TextConvert.h"
#include "tests/app/AppFixture.h"
#include "ui/AlbumListView.h"
#include "ui/FenkView.h"
#include "ui/OutputWnd.h"

namespace fenk {
namespace {

using test::AppFixture;

// Checks what the main window looks like and does once it has started: its menus, bars and panes,
// the albums it lists, the look it stores and the commands that show or hide panes. Anything
// start-up reads, such as a catalogue, has to be written before Start(), because the window takes
// it in while it comes up. Persistence is tested by closing the window, calling Stop() and
// starting again in the same test. Popup contents are flattened to strings, so that ids, captions
// and order are compared in one step.
class MainFrameTest : public AppFixture {
 protected:
  // Albums in the catalogue of this test's program folder, each with a folder that exists.
  void WriteCatalogue(const std::vector<std::u16string>& names, bool base64) {
    ProgramSettings settings;
    CAlbumManager manager(settings);
    manager.Load();
    for (const std::u16string& name : names) {
      // Names may hold characters outside ASCII, so the path is built in UTF-8 for the file system
      // and converted back to UTF-16 for the album record.
      const std::string folder = Home() + "/albums/" + Utf16ToUtf8(name);
      std::filesystem::create_directories(folder);
      auto album = std::make_unique<AlbumInfo>();
      album->Name = name;
      album->Folder = Utf8ToUtf16(folder);
      album->RefURLs = {u"https://www.douban.com/photos/album/" + name + u"/"};
      // Ownership passes to the manager here, so the album must be complete before this line.
      manager.Add(std::move(album));
    }
    // The mode has to be set before Save(), which writes the file.
    manager.SetBase64Mode(base64);
    // ASSERT_TRUE leaves the function with a plain return, so this helper has to return void.
    ASSERT_TRUE(manager.Save());
  }

  // The items of a popup as "id text", separators as "-".
  std::vector<std::string> Items(const QString& popup) {
    std::vector<std::string> items;
    QMenu* menu = Popup(popup);
    // A missing popup yields an empty list, so the caller reports a readable mismatch instead of
    // dereferencing null.
    if (menu == nullptr) {
      return items;
    }
    for (QAction* item : menu->actions()) {
      // The number comes from the action's data, so an entry reads like "7010 开始下载" and a wrong id
      // fails just as a wrong caption does.
      items.push_back(item->isSeparator() ? std::string("-")
                                          : std::to_string(item->data().toInt()) + " " +
                                                item->text().toStdString());
    }
    return items;
  }
};

TEST_F(MainFrameTest, StartUpBuildsTheMenusInOrder) {
  CMainFrame& frame = Start();
  EXPECT_EQ(frame.windowTitle(), "Fenk");
  EXPECT_TRUE(frame.isVisible());
  QStringList popups;
  for (QAction* item : frame.menuBar()->actions()) {
    popups << item->text();
  }
  EXPECT_EQ(popups, QStringList({"程序", "视图", "风格", "关于"}));
  EXPECT_EQ(Items("程序"),
            (std::vector<std::string>{"7010 开始下载", "7011 停止下载", "7023 检查所有相册的更新",
                                      "7021 设置…", "-", "57665 退出"}));
  EXPECT_EQ(Items("视图"),
            (std::vector<std::string>{"3000 工具条", "3001 相册列表", "3002 下载信息",
                                      "3003 下载队列", "59393 状态栏"}));
  // The styles are not in numeric order: 217 comes before 216. The comparison is sensitive to
  // order, so sorting the menu by id would fail here.
  EXPECT_EQ(Items("风格"),
            (std::vector<std::string>{"212 经典", "215 蓝色", "217 银色", "216 黑色", "218 金属"}));
  EXPECT_EQ(Items("关于"), (std::vector<std::string>{"57664 关于 Fenk..."}));
  EXPECT_EQ(frame.menuBar()->objectName(), "control-59398");
}

TEST_F(MainFrameTest, StartUpPlacesTheBarsAndPanes) {
  CMainFrame& frame = Start();
  CqExplorerToolBar& toolbar = frame.ToolBar();
  EXPECT_EQ(frame.toolBarArea(&toolbar), Qt::TopToolBarArea);
  EXPECT_FALSE(toolbar.isMovable());  // no gripper
  EXPECT_FALSE(toolbar.isFloatable());
  EXPECT_EQ(toolbar.allowedAreas(), Qt::TopToolBarArea);
  EXPECT_EQ(toolbar.windowTitle(), "Standard");
  // Qt's saveState and restoreState recognise toolbars and docks by object name, so a layout saved
  // that way is lost for a bar whose name changes.
  EXPECT_EQ(toolbar.objectName(), "control-50000");
  EXPECT_TRUE(toolbar.isVisible());
  ASSERT_NE(toolbar.FindEditBox(ID_ADDRESS_BOX), nullptr);
  EXPECT_EQ(toolbar.FindEditBox(ID_ADDRESS_BOX)->text(), "http://");

  // Comparing addresses shows that the frame's own accessor and Qt's statusBar() give the same
  // object, not two bars.
  EXPECT_EQ(&frame.StatusBar(), frame.statusBar());
  EXPECT_EQ(frame.StatusBar().objectName(), "control-59393");
  QStringList indicators;
  for (int i = 0; i < 3; ++i) {
    indicators << frame.Indicators().Pane(i).objectName();
  }
  EXPECT_EQ(indicators, QStringList({"indicator-59137", "indicator-59138", "indicator-59139"}));

  EXPECT_EQ(frame.dockWidgetArea(&frame.AlbumView()), Qt::LeftDockWidgetArea);
  EXPECT_EQ(frame.dockWidgetArea(&frame.Output()), Qt::BottomDockWidgetArea);
  EXPECT_EQ(frame.AlbumView().windowTitle(), "Album List");
  EXPECT_EQ(frame.Output().windowTitle(), "DownLoad Information");
  EXPECT_EQ(frame.dockWidgetArea(&frame.QueuePane()), Qt::BottomDockWidgetArea);
  EXPECT_EQ(frame.QueuePane().windowTitle(), QString::fromUtf16(u"下载队列"));
  EXPECT_TRUE(frame.QueuePane().features() & QDockWidget::DockWidgetMovable);
  EXPECT_EQ(frame.AlbumView().width(), 220);
  EXPECT_EQ(frame.Output().height(), 150);
  EXPECT_FALSE(frame.AlbumView().windowIcon().isNull());
  EXPECT_FALSE(frame.Output().windowIcon().isNull());
  ASSERT_NE(frame.View(), nullptr);
  EXPECT_EQ(frame.centralWidget(), frame.View());
  // The view has to be attached to the very document the application holds, which is why pointers
  // are compared.
  EXPECT_EQ(frame.View()->Document(), App().Document());
  EXPECT_EQ(frame.DockingMode(), CMainFrame::DT_SMART);
}

TEST_F(MainFrameTest, FirstStartComesUpBlueAndWritesTheLook) {
  // A value of -1 means that no look is stored yet. Without this check a 215 left in the profile
  // could pass for the default.
  ASSERT_EQ(StoredLook(), -1);
  CMainFrame& frame = Start();
  EXPECT_EQ(App().m_nAppLook, 215u);
  // The default is written during start-up itself, before the user has chosen anything.
  EXPECT_EQ(StoredLook(), 215);
  EXPECT_EQ(frame.VisualManager().Kind(), VisualManagerKind::Office2007);
  EXPECT_EQ(frame.VisualManager().Style2007(), Office2007Style::Blue);
  // The range also covers 210, 211, 213 and 214, which have commands but no menu entry, so a stray
  // mark on one of them is found as well.
  for (int id = 210; id <= 218; ++id) {
    EXPECT_EQ(frame.Command(id)->isChecked(), id == 215) << id;
  }
}

TEST_F(MainFrameTest, CatalogueAlbumsAreListedInOrderAndLaterSavesUseBase64) {
  // The names are deliberately not in sorted order, so a list that sorted them would fail. The
  // file is written without Base64 so that the mode checked at the end can only come from
  // start-up.
  WriteCatalogue({u"旅行", u"Zoo", u"Apple"}, /*base64=*/false);
  CMainFrame& frame = Start();
  QTreeWidgetItem* root = frame.AlbumView().RootItem();
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->childCount(), 3);
  const auto& albums = frame.AlbumManager().Albums();
  ASSERT_EQ(albums.size(), 3u);
  const QString names[] = {"旅行", "Zoo", "Apple"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(root->child(i)->text(0), names[i]);
    // Each tree item leads to the manager's own album object, not to a copy, so the item is only
    // good for as long as the manager keeps that album.
    EXPECT_EQ(CAlbumListView::AlbumOf(root->child(i)), albums[i].get());
  }
  EXPECT_TRUE(frame.AlbumManager().Base64Mode());
}

TEST_F(MainFrameTest, NoCatalogueGivesAnEmptyListAndTheProgramFolderForStorage) {
  CMainFrame& frame = Start();
  EXPECT_EQ(frame.AlbumView().RootItem()->childCount(), 0);
  EXPECT_EQ(frame.Settings().StorageFolder, Utf8ToUtf16(Home()));
}

TEST_F(MainFrameTest, TogglesHideAndShowWithTheirCheckMarks) {
  CMainFrame& frame = Start();
  const std::pair<int, QWidget*> panes[] = {{ID_VIEW_TOOLBAR, &frame.ToolBar()},
                                            {ID_VIEW_ALBUM_LIST, &frame.AlbumView()},
                                            {ID_VIEW_OUTPUT, &frame.Output()},
                                            {ID_VIEW_QUEUE, &frame.QueuePane()},
                                            {ID_VIEW_STATUS_BAR, &frame.StatusBar()}};
  for (const auto& [id, pane] : panes) {
    QAction* toggle = frame.Command(id);
    ASSERT_NE(toggle, nullptr) << id;
    EXPECT_TRUE(toggle->isChecked()) << id;
    toggle->trigger();
    // isHidden() reports the pane's own hidden state, which, unlike isVisible(), does not depend
    // on whether its parent window is showing.
    EXPECT_TRUE(pane->isHidden()) << id;
    EXPECT_FALSE(toggle->isChecked()) << id;
    toggle->trigger();
    EXPECT_FALSE(pane->isHidden()) << id;
    EXPECT_TRUE(toggle->isChecked()) << id;
  }
}

TEST_F(MainFrameTest, APaneClosedByItsOwnButtonLosesItsCheckMark) {
  CMainFrame& frame = Start();
  // Closing the pane directly bypasses its command, so nothing here has triggered the toggle
  // action.
  frame.Output().close();
  QApplication::processEvents();
  // The signal is emitted by hand in place of a user opening the menu, the point by which the
  // check marks must match the panes.
  emit Popup("视图")->aboutToShow();
  EXPECT_FALSE(frame.Command(ID_VIEW_OUTPUT)->isChecked());
  // The toggle acts on the pane's real state: as the pane is already closed, this one call shows
  // it.
  frame.OnTogglePane(ID_VIEW_OUTPUT);
  EXPECT_TRUE(frame.Output().isVisible());
  EXPECT_TRUE(frame.Command(ID_VIEW_OUTPUT)->isChecked());
}

TEST_F(MainFrameTest, OtherToggleIdsDoNothing) {
  CMainFrame& frame = Start();
  // 3004 lies just past 3003, the last pane id in the view menu, and 0 is no command at all.
  frame.OnTogglePane(3004);
  frame.OnTogglePane(0);
  for (QWidget* pane :
       {static_cast<QWidget*>(&frame.ToolBar()), static_cast<QWidget*>(&frame.AlbumView()),
        static_cast<QWidget*>(&frame.Output())}) {
    EXPECT_TRUE(pane->isVisible());
  }
}

// The layout a user made is the one the next start shows: kept in the profile beside the look
// when the window closes.
TEST_F(MainFrameTest, TheLayoutIsKeptFromOneRunToTheNext) {
  {
    // The inner block ends the life of this reference before Stop(), since it names the window of
    // the run that is being ended.
    CMainFrame& frame = Start();
    frame.addDockWidget(Qt::RightDockWidgetArea, &frame.AlbumView());
    frame.addDockWidget(Qt::TopDockWidgetArea, &frame.QueuePane());
    frame.OnTogglePane(ID_VIEW_OUTPUT);
    frame.close();
  }
  Stop();
  CMainFrame& frame = Start();
  EXPECT_EQ(frame.dockWidgetArea(&frame.AlbumView()), Qt::RightDockWidgetArea);
  EXPECT_EQ(frame.dockWidgetArea(&frame.QueuePane()), Qt::TopDockWidgetArea);
  EXPECT_FALSE(frame.Output().isVisible());
  QSettings profile{QLatin1String(kRegistryKey), QLatin1String(kAppName)};
  // The complete key list is compared, so any further value stored in the profile must be added
  // here too.
  EXPECT_EQ(profile.allKeys(), QStringList({"Workspace/ApplicationLook", "Workspace/WindowGeometry",
                                            "Workspace/WindowState"}));
}

TEST_F(MainFrameTest, TheEngineNotifiesTheWindow) {
  CMainFrame& frame = Start();
  // The count is taken relative to its present value, because start-up may have left other events
  // alive.
  const int before = CNotificationEvent::LiveCount();
  // Post() only queues the event. It stays alive until the event loop hands it to the window, so
  // the count is one higher until processEvents() runs.
  EXPECT_TRUE(frame.Worker().Parser().Post(MakeEventNotification(events::PhotoSkipped{u"a line"})));
  EXPECT_EQ(CNotificationEvent::LiveCount(), before + 1);  // queued for the window
  QApplication::processEvents();
  EXPECT_EQ(CNotificationEvent::LiveCount(), before);  // delivered and released
}

TEST_F(MainFrameTest, TheSettingsCommandOpensTheSettingsDialog) {
  CMainFrame& frame = Start();
  QString caption;
  // The runner takes the place of the modal loop: it notes the caption and answers as if the
  // dialog had been cancelled, so trigger() returns without waiting for a user.
  frame.SetModalRunner([&caption](QDialog& dialog) {
    caption = dialog.windowTitle();
    return int(QDialog::Rejected);
  });
  frame.Command(ID_SETTINGS)->trigger();
  EXPECT_EQ(caption, "设置");
}

}  // namespace
}  // namespace fenk
