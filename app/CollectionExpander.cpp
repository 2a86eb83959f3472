#include "app/CollectionExpander.h"

#include <QMetaObject>

#include "engine/DoubanParser.h"
#include "engine/DownloadSettings.h"

namespace fenk {

CCollectionExpander::CCollectionExpander(Listed listed, QObject* parent)
    : QObject(parent), m_fnListed(std::move(listed)) {}

CCollectionExpander::~CCollectionExpander() {
  m_bStop = true;
  if (m_pPages) {
    m_pPages->AbortTransfers();
  }
  Join();
}

void CCollectionExpander::Join() {
  if (m_thread.joinable()) {
    m_thread.join();
  }
}

bool CCollectionExpander::List(const std::u16string& address, const DownloadSettings& settings) {
  if (m_bBusy) {
    return false;
  }
  Join();  // the thread of the listing before has posted its result and is ending
  m_bBusy = true;
  // A parser of each listing's own: the worker's belongs to the album walk.
  m_pPages = std::make_unique<CqDoubanParser>();
  CqDoubanParser& pages = *m_pPages;
  ApplySiteAccess(pages, settings);
  m_thread = std::thread([this, address, &pages] {
    // The cookies of a run are otherwise read at the start of an album walk.
    pages.LoadCookies();
    CollectionLister lister(pages);
    CollectionListing listing = lister.List(address, [this] { return m_bStop.load(); });
    QMetaObject::invokeMethod(
        this,
        [this, listing = std::move(listing)] {
          m_bBusy = false;
          if (!m_bStop) {
            m_fnListed(listing);
          }
        },
        Qt::QueuedConnection);
  });
  return true;
}

}  // namespace fenk
