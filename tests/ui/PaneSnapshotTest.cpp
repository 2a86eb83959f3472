// Pictures of each pane with typical content. They land in $FENK_UI_SNAPSHOT_DIR when that is
// set (for a person to look at), otherwise in the test's temporary folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <cstdlib>
#include <tuple>

#include "catalogue/AlbumInfo.h"
#include "engine/AlbumRecord.h"
#include "platform/TextConvert.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/AlbumListView.h"
#include "ui/FenkDoc.h"
#include "ui/FenkView.h"
#include "ui/OutputWnd.h"
#include "ui/Pictures.h"

namespace fenk {
namespace {

// The folder named by the variable is not created here; if it does not exist, the save in Snapshot
// fails and the test reports it.
QString SnapshotPath(const char* name) {
  const char* dir = std::getenv("FENK_UI_SNAPSHOT_DIR");
  const QString folder =
      dir != nullptr ? QString::fromLocal8Bit(dir) : test::QPath(test::TestRoot());
  return folder + "/" + QString::fromLatin1(name);
}

// Pending events are handled first so that layout and loaded content are in the picture. A failed
// ASSERT leaves only this helper, and the calling test goes on to its next picture.
void Snapshot(QWidget& widget, const char* name) {
  QApplication::processEvents();
  const QPixmap picture = widget.grab();
  ASSERT_FALSE(picture.isNull());
  // A pixmap's size is in device pixels and a widget's in logical ones, so the two agree only at a
  // device pixel ratio of 1.
  EXPECT_EQ(picture.size(), widget.size());
  EXPECT_TRUE(picture.save(SnapshotPath(name)));
}

TEST(PaneSnapshotTest, EachPaneWithTypicalContent) {
  const QString folder = test::QPath(test::MakeTempDir("snapshot"));
  test::WritePhoto(folder + "/IMG_0001.jpg", 1600, 1200, QColor(30, 140, 90));
  test::WritePhoto(folder + "/portrait.jpg", 600, 900, QColor(200, 80, 40));
  test::WritePhoto(folder + "/panorama with a long name.png", 1200, 300);
  test::WritePhoto(folder + "/tiny.gif", 16, 16);
  // Begins with the bytes that open a JPEG, so it passes for one by its signature but cannot be
  // decoded.
  test::WriteFile((folder + "/broken.jpg").toStdString(), "\xFF\xD8\xFF not a photo");

  CFenkDoc doc;
  CFenkView view(&doc);
  view.resize(620, 420);
  view.show();
  ASSERT_TRUE(test::ShowAndWait(view, folder));
  view.setCurrentIndex(view.model()->index(1, 0));
  Snapshot(view, "fenk-view.png");

  // One album stopped half-way and one with photos that failed, as their records say.
  const std::string stopped = test::MakeTempDir("stopped");
  const std::string partial = test::MakeTempDir("partial");
  // Each entry is the album's folder, how its run ended and how many photos failed. The first is
  // spelled as a tuple because the list's element type is deduced from it.
  for (const auto& [path, end, failed] :
       {std::tuple{stopped, RunRecord::End::Stopped, 0}, {partial, RunRecord::End::Complete, 3}}) {
    AlbumRecord record;
    record.photos.resize(20);
    for (size_t i = 0; i < record.photos.size(); ++i) {
      // The failures sit at the end: with 3 failed, photos 0 to 16 are saved and 17 to 19 failed;
      // with 0 failed, all 20 are saved. The count must not exceed 20, or the unsigned subtraction
      // wraps.
      record.photos[i].state =
          i < 20u - size_t(failed) ? PhotoRecord::State::Saved : PhotoRecord::State::Failed;
    }
    record.runs.push_back(RunRecord{"", end, 0, 0, 0});
    ASSERT_TRUE(SaveAlbumRecord(path, record));
  }
  // The last two albums point at the folders whose records were just written; the first three have
  // no record made here.
  AlbumInfo albums[] = {{u"Trip to the sea", u"/photos/Trip", {}},
                        {u"春天的花", u"/photos/春天的花", {}},
                        {u"A very long album name that does not fit", u"/photos/long", {}},
                        {u"秋天", Utf8ToUtf16(stopped), {}},
                        {u"旅行", Utf8ToUtf16(partial), {}}};
  CAlbumListView list;
  for (const AlbumInfo& album : albums) {
    // The list is handed the addresses of the array's elements. The array is declared before the
    // list and so is destroyed after it.
    list.AddAlbum(&album);
  }
  list.resize(220, 400);
  list.show();
  list.Tree().setCurrentItem(list.RootItem()->child(1));
  Snapshot(list, "album-list.png");

  COutputWnd output;
  output.resize(400, 150);
  output.show();
  output.AppendLine(QStringLiteral("正在下载相册: Trip to the sea"));
  output.AppendLine(QStringLiteral("http://img1.douban.com/view/photo/photo/public/p1.jpg"));
  output.AppendLine(QStringLiteral("下载完成. Fenk 为您下载了 25 张图片."));
  Snapshot(output, "output.png");
}

TEST(PaneSnapshotTest, OurPicturesEnlarged) {
  // The sheet is 3 * 160 + 40 = 520 pixels wide, and the last picture ends at 320 + 160 = 480.
  // Each picture is stretched to its target rectangle.
  QImage sheet(3 * 160 + 40, 160, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  painter.drawImage(QRect(10, 10, 132, 132), FolderStarPicture());
  painter.drawImage(QRect(160, 10, 132, 132), BookRibbonPicture());
  painter.drawImage(QRect(320, 10, 160, 140), ErrorPicture());
  // The drawing is finished before the image is saved.
  painter.end();
  EXPECT_TRUE(sheet.save(SnapshotPath("pictures.png")));
}

}  // namespace
}  // namespace fenk
