#include "engine/DoubanThread.h"

#include <string>

#include "engine/FrontEndTexts.h"
#include "engine/Notifications.h"
#include "platform/TextConvert.h"

namespace fenk {

CqDoubanThread::CqDoubanThread() = default;

// The thread walks pages with m_parser: it must end before the parser goes.
CqDoubanThread::~CqDoubanThread() { EndWorkerThread(); }

int CqDoubanThread::Stop(uint32_t timeoutMs) {
  if (!BeginStop()) {
    return 1;
  }
  m_parser.CancelEvent().Set();
  EndThread(timeoutMs);
  m_parser.ClearAbort();
  m_parser.Post(MakeFinishNotification(StopFinishWord(m_lPhotoCount.load())));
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

void CqDoubanThread::AbortInFlight() { m_parser.AbortTransfers(); }

void CqDoubanThread::Process(const tagURL& item) {
  m_lPhotoCount.store(0);
  m_parser.BeginAlbum();
  m_parser.WalkAlbum(
      item.View(), [this] { return IsStopped() != 0; },
      [this](int photos) { m_lPhotoCount.fetch_add(photos); });
  if (const int32_t failed = m_parser.FailedPhotoCount(); failed > 0) {
    m_parser.Post(
        MakeTextNotification(WMU_DOWNLOAD_LOG, FailedPhotosLine(failed), kLogLineCapacity));
  }
  m_parser.Post(MakeFinishNotification(AlbumFinishWord(m_lPhotoCount.load())));
}

}  // namespace fenk
