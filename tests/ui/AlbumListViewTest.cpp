#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTreeWidgetItem>
#include <chrono>
#include <optional>
#include <thread>

#include "catalogue/AlbumInfo.h"
#include "engine/AlbumRecord.h"
#include "platform/TextConvert.h"
#include "platform/Trace.h"
#include "tests/support/TestEnvironment.h"
#include "ui/AlbumListView.h"

namespace fenk {
namespace {

using ::testing::ElementsAre;

class AlbumListViewTest : public ::testing::Test {
 protected:
  AlbumListViewTest() {
    m_albums[0] = {u"Trip", u"/photos/Trip", {u"http://www.douban.com/photos/album/1/"}};
    m_albums[1] = {u"春天", u"/photos/春天", {}};
    m_albums[2] = {u"Autumn", u"/photos/Autumn", {}};
    m_pane.SetUrlOpener([this](const QUrl& url) { m_opened.push_back(url); });
    m_pane.SetMessageBox([this](QWidget* owner, const QString& title, const QString& text) {
      m_boxes.push_back({owner, title, text});
    });
    m_pane.SetMenuRunner([this](QMenu& menu, const QPoint&) -> QAction* {
      MenuShown shown;
      for (QAction* action : menu.actions()) {
        shown.texts.push_back(action->text());
      }
      shown.selectedWhenShown = m_pane.Tree().currentItem();
      shown.noticesWhenShown = m_selected.size();
      m_menus.push_back(shown);
      for (QAction* action : menu.actions()) {
        if (action->text() == m_choice) {
          return action;
        }
      }
      return nullptr;
    });
    QObject::connect(
        &m_pane, &CAlbumListView::albumSelected, &m_pane,
        [this](const AlbumInfo* album) { m_selected.push_back(album); }, Qt::DirectConnection);
    m_pane.resize(220, 400);
    m_pane.show();
  }

  void AddAll() {
    for (const AlbumInfo& album : m_albums) {
      m_pane.AddAlbum(&album);
    }
    QApplication::processEvents();
  }

  QTreeWidgetItem* Album(int i) { return m_pane.RootItem()->child(i); }

  // A right click (or the menu key) on the tree at `pos` in viewport coordinates.
  void ContextMenuAt(QPoint pos, QContextMenuEvent::Reason reason = QContextMenuEvent::Mouse) {
    QWidget* viewport = m_pane.Tree().viewport();
    QContextMenuEvent event(reason, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &event);
  }
  QPoint CentreOf(QTreeWidgetItem* item) { return m_pane.Tree().visualItemRect(item).center(); }

  struct MenuShown {
    std::vector<QString> texts;
    QTreeWidgetItem* selectedWhenShown = nullptr;
    size_t noticesWhenShown = 0;
  };
  struct BoxShown {
    QWidget* owner;
    QString title;
    QString text;
  };

  AlbumInfo m_albums[3];
  CAlbumListView m_pane;
  std::vector<const AlbumInfo*> m_selected;
  std::vector<QUrl> m_opened;
  std::vector<BoxShown> m_boxes;
  std::vector<MenuShown> m_menus;
  QString m_choice;
};

TEST_F(AlbumListViewTest, AnEmptyListShowsOnlyTheBoldExpandedRoot) {
  EXPECT_EQ(m_pane.objectName(), "pane-51000");
  EXPECT_EQ(m_pane.windowTitle(), "Album List");
  EXPECT_EQ(m_pane.sizeHint(), QSize(220, 400));
  EXPECT_EQ(m_pane.Tree().objectName(), "control-51002");
  ASSERT_EQ(m_pane.Tree().topLevelItemCount(), 1);
  QTreeWidgetItem* root = m_pane.Tree().topLevelItem(0);
  EXPECT_EQ(root, m_pane.RootItem());
  EXPECT_EQ(root->text(0), "Album List");
  EXPECT_TRUE(root->font(0).bold());
  EXPECT_TRUE(root->isExpanded());
  EXPECT_FALSE(root->icon(0).isNull());
  EXPECT_EQ(root->childCount(), 0);
  EXPECT_EQ(CAlbumListView::AlbumOf(root), nullptr);
}

TEST_F(AlbumListViewTest, AlbumsAreAddedInOrderWithTheirRecords) {
  AddAll();
  m_pane.AddAlbum(nullptr);
  QTreeWidgetItem* root = m_pane.RootItem();
  ASSERT_EQ(root->childCount(), 3);
  EXPECT_TRUE(root->isExpanded());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Album(i)->text(0), QString::fromStdU16String(m_albums[i].Name));
    EXPECT_EQ(CAlbumListView::AlbumOf(Album(i)), &m_albums[i]);
    EXPECT_FALSE(Album(i)->icon(0).isNull());
    EXPECT_FALSE(Album(i)->font(0).bold());
    EXPECT_EQ(Album(i)->childCount(), 0);
  }
  EXPECT_TRUE(m_selected.empty());  // adding selects nothing
}

