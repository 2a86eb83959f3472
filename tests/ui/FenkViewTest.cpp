#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <memory>

#include "platform/Trace.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DesktopOpener.h"
#include "ui/FenkDoc.h"
#include "ui/FenkView.h"
#include "ui/Pictures.h"
#include "ui/SharedThumbCache.h"
#include "ui/ThumbTile.h"

namespace fenk {
namespace {

using test::QPath;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Folders shared by the tests of this file: made once, read only.
struct Albums {
  QString mixed;     // photos of several shapes and formats and a corrupt .jpg
  QString large;     // enough large photos that loading takes a while
  QString small;     // two small photos
  QString noPhotos;  // files, but no photo among them
  QString broken;    // a truncated JPEG and a text file named .jpg among photos
  QString many;      // many screens of small photos
};

const Albums& TestAlbums() {
  static const Albums albums = [] {
    Albums a;
    a.mixed = QPath(test::MakeTempDir("mixed"));
    test::WritePhoto(a.mixed + "/wide.jpg", 800, 600);
    test::WritePhoto(a.mixed + "/tall.png", 100, 400);
    test::WritePhoto(a.mixed + "/dot.webp", 1, 1);
    // Starts as a JPEG does, then nothing of one: listed, and it fails to decode.
    test::WriteFile((a.mixed + "/corrupt.jpg").toStdString(), "\xFF\xD8\xFF not a photo at all");
    test::WriteFile((a.mixed + "/notes.txt").toStdString(), "text");
    a.large = QPath(test::MakeTempDir("large"));
    for (int i = 0; i < 24; ++i) {
      test::WritePhoto(a.large + QString("/large-%1.jpg").arg(i), 1600, 1200);
    }
    a.small = QPath(test::MakeTempDir("small"));
    test::WritePhoto(a.small + "/one.jpg", 320, 240, Qt::red);
    test::WritePhoto(a.small + "/two.gif", 64, 48, Qt::blue);
    a.noPhotos = QPath(test::MakeTempDir("no-photos"));
    test::WriteFile((a.noPhotos + "/readme.txt").toStdString(), "text");
    a.broken = QPath(test::MakeTempDir("broken"));
    test::WritePhoto(a.broken + "/before.jpg", 400, 300);
    test::WritePhoto(a.broken + "/whole.jpg", 640, 480);
    {
      QFile whole(a.broken + "/whole.jpg");
      EXPECT_TRUE(whole.open(QIODevice::ReadOnly));
      const QByteArray bytes = whole.readAll();
      test::WriteFile((a.broken + "/truncated.jpg").toStdString(),
                      bytes.left(bytes.size() / 2).toStdString());
    }
    test::WriteFile((a.broken + "/not-a-photo.jpg").toStdString(), "GIF89a but only text after");
    test::WritePhoto(a.broken + "/after.png", 300, 400);
    a.many = QPath(test::MakeTempDir("many"));
    for (int i = 0; i < 240; ++i) {
      test::WritePhoto(a.many + QString("/p%1.jpg").arg(i, 3, 10, QChar('0')), 48, 36);
    }
    return a;
  }();
  return albums;
}

class FenkViewTest : public ::testing::Test {
 protected:
  FenkViewTest() : m_view(&m_doc) {
    m_view.SetUrlOpener([this](const QUrl& url) { m_opened.push_back(url); });
    m_view.resize(800, 600);
  }

  // What a real double click delivers: a click, then a second press seen as double.
  void DoubleClick(QPoint pos) {
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, pos);
    QTest::mouseDClick(m_view.viewport(), Qt::LeftButton, {}, pos);
  }

  std::vector<QString> RowNames() const {
    std::vector<QString> names;
    for (int row = 0; row < m_view.Thumbs().rowCount(); ++row) {
      names.push_back(m_view.Thumbs().Item(row).name);
    }
    return names;
  }
  std::vector<QString> DocNames() const {
    std::vector<QString> names;
    for (const FileDesc& f : m_doc.Files()) {
      names.push_back(f.strName);
    }
    return names;
  }

