/*
 * Matches finish words to runs: Begin counts the stop report an open run still owes, and Finish
 * swallows that many before one closes the current run.
 */
#include "engine/DownloadRun.h"

#include "engine/Notifications.h"

namespace fenk {

void CDownloadRun::Begin() {
  if (m_bOpen) {
    ++m_nStaleStops;
  }
  m_bOpen = true;
  m_bAlbumEnded = false;
  m_bStopTaken = false;
}

bool CDownloadRun::TakeStop(bool workerRunning) {
  if (!workerRunning || m_bStopTaken) {
    return false;
  }
  m_bStopTaken = true;
  return true;
}

std::optional<uint32_t> CDownloadRun::Finish(uint32_t finishWord) {
  if ((finishWord & FINISH_FLAG_STOPPED) == 0) {
    m_bAlbumEnded = true;
    return finishWord;
  }
  if (m_nStaleStops > 0) {
    --m_nStaleStops;
    return std::nullopt;
  }
  // Begin followed directly by a stop report gives false, so the word's count is replaced by the
  // empty flag.
  const bool walked = !m_bOpen || m_bAlbumEnded;
  m_bOpen = false;
  m_bAlbumEnded = false;
  if (!walked) {
    return FINISH_FLAG_STOPPED | FINISH_FLAG_EMPTY;
  }
  return finishWord;
}

}  // namespace fenk
