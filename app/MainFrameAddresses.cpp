// The main window taking addresses from outside its address box.
#include "app/AddressDrop.h"
#include "app/AddressIntake.h"
#include "app/Commands.h"
#include "app/ExplorerToolBar.h"
#include "app/MainFrame.h"
#include "app/ToolBarButtons.h"
#include "ui/AlbumListView.h"
#include "ui/FenkView.h"

namespace fenk {

void CMainFrame::CreateAddressIntake() {
  m_pIntake = new CAddressIntake(
      [this] { return m_download.Busy(); },
      [this](const QString& address) {
        CToolBarEditBoxButton* box =
            m_wndToolBar != nullptr ? m_wndToolBar->FindEditBox(ID_ADDRESS_BOX) : nullptr;
        if (box != nullptr) {
          box->setText(address);
          OnStartDownload();
        }
      },
      this);
  auto* drop = new CAddressDrop(*this, m_wndAlbumView->Tree(),
                                [this](const QStringList& addresses) { TakeAddresses(addresses); });
  // The thumbnail view would take a drop as a move of its own items.
  if (m_pView != nullptr) {
    drop->AlsoWatch(*m_pView->viewport());
  }
  drop->AlsoWatch(*m_wndAlbumView->Tree().viewport());
}

void CMainFrame::TakeAddresses(const QStringList& addresses) {
  if (m_pIntake != nullptr) {
    m_pIntake->Take(addresses);
  }
}

QStringList CMainFrame::PendingAddresses() const {
  return m_pIntake != nullptr ? m_pIntake->Pending() : QStringList();
}

}  // namespace fenk
