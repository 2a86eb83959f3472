/*
 * Builds the settings dialog and controls the moves between its two pages. A click in the
 * navigation bar and a call from code both end in SetActivePage, which asks the page being left to
 * accept its values, lets the new page initialize itself, then brings the stack and the bar into
 * line. m_nActive is the page both must agree with. OnOK puts the same question to the active page
 * before any page writes.
 */
#include "ui/OptionPropertySheet.h"

#include <QtCore/qresource.h>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <mutex>

// The resources live in a static library, so nothing pulls them in unless they are registered
// by name; this must sit outside any namespace.
static void RegisterSettingsResources() { Q_INIT_RESOURCE(settings); }

namespace fenk {
namespace {

constexpr int kIconSize = 32;

// The page icons: two 32 x 32 pictures side by side, album page first.
QIcon PageIcon(int index) {
  // Registration has to come before the image is loaded, as the ":/" path resolves only
  // afterwards; the flag keeps it to one run for both icons.
  static std::once_flag registered;
  std::call_once(registered, RegisterSettingsResources);
  const QImage icons(QStringLiteral(":/fenk/settings/settings-pages.png"));
  // A picture that fails to load has width 0 and gives an empty icon; page 1 needs a width of at
  // least 64.
  if (icons.width() < (index + 1) * kIconSize) {
    return QIcon();
  }
  const QPixmap picture =
      QPixmap::fromImage(icons.copy(index * kIconSize, 0, kIconSize, kIconSize));
  QIcon icon(picture);
  icon.addPixmap(picture, QIcon::Selected);  // the chosen page's icon keeps its colours
  return icon;
}

}  // namespace

COptionProertySheet::COptionProertySheet(ProgramSettings& settings, QWidget* parent)
    : QDialog(parent), m_pageAlbum(settings), m_pageConnection(settings) {
  setWindowTitle(QString::fromUtf8("设置"));
  m_pNavigation = new QListWidget(this);
  m_pNavigation->setObjectName(QStringLiteral("navigation-bar"));
  m_pNavigation->setViewMode(QListView::IconMode);
  m_pNavigation->setFlow(QListView::TopToBottom);
  m_pNavigation->setMovement(QListView::Static);
  m_pNavigation->setIconSize(QSize(kIconSize, kIconSize));
  m_pNavigation->setFixedWidth(kNavigationWidth);
  m_pNavigation->setSpacing(4);
  m_pNavigation->setWrapping(false);
  m_pPages = new QStackedWidget(this);
  QSize largest;
  for (int i = 0; i < GetPageCount(); ++i) {
    CPropertyPage& page = GetPage(i);
    auto* item = new QListWidgetItem(PageIcon(i), page.Title(), m_pNavigation);
    // The whole width of the bar, so the icon and its caption sit in the middle.
    item->setSizeHint(QSize(kNavigationWidth - 14, 60));
    item->setTextAlignment(Qt::AlignCenter);
    // The stack becomes the parent of a page that is a member of this dialog. Members are
    // destroyed before the base class deletes its child widgets, and a page then leaves its
    // parent, so it is not deleted twice.
    m_pPages->addWidget(&page);
    // Width and height grow separately: pages of 300 x 200 and 250 x 240 would give 300 x 240.
    largest = largest.expandedTo(page.size());
  }
  m_pPages->setFixedSize(largest);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_btnOk = buttons->button(QDialogButtonBox::Ok);
  m_btnCancel = buttons->button(QDialogButtonBox::Cancel);
  m_btnOk->setObjectName(QStringLiteral("ok"));
  m_btnCancel->setObjectName(QStringLiteral("cancel"));
  connect(m_btnOk, &QPushButton::clicked, this, &COptionProertySheet::OnOK);
  connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* row = new QHBoxLayout;
  row->addWidget(m_pNavigation);
  row->addWidget(m_pPages);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Selected before the signal is connected, so building the dialog does not run SetActivePage.
  m_pNavigation->setCurrentRow(0);
  connect(m_pNavigation, &QListWidget::currentRowChanged, this,
          &COptionProertySheet::OnNavigationChanged);
  // The first page is the one shown when the dialog opens.
  m_pageAlbum.EnsureInitialized();
}

void COptionProertySheet::showEvent(QShowEvent* event) {
  GetPage(m_nActive).EnsureInitialized();
  QDialog::showEvent(event);
}

// Any index but 1 gives the album page, so callers check the range themselves, as SetActivePage
// does.
CPropertyPage& COptionProertySheet::GetPage(int index) const {
  auto& self = const_cast<COptionProertySheet&>(*this);
  if (index == 1) {
    return self.m_pageConnection;
  }
  return self.m_pageAlbum;
}

bool COptionProertySheet::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount()) {
    return false;
  }
  if (index != m_nActive) {
    if (!GetPage(m_nActive).OnKillActive()) {
      // After a click the bar already marks the new row. It is put back with signals blocked, or
      // the change would call SetActivePage again from inside this call.
      const QSignalBlocker blocker(m_pNavigation);
      m_pNavigation->setCurrentRow(m_nActive);
      return false;
    }
    m_nActive = index;
  }
  GetPage(index).EnsureInitialized();
  m_pPages->setCurrentIndex(index);
  const QSignalBlocker blocker(m_pNavigation);
  m_pNavigation->setCurrentRow(index);
  return true;
}

void COptionProertySheet::OnNavigationChanged(int row) { SetActivePage(row); }

void COptionProertySheet::OnOK() {
  // Only the active page is asked, since SetActivePage has already asked each page that was left.
  // A refusal keeps the dialog open with nothing written.
  if (!GetPage(m_nActive).OnKillActive()) {
    return;
  }
  for (int i = 0; i < GetPageCount(); ++i) {
    if (GetPage(i).IsInitialized()) {
      GetPage(i).OnOK();
    }
  }
  accept();
}

}  // namespace fenk
