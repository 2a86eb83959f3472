/*
 * Adapts the number of parallel transfers to the server's answers and decides whether and when a
 * photo is tried again. Take moves the window and counts slow-downs; a transfer's mark, compared
 * with that count, shows whether its answer is out of date.
 */
#include "engine/TransferWindow.h"

#include <algorithm>

namespace fenk {

TransferWindow::TransferWindow(int limit, const PolitenessTimes& times, PauseHook pause)
    : m_nLimit(std::max(1, limit)),
      m_times(times),
      m_fnPause(std::move(pause)),
      m_nWindow(m_nLimit),
      m_nPausesLeft(times.refusalPausesPerAlbum) {}

TransferWindow::Verdict TransferWindow::Take(const Answer& answer, Clock::time_point now,
                                             bool stopped) {
  Verdict verdict;
  // Two busy answers with mark 0 at window 8: the first makes it 4 and the count 1, the second is
  // then stale and leaves 4.
  const bool current = answer.mark == m_nSlowDowns;
  switch (ClassifyAnswer(answer.status)) {
    case AnswerKind::Ordinary:
      if (answer.status != 0 && current) {
        m_nWindow = std::min(m_nLimit, m_nWindow + 1);
      }
      break;
    case AnswerKind::Busy: {
      if (current) {
        m_nWindow = std::max(1, m_nWindow / 2);
        ++m_nSlowDowns;
      }
      const auto pause = RetryPause(m_times, answer.tries, answer.retryAfter);
      if (pause && !stopped) {
        verdict.retryAt = now + Actual(*pause);
      }
      break;
    }
    case AnswerKind::Refused: {
      m_nWindow = 1;
      ++m_nSlowDowns;
      // Refusals during a running pause join it and use up none of m_nPausesLeft.
      bool pausing = now < m_pauseUntil;
      if (!pausing && m_nPausesLeft > 0 && !stopped) {
        --m_nPausesLeft;
        pausing = true;
        m_pauseUntil = now + Actual(m_times.refusalPause);
        verdict.pauseBegan = true;
      }
      if (pausing && answer.tries < kPhotoTryLimit && !stopped) {
        verdict.retryAt = m_pauseUntil;
      }
      break;
    }
  }
  return verdict;
}

}  // namespace fenk
