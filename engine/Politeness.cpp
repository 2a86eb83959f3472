/*
 * Sorts answer statuses into kinds and works out the pause before a retry, keeping no state.
 */
#include "engine/Politeness.h"

#include <algorithm>

namespace fenk {

AnswerKind ClassifyAnswer(long status) {
  if (status == 429 || (status >= 500 && status <= 599)) {
    return AnswerKind::Busy;
  }
  if (status == 403 || status == 418) {
    return AnswerKind::Refused;
  }
  return AnswerKind::Ordinary;
}

std::optional<std::chrono::milliseconds> RetryPause(
    const PolitenessTimes& times, int triesDone, std::optional<std::chrono::seconds> retryAfter) {
  if (triesDone < 1 || triesDone >= kPhotoTryLimit) {
    return std::nullopt;
  }
  // With the default 1000 ms the pauses after tries 1, 2 and 3 are 1000, 2000 and 4000 ms; the
  // check above keeps the shift within 0 to 2.
  std::chrono::milliseconds pause = times.firstRetryPause * (1 << (triesDone - 1));
  if (retryAfter) {
    if (*retryAfter > std::chrono::duration_cast<std::chrono::seconds>(times.longestRetryAfter)) {
      return std::nullopt;
    }
    pause = std::max<std::chrono::milliseconds>(pause, *retryAfter);
  }
  return pause;
}

}  // namespace fenk
