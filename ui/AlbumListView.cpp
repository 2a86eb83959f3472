/*
 * Shows the catalogue's albums as children of one root item in a dock pane and turns clicks and
 * menu choices into signals or small actions of its own. Album items carry the address of their
 * AlbumInfo, and AlbumOf is the way back from item to album. The state of an album is read in the
 * background under a ticket, and OnHealthRead applies a result only while its ticket is still
 * waiting in m_waitingHealth. One item at a time can be marked as downloading: either a listed
 * album's or a temporary one that the pane adds and deletes itself.
 */
#include "ui/AlbumListView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "catalogue/AlbumInfo.h"
#include "engine/AlbumHealthReader.h"
#include "engine/AlbumRecord.h"
#include "platform/TextConvert.h"
#include "platform/Trace.h"
#include "ui/PaneIds.h"
#include "ui/Pictures.h"
#include "ui/ShownText.h"

namespace fenk {
namespace {

constexpr int kItemHeight = 22;
// Holds the address of the AlbumInfo as an integer. Items without it read as 0, which AlbumOf
// returns as null.
constexpr int kAlbumRole = Qt::UserRole;
constexpr int kTicketRole = Qt::UserRole + 1;  // the background read the item waits for

// Holds the tree one pixel inside its edges and draws a thin border in that gap.
class CTreeFrame : public QWidget {
 public:
  explicit CTreeFrame(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    // A one-pixel pen draws the right and bottom lines one pixel beyond the given size, so the
    // rectangle is made smaller to keep them inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

void ShowInformationBox(QWidget* owner, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);  // the path holds a title from a web page
  box.exec();
}

}  // namespace

// m_albumIcon is built from m_imgAlbum, so m_imgAlbum has to stay declared before it in the class.
// The three m_fn members hold the default ways to open a URL, show a message and run a menu.
CAlbumListView::CAlbumListView(QWidget* parent)
    : QDockWidget(QString::fromUtf16(kAlbumListCaption), parent),
      m_imgRoot(FolderStarPicture()),
      m_imgAlbum(BookRibbonPicture()),
      m_albumIcon(m_imgAlbum.isNull() ? QIcon() : QIcon(QPixmap::fromImage(m_imgAlbum))),
      m_fnOpenUrl(DesktopUrlOpener(this)),
      m_fnMessageBox(ShowInformationBox),
      m_fnRunMenu([](QMenu& menu, const QPoint& pos) { return menu.exec(pos); }) {
  setObjectName(PaneObjectName(kAlbumListPaneId));
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
              QDockWidget::DockWidgetFloatable);
  setAllowedAreas(Qt::AllDockWidgetAreas);
  auto* frame = new CTreeFrame(this);
  // The tree is a member, not a heap child. It is destroyed before the QWidget base deletes its
  // children and takes itself out of the frame then, so it is not deleted twice.
  frame->layout()->addWidget(&m_wndAlbumTree);
  setWidget(frame);
  setFocusProxy(&m_wndAlbumTree);
  // Several albums can be chosen at once, for "检查更新".
  m_wndAlbumTree.setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_wndAlbumTree.SetContextMenuHandler([this](QContextMenuEvent* event) { OnContextMenu(event); });
  connect(&m_wndAlbumTree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current) { OnSelchangedAlbumTree(current); });
  InsertRootItem();
  resize(sizeHint());
  // The queued call names the pane as its context object, so Qt drops calls that are still waiting
  // when the pane is destroyed.
  m_pHealthReader = std::make_unique<AlbumHealthReader>(
      [this](uint64_t ticket, std::optional<AlbumHealth> health) {
        // Runs on the reader's thread: the result is taken in on the pane's.
        QMetaObject::invokeMethod(
            this, [this, ticket, health] { OnHealthRead(ticket, health); }, Qt::QueuedConnection);
      });
}

// The reader's callback uses the pane, so the reader is stopped while the pane's members still
// exist.
CAlbumListView::~CAlbumListView() { m_pHealthReader->Stop(); }

void CAlbumListView::InsertRootItem() {
  m_hRootItem = new QTreeWidgetItem(QStringList(QString::fromUtf16(kAlbumListCaption)));
  if (!m_imgRoot.isNull()) {
    m_hRootItem->setIcon(0, QIcon(QPixmap::fromImage(m_imgRoot)));
  }
  QFont bold = m_wndAlbumTree.font();
  bold.setBold(true);
  m_hRootItem->setFont(0, bold);
  m_hRootItem->setSizeHint(0, QSize(-1, kItemHeight));
  m_wndAlbumTree.addTopLevelItem(m_hRootItem);
  // Expanded only after it was added: an item that belongs to no tree ignores the call.
  m_hRootItem->setExpanded(true);
}