  CFenkDoc m_doc;
  CFenkView m_view;
  std::vector<QUrl> m_opened;
};

TEST_F(FenkViewTest, AnEmptyFolderIsRefusedAndChangesNothing) {
  ASSERT_TRUE(test::ShowAndWait(m_view, TestAlbums().small));
  EXPECT_FALSE(m_view.ShowAlbumFolder(QString()));
  EXPECT_FALSE(m_view.ShowAlbumFolder(QStringLiteral("")));
  EXPECT_EQ(m_view.Folder(), TestAlbums().small);
  EXPECT_EQ(m_view.Thumbs().rowCount(), 2);
  EXPECT_EQ(m_view.State(), CFenkView::LoaderState::Idle);
}

TEST_F(FenkViewTest, ShowsEveryPhotoInDocumentOrderWithItsTile) {
  ASSERT_TRUE(test::ShowAndWait(m_view, TestAlbums().mixed));
  EXPECT_EQ(m_view.State(), CFenkView::LoaderState::Idle);
  ASSERT_EQ(m_doc.FileCount(), 4u);
  EXPECT_THAT(RowNames(), ElementsAreArray(DocNames()));

  const QImage error = ErrorPicture();
  const QColor shadow = m_view.palette().color(QPalette::Shadow);
  for (int row = 0; row < m_view.Thumbs().rowCount(); ++row) {
    const ThumbItem& item = m_view.Thumbs().Item(row);
    ASSERT_EQ(item.tile.size(), QSize(162, 142)) << item.name.toStdString();
    const QImage tile = item.tile.convertToFormat(QImage::Format_RGB32);
    if (item.name == "corrupt.jpg") {
      // Listed under its name, with the fallback picture and neither shadow nor frame.
      EXPECT_TRUE(item.failed);
      const QImage expected = DrawTile({error, QRect(0, 0, 160, 140), true}, shadow);
      EXPECT_EQ(tile, expected.convertToFormat(QImage::Format_RGB32));
    } else {
      EXPECT_FALSE(item.failed) << item.name.toStdString();
      const QRect r = item.name == "wide.jpg"   ? QRect(0, 9, 160, 120)
                      : item.name == "tall.png" ? QRect(62, 0, 34, 139)
                                                : QRect(10, 0, 140, 140);
      EXPECT_EQ(tile.pixel(r.topLeft()) & 0xFFFFFF, 0xC0C0C0u) << item.name.toStdString();
      EXPECT_EQ(tile.pixel(r.right() + 1, r.center().y()), ShadowLineColor(shadow, 1).rgb());
    }
  }
}

TEST_F(FenkViewTest, FoldersWithoutPhotosEndEmptyAndIdle) {
  for (const QString& folder : {TestAlbums().noPhotos, TestAlbums().small + "/missing"}) {
    ASSERT_TRUE(test::ShowAndWait(m_view, TestAlbums().small));
    ASSERT_TRUE(test::ShowAndWait(m_view, folder));
    EXPECT_EQ(m_view.Thumbs().rowCount(), 0) << folder.toStdString();
    EXPECT_EQ(m_view.State(), CFenkView::LoaderState::Idle);
  }
}

TEST_F(FenkViewTest, ASecondAlbumShownWhileTheFirstLoadsReplacesIt) {
  ASSERT_TRUE(m_view.ShowAlbumFolder(TestAlbums().large));
  EXPECT_NE(m_view.State(), CFenkView::LoaderState::Idle);
  test::WaitUntil([&] { return m_view.Thumbs().rowCount() > 0; }, 5000);
  ASSERT_TRUE(test::ShowAndWait(m_view, TestAlbums().mixed));
  EXPECT_THAT(RowNames(), ElementsAreArray(DocNames()));
  // Nothing of the first album arrives late.
  QTest::qWait(300);
  EXPECT_THAT(RowNames(), ElementsAreArray(DocNames()));
  EXPECT_EQ(m_view.Folder(), TestAlbums().mixed);
}

TEST_F(FenkViewTest, RequestsInQuickSuccessionLeaveOnlyTheLastAlbum) {
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(m_view.ShowAlbumFolder(i % 2 == 0 ? TestAlbums().large : TestAlbums().mixed));
  }
  ASSERT_TRUE(test::ShowAndWait(m_view, TestAlbums().small));
  QTest::qWait(200);
  EXPECT_THAT(RowNames(), ElementsAreArray({QString("one.jpg"), QString("two.gif")}));
}

