// The address toolbar: its buttons, the address box that takes the free width, the reset and
// the quick customisation.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include "app/Commands.h"
#include "app/CustomizeButton.h"
#include "app/ExplorerToolBar.h"
#include "app/ToolBarButtons.h"
#include "app/ToolBarImage.h"
#include "platform/Trace.h"
#include "tests/app/AppFixture.h"

namespace fenk {
namespace {

using test::AppFixture;

// Each test starts the real main window through the fixture, changes a width, a button or the
// stretch id, and reads back the geometry the toolbar gave its buttons. Indexes are fixed
// throughout: 0 is the picture, 1 the address box and 2 to 5 the command buttons. Only the button
// whose id is in m_nStretchID absorbs spare width, so most expectations reduce to strip width
// minus the fixed buttons. One test builds a bare toolbar in a window of its own, to get narrower
// than the main window.
constexpr char kStretchTrace[] = "CqExplorerToolBar::AdjustLocations | m_nStretchID != 0\n";

// The geometry of every button, in order.
std::vector<QRect> Geometries(const CqExplorerToolBar& bar) {
  std::vector<QRect> rects;
  for (int i = 0; i < bar.GetCount(); ++i) {
    rects.push_back(bar.GetButton(i)->geometry());
  }
  return rects;
}

class ExplorerToolBarTest : public AppFixture {
 protected:
  // The height stays at 600 so that only the width varies between calls. Pending events are run
  // before returning, so callers can read geometries straight away without seeing those of the
  // previous layout.
  void SetWidth(CMainFrame& frame, int width) {
    frame.resize(width, 600);
    QApplication::processEvents();
  }
};

TEST_F(ExplorerToolBarTest, ButtonsAreThePictureTheAddressBoxAndFourCommands) {
  CqExplorerToolBar& bar = Start().ToolBar();
  ASSERT_EQ(bar.GetCount(), 6);
  std::vector<int> ids;
  for (int i = 0; i < bar.GetCount(); ++i) {
    ids.push_back(ButtonId(*bar.GetButton(i)));
  }
  // The picture reports id 0 because it stands for no command; the other five report their command
  // ids in display order.
  EXPECT_EQ(ids, (std::vector<int>{0, 7000, 7010, 7011, 7021, 57664}));
  auto* picture = qobject_cast<CqToolBarImage*>(bar.GetButton(0));
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->HasImage());
  EXPECT_FALSE(CqToolBarImage::IsEditable());
  EXPECT_EQ(picture->size(), QSize(87, 22));
  EXPECT_EQ(bar.m_nStretchID, 7000u);
  for (int i = 2; i < 6; ++i) {
    auto* button = qobject_cast<QToolButton*>(bar.GetButton(i));
    // The loop goes on to dereference the button, so a wrong widget type has to stop the test
    // here.
    ASSERT_NE(button, nullptr) << i;
    EXPECT_EQ(button->size(), QSize(40, 40));
    EXPECT_EQ(button->iconSize(), QSize(22, 22));
    EXPECT_FALSE(button->icon().isNull());
  }
  // Vertically centred on the strip.
  const int middle = bar.Strip().height() / 2;
  // The tolerance of one pixel absorbs integer rounding: a button 40 high at the top of a strip 40
  // high has its centre at (0 + 39) / 2 = 19, while the middle is 40 / 2 = 20.
  for (const QRect& rect : Geometries(bar)) {
    EXPECT_LE(std::abs(rect.center().y() - middle), 1);
  }
}

TEST_F(ExplorerToolBarTest, TipsAndPromptsOfTheButtons) {
  CMainFrame& frame = Start();
  const std::tuple<int, const char*, const char*> table[] = {
      {7000, "相册地址", "支持豆瓣个人相册,小站相册,同城相册,线上活动相册."},
      {7010, "开始下载", "获取图片到本地."},
      {7011, "停止下载", "停止当前正在进行的下载."},
      {7021, "设置", "Fenk 设置项."},
      {57664, "About", "Display program information, version number and copyright"}};
  CqExplorerToolBar& bar = frame.ToolBar();
  for (const auto& [id, tip, prompt] : table) {
    QWidget* button = bar.GetButton(bar.CommandToIndex(id));
    ASSERT_NE(button, nullptr) << id;
    EXPECT_EQ(button->toolTip(), QString::fromUtf8(tip)) << id;
    EXPECT_EQ(button->statusTip(), QString::fromUtf8(prompt)) << id;
    // Pointing at it puts the prompt in the status bar.
    QStatusTipEvent tip_event(button->statusTip());
    // Qt offers a status tip event to the widget and then to its parents until one accepts it,
    // which is how it reaches the main window. sendEvent delivers at once, so the message can be
    // read on the next line.
    QApplication::sendEvent(button, &tip_event);
    EXPECT_EQ(frame.StatusBar().currentMessage(), QString::fromUtf8(prompt)) << id;
  }
}

TEST_F(ExplorerToolBarTest, WideningTheWindowWidensOnlyTheAddressBox) {
  CMainFrame& frame = Start();
  CqExplorerToolBar& bar = frame.ToolBar();
  SetWidth(frame, 900);
  const std::vector<QRect> before = Geometries(bar);
  const int stripBefore = bar.Strip().width();
  SetWidth(frame, 1300);
  const std::vector<QRect> after = Geometries(bar);
  // Growth is measured on the strip instead of being assumed to be 1300 - 900 = 400, since the
  // strip is what the buttons are laid out in. The assertion after it makes sure the resize took
  // effect, as a growth of zero would satisfy the comparisons below.
  const int growth = bar.Strip().width() - stripBefore;
  ASSERT_GT(growth, 300);
  EXPECT_EQ(after[0], before[0]);  // the picture stays
  EXPECT_EQ(after[1].left(), before[1].left());
  EXPECT_EQ(after[1].width(), before[1].width() + growth);
  for (int i = 2; i < 6; ++i) {
    EXPECT_EQ(after[i].size(), before[i].size()) << i;
    EXPECT_EQ(after[i].left(), before[i].left() + growth) << i;
  }
  // The buttons fill the strip exactly, the last one ending at its right edge.
  EXPECT_EQ(after[5].right(), bar.Strip().width() - 1);
}

TEST_F(ExplorerToolBarTest, EveryStretchLayoutPassWritesTheTraceLine) {
  CMainFrame& frame = Start();
  // Capture begins after start-up, so layout passes made while the window was being built are not
  // counted.
  TraceCapture trace;
  SetWidth(frame, 950);
  SetWidth(frame, 1010);
  const std::vector<std::string> lines = trace.Lines();
  // Two resizes need at least two passes, but one resize may cause several, hence no exact count.
  // Whole strings are compared, including the newline that ends kStretchTrace.
  EXPECT_GE(std::count(lines.begin(), lines.end(), std::string(kStretchTrace)), 2);
}

TEST_F(ExplorerToolBarTest, WithoutStretchButtonNoTraceAndNaturalWidths) {
  CMainFrame& frame = Start();
  CqExplorerToolBar& bar = frame.ToolBar();
  // An id of 0 means that no button stretches, so the box falls back to its default width.
  bar.m_nStretchID = 0;
  TraceCapture trace;
  SetWidth(frame, 1100);
  // The direct call guarantees a pass with the cleared id, whatever the resize itself led to.
  bar.AdjustLocations();
  EXPECT_TRUE(trace.Lines().empty());
  EXPECT_EQ(bar.GetButton(1)->width(), CToolBarEditBoxButton::kDefaultWidth);
}

TEST_F(ExplorerToolBarTest, TooNarrowKeepsTheBoxWidthAndRunsPastTheEdge) {
  // A toolbar of its own in a small window, so nothing else sets a minimum width.
  QMainWindow window;
  std::map<int, QAction*> commands;
  for (int id : {7000, 7010, 7011, 7021, 57664}) {
    commands[id] = new QAction(QString::number(id), &window);
    // The action carries its command id as data, and the map lets the lookup passed to LoadToolBar
    // find the action by that same id.
    commands[id]->setData(id);
  }
  CqExplorerToolBar bar;
  ASSERT_TRUE(bar.Create(window, kStandardToolBarId));
  ASSERT_TRUE(bar.LoadToolBar(IDR_MAINFRAME, [&](int id) { return commands[id]; }));
  // A resource id other than the toolbar's own is refused, and the buttons loaded by the call
  // before it remain in use for the rest of the test.
  EXPECT_FALSE(bar.LoadToolBar(129, [&](int id) { return commands[id]; }));
  // Replacement finds its target by command id, so it can only follow a successful load. The
  // toolbar takes ownership of both widgets.
  bar.ReplaceButton(ID_TOOLBAR_LOGO, std::make_unique<CqToolBarImage>());
  bar.ReplaceButton(ID_ADDRESS_BOX,
                    std::make_unique<CToolBarEditBoxButton>(*commands[7000], 0, nullptr));
  bar.m_nStretchID = ID_ADDRESS_BOX;
  window.resize(250, 200);
  window.show();
  QApplication::processEvents();
  // The fixed parts add up to 87 + 150 + 160 = 397, more than a window 250 wide can hold. This
  // assertion guards the premise of the checks that follow.
  ASSERT_LT(bar.Strip().width(), 87 + 150 + 4 * 40);
  EXPECT_EQ(bar.GetButton(1)->width(), CToolBarEditBoxButton::kDefaultWidth);
  EXPECT_GT(bar.GetButton(5)->geometry().right(), bar.Strip().width());
  EXPECT_TRUE(bar.GetButton(5)->isVisibleTo(&bar));  // not moved into an overflow menu
}

TEST_F(ExplorerToolBarTest, ThePictureIssuesNoCommandAndTheBoxIssuesItsOwn) {
  CMainFrame& frame = Start();
  int issued = 0;
  for (int id : {7000, 7010, 7011, 7021, 57664}) {
    // Each command adds its own id to the sum, so the total tells which one fired: 0 means none,
    // and 7000 means the box's command alone and once.
    QObject::connect(frame.Command(id), &QAction::triggered, [&issued, id] { issued += id; });
  }
  // Any dialog a command asks for is answered with 0 immediately; running it modally would block
  // the test.
  App().SetModalRunner([](QDialog&) { return 0; });
  QTest::mouseClick(frame.ToolBar().GetButton(0), Qt::LeftButton);
  EXPECT_EQ(issued, 0);
  CToolBarEditBoxButton* box = frame.ToolBar().FindEditBox(ID_ADDRESS_BOX);
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(issued, 7000);
}

TEST_F(ExplorerToolBarTest, ResetPutsTheBoxBackEmptyAndStretchingAgain) {
  CMainFrame& frame = Start();
  CqExplorerToolBar& bar = frame.ToolBar();
  SetWidth(frame, 1000);
  // Three things are disturbed before the reset: a hidden button, a cleared stretch id and a plain
  // widget in place of the picture. Each has its own check afterwards, so a reset that skips one
  // of them is noticed.
  bar.SetButtonVisible(bar.CommandToIndex(ID_SETTINGS), false);
  bar.m_nStretchID = 0;
  bar.ReplaceButton(ID_TOOLBAR_LOGO, std::make_unique<QWidget>());
  bar.RestoreOriginalState();
  QApplication::processEvents();
  EXPECT_EQ(bar.GetCount(), 6);
  EXPECT_NE(qobject_cast<CqToolBarImage*>(bar.GetButton(0)), nullptr);
  CToolBarEditBoxButton* box = bar.FindEditBox(ID_ADDRESS_BOX);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "");
  EXPECT_EQ(bar.m_nStretchID, 7000u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(bar.IsButtonVisible(i)) << i;
  }
  // The box gets what the picture and the four command buttons leave over: a strip 900 wide would
  // give 900 - 87 - 160 = 653.
  EXPECT_EQ(box->width(), bar.Strip().width() - 87 - 4 * 40);
  // And it keeps stretching with the window.
  const int width = box->width();
  SetWidth(frame, 1100);
  EXPECT_EQ(box->width(), width + 100);
}