// Returns an item without a parent, which the caller has to put into the tree. The item keeps only
// the address of the album, so the AlbumInfo must stay where it is for as long as the item is
// listed. The text is the bare name until the state has been read.
QTreeWidgetItem* CAlbumListView::MakeAlbumItem(const AlbumInfo& album) const {
  auto* item = new QTreeWidgetItem();
  if (!m_albumIcon.isNull()) {
    item->setIcon(0, m_albumIcon);
  }
  item->setSizeHint(0, QSize(-1, kItemHeight));
  item->setData(0, kAlbumRole, QVariant::fromValue(reinterpret_cast<quintptr>(&album)));
  const QString name = Shown(album.Name);
  item->setText(0, name);
  item->setToolTip(0, name);
  return item;
}

// Gives the item a new ticket and asks for its state under it. If ticket 5 is still waiting when
// the item gets ticket 6, entry 5 is removed first, so a late result for 5 finds no item and
// cannot overwrite the newer one.
void CAlbumListView::ReadHealthLater(QTreeWidgetItem& item, const AlbumInfo& album) {
  ForgetHealthRead(&item);
  const quint64 ticket = m_nNextTicket++;
  item.setData(0, kTicketRole, QVariant::fromValue(ticket));
  m_waitingHealth.insert(ticket, &item);
  m_pHealthReader->Read(ticket, Utf16ToUtf8(album.Folder));
}

// The waiting map holds bare item pointers, so this has to run before a listed item is deleted. It
// does nothing for an item that waits for no read.
void CAlbumListView::ForgetHealthRead(QTreeWidgetItem* item) {
  const QVariant ticket = item->data(0, kTicketRole);
  if (ticket.isValid()) {
    m_waitingHealth.remove(ticket.value<quint64>());
    item->setData(0, kTicketRole, QVariant());
  }
}

// Taking the entry out makes each ticket count once; an unknown ticket yields null.
void CAlbumListView::OnHealthRead(quint64 ticket, const std::optional<AlbumHealth>& health) {
  QTreeWidgetItem* item = m_waitingHealth.take(ticket);
  if (item == nullptr) {
    return;  // the item has gone, or shows a fresher state
  }
  item->setData(0, kTicketRole, QVariant());
  // A missing record arrives here as an empty optional and still has to be shown, as the bare
  // name.
  if (const AlbumInfo* album = AlbumOf(item)) {
    ShowHealth(*item, *album, health);
  }
}

void CAlbumListView::AddAlbum(const AlbumInfo* album) {
  if (album != nullptr) {
    AddAlbums({album});
  }
}

// Adds the items in one call instead of one by one and skips null entries. With nothing to add,
// the tree is left untouched.
void CAlbumListView::AddAlbums(const std::vector<const AlbumInfo*>& albums) {
  if (m_hRootItem == nullptr) {
    return;
  }
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(albums.size()));
  for (const AlbumInfo* album : albums) {
    if (album != nullptr) {
      items << MakeAlbumItem(*album);
    }
  }
  if (items.isEmpty()) {
    return;
  }
  m_hRootItem->addChildren(items);
  m_hRootItem->setExpanded(true);
  // Runs only after the items were added: AlbumOf returns null for an item without a parent, and
  // the result is dereferenced here.
  for (QTreeWidgetItem* item : items) {
    ReadHealthLater(*item, *AlbumOf(item));
  }
}

// The item gets no album address, so AlbumOf returns null for it and the searches by album pass
// over it. It is also disabled and cannot be selected; its tool tip names the folder that was not
// found.
void CAlbumListView::AddAbsentAlbum(const AlbumInfo& album) {
  if (m_hRootItem == nullptr) {
    return;
  }
  auto* item = new QTreeWidgetItem(QStringList(Shown(album.Name)));
  if (!m_imgAlbum.isNull()) {
    item->setIcon(0, QIcon(QPixmap::fromImage(m_imgAlbum)));
  }
  item->setSizeHint(0, QSize(-1, kItemHeight));
  item->setToolTip(0, QString::fromUtf16(u"相册文件夹不存在: %1").arg(Shown(album.Folder)));
  item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
  m_hRootItem->addChild(item);
}

