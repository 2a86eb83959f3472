// Pictures of the whole window in each style of the "风格" menu. They land in
// $FENK_SNAPSHOT_DIR when that is set (for a person to look at), otherwise in the test's
// temporary folder. The styles must differ where a user looks first: the bars.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>
#include <cstdlib>
#include <filesystem>

#include "app/AboutDlg.h"
#include "app/Commands.h"
#include "app/ExplorerToolBar.h"
#include "app/ToolBarButtons.h"
#include "app/ToolBarCustomizeDialog.h"
#include "catalogue/AlbumManager.h"
#include "platform/TextConvert.h"
#include "tests/app/AppFixture.h"
#include "tests/support/TestEnvironment.h"
#include "ui/AlbumListView.h"
#include "ui/OptionPropertySheet.h"
#include "ui/OutputWnd.h"

namespace fenk {
namespace {

using test::AppFixture;

// Saves pictures of the main window and its dialogs as PNG files and checks that the styles can be
// told apart by colour. The window is first filled with albums, output lines and an address. A
// style command is then triggered, and pending events are processed before the grab, so that the
// picture shows the new style. Average reduces an area of the picture to one colour and Distance
// compares two of them. The dialogs are checked just for a picture that is not empty and can be
// saved.
QString PicturePath(const QString& name) {
  const char* dir = std::getenv("FENK_SNAPSHOT_DIR");
  const QString folder = QString::fromLocal8Bit(dir != nullptr ? dir : test::TestRoot().c_str());
  return folder + "/" + name;
}

// The average colour of a rectangle of the picture.
QColor Average(const QImage& image, const QRect& rect) {
  long r = 0, g = 0, b = 0, n = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      r += c.red();
      g += c.green();
      b += c.blue();
      ++n;
    }
  }
  // An empty rectangle runs no loop and leaves n at 0; the invalid colour returned then avoids a
  // division by zero.
  return n == 0 ? QColor() : QColor(int(r / n), int(g / n), int(b / n));
}

// Sums the differences of the three channels, from 0 for equal colours to 765 for black against
// white. For example (10, 20, 30) and (20, 10, 30) are 20 apart.
int Distance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
         std::abs(a.blue() - b.blue());
}

class WindowPicturesTest : public AppFixture {
 protected:
  void FillWithTypicalContent(CMainFrame& frame) {
    ProgramSettings settings;
    // The albums go through a manager of their own and the catalogue file, so the window loads
    // them as it would load a stored catalogue.
    CAlbumManager manager(settings);
    for (const char16_t* name : {u"春天的花", u"Trip to the sea", u"猫咪日记"}) {
      const std::string folder = Home() + "/albums/" + Utf16ToUtf8(name);
      std::filesystem::create_directories(folder);
      manager.Add(std::make_unique<AlbumInfo>(AlbumInfo{name, Utf8ToUtf16(folder), {}}));
    }
    ASSERT_TRUE(manager.Save());
    frame.AlbumManager().Load();
    // Loading fills the manager alone here; the list items are added by hand, each pointing to an
    // entry that the window's manager owns.
    for (const auto& album : frame.AlbumManager().Albums()) {
      frame.AlbumView().AddAlbum(album.get());
    }
    frame.Output().AppendLine(QStringLiteral("正在下载相册: 春天的花"));
    frame.Output().AppendLine(QStringLiteral("下载完成. Fenk 为您下载了 25 张图片."));
    frame.ToolBar()
        .FindEditBox(ID_ADDRESS_BOX)
        ->setText(QStringLiteral("https://www.douban.com/photos/album/1234567/"));
    frame.resize(900, 600);
    QApplication::processEvents();
  }
};

TEST_F(WindowPicturesTest, EachStyleLooksDifferent) {
  CMainFrame& frame = Start();
  FillWithTypicalContent(frame);
  const std::pair<int, const char*> styles[] = {
      {212, "classic"}, {215, "blue"}, {217, "silver"}, {216, "black"}, {218, "aqua"}};
  std::vector<QColor> menuColours;
  for (const auto& [id, name] : styles) {
    frame.Command(id)->trigger();
    QApplication::processEvents();
    const QImage picture = frame.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(PicturePath(QStringLiteral("window-%1.png").arg(name))));
    const QRect menu = frame.menuBar()->geometry();
    const QRect bar = frame.ToolBar().geometry();
    // The right half of the menu bar is measured, 2 pixels in from the edges, to keep clear of the
    // menu titles at the left and of border lines. In a bar 900 wide the area starts 450 from its
    // left.
    const QColor menuColour = Average(picture, menu.adjusted(menu.width() / 2, 2, -2, -2));
    const QColor barColour = Average(picture, QRect(bar.right() - 30, bar.top() + 4, 10, 10));
    // Each style is compared with all those before it, so five styles give 0 + 1 + 2 + 3 + 4 = 10
    // comparisons and no two may look alike.
    for (const QColor& other : menuColours) {
      EXPECT_GT(Distance(menuColour, other), 30) << name;
    }
    menuColours.push_back(menuColour);
    // The address box is white in every style, the bar around it is not.
    EXPECT_GT(Distance(barColour, QColor(Qt::white)), 20) << name;
  }
}

TEST_F(WindowPicturesTest, Dialogs) {
  CMainFrame& frame = Start();
  frame.Settings().StorageFolder = u"/home/user/图片/豆瓣相册";
  frame.Settings().SetProxyServer(8080, 0x0A000001u);
  frame.Settings().ProxyUser = u"user";
  frame.Settings().ProxyPassword = u"password";
  // The dialog is shown without a modal loop, so the call returns and the picture can be taken at
  // once.
  const auto save = [](QWidget& dialog, const QString& name) {
    dialog.show();
    QApplication::processEvents();
    const QImage picture = dialog.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(PicturePath(name)));
  };
  for (const auto& [id, name] : {std::pair{215, "blue"}, std::pair{216, "black"}}) {
    // The style is set before the dialogs are built, so they are created under it.
    frame.Command(id)->trigger();
    CAboutDlg about(&frame);
    save(about, QStringLiteral("about-%1.png").arg(name));
    COptionProertySheet sheet(frame.Settings(), &frame);
    save(sheet, QStringLiteral("settings-album-%1.png").arg(name));
    sheet.SetActivePage(1);
    save(sheet, QStringLiteral("settings-connection-%1.png").arg(name));
    CToolBarCustomizeDialog customize(frame);
    save(customize, QStringLiteral("customize-%1.png").arg(name));
  }
}

}  // namespace
}  // namespace fenk