TEST_F(FenkViewTest, StoppingKeepsTheTilesMadeSoFarAndGoesIdle) {
  ASSERT_TRUE(m_view.ShowAlbumFolder(TestAlbums().large));
  test::WaitUntil([&] { return m_view.Thumbs().rowCount() > 0; }, 5000);
  EXPECT_TRUE(m_view.StopThumbLoader());
  EXPECT_EQ(m_view.State(), CFenkView::LoaderState::Idle);
  QTest::qWait(100);  // the batch posted at the stop
  const std::vector<QString> rows = RowNames();
  const std::vector<QString> doc = DocNames();
  ASSERT_LE(rows.size(), doc.size());
  EXPECT_THAT(rows, ElementsAreArray(doc.begin(), doc.begin() + std::ptrdiff_t(rows.size())));
  EXPECT_TRUE(m_view.StopThumbLoader());  // nothing to stop
}

TEST_F(FenkViewTest, DoubleClickOpensThePhotoAndEmptySpaceDoesNothing) {
  m_view.show();
  ASSERT_TRUE(test::ShowAndWait(m_view, TestAlbums().small));
  QTest::qWait(10);  // the list lays its items out
  TraceCapture trace;
  const QModelIndex second = m_view.model()->index(1, 0);
  const QPoint onSecond = m_view.visualRect(second).center();
  DoubleClick(onSecond);
  ASSERT_EQ(m_opened.size(), 1u);
  EXPECT_EQ(m_opened[0], QUrl::fromLocalFile(TestAlbums().small + "/" + DocNames()[1]));
  EXPECT_THAT(trace.Lines(), Contains("CFenkView::OnNMDblclk | m_vectFileDesc.at\n"));

  DoubleClick(QPoint(m_view.viewport()->width() - 5, m_view.viewport()->height() - 5));
  EXPECT_EQ(m_opened.size(), 1u);
}

TEST_F(FenkViewTest, TheLoaderTracesEachLockedStep) {
  TraceCapture trace;
  ASSERT_TRUE(test::ShowAndWait(m_view, TestAlbums().small));
  const std::string size = "CFenkView::_loadAlbumThumb | m_vectFileDesc.size\n";
  const std::string begin = "CFenkView::_loadAlbumThumb | m_vectFileDesc.begin\n";
  const std::string empty = "CFenkView::_loadAlbumThumb | m_vectFileDesc.empty\n";
  const std::string end = "CFenkView::_loadAlbumThumb | m_vectFileDesc.end\n";
  const std::string clear = "CFenkDoc::SelectFolder | m_vectFileDesc.clear\n";
  const std::string push = "CFenkDoc::SelectFolder | m_vectFileDesc.push_back\n";
  EXPECT_THAT(trace.Lines(), ElementsAreArray({clear, push, push, size, begin,  //
                                               empty, end, empty, empty,        // first photo
                                               empty, end, empty, empty,        // second photo
                                               empty, end}));                   // the end found
}

TEST_F(FenkViewTest, ABrokenOrTruncatedPhotoGetsTheFallbackAndTheLoaderGoesOn) {
  ASSERT_TRUE(test::ShowAndWait(m_view, TestAlbums().broken));
  ASSERT_THAT(RowNames(), ElementsAreArray(DocNames()));
  ASSERT_EQ(RowNames().size(), 5u);
  const QImage expected = DrawTile({ErrorPicture(), QRect(0, 0, 160, 140), true},
                                   m_view.palette().color(QPalette::Shadow))
                              .convertToFormat(QImage::Format_RGB32);
  for (int row = 0; row < m_view.Thumbs().rowCount(); ++row) {
    const ThumbItem& item = m_view.Thumbs().Item(row);
    const bool broken = item.name == "truncated.jpg" || item.name == "not-a-photo.jpg";
    ASSERT_FALSE(item.tile.isNull()) << item.name.toStdString();
    EXPECT_EQ(item.failed, broken) << item.name.toStdString();
    EXPECT_EQ(item.tile.convertToFormat(QImage::Format_RGB32) == expected, broken)
        << item.name.toStdString();
    EXPECT_EQ(m_view.Thumbs().data(m_view.Thumbs().index(row), Qt::DisplayRole).toString(),
              item.name);
  }
}

