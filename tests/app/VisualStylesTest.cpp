// The visual styles of the "风格" menu: each installs its look, carries the radio mark alone and
// is stored as "ApplicationLook".
#include <QAction>
#include <QApplication>
#include <QSettings>
#include <QStyle>

#include "app/Commands.h"
#include "app/ExplorerToolBar.h"
#include "app/ToolBarButtons.h"
#include "tests/app/AppFixture.h"

namespace fenk {
namespace {

using test::AppFixture;

// Applies each look, by its command, directly by id or from the stored profile, and checks what
// follows from it: the visual manager's kind and style, the Qt style and palette, the check mark,
// the stored value and the docking mode. Looks are numbered 210 to 218, and five of them are in
// the menu. A look meant for start-up must be stored before Start(). Tests about a value being
// kept first move it away from its default, so that a silent reset would show.
struct LookCase {
  int id;
  VisualManagerKind kind;
  Office2007Style style;
  const char* qtStyle;
};

class VisualStylesTest : public AppFixture {
 protected:
  // The temporary QSettings writes its changes out when it is destroyed at the end of the
  // statement, so the value is there for a following Start().
  static void StoreLook(int id) {
    QSettings{QLatin1String(kRegistryKey), QLatin1String(kAppName)}.setValue(
        "Workspace/ApplicationLook", id);
  }
  // Gathers every marked look instead of the first, so two marks at once are noticed; an empty
  // result means no mark. It needs a running frame.
  std::vector<int> Marked() {
    std::vector<int> marked;
    for (int id = 210; id <= 218; ++id) {
      if (Frame().Command(id)->isChecked()) {
        marked.push_back(id);
      }
    }
    return marked;
  }
};

TEST_F(VisualStylesTest, EachMenuStyleInstallsItsLookMarksItAndIsStored) {
  CMainFrame& frame = Start();
  // Blue comes last because the window already starts with it: as the first case it would pass
  // even if the command did nothing.
  const LookCase cases[] = {
      {212, VisualManagerKind::Windows, Office2007Style::Blue, "windows"},
      {217, VisualManagerKind::Office2007, Office2007Style::Silver, "fusion"},
      {216, VisualManagerKind::Office2007, Office2007Style::Black, "fusion"},
      {218, VisualManagerKind::Office2007, Office2007Style::Aqua, "fusion"},
      {215, VisualManagerKind::Office2007, Office2007Style::Blue, "fusion"},
  };
  std::vector<QColor> windows;
  for (const LookCase& look : cases) {
    frame.Command(look.id)->trigger();
    EXPECT_EQ(App().m_nAppLook, static_cast<uint32_t>(look.id));
    EXPECT_EQ(StoredLook(), look.id);
    EXPECT_EQ(Marked(), std::vector<int>{look.id});
    EXPECT_EQ(frame.VisualManager().Kind(), look.kind) << look.id;
    // The Windows look has no Office 2007 style to check, so the Blue in its row is only a filler.
    if (look.kind == VisualManagerKind::Office2007) {
      EXPECT_EQ(frame.VisualManager().Style2007(), look.style) << look.id;
    }
    EXPECT_EQ(QApplication::style()->name().toLower(), look.qtStyle) << look.id;
    const QColor bar = frame.VisualManager().Colours().barBottom;
    // Each bar colour is compared with all earlier ones, so the five looks must differ pairwise
    // and not just from their neighbour.
    for (const QColor& other : windows) {
      EXPECT_NE(bar, other) << look.id;
    }
    windows.push_back(bar);
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight),
              frame.VisualManager().Colours().highlight);
  }
  // The style values: blue 0, black 1, aqua 2, silver 3.
  EXPECT_EQ(static_cast<int>(Office2007Style::Silver), 3);
  EXPECT_EQ(static_cast<int>(Office2007Style::Aqua), 2);
}

