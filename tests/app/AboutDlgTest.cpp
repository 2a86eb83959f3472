// The about box: its texts, its two links and how it closes.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/AboutDlg.h"
#include "app/Commands.h"
#include "app/ExplorerToolBar.h"
#include "engine/FrontEndTexts.h"
#include "tests/app/AppFixture.h"

namespace fenk {
namespace {

using test::AppFixture;

// findChildren also searches nested widgets. The link labels are left out because the tests check
// them separately, and labels without text, such as one showing only a picture, add nothing.
QStringList Texts(const QWidget& dialog) {
  QStringList texts;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    if (qobject_cast<const CLinkCtrl*>(label) == nullptr && !label->text().isEmpty()) {
      texts << label->text();
    }
  }
  return texts;
}

TEST(AboutDlgTest, TextsAndLinks) {
  CAboutDlg about;
  EXPECT_EQ(about.windowTitle(), "About Fenk");
  const QStringList texts = Texts(about);
  EXPECT_TRUE(texts.contains("Fenk, 1.0, Beta"));
  EXPECT_TRUE(texts.contains("欢迎加入"));
  EXPECT_EQ(about.AuthorLink().objectName(), "control-1000");
  EXPECT_EQ(about.AuthorLink().Caption(), "Qm");
  EXPECT_EQ(about.AuthorLink().toolTip(), "Qm @ douban");
  EXPECT_EQ(about.AuthorLink().GetURL().toString(), QString::fromStdU16String(AuthorPageAddress()));
  EXPECT_EQ(about.GroupLink().objectName(), "control-1001");
  EXPECT_EQ(about.GroupLink().Caption(), "fenk 小组");
  EXPECT_EQ(about.GroupLink().toolTip(), "需求收集 & 问题反馈");
  EXPECT_EQ(about.GroupLink().GetURL().toString(),
            QString::fromStdU16String(FeedbackGroupAddress()));
  // Each link is exactly as large as its caption.
  for (CLinkCtrl* link : {&about.AuthorLink(), &about.GroupLink()}) {
    // Any extra room in the label would make this comparison fail.
    EXPECT_EQ(link->size(), link->sizeHint());
  }
  // The banner keeps its proportions: 330 x 100 in the layout's units.
  const QLabel* banner = nullptr;
  // The banner is recognised by its pixmap's width of 330, so another picture of that width would
  // be mistaken for it.
  for (const QLabel* label : about.findChildren<QLabel*>()) {
    if (!label->pixmap().isNull() && label->pixmap().width() == 330) {
      banner = label;
    }
  }
  // An assertion that ends the test, since the lines below dereference the pointer.
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->geometry().topLeft(), QPoint(0, 0));
  EXPECT_EQ(banner->width(), about.width());
}

TEST(AboutDlgTest, ALinkOpensItsAddressInTheBrowser) {
  CAboutDlg about;
  std::vector<QUrl> opened;
  about.SetUrlOpener([&opened](const QUrl& url) { opened.push_back(url); });
  // Emitting the signal stands in for a click. Its text "link" is not an address, so the opened
  // address has to come from the control's own GetURL.
  emit about.GroupLink().linkActivated(QStringLiteral("link"));
  emit about.AuthorLink().linkActivated(QStringLiteral("link"));
  // Stops the test before the list is indexed if an opening is missing.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], about.GroupLink().GetURL());
  EXPECT_EQ(opened[1], about.AuthorLink().GetURL());
}

TEST(AboutDlgTest, EnterClosesIt) {
  CAboutDlg about;
  about.show();
  QApplication::processEvents();
  EXPECT_TRUE(about.OkButton().isDefault());
  // The key goes to the dialog, not to the button: QDialog passes Return on to its default button,
  // hence the check above.
  QTest::keyClick(&about, Qt::Key_Return);
  EXPECT_FALSE(about.isVisible());
  EXPECT_EQ(about.result(), QDialog::Accepted);
}

// The commands need a running main window, which the dialog tests above do without.
class AboutCommandTest : public AppFixture {};

TEST_F(AboutCommandTest, TheMenuAndTheToolbarButtonBothShowTheAboutBox) {
  CMainFrame& frame = Start();
  QStringList shown;
  // Only records the title and answers at once; a dialog run modally would hold up the test until
  // someone closed it.
  App().SetModalRunner([&shown](QDialog& dialog) {
    shown << dialog.windowTitle();
    return int(QDialog::Accepted);
  });
  frame.Command(ID_APP_ABOUT)->trigger();
  CqExplorerToolBar& bar = frame.ToolBar();
  QTest::mouseClick(bar.GetButton(bar.CommandToIndex(ID_APP_ABOUT)), Qt::LeftButton);
  EXPECT_EQ(shown, QStringList({"About Fenk", "About Fenk"}));
}

}  // namespace
}  // namespace fenk