// The rows whose items are on screen now.
std::vector<int> RowsInView(const CFenkView& view) {
  std::vector<int> rows;
  for (int row = 0; row < view.Thumbs().rowCount(); ++row) {
    if (view.visualRect(view.model()->index(row, 0)).intersects(view.viewport()->rect())) {
      rows.push_back(row);
    }
  }
  return rows;
}

TEST_F(FenkViewTest, TilesAreMadeWhereTheListIsScrolledAndDroppedFarFromIt) {
  m_view.show();
  ASSERT_TRUE(test::ShowAndWait(m_view, TestAlbums().many));
  const CThumbModel& thumbs = m_view.Thumbs();
  ASSERT_EQ(thumbs.rowCount(), 240);
  auto allInViewMade = [&] {
    const std::vector<int> rows = RowsInView(m_view);
    return !rows.empty() &&
           std::all_of(rows.begin(), rows.end(), [&](int row) { return thumbs.HasTile(row); });
  };
  EXPECT_TRUE(test::WaitUntil(allInViewMade));
  EXPECT_FALSE(thumbs.HasTile(239));  // many screens below

  QScrollBar* bar = m_view.verticalScrollBar();
  ASSERT_GT(bar->maximum(), 8 * m_view.viewport()->height());
  // A burst of scroll steps down to the end.
  for (int step = 1; step <= 10; ++step) {
    bar->setValue(bar->maximum() * step / 10);
  }
  EXPECT_TRUE(test::WaitUntil([&] { return allInViewMade() && thumbs.HasTile(239); }));
  EXPECT_TRUE(test::WaitUntil([&] { return !thumbs.HasTile(0); }));  // far above: dropped
  // What is held stays within two screens either way of the viewport.
  const int screenRows = int(RowsInView(m_view).size());
  EXPECT_LE(int(thumbs.TiledRows().size()), 6 * screenRows);

  bar->setValue(0);  // back at the top: remade
  EXPECT_TRUE(test::WaitUntil([&] { return allInViewMade() && thumbs.HasTile(0); }));
  EXPECT_FALSE(thumbs.HasTile(239));
}

// The rows in view get their tiles before their thumbnails are saved to the shared cache; the
// saving is not lost for it: every tile made has its thumbnail there once the loader ends.
TEST_F(FenkViewTest, EveryTileMadeHasItsSharedThumbnailOnceTheLoaderEnds) {
  const QString folder = QPath(test::MakeTempDir("saved-later"));
  for (int i = 0; i < 60; ++i) {
    test::WritePhoto(folder + QString("/s%1.jpg").arg(i, 2, 10, QChar('0')), 64, 48);
  }
  m_view.show();
  ASSERT_TRUE(test::ShowAndWait(m_view, folder));
  const CThumbModel& thumbs = m_view.Thumbs();
  ASSERT_FALSE(thumbs.TiledRows().empty());
  ASSERT_FALSE(RowsInView(m_view).empty());
  for (int row : thumbs.TiledRows()) {
    const QString path = folder + "/" + thumbs.Item(row).name;
    EXPECT_TRUE(QFile::exists(SharedThumbPath(path))) << path.toStdString();
  }
}

