// The first page of the album waiting next in the queue, asked for as soon as the album before
// it has nothing more to ask of the site: while that album's record goes to the disk and its end
// is reported, the page is on its way. The site still sees one request at a time.
//
// The walk of the next album takes the page as if it had asked for it itself; a page that was
// cut short (its job stopped, or the worker going) is asked for again by that walk.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "engine/DoubanParser.h"
#include "http/WinHttpClient.h"

namespace fenk {

class PagePrefetch {
 public:
  using PageFetch = CqDoubanParser::PageFetch;
  // `cut`: the request was cut short; the page holds nothing to go by.
  using Delivery = std::function<void(PageFetch page, bool cut)>;

  // `page` as PreparePage gave it for the job `job`, ready to be asked for.
  PagePrefetch(uint64_t job, PageFetch page)
      : m_nJob(job), m_strAddress(page.address), m_page(std::move(page)) {}

  uint64_t Job() const { return m_nJob; }
  const std::u16string& Address() const { return m_strAddress; }

  // Sets the request up with `parser`'s settings of now, on the thread that owns them.
  void Prepare(const CqDoubanParser& parser);
  // Sends the request set up (on a transfer thread; the settings may change meanwhile), and
  // hands the page to the delivery when one is set.
  void Fetch();
  // Ends the request within a tenth of a second; the page then counts as cut. Any thread.
  void Cancel() { m_bCancel.store(true); }
  // `deliver` gets the page once it is in: at once, here, when it is in already, otherwise on
  // the thread that asked for it.
  void Deliver(Delivery deliver);

 private:
  const uint64_t m_nJob;
  const std::u16string m_strAddress;
  std::atomic<bool> m_bCancel{false};
  std::mutex m_mutex;
  PageFetch m_page;
  std::unique_ptr<WinHttpClient> m_pClient;  // set up by Prepare, sent by Fetch
  bool m_bDone = false;
  bool m_bCut = false;
  Delivery m_deliver;
};

}  // namespace fenk