TEST_F(AlbumListViewTest, SelectingAnAlbumTellsTheWindowAtOnceAndTheRootTellsNothing) {
  AddAll();
  TraceCapture trace;
  m_pane.Tree().setCurrentItem(Album(1));
  EXPECT_THAT(m_selected, ElementsAre(&m_albums[1]));  // already there: sent synchronously
  m_pane.Tree().setCurrentItem(m_pane.RootItem());
  m_pane.Tree().setCurrentItem(Album(2));
  EXPECT_THAT(m_selected, ElementsAre(&m_albums[1], &m_albums[2]));
  EXPECT_THAT(trace.Lines(), ElementsAre("CAlbumListView::OnSelchangedAlbumTree \n",
                                         "CAlbumListView::OnSelchangedAlbumTree \n",
                                         "CAlbumListView::OnSelchangedAlbumTree \n"));
}

TEST_F(AlbumListViewTest, ARightClickOnAnAlbumSelectsItFirstThenOffersTheMenu) {
  AddAll();
  m_pane.Tree().setCurrentItem(Album(0));
  m_selected.clear();
  ContextMenuAt(CentreOf(Album(2)));
  ASSERT_EQ(m_menus.size(), 1u);
  EXPECT_THAT(m_menus[0].texts,
              ElementsAre(QString::fromUtf16(u"打开所在目录"), QString::fromUtf16(u"相册信息"),
                          QString(), QString::fromUtf16(u"重新下载未完成的图片"),
                          QString::fromUtf16(u"检查更新"), QString::fromUtf16(u"复制文件夹路径"),
                          QString(), QString::fromUtf16(u"从列表中移除")));
  EXPECT_EQ(m_menus[0].selectedWhenShown, Album(2));
  EXPECT_EQ(m_menus[0].noticesWhenShown, 1u);
  EXPECT_THAT(m_selected, ElementsAre(&m_albums[2]));
  EXPECT_TRUE(m_opened.empty());
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(AlbumListViewTest, NoMenuOnTheRootOnEmptySpaceOrFromTheKeyboard) {
  AddAll();
  m_pane.Tree().setCurrentItem(Album(1));
  ContextMenuAt(CentreOf(Album(0)), QContextMenuEvent::Keyboard);
  EXPECT_EQ(m_pane.Tree().currentItem(), Album(1));
  ContextMenuAt(QPoint(10, m_pane.Tree().viewport()->height() - 5));
  EXPECT_EQ(m_pane.Tree().currentItem(), Album(1));
  ContextMenuAt(CentreOf(m_pane.RootItem()));
  EXPECT_EQ(m_pane.Tree().currentItem(), m_pane.RootItem());  // selected, but no menu
  EXPECT_TRUE(m_menus.empty());
  // The view keeps showing the album selected last.
  EXPECT_THAT(m_selected, ElementsAre(&m_albums[1]));
}

TEST_F(AlbumListViewTest, TheMenuCommandsShowThePathAndOpenTheFolder) {
  AddAll();
  m_choice = QString::fromUtf16(u"相册信息");
  ContextMenuAt(CentreOf(Album(0)));
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].owner, &m_pane);
  EXPECT_EQ(m_boxes[0].title, QString::fromUtf16(u"相册信息"));
  EXPECT_EQ(m_boxes[0].text, QString::fromUtf16(u"相册路径: /photos/Trip"));

  m_choice = QString::fromUtf16(u"打开所在目录");
  ContextMenuAt(CentreOf(Album(1)));
  EXPECT_THAT(m_opened, ElementsAre(QUrl::fromLocalFile(QString::fromUtf16(u"/photos/春天"))));
  EXPECT_EQ(m_boxes.size(), 1u);
}