// Updates the item of the album in place, or adds one when none is listed. A null album skips the
// loop and is ignored by AddAlbum.
void CAlbumListView::RefreshAlbum(const AlbumInfo* album) {
  bool listed = false;
  for (int i = 0; m_hRootItem != nullptr && album != nullptr && i < m_hRootItem->childCount();
       ++i) {
    if (AlbumOf(m_hRootItem->child(i)) == album) {
      // One record, just written: read now, and any older read waiting is dropped.
      ForgetHealthRead(m_hRootItem->child(i));
      ShowAlbum(*m_hRootItem->child(i), *album);
      listed = true;
    }
  }
  if (!listed) {
    AddAlbum(album);  // taken into the catalogue while it downloaded, and not listed then
  }
}

// Reads the record on the calling thread, unlike ReadHealthLater. If it cannot be loaded, the item
// shows the bare name.
void CAlbumListView::ShowAlbum(QTreeWidgetItem& item, const AlbumInfo& album) {
  const std::optional<AlbumRecord> record = LoadAlbumRecord(Utf16ToUtf8(album.Folder));
  ShowHealth(item, album, record ? std::optional<AlbumHealth>(HealthOf(*record)) : std::nullopt);
}

// Builds the text from the name and the marker: an incomplete album "A" that lacks 3 photos reads
// "A (缺 3 张)". A state without a marker leaves the name alone but still fills the tool tip.
void CAlbumListView::ShowHealth(QTreeWidgetItem& item, const AlbumInfo& album,
                                const std::optional<AlbumHealth>& health) {
  const QString name = Shown(album.Name);
  if (!health) {
    item.setText(0, name);
    item.setToolTip(0, name);
    return;
  }
  QString text = name;
  const QString marker = AlbumMarker(*health);
  if (!marker.isEmpty()) {
    text += QLatin1Char(' ') + marker;
  }
  item.setText(0, text);
  item.setToolTip(0, name + QLatin1Char('\n') + AlbumToolTip(*health));
}

QString CAlbumListView::AlbumMarker(const AlbumHealth& health) {
  switch (health.state) {
    case AlbumHealth::State::Stopped:
      return QString::fromUtf16(u"(已停止)");
    case AlbumHealth::State::Incomplete:
      return QString::fromUtf16(u"(缺 %1 张)").arg(health.missing);
    case AlbumHealth::State::Unfinished:
      // Pages never reached hold photos nobody has counted: "缺 N" would say too little.
      return QString::fromUtf16(u"(未完成)");
    default:
      return {};
  }
}

QString CAlbumListView::AlbumToolTip(const AlbumHealth& health) {
  // With 20 photos found and 3 missing, 17 are reported as saved.
  const int saved = health.photos - health.missing;
  switch (health.state) {
    case AlbumHealth::State::Unfinished:
      return QString::fromUtf16(
                 u"未完成: 已走过 %1 页, 找到 %2 张图片, 已保存 %3 张, 缺 %4 张; "
                 u"后面的页面未能打开")
          .arg(health.pages)
          .arg(health.photos)
          .arg(saved)
          .arg(health.missing);
    default:
      break;
  }
  const QString state = health.state == AlbumHealth::State::Stopped ? QString::fromUtf16(u"已停止")
                        : health.state == AlbumHealth::State::Incomplete
                            ? QString::fromUtf16(u"不完整")
                            : QString::fromUtf16(u"完整");
  return QString::fromUtf16(u"%1: 共 %2 张图片, 已保存 %3 张, 缺 %4 张")
      .arg(state)
      .arg(health.photos)
      .arg(saved)
      .arg(health.missing);
}

