// Lists a collection address (a member's album list, a small site's page, an event's page) on a
// thread of its own, so the window never waits for the site; the listing comes back on the
// window's thread. One listing at a time.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "engine/CollectionLister.h"
#include "engine/DownloadController.h"

namespace fenk {

class CqDoubanParser;

class CCollectionExpander : public QObject {
  Q_OBJECT

 public:
  using Listed = std::function<void(const CollectionListing& listing)>;

  // `listed` runs on the window's thread once a listing has ended.
  CCollectionExpander(Listed listed, QObject* parent = nullptr);
  // Stops a listing in flight (its transfers cut) and waits for its thread.
  ~CCollectionExpander() override;

  // Starts listing `address` with the proxy, cookies and user agent of `settings`; false while
  // a listing runs.
  bool List(const std::u16string& address, const DownloadSettings& settings);
  bool Busy() const { return m_bBusy; }

 private:
  void Join();

  Listed m_fnListed;
  std::unique_ptr<CqDoubanParser> m_pPages;
  std::atomic<bool> m_bStop{false};
  bool m_bBusy = false;
  std::thread m_thread;
};

}  // namespace fenk
