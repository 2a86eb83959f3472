#include "engine/DoubanThread.h"

#include <string>

#include "engine/DownloadEvent.h"
#include "engine/Notifications.h"

namespace fenk {

CqDoubanThread::CqDoubanThread() = default;

// The thread walks pages with m_parser: it must end before the parser goes.
CqDoubanThread::~CqDoubanThread() { EndWorkerThread(); }

int CqDoubanThread::Stop(uint32_t timeoutMs) {
  if (!BeginStop()) {
    return 1;
  }
  m_parser.CancelEvent().Set();
  // Transfers in flight are cut at once, whatever the server does: a stop is never kept
  // waiting by a photo that trickles in or a server that went quiet.
  m_parser.AbortTransfers();
  EndThread(timeoutMs);
  m_parser.ClearAbort();
  m_parser.Post(MakeEventNotification(events::Stopped{LastCounts()}));
  FinishStop();
  return 0;
}

void CqDoubanThread::Add(const char16_t* address) {
  if (address == nullptr) {
    return;
  }
  Add(std::u16string_view(address));
}

void CqDoubanThread::Add(std::u16string_view address) {
  const tagURL item = tagURL::FromText(address);
  CWorkThread<tagURL>::Add(&item);
}

AlbumCounts CqDoubanThread::LastCounts() const {
  return AlbumCounts{m_lPhotoCount.load(), m_parser.SavedPhotoCount(), m_parser.KeptPhotoCount(),
                     m_parser.FailedPhotoCount()};
}

void CqDoubanThread::AbortInFlight() { m_parser.AbortTransfers(); }

void CqDoubanThread::Process(const tagURL& item) {
  m_lPhotoCount.store(0);
  m_parser.BeginAlbum();
  const AlbumEnd end = m_parser.WalkAlbum(
      item.View(), [this] { return IsStopped() != 0; },
      [this](int photos) { m_lPhotoCount.fetch_add(photos); });
  m_parser.Post(
      MakeEventNotification(events::AlbumEnded{LastCounts(), end, std::u16string(item.View())}));
}

}  // namespace fenk