TEST_F(VisualStylesTest, TheStoredLookIsUsedAtTheNextStart) {
  StoreLook(216);
  CMainFrame& frame = Start();
  EXPECT_EQ(App().m_nAppLook, 216u);
  EXPECT_EQ(frame.VisualManager().Style2007(), Office2007Style::Black);
  EXPECT_EQ(Marked(), std::vector<int>{216});
}

TEST_F(VisualStylesTest, ClassicLeavesTheDockingModeAsItWas) {
  CMainFrame& frame = Start();
  // Standard docking is set first, because start-up leaves the smart mode on and an unchanged mode
  // could not be told from a reset one.
  frame.SetDockingMode(CMainFrame::DT_STANDARD);
  frame.Command(212)->trigger();
  EXPECT_EQ(frame.DockingMode(), CMainFrame::DT_STANDARD);
  EXPECT_FALSE(frame.dockOptions() & QMainWindow::AllowNestedDocks);
  frame.Command(217)->trigger();
  EXPECT_EQ(frame.DockingMode(), CMainFrame::DT_SMART);
  EXPECT_TRUE(frame.dockOptions() & QMainWindow::AllowNestedDocks);
}

TEST_F(VisualStylesTest, LooksOutsideTheMenuStillWork) {
  CMainFrame& frame = Start();
  const std::pair<int, VisualManagerKind> looks[] = {{210, VisualManagerKind::Plain},
                                                     {211, VisualManagerKind::OfficeXP},
                                                     {213, VisualManagerKind::Office2003},
                                                     {214, VisualManagerKind::VS2005}};
  for (const auto& [id, kind] : looks) {
    // The mode is put back before every look. Otherwise 214 would find the smart docking left by
    // 213 and pass without setting it.
    frame.SetDockingMode(CMainFrame::DT_STANDARD);
    frame.OnApplicationLook(id);
    EXPECT_EQ(frame.VisualManager().Kind(), kind) << id;
    EXPECT_EQ(StoredLook(), id);
    EXPECT_EQ(Marked(), std::vector<int>{id});
    // Only the plain and the Office XP looks keep the standard docking.
    EXPECT_EQ(frame.DockingMode(), id <= 211 ? CMainFrame::DT_STANDARD : CMainFrame::DT_SMART);
  }
}

TEST_F(VisualStylesTest, AnUnknownStoredLookFallsBackToOffice2007WithoutAMark) {
  StoreLook(4242);
  CMainFrame& frame = Start();
  EXPECT_EQ(frame.VisualManager().Kind(), VisualManagerKind::Office2007);
  EXPECT_EQ(frame.VisualManager().Style2007(), Office2007Style::Blue);
  // The fallback shows the same blue as 215 but does not mark it, as the stored id matches none of
  // the commands.
  EXPECT_TRUE(Marked().empty());
  EXPECT_EQ(frame.DockingMode(), CMainFrame::DT_SMART);
}

TEST_F(VisualStylesTest, AnUnknownLookKeepsTheOffice2007StyleValue) {
  CMainFrame& frame = Start();
  // Silver is chosen first so that a kept style can be told from the default blue.
  frame.Command(217)->trigger();
  frame.OnApplicationLook(4242);
  EXPECT_EQ(frame.VisualManager().Kind(), VisualManagerKind::Office2007);
  EXPECT_EQ(frame.VisualManager().Style2007(), Office2007Style::Silver);
  EXPECT_TRUE(Marked().empty());
  // The id is stored as given, even though no look has that number.
  EXPECT_EQ(StoredLook(), 4242);
}

TEST_F(VisualStylesTest, ChangingTheLookScrollsTheAddressBoxToItsStart) {
  CMainFrame& frame = Start();
  CToolBarEditBoxButton* box = frame.ToolBar().FindEditBox(ID_ADDRESS_BOX);
  // The text is far longer than the box can show, and with the cursor at its end the box is
  // scrolled away from the beginning.
  box->setText(QString(300, QLatin1Char('x')));
  box->setCursorPosition(300);
  frame.Command(218)->trigger();
  EXPECT_EQ(box->cursorPosition(), 0);
  EXPECT_FALSE(box->hasSelectedText());
}

}  // namespace
}  // namespace fenk
