// The main window taking addresses from outside its address box.
#include "app/AddressDrop.h"
#include "app/DownloadQueue.h"
#include "app/MainFrame.h"
#include "ui/AlbumListView.h"
#include "ui/FenkView.h"

namespace fenk {

void CMainFrame::CreateAddressIntake() {
  LoadQueue();
  auto* drop = new CAddressDrop(*this, m_wndAlbumView->Tree(),
                                [this](const QStringList& addresses) { TakeAddresses(addresses); });
  // The thumbnail view would take a drop as a move of its own items.
  if (m_pView != nullptr) {
    drop->AlsoWatch(*m_pView->viewport());
  }
  drop->AlsoWatch(*m_wndAlbumView->Tree().viewport());
}

void CMainFrame::TakeAddresses(const QStringList& addresses) { EnqueueAddresses(addresses, true); }

QStringList CMainFrame::PendingAddresses() const {
  QStringList pending;
  for (int row = 0; m_pQueue != nullptr && row < m_pQueue->Size(); ++row) {
    if (m_pQueue->Row(row).state == QueueState::Waiting) {
      pending << m_pQueue->Row(row).address;
    }
  }
  return pending << m_unlisted;
}

}  // namespace fenk