// Marks the album that is being downloaded. If the folder belongs to a listed album, that item is
// borrowed; otherwise a temporary item is added. Repeated calls update the same item, and once a
// later call names the folder of a listed album, the mark moves there and the temporary item goes.
// An empty folder matches no album. Returns null only when there is no root item.
QTreeWidgetItem* CAlbumListView::ShowDownloading(const QString& name, const QString& folder) {
  if (m_hRootItem == nullptr) {
    return nullptr;
  }
  QTreeWidgetItem* listed = nullptr;
  for (int i = 0; !folder.isEmpty() && i < m_hRootItem->childCount() && listed == nullptr; ++i) {
    const AlbumInfo* album = AlbumOf(m_hRootItem->child(i));
    if (album != nullptr && Shown(album->Folder) == folder) {
      listed = m_hRootItem->child(i);
    }
  }
  if (listed != nullptr && listed != m_pDownloadingItem) {
    // Has to come before the new assignment, because EndDownloading restores or deletes whatever
    // m_pDownloadingItem points to.
    EndDownloading();
    m_pDownloadingItem = listed;
    ForgetHealthRead(listed);  // its mark says more for now, and its end reads the record
  } else if (listed == nullptr && !m_bOwnDownloadingItem) {
    EndDownloading();
    // It carries no album address, so selecting it emits nothing and it gets no context menu.
    m_pDownloadingItem = new QTreeWidgetItem();
    if (!m_imgAlbum.isNull()) {
      m_pDownloadingItem->setIcon(0, QIcon(QPixmap::fromImage(m_imgAlbum)));
    }
    m_pDownloadingItem->setSizeHint(0, QSize(-1, kItemHeight));
    m_hRootItem->addChild(m_pDownloadingItem);
    m_hRootItem->setExpanded(true);
    m_bOwnDownloadingItem = true;
  }
  m_pDownloadingItem->setText(0, QString::fromUtf16(u"%1 (正在下载)").arg(name));
  m_pDownloadingItem->setToolTip(0, folder.isEmpty() ? name : folder);
  QFont font = m_wndAlbumTree.font();
  font.setItalic(true);
  m_pDownloadingItem->setFont(0, font);
  return m_pDownloadingItem;
}

// Deletes the temporary item, or gives a borrowed one its normal font back and its text from the
// record on disk. Without a marked item it does nothing, so it may be called at any time.
void CAlbumListView::EndDownloading() {
  if (m_pDownloadingItem == nullptr) {
    return;
  }
  if (m_bOwnDownloadingItem) {
    // Deleting an item also takes it out of its parent and the tree.
    delete m_pDownloadingItem;
  } else {
    m_pDownloadingItem->setFont(0, m_wndAlbumTree.font());
    if (const AlbumInfo* album = AlbumOf(m_pDownloadingItem)) {
      ForgetHealthRead(m_pDownloadingItem);
      ShowAlbum(*m_pDownloadingItem, *album);
    }
  }
  m_pDownloadingItem = nullptr;
  m_bOwnDownloadingItem = false;
}

// Finds the item by comparing addresses. It returns right after the deletion, so the loop does not
// go on with a child count that has changed.
void CAlbumListView::RemoveAlbum(const AlbumInfo* album) {
  for (int i = 0; m_hRootItem != nullptr && album != nullptr && i < m_hRootItem->childCount();
       ++i) {
    QTreeWidgetItem* item = m_hRootItem->child(i);
    if (AlbumOf(item) == album) {
      if (item == m_pDownloadingItem) {
        // Cleared so that EndDownloading does not touch a deleted item. The item found here is a
        // borrowed one, since a temporary one has no album, so m_bOwnDownloadingItem is already
        // false.
        m_pDownloadingItem = nullptr;
      }
      ForgetHealthRead(item);
      delete item;
      return;
    }
  }
}

// Null for the root, for an item not yet in the tree, and for items without an album address, such
// as absent albums and a first download.
const AlbumInfo* CAlbumListView::AlbumOf(const QTreeWidgetItem* item) {
  if (item == nullptr || item->parent() == nullptr) {
    return nullptr;
  }
  return reinterpret_cast<const AlbumInfo*>(item->data(0, kAlbumRole).value<quintptr>());
}

// Follows the current item, not the selection: an album chosen in addition to others is announced
// too. Losing the current item or moving to the root emits nothing.
void CAlbumListView::OnSelchangedAlbumTree(QTreeWidgetItem* current) {
  if (current == nullptr) {
    return;
  }
  Trace("CAlbumListView::OnSelchangedAlbumTree \n");
  if (current == m_hRootItem) {
    return;
  }
  if (const AlbumInfo* album = AlbumOf(current)) {
    emit albumSelected(album);
  }
}