// A photo's menu acts on the photo right-clicked: open it, open its folder, copy its path.
TEST_F(FenkViewTest, ThePhotoMenuOpensThePhotoOrItsFolderAndCopiesItsPath) {
  m_view.show();
  ASSERT_TRUE(test::ShowAndWait(m_view, TestAlbums().small));
  QTest::qWait(10);  // the list lays its items out
  const QString second = TestAlbums().small + "/" + DocNames()[1];
  QStringList offered;
  QString choice;
  m_view.SetMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
    offered.clear();
    QAction* chosen = nullptr;
    for (QAction* action : menu.actions()) {
      offered << action->text();
      chosen = action->text() == choice ? action : chosen;
    }
    return chosen;
  });
  const QPoint onSecond = m_view.visualRect(m_view.model()->index(1, 0)).center();
  auto rightClick = [&](const QString& pick, QPoint at) {
    choice = pick;
    offered.clear();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, m_view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(m_view.viewport(), &event);
  };
  rightClick(QString::fromUtf16(u"打开"), onSecond);
  EXPECT_EQ(offered, (QStringList{QString::fromUtf16(u"打开"), QString::fromUtf16(u"打开所在目录"),
                                  QString::fromUtf16(u"复制文件路径")}));
  EXPECT_EQ(m_view.currentIndex().row(), 1);
  rightClick(QString::fromUtf16(u"打开所在目录"), onSecond);
  QApplication::clipboard()->clear();
  rightClick(QString::fromUtf16(u"复制文件路径"), onSecond);
  EXPECT_THAT(m_opened,
              ElementsAre(QUrl::fromLocalFile(second), QUrl::fromLocalFile(TestAlbums().small)));
  EXPECT_EQ(QApplication::clipboard()->text(), second);

  // Empty space: no menu.
  rightClick(QString::fromUtf16(u"打开"),
             QPoint(m_view.viewport()->width() - 5, m_view.viewport()->height() - 5));
  EXPECT_TRUE(offered.isEmpty());
  EXPECT_EQ(m_opened.size(), 2u);
}

// Shown again with the photos it gained, the list keeps its place and the photo chosen.
TEST_F(FenkViewTest, ARefreshKeepsTheScrollPositionAndTheChosenPhoto) {
  m_view.show();
  ASSERT_TRUE(test::ShowAndWait(m_view, TestAlbums().many));
  QScrollBar* bar = m_view.verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum() / 2);
  m_view.setCurrentIndex(m_view.model()->index(120, 0));
  const int scroll = bar->value();
  m_view.RefreshAlbumFolder();
  ASSERT_TRUE(test::WaitUntil([&] {
    return m_view.State() == CFenkView::LoaderState::Idle && m_view.Thumbs().rowCount() == 240;
  }));
  QApplication::processEvents();
  EXPECT_EQ(bar->value(), scroll);
  EXPECT_EQ(m_view.currentIndex().row(), 120);
  EXPECT_EQ(m_view.Folder(), TestAlbums().many);
}

// A photo written as `format` whatever its name says, as the site serves them today.
void WritePhotoAs(const QString& path, const char* format, int width = 120, int height = 90) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(30, 140, 90));
  QImageWriter writer(path, format);
  ASSERT_TRUE(writer.write(image)) << path.toStdString();
}

// An album of today's site: every photo a WebP, named ".webp" or ".jpg", each with its tile.
TEST_F(FenkViewTest, WebpPhotosShowWhateverTheirNames) {
  ASSERT_TRUE(QImageReader::supportedImageFormats().contains("webp"));
  const QString folder = QPath(test::MakeTempDir("webp-album"));
  for (int i = 0; i < 12; ++i) {
    WritePhotoAs(folder + QString("/p%1.%2").arg(2001 + i).arg(i % 2 == 0 ? "webp" : "jpg"),
                 i % 3 == 0 ? "jpeg" : "webp");
  }
  ASSERT_TRUE(test::ShowAndWait(m_view, folder));
  ASSERT_EQ(m_view.Thumbs().rowCount(), 12);
  for (int row = 0; row < 12; ++row) {
    const ThumbItem& item = m_view.Thumbs().Item(row);
    EXPECT_TRUE(m_view.Thumbs().HasTile(row)) << item.name.toStdString();
    EXPECT_FALSE(item.failed) << item.name.toStdString();
  }
}