TEST_F(AlbumListViewTest, TheCommandsDoNothingWithoutAnAlbumSelected) {
  AddAll();
  m_pane.OnAlbumInfo();
  m_pane.OnOpenAlbumFolder();
  m_pane.Tree().setCurrentItem(m_pane.RootItem());
  m_pane.OnAlbumInfo();
  m_pane.OnOpenAlbumFolder();
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_TRUE(m_opened.empty());
}

// An album whose folder keeps its record shows how its last run ended, as the end line and
// `--json` say it; one without shows its name alone, as before records were kept. "缺 N 张" counts
// photos known and not saved; an album a wall or a failed page cut short is "(未完成)", never
// "(已停止)" or "(缺 0 张)", and its tool tip says the pages walked.
TEST(AlbumListHealthTest, AnAlbumShowsItsStateFromItsRecord) {
  const auto photos = [](int saved, int failed) {
    std::vector<PhotoRecord> list;
    for (int i = 0; i < saved + failed; ++i) {
      PhotoRecord photo;
      photo.file = "p" + std::to_string(i) + ".jpg";
      photo.state = i < saved ? PhotoRecord::State::Saved : PhotoRecord::State::Failed;
      list.push_back(photo);
    }
    return list;
  };
  const struct {
    std::optional<RunRecord::End> end;  // nullopt: no record
    int saved;
    int failed;
    int pages;
    QString text;
    QString tip;
  } cases[] = {
      {std::nullopt, 0, 0, 0, "Trip", "Trip"},
      {RunRecord::End::Complete, 5, 0, 1, "Trip", "Trip\n完整: 共 5 张图片, 已保存 5 张, 缺 0 张"},
      {RunRecord::End::Incomplete, 3, 2, 1, "Trip (缺 2 张)",
       "Trip\n不完整: 共 5 张图片, 已保存 3 张, 缺 2 张"},
      // A record written before "incomplete" was a word of its own.
      {RunRecord::End::Complete, 3, 2, 1, "Trip (缺 2 张)",
       "Trip\n不完整: 共 5 张图片, 已保存 3 张, 缺 2 张"},
      {RunRecord::End::Stopped, 2, 0, 1, "Trip (已停止)",
       "Trip\n已停止: 共 2 张图片, 已保存 2 张, 缺 0 张"},
      {RunRecord::End::Running, 1, 0, 1, "Trip (已停止)",
       "Trip\n已停止: 共 1 张图片, 已保存 1 张, 缺 0 张"},
      {RunRecord::End::Blocked, 54, 0, 3, "Trip (未完成)",
       "Trip\n未完成: 已走过 3 页, 找到 54 张图片, 已保存 54 张, 缺 0 张; 后面的页面未能打开"},
      {RunRecord::End::Failed, 4, 1, 2, "Trip (未完成)",
       "Trip\n未完成: 已走过 2 页, 找到 5 张图片, 已保存 4 张, 缺 1 张; 后面的页面未能打开"},
  };
  for (const auto& c : cases) {
    const std::string folder = test::MakeTempDir("album");
    if (c.end) {
      AlbumRecord record;
      record.photos = photos(c.saved, c.failed);
      for (int page = 0; page < c.pages; ++page) {
        record.pages.push_back("http://www.douban.com/photos/album/1/?start=" +
                               std::to_string(page * 18));
      }
      RunRecord run;
      run.end = *c.end;
      record.runs.push_back(run);
      ASSERT_TRUE(SaveAlbumRecord(folder, record));
    }
    const AlbumInfo album{u"Trip", Utf8ToUtf16(folder), {}};
    QTreeWidgetItem item;
    CAlbumListView::ShowAlbum(item, album);
    EXPECT_EQ(item.text(0), c.text);
    EXPECT_EQ(item.toolTip(0), c.tip);
  }
}

