// The album list pane: a dock pane with one bold root item and one child per downloaded album.
//
// Selecting an album tells the main window at once through the signal `albumSelected` (the
// window's WMU_ALBUM_SELECTED): it is emitted synchronously from the selection change, so when
// the selection has changed the receiver has already acted, as long as it is connected with
// Qt::DirectConnection (or the default connection on the window thread). The pane never needs
// to know the main window's class.
#pragma once

#include <QDockWidget>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "catalogue/AlbumInfo.h"
#include "engine/AlbumRecord.h"
#include "ui/DesktopOpener.h"
#include "ui/ViewTree.h"

class QAction;
class QMenu;
class QTreeWidgetItem;

namespace fenk {

class AlbumHealthReader;

class CAlbumListView : public QDockWidget {
  Q_OBJECT

 public:
  // Shows the information box; tests replace it to see the text without a modal wait.
  using MessageBoxFn =
      std::function<void(QWidget* owner, const QString& title, const QString& text)>;
  // Runs the context menu at a screen position and gives the chosen action (null: none).
  using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPos)>;

  explicit CAlbumListView(QWidget* parent = nullptr);
  // Ends the reading of records first: no result may reach a pane that is going.
  ~CAlbumListView() override;

  // Adds an album item at the end of the root's children. `album` is borrowed: the catalogue
  // keeps it while the program runs. A null album is ignored.
  void AddAlbum(const AlbumInfo* album);
  // Adds many at once: one insertion into the tree, so the list stays responsive while it grows
  // by hundreds of albums. Items show their names at once; their state (from their folders'
  // records) fills in as the records are read in the background.
  void AddAlbums(const std::vector<const AlbumInfo*>& albums);
  // Items whose record is still being read.
  int HealthPending() const { return static_cast<int>(m_waitingHealth.size()); }
  // An album whose folder is missing: greyed, with the missing folder in its tool tip; it
  // cannot be picked to show.
  void AddAbsentAlbum(const AlbumInfo& album);
  // The album's item shows its state again, after a download of it; an album not listed yet
  // (taken into the catalogue while it downloaded) is added.
  void RefreshAlbum(const AlbumInfo* album);

  // A download's album, listed at once and marked "(正在下载)": the item of the album whose folder
  // is `folder` when the list has one (a download again), otherwise an item of its own, named
  // `name`, until the album ends. Gives the item.
  QTreeWidgetItem* ShowDownloading(const QString& name, const QString& folder);
  // The download has ended: its mark goes, and its own item with it (the album, if it was
  // recorded, is added or refreshed by the window).
  void EndDownloading();
  QTreeWidgetItem* DownloadingItem() const { return m_pDownloadingItem; }
  // The album's item leaves the list.
  void RemoveAlbum(const AlbumInfo* album);

  // The album of an item, or null for the root and for anything else.
  static const AlbumInfo* AlbumOf(const QTreeWidgetItem* item);

  // What an album's item says: its name, with the state its folder's record gives when it is
  // not complete ("旅行 (已停止)", "旅行 (缺 3 张)"), and a tool tip with the counts.
  static void ShowAlbum(QTreeWidgetItem& item, const AlbumInfo& album);
  // The same from a record's health read already (nullopt: no record).
  static void ShowHealth(QTreeWidgetItem& item, const AlbumInfo& album,
                         const std::optional<AlbumHealth>& health);
  // The marker after an album's name, and its tool tip's state line, from how its last run
  // ended: "(已停止)", "(缺 N 张)" (every page walked, photos missing), "(未完成)" (a page or the
  // site's wall cut it short: its tool tip says the pages walked); none when complete.
  static QString AlbumMarker(const AlbumHealth& health);
  static QString AlbumToolTip(const AlbumHealth& health);

  CViewTree& Tree() { return m_wndAlbumTree; }
  QTreeWidgetItem* RootItem() const { return m_hRootItem; }

  void SetUrlOpener(UrlOpener opener) { m_fnOpenUrl = std::move(opener); }
  void SetMessageBox(MessageBoxFn show) { m_fnMessageBox = std::move(show); }
  void SetMenuRunner(MenuRunner run) { m_fnRunMenu = std::move(run); }

  QSize sizeHint() const override { return QSize(220, 400); }

 public slots:
  // "相册信息": the folder path of the selected album in a message box.
  void OnAlbumInfo();
  // "打开所在目录": the selected album's folder in the desktop's file browser.
  void OnOpenAlbumFolder();
  // "复制文件夹路径": the selected album's folder path to the clipboard.
  void OnCopyAlbumPath();

 signals:
  void albumSelected(const fenk::AlbumInfo* album);
  // "重新下载未完成的图片": the album is to be downloaded again (only what it misses).
  void resumeRequested(const fenk::AlbumInfo* album);
  // "从列表中移除": the album is to leave the catalogue (its files stay).
  void removeRequested(const fenk::AlbumInfo* album);
  // "检查更新": the selected albums are to fetch the photos they lack.
  void updateRequested(const std::vector<const fenk::AlbumInfo*>& albums);

 private:
  void InsertRootItem();
  void OnSelchangedAlbumTree(QTreeWidgetItem* current);
  void OnContextMenu(QContextMenuEvent* event);
  const AlbumInfo* SelectedAlbum() const;
  // The albums of every selected item, in list order.
  std::vector<const AlbumInfo*> SelectedAlbums() const;
  QTreeWidgetItem* MakeAlbumItem(const AlbumInfo& album) const;
  // The item's state is read in the background; a result for an item shown since (or gone)
  // is dropped.
  void ReadHealthLater(QTreeWidgetItem& item, const AlbumInfo& album);
  void ForgetHealthRead(QTreeWidgetItem* item);
  void OnHealthRead(quint64 ticket, const std::optional<AlbumHealth>& health);

  CViewTree m_wndAlbumTree;
  QImage m_imgRoot;
  QImage m_imgAlbum;
  QIcon m_albumIcon;  // made once: every album item shares it
  QTreeWidgetItem* m_hRootItem = nullptr;
  QTreeWidgetItem* m_pDownloadingItem = nullptr;
  bool m_bOwnDownloadingItem = false;  // made for the download, not an album's
  UrlOpener m_fnOpenUrl;
  MessageBoxFn m_fnMessageBox;
  MenuRunner m_fnRunMenu;
  quint64 m_nNextTicket = 1;
  QHash<quint64, QTreeWidgetItem*> m_waitingHealth;  // by the ticket of the read asked for
  std::unique_ptr<AlbumHealthReader> m_pHealthReader;
};

}  // namespace fenk