// A download adds its photos one by one: each joins the end of the list and gets its tile; the
// list is neither emptied nor listed again, and rows and document keep agreeing.
TEST_F(FenkViewTest, APhotoSavedJoinsTheListWithoutListingTheFolderAgain) {
  const QString folder = QPath(test::MakeTempDir("growing"));
  WritePhotoAs(folder + "/p1.jpg", "jpeg");
  WritePhotoAs(folder + "/p2.webp", "webp");
  const QString other = QPath(test::MakeTempDir("other"));
  WritePhotoAs(other + "/elsewhere.jpg", "jpeg");
  ASSERT_TRUE(test::ShowAndWait(m_view, folder));
  int resets = 0;
  int inserted = 0;
  QObject::connect(&m_view.Thumbs(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(&m_view.Thumbs(), &QAbstractItemModel::rowsInserted,
                   [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
  TraceCapture trace;

  WritePhotoAs(folder + "/p3.jpg", "webp");
  m_view.AddPhoto(folder + "/p3.jpg");
  WritePhotoAs(folder + "/p4.webp", "webp");
  m_view.AddPhoto(folder + "/p4.webp");
  test::WriteFile((folder + "/page.jpg").toStdString(), "<html>security check</html>");
  for (const QString& path :
       {folder + "/p3.jpg", folder + "/p1.jpg", folder + "/page.jpg", folder + "/missing.jpg",
        other + "/elsewhere.jpg", folder + "/", folder + "/sub/p5.jpg", QString()}) {
    m_view.AddPhoto(path);  // listed already, no photo, or not in the folder shown
  }
  ASSERT_TRUE(test::WaitUntil([&] {
    return m_view.State() == CFenkView::LoaderState::Idle && m_view.Thumbs().rowCount() == 4 &&
           m_view.Thumbs().HasTile(3);
  }));
  QApplication::processEvents();
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(inserted, 2);
  EXPECT_THAT(RowNames(), ElementsAre("p1.jpg", "p2.webp", "p3.jpg", "p4.webp"));
  EXPECT_THAT(DocNames(), ElementsAreArray(RowNames()));
  EXPECT_FALSE(m_view.Thumbs().Item(2).failed);
  EXPECT_FALSE(m_view.Thumbs().Item(3).failed);
  for (const std::string& line : trace.Lines()) {
    EXPECT_EQ(line.find("SelectFolder"), std::string::npos) << "the folder was listed again";
  }
  // A double click on a photo added opens that photo.
  m_view.show();
  QApplication::processEvents();
  DoubleClick(m_view.visualRect(m_view.model()->index(3, 0)).center());
  EXPECT_THAT(m_opened, ElementsAre(QUrl::fromLocalFile(folder + "/p4.webp")));
}

// Photos saved while the folder is still being scanned: listed once each, found by the scan or
// added after it.
TEST_F(FenkViewTest, PhotosSavedDuringTheScanAreListedOnce) {
  const QString folder = QPath(test::MakeTempDir("scanning"));
  for (int i = 0; i < 40; ++i) {
    WritePhotoAs(folder + QString("/a%1.jpg").arg(i), "jpeg", 48, 36);
  }
  bool loaded = false;
  QObject::connect(&m_view, &CFenkView::albumLoaded, [&loaded] { loaded = true; });
  ASSERT_TRUE(m_view.ShowAlbumFolder(folder));
  for (int i = 0; i < 3; ++i) {
    const QString path = folder + QString("/new%1.webp").arg(i);
    WritePhotoAs(path, "webp", 48, 36);
    m_view.AddPhoto(path);
    m_view.AddPhoto(path);
  }
  ASSERT_TRUE(test::WaitUntil([&] { return loaded && m_view.Thumbs().rowCount() >= 43; }));
  QApplication::processEvents();
  EXPECT_EQ(m_view.Thumbs().rowCount(), 43);
  EXPECT_THAT(DocNames(), ElementsAreArray(RowNames()));
  std::vector<QString> names = RowNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

// The refresh at an album's end goes from the old rows to the new ones in one step: the list is
// never empty on the way, and the rows keep their pictures while their tiles are made again.
TEST_F(FenkViewTest, ARefreshNeverEmptiesTheList) {
  m_view.show();
  const QString folder = QPath(test::MakeTempDir("refreshed"));
  for (int i = 0; i < 6; ++i) {
    WritePhotoAs(folder + QString("/p%1.jpg").arg(i), "jpeg");
  }
  ASSERT_TRUE(test::ShowAndWait(m_view, folder));
  ASSERT_TRUE(m_view.Thumbs().HasTile(0));
  WritePhotoAs(folder + "/p6.webp", "webp");
  std::vector<int> rowsAfterReset;
  bool keptPicture = true;
  QObject::connect(&m_view.Thumbs(), &QAbstractItemModel::modelReset, [&] {
    rowsAfterReset.push_back(m_view.Thumbs().rowCount());
    keptPicture =
        keptPicture && m_view.Thumbs().rowCount() > 0 && !m_view.Thumbs().Item(0).key.isEmpty();
  });
  QObject::connect(&m_view.Thumbs(), &QAbstractItemModel::rowsRemoved,
                   [&] { rowsAfterReset.push_back(m_view.Thumbs().rowCount()); });
  m_view.RefreshAlbumFolder();
  EXPECT_EQ(m_view.Thumbs().rowCount(), 6) << "the rows shown stay while the folder is scanned";
  ASSERT_TRUE(test::WaitUntil([&] {
    return m_view.State() == CFenkView::LoaderState::Idle && m_view.Thumbs().rowCount() == 7;
  }));
  EXPECT_THAT(rowsAfterReset, ElementsAre(7));
  EXPECT_TRUE(keptPicture);
}

// The desktop without a program for a photo: the user is shown its path and may copy it.
TEST(DesktopOpenerTest, WithoutAnOpenerThePathIsShownAndCopiedWhenAsked) {
  const QUrl photo = QUrl::fromLocalFile(QStringLiteral("/albums/旅行/p1.jpg"));
  QStringList shown;
  for (const bool copy : {false, true}) {
    QApplication::clipboard()->setText(QStringLiteral("before"));
    OpenOrOfferPath(
        photo, nullptr, [](const QUrl&) { return false; },
        [&](QWidget*, const QString& path) {
          shown << path;
          return copy;
        });
    EXPECT_EQ(QApplication::clipboard()->text(),
              copy ? QString::fromUtf16(u"/albums/旅行/p1.jpg") : QStringLiteral("before"));
  }
  EXPECT_EQ(shown, QStringList(2, QString::fromUtf16(u"/albums/旅行/p1.jpg")));
  // Opened: nothing is shown.
  OpenOrOfferPath(
      photo, nullptr, [](const QUrl&) { return true; },
      [&](QWidget*, const QString& path) {
        shown << path;
        return true;
      });
  EXPECT_EQ(shown.size(), 2);
}

TEST(FenkViewLifetimeTest, ClosingOrDestroyingTheViewEndsTheLoaderFirst) {
  CFenkDoc doc;
  auto view = std::make_unique<CFenkView>(&doc);
  ASSERT_TRUE(view->ShowAlbumFolder(TestAlbums().large));
  view->show();
  view->close();
  EXPECT_EQ(view->State(), CFenkView::LoaderState::Idle);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(view->ShowAlbumFolder(TestAlbums().large));
    QTest::qWait(i * 20);
    view.reset();  // with the loader running
    view = std::make_unique<CFenkView>(&doc);
  }
  QTest::qWait(50);  // tiles posted to a view that is gone go nowhere
}

TEST(FenkViewLifetimeTest, WithoutADocumentTheLoaderEndsAtOnce) {
  CFenkView view(nullptr);
  ASSERT_TRUE(test::ShowAndWait(view, TestAlbums().small));
  EXPECT_EQ(view.Thumbs().rowCount(), 0);
  EXPECT_EQ(view.State(), CFenkView::LoaderState::Idle);
}

}  // namespace
}  // namespace fenk