// The list comes up before any record is read: names at once, states as the records are read
// in the background. A result for an album removed or shown afresh meanwhile changes nothing,
// and a damaged record is only read, never moved, by the list.
TEST(AlbumListBackgroundTest, MarkersFillInAsTheRecordsAreRead) {
  const auto folderWith = [](std::optional<RunRecord::End> end, const std::string& before = {}) {
    const std::string folder = test::MakeTempDir("album");
    if (end) {
      AlbumRecord record;
      PhotoRecord missing;
      missing.file = "p1.jpg";
      record.photos = {missing, missing};
      RunRecord run;
      run.end = *end;
      record.runs.push_back(run);
      test::WriteFile(folder + "/" + kAlbumRecordName, before + AlbumRecordJson(record));
    }
    return folder;
  };
  // The first record is read first and takes a while: 48 MB of blank before it.
  const AlbumInfo albums[] = {
      {u"Slow", Utf8ToUtf16(folderWith(RunRecord::End::Stopped, std::string(48 << 20, ' '))), {}},
      {u"Gone", Utf8ToUtf16(folderWith(RunRecord::End::Stopped)), {}},
      {u"Fresh", Utf8ToUtf16(folderWith(RunRecord::End::Stopped)), {}},
      {u"Short", Utf8ToUtf16(folderWith(RunRecord::End::Incomplete)), {}},
      {u"Plain", Utf8ToUtf16(folderWith(std::nullopt)), {}},
      {u"Broken", Utf8ToUtf16(folderWith(std::nullopt)), {}},
  };
  const std::string broken = Utf16ToUtf8(albums[5].Folder) + "/" + kAlbumRecordName;
  test::WriteFile(broken, std::string(1000, '['));

  CAlbumListView pane;
  std::vector<const AlbumInfo*> list;
  for (const AlbumInfo& album : albums) {
    list.push_back(&album);
  }
  pane.AddAlbums(list);
  QTreeWidgetItem* root = pane.RootItem();
  ASSERT_EQ(root->childCount(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(root->child(i)->text(0), QString::fromStdU16String(albums[i].Name));
  }
  EXPECT_EQ(pane.HealthPending(), 6);

  // Meanwhile one album leaves the list, and another is downloaded to its end and shown afresh.
  pane.RemoveAlbum(&albums[1]);
  AlbumRecord whole;
  PhotoRecord saved;
  saved.state = PhotoRecord::State::Saved;
  whole.photos = {saved};
  whole.runs.push_back({"", RunRecord::End::Complete, 1, 0, 0});
  ASSERT_TRUE(SaveAlbumRecord(Utf16ToUtf8(albums[2].Folder), whole));
  pane.RefreshAlbum(&albums[2]);
  EXPECT_EQ(root->child(1)->text(0), "Fresh");
  // Its older state, read before the download ended, must not come back.
  test::WriteFile(Utf16ToUtf8(albums[2].Folder) + "/" + kAlbumRecordName,
                  test::ReadFile(Utf16ToUtf8(albums[0].Folder) + "/" + kAlbumRecordName));

  // The slow record takes seconds under a sanitizer on a busy machine: waited for, not timed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (pane.HealthPending() > 0 && std::chrono::steady_clock::now() < deadline) {
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  QApplication::processEvents();
  ASSERT_EQ(pane.HealthPending(), 0);
  QStringList shown;
  for (int i = 0; i < root->childCount(); ++i) {
    shown << root->child(i)->text(0);
  }
  EXPECT_EQ(shown, (QStringList{"Slow (已停止)", "Fresh", QString::fromUtf16(u"Short (缺 2 张)"),
                                "Plain", "Broken"}));
  EXPECT_EQ(test::ReadFile(broken), std::string(1000, '['));
}

// An album whose folder is missing is listed greyed and says why; it cannot be picked.
TEST(AlbumListAbsentTest, AnAlbumWithoutItsFolderIsGreyedAndCannotBePicked) {
  CAlbumListView list;
  const AlbumInfo present{u"Here", u"/photos/Here", {}};
  const AlbumInfo absent{u"Away", u"/media/disk/Away", {}};
  list.AddAlbum(&present);
  list.AddAbsentAlbum(absent);
  QTreeWidgetItem* item = list.RootItem()->child(1);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(0), "Away");
  EXPECT_EQ(item->toolTip(0), QString::fromUtf16(u"相册文件夹不存在: /media/disk/Away"));
  EXPECT_FALSE(item->flags() & Qt::ItemIsEnabled);
  EXPECT_FALSE(item->flags() & Qt::ItemIsSelectable);
  EXPECT_EQ(CAlbumListView::AlbumOf(item), nullptr);
}

