/*
 * Sends one page request and hands the answer to a delivery, from whichever comes second: the end
 * of Fetch or the call of Deliver. Prepare must come before Fetch, which without a client counts
 * the page as cut.
 */
#include "engine/PagePrefetch.h"

#include <exception>

namespace fenk {

void PagePrefetch::Prepare(const CqDoubanParser& parser) {
  std::lock_guard lock(m_mutex);
  m_pClient = parser.PageClient(m_page, &m_bCancel);
}

void PagePrefetch::Fetch() {
  PageFetch page;
  std::unique_ptr<WinHttpClient> client;
  {
    std::lock_guard lock(m_mutex);
    page = m_page;
    client = std::move(m_pClient);
  }
  bool cut = m_bCancel.load() || !client;
  if (!cut) {
    try {
      CqDoubanParser::SendPage(*client, page);
    } catch (const std::exception&) {
      page.state = PageFetch::State::Failed;
    }
    // A request cut short failed for a reason of ours, not the site's: the walk asks again.
    cut = m_bCancel.load();
  }
  client.reset();
  std::lock_guard lock(m_mutex);
  m_page = std::move(page);
  m_bCut = cut;
  m_bDone = true;
  if (m_deliver) {
    // Runs with m_mutex held, so the delivery must not call Prepare or Deliver on this object.
    m_deliver(std::move(m_page), m_bCut);
  }
}

void PagePrefetch::Deliver(Delivery deliver) {
  std::lock_guard lock(m_mutex);
  if (m_bDone) {
    deliver(std::move(m_page), m_bCut);
  } else {
    m_deliver = std::move(deliver);
  }
}

}  // namespace fenk