void CAlbumListView::OnContextMenu(QContextMenuEvent* event) {
  // Asked for from the keyboard: no position to find an album at.
  if (event->reason() == QContextMenuEvent::Keyboard) {
    return;
  }
  QTreeWidgetItem* item = m_wndAlbumTree.itemAt(event->pos());
  if (item == nullptr) {
    return;
  }
  // Selected first, so the view already shows the album the menu is about; an album of a
  // selection of several keeps the others chosen.
  if (!item->isSelected() || item == m_hRootItem) {
    // Makes the clicked item current and the only one selected.
    m_wndAlbumTree.setCurrentItem(item);
  } else {
    // Moves only the current item, which SelectedAlbum reads, and leaves the selection as it is
    // for SelectedAlbums.
    m_wndAlbumTree.setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
  }
  if (item == m_hRootItem) {
    return;
  }
  m_wndAlbumTree.setFocus(Qt::PopupFocusReason);
  const AlbumInfo* album = AlbumOf(item);
  if (album == nullptr) {
    return;  // an album being downloaded for the first time is not in the catalogue yet
  }
  QMenu menu(this);
  QAction* open = menu.addAction(QStringLiteral("打开所在目录"));
  QAction* info = menu.addAction(QStringLiteral("相册信息"));
  menu.addSeparator();
  QAction* resume = menu.addAction(QStringLiteral("重新下载未完成的图片"));
  QAction* update = menu.addAction(QStringLiteral("检查更新"));
  QAction* copy = menu.addAction(QStringLiteral("复制文件夹路径"));
  menu.addSeparator();
  QAction* remove = menu.addAction(QStringLiteral("从列表中移除"));
  // The branches below go by the action pointers; the ids travel with the actions to whatever
  // m_fnRunMenu holds.
  open->setData(ID_OPEN_ALBUM_FOLDER);
  info->setData(ID_ALBUM_INFO);
  resume->setData(ID_ALBUM_RESUME);
  update->setData(ID_ALBUM_CHECK_UPDATE);
  copy->setData(ID_ALBUM_COPY_PATH);
  remove->setData(ID_ALBUM_REMOVE);
  // A menu closed without a choice gives null, which matches none of the actions.
  QAction* chosen = m_fnRunMenu ? m_fnRunMenu(menu, event->globalPos()) : nullptr;
  if (chosen == open) {
    OnOpenAlbumFolder();
  } else if (chosen == info) {
    OnAlbumInfo();
  } else if (chosen == resume) {
    emit resumeRequested(album);
  } else if (chosen == update) {
    // This entry works on the whole selection, the others on one album. If nothing is selected by
    // now, the clicked album is used.
    std::vector<const AlbumInfo*> albums = SelectedAlbums();
    if (albums.empty()) {
      albums.push_back(album);
    }
    emit updateRequested(albums);
  } else if (chosen == copy) {
    OnCopyAlbumPath();
  } else if (chosen == remove) {
    emit removeRequested(album);
  }
}

// Returns the album of the current item, which stays a single one even when several are selected.
const AlbumInfo* CAlbumListView::SelectedAlbum() const {
  QTreeWidgetItem* item = m_wndAlbumTree.currentItem();
  if (item == nullptr || item == m_hRootItem) {
    return nullptr;
  }
  return AlbumOf(item);
}

// Returns the albums in the order of the list, not in the order they were clicked. Items without
// an album are left out.
std::vector<const AlbumInfo*> CAlbumListView::SelectedAlbums() const {
  std::vector<const AlbumInfo*> albums;
  for (int i = 0; m_hRootItem != nullptr && i < m_hRootItem->childCount(); ++i) {
    QTreeWidgetItem* item = m_hRootItem->child(i);
    if (item->isSelected()) {
      if (const AlbumInfo* album = AlbumOf(item)) {
        albums.push_back(album);
      }
    }
  }
  return albums;
}

void CAlbumListView::OnAlbumInfo() {
  const AlbumInfo* album = SelectedAlbum();
  if (album == nullptr || !m_fnMessageBox) {
    return;
  }
  const QString text = QStringLiteral("相册路径: ") + QString::fromStdU16String(album->Folder);
  m_fnMessageBox(this, QStringLiteral("相册信息"), text);
}

void CAlbumListView::OnCopyAlbumPath() {
  if (const AlbumInfo* album = SelectedAlbum()) {
    // Copies the folder as it is stored, not the form that Shown makes for display.
    QGuiApplication::clipboard()->setText(QString::fromStdU16String(album->Folder));
  }
}

void CAlbumListView::OnOpenAlbumFolder() {
  const AlbumInfo* album = SelectedAlbum();
  if (album == nullptr || !m_fnOpenUrl) {
    return;
  }
  // fromLocalFile escapes characters that mean something in a URL, so a "#" in a folder name stays
  // part of the path.
  m_fnOpenUrl(QUrl::fromLocalFile(QString::fromStdU16String(album->Folder)));
}

}  // namespace fenk