TEST_F(ExplorerToolBarTest, ResetOfAnotherToolbarResourceIsIgnored) {
  CMainFrame& frame = Start();
  CToolBarEditBoxButton* box = frame.ToolBar().FindEditBox(ID_ADDRESS_BOX);
  box->setText("kept");
  EXPECT_EQ(frame.OnToolbarReset(129), 0);
  // The same pointer shows that the button was not rebuilt, which the text alone could not prove.
  EXPECT_EQ(frame.ToolBar().FindEditBox(ID_ADDRESS_BOX), box);
  EXPECT_EQ(box->text(), "kept");
}

TEST_F(ExplorerToolBarTest, QuickCustomisationHidesAButtonAndTheBoxTakesItsPlace) {
  CMainFrame& frame = Start();
  CqExplorerToolBar& bar = frame.ToolBar();
  SetWidth(frame, 1000);
  const int width = bar.GetButton(1)->width();
  ASSERT_NE(bar.CustomizeButton(), nullptr);
  QMenu& menu = bar.CustomizeButton()->Menu();
  QStringList top;
  for (QAction* item : menu.actions()) {
    top << item->text();
  }
  EXPECT_EQ(top, QStringList({"Add or Remove Buttons", "Customize..."}));
  // The button list sits two levels down: the first entry of the menu opens a submenu, whose first
  // entry opens the list of buttons.
  QMenu* buttons = menu.actions()[0]->menu()->actions()[0]->menu();
  ASSERT_NE(buttons, nullptr);
  QAction* settings = nullptr;
  QStringList names;
  for (QAction* item : buttons->actions()) {
    names << item->text();
    // The entry is found by the command id in its data, so the search does not depend on the
    // caption. Entries without data convert to 0 and cannot match.
    if (item->data().toInt() == ID_SETTINGS) {
      settings = item;
    }
  }
  // The picture and the address box are not offered, so neither can be hidden from here.
  EXPECT_EQ(names, QStringList({"开始下载", "停止下载", "设置", "About", "", "Reset Toolbar"}));
  ASSERT_NE(settings, nullptr);
  settings->trigger();  // unchecks: hidden
  EXPECT_FALSE(bar.IsButtonVisible(bar.CommandToIndex(ID_SETTINGS)));
  // The hidden button gives up its 40 pixels and the box takes all of them, with no change in
  // window width.
  EXPECT_EQ(bar.GetButton(1)->width(), width + 40);
}

TEST_F(ExplorerToolBarTest, TheCustomiseButtonSitsAtTheRightEndAndOpensTheDialog) {
  CMainFrame& frame = Start();
  CqExplorerToolBar& bar = frame.ToolBar();
  CqCustomizeButton* customize = bar.CustomizeButton();
  ASSERT_NE(customize, nullptr);
  EXPECT_GE(customize->geometry().left(), bar.Strip().geometry().right());
  QAction* command = customize->Menu().actions().last();
  EXPECT_EQ(command->text(), "Customize...");
  command->trigger();
  QApplication::processEvents();
  bool open = false;
  // Triggering the command hands back no dialog, so it is looked for by title among the top-level
  // windows. A match found earlier is kept when later windows differ.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    open = open || (widget->windowTitle() == "Customize" && widget->isVisible());
  }
  EXPECT_TRUE(open);
}

}  // namespace
}  // namespace fenk
