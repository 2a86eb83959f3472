/*
 * Drives the output pane as its callers and a user would: lines go in through AppendLine, clicks,
 * keys and menu events are sent to the list inside it, and the outcome is read back from that list
 * or from the clipboard. Each test builds a pane of its own, so no lines carry over from one to
 * the next. Where item positions or focus matter, the pane is shown and pending events are
 * processed first, because item rectangles mean something only after layout has run. The context
 * menu goes through a runner set by the test, so no popup has to be answered.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include "tests/ui/UiTestSupport.h"
#include "ui/OutputWnd.h"

namespace fenk {
namespace {

using ::testing::ElementsAre;

TEST(OutputWndTest, IsTheDownloadInformationPane) {
  COutputWnd pane;
  EXPECT_EQ(pane.objectName(), "pane-51100");
  EXPECT_EQ(pane.windowTitle(), "DownLoad Information");
  EXPECT_EQ(pane.sizeHint(), QSize(400, 150));
  EXPECT_EQ(pane.widget(), &pane.List());
  EXPECT_EQ(pane.List().objectName(), "control-51101");
  EXPECT_EQ(pane.List().count(), 0);
}

TEST(OutputWndTest, AppendedLinesKeepTheirOrderAndTheLastIsSelected) {
  COutputWnd pane;
  pane.AppendLine(QStringLiteral("b second"));
  EXPECT_EQ(pane.List().count(), 1);
  EXPECT_EQ(pane.List().currentRow(), 0);
  EXPECT_TRUE(pane.List().item(0)->isSelected());

  // "b second" went in before "a first", so a list that sorted its items would fail here. The
  // third line goes through the char16_t overload, the others through the QString one.
  pane.AppendLine(QStringLiteral("a first"));
  pane.AppendLine(u"下载完成. Fenk 为您下载了 25 张图片.");
  pane.AppendLine(QStringLiteral("1"));
  EXPECT_THAT(pane.List().Lines(),
              ElementsAre("b second", "a first",
                          QString::fromUtf16(u"下载完成. Fenk 为您下载了 25 张图片."), "1"));
  EXPECT_EQ(pane.List().currentRow(), 3);
  EXPECT_EQ(pane.List().selectedItems().size(), 1);
}

TEST(OutputWndTest, NullTextDoesNothingAndEmptyTextAddsAnEmptyLine) {
  COutputWnd pane;
  pane.AppendLine(QString());
  pane.AppendLine(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(pane.List().count(), 0);
  // A default-built QString is null, while QStringLiteral("") is empty but not null; that
  // difference decides whether a line is added.
  pane.AppendLine(QStringLiteral(""));
  pane.AppendLine(u"");
  EXPECT_THAT(pane.List().Lines(), ElementsAre("", ""));
  EXPECT_EQ(pane.List().currentRow(), 1);
}

TEST(OutputWndTest, AfterManyLinesTheLastIsInViewAndClearingEmptiesTheList) {
  COutputWnd pane;
  pane.resize(400, 150);
  pane.show();
  for (int i = 0; i < 300; ++i) {
    pane.AppendLine(QStringLiteral("line %1").arg(i));
  }
  QApplication::processEvents();
  COutputList& list = pane.List();
  EXPECT_EQ(list.currentRow(), 299);
  const QRect last = list.visualItemRect(list.item(299));
  EXPECT_TRUE(list.viewport()->rect().contains(last)) << last.y();
  // Item rectangles are in viewport coordinates, so a line scrolled off the top lies above the
  // viewport's rectangle and does not meet it.
  EXPECT_FALSE(list.viewport()->rect().intersects(list.visualItemRect(list.item(0))));

  pane.ClearLines();
  EXPECT_EQ(list.count(), 0);
  pane.AppendLine(QStringLiteral("new download"));
  EXPECT_THAT(list.Lines(), ElementsAre("new download"));
}

TEST(OutputWndTest, TheListFillsThePaneWhenItIsResized) {
  COutputWnd pane;
  pane.show();
  for (QSize size : {QSize(400, 150), QSize(640, 300), QSize(200, 90)}) {
    pane.resize(size);
    QApplication::processEvents();
    const QRect content = pane.List().geometry();
    EXPECT_EQ(content.width(), pane.width()) << size.width();
    // Vertically only the bottom edges are compared, since the pane may keep room above the list.
    EXPECT_EQ(content.bottom(), pane.rect().bottom()) << size.height();
  }
}

TEST(OutputWndTest, ARightClickTakesTheFocusAndOffersCopyAndClearWithoutChangingTheChoice) {
  COutputWnd pane;
  pane.show();
  for (const char* text : {"one", "two", "three"}) {
    pane.AppendLine(QString::fromLatin1(text));
  }
  QApplication::processEvents();
  COutputList& list = pane.List();
  QStringList offered;
  QString choice;
  // Notes every entry's text and returns the one that matches choice, or null when none does. Both
  // variables are captured by reference, so setting choice later changes the answer without a new
  // runner.
  list.SetMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
    QAction* chosen = nullptr;
    for (QAction* action : menu.actions()) {
      offered << action->text();
      chosen = action->text() == choice ? action : chosen;
    }
    return chosen;
  });
  list.clearFocus();
  const QPoint onFirst = list.visualItemRect(list.item(0)).center();
  QTest::mouseClick(list.viewport(), Qt::RightButton, {}, onFirst);
  // The menu event is sent on its own after the click, with the same spot given in viewport and in
  // global coordinates.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, onFirst, list.viewport()->mapToGlobal(onFirst));
  QApplication::sendEvent(list.viewport(), &menu);
  EXPECT_TRUE(list.hasFocus() || QApplication::focusWidget() == &list);
  // The click was on row 0, yet the row chosen by the last append stays current.
  EXPECT_EQ(list.currentRow(), 2);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(offered, (QStringList{QString::fromUtf16(u"复制"), QString::fromUtf16(u"清除")}));

  choice = QString::fromUtf16(u"清除");
  QApplication::sendEvent(list.viewport(), &menu);
  EXPECT_EQ(list.count(), 0);
}

// Lines chosen with Ctrl go to the clipboard in the pane's order, one a line, with Ctrl+C.
TEST(OutputWndTest, CtrlCCopiesTheChosenLinesInOrder) {
  COutputWnd pane;
  pane.show();
  for (const char* text : {"one", "two", "three", "four"}) {
    pane.AppendLine(QString::fromLatin1(text));
  }
  QApplication::processEvents();
  COutputList& list = pane.List();
  QApplication::clipboard()->setText(QStringLiteral("before"));
  // Appending leaves the last line selected, so the selection has to go before Ctrl+C can find
  // nothing to copy.
  list.clearSelection();
  QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "before") << "nothing chosen, nothing copied";
  // Row 3 is clicked before row 1, but "two" comes before "four" in the copied text: the order is
  // that of the rows, not of the clicks.
  for (int row : {3, 1}) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list.visualItemRect(list.item(row)).center());
  }
  QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "two\nfour");
}

}  // namespace
}  // namespace fenk