// The menu's commands on the album right-clicked: the path to the clipboard, and the window
// asked to resume or to remove that album (the pane itself deletes nothing).
TEST_F(AlbumListViewTest, TheMenuCopiesThePathAndAsksTheWindowToResumeOrRemove) {
  AddAll();
  std::vector<const AlbumInfo*> resumed;
  std::vector<const AlbumInfo*> removed;
  QObject::connect(&m_pane, &CAlbumListView::resumeRequested, &m_pane,
                   [&resumed](const AlbumInfo* album) { resumed.push_back(album); });
  QObject::connect(&m_pane, &CAlbumListView::removeRequested, &m_pane,
                   [&removed](const AlbumInfo* album) { removed.push_back(album); });
  QApplication::clipboard()->clear();

  m_choice = QString::fromUtf16(u"复制文件夹路径");
  ContextMenuAt(CentreOf(Album(1)));
  EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf16(u"/photos/春天"));
  m_choice = QString::fromUtf16(u"重新下载未完成的图片");
  ContextMenuAt(CentreOf(Album(2)));
  EXPECT_THAT(resumed, ElementsAre(&m_albums[2]));
  m_choice = QString::fromUtf16(u"从列表中移除");
  ContextMenuAt(CentreOf(Album(0)));
  EXPECT_THAT(removed, ElementsAre(&m_albums[0]));
  EXPECT_EQ(m_pane.RootItem()->childCount(), 3) << "the window decides";
  m_pane.RemoveAlbum(&m_albums[0]);
  ASSERT_EQ(m_pane.RootItem()->childCount(), 2);
  EXPECT_EQ(CAlbumListView::AlbumOf(Album(0)), &m_albums[1]);
  EXPECT_TRUE(m_opened.empty());
}

// A download is listed at once: an item of its own while its album is new (no menu on it, and
// picking it shows nothing), or the album's own item when the list has its folder.
TEST_F(AlbumListViewTest, ADownloadIsListedAtOnceAndItsMarkGoesAtTheEnd) {
  AddAll();
  QTreeWidgetItem* item =
      m_pane.ShowDownloading(QStringLiteral("http://www.douban.com/photos/album/9/"), QString());
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(m_pane.RootItem()->childCount(), 4);
  EXPECT_EQ(Album(3), item);
  EXPECT_EQ(item->text(0), QString::fromUtf16(u"http://www.douban.com/photos/album/9/ (正在下载)"));
  EXPECT_EQ(m_pane.ShowDownloading(QStringLiteral("Winter"), QStringLiteral("/photos/Winter")),
            item)
      << "the title, once known, names the same item";
  EXPECT_EQ(item->text(0), QString::fromUtf16(u"Winter (正在下载)"));
  EXPECT_EQ(CAlbumListView::AlbumOf(item), nullptr);
  m_pane.Tree().setCurrentItem(item);
  ContextMenuAt(CentreOf(item));
  EXPECT_TRUE(m_selected.empty());
  EXPECT_TRUE(m_menus.empty());
  m_pane.EndDownloading();
  EXPECT_EQ(m_pane.RootItem()->childCount(), 3);
  EXPECT_EQ(m_pane.DownloadingItem(), nullptr);

  // The album downloaded again: its own item carries the mark, and loses it at the end.
  EXPECT_EQ(m_pane.ShowDownloading(QStringLiteral("Autumn"), QStringLiteral("/photos/Autumn")),
            Album(2));
  EXPECT_EQ(m_pane.RootItem()->childCount(), 3);
  EXPECT_EQ(Album(2)->text(0), QString::fromUtf16(u"Autumn (正在下载)"));
  m_pane.EndDownloading();
  EXPECT_EQ(Album(2)->text(0), "Autumn");
  EXPECT_FALSE(Album(2)->font(0).italic());
  EXPECT_EQ(m_pane.RootItem()->childCount(), 3);
}

}  // namespace
}  // namespace fenk
