#include "engine/PageTries.h"

#include <algorithm>

namespace fenk {

std::optional<std::chrono::milliseconds> PageRetryPause(const CqDoubanParser::PageFetch& fetch,
                                                        int triesDone,
                                                        const PolitenessTimes& times) {
  using State = CqDoubanParser::PageFetch::State;
  const bool busy =
      fetch.state == State::ErrorPage && ClassifyAnswer(fetch.status) == AnswerKind::Busy;
  // Failed: no whole answer after the client's own attempts (a reset, a cut, a time-out).
  const bool cut = fetch.state == State::Failed;
  if (!busy && !cut) {
    return std::nullopt;
  }
  std::optional<std::chrono::seconds> wait;
  if (busy && fetch.retryAfter) {
    wait = std::min(*fetch.retryAfter,
                    std::chrono::duration_cast<std::chrono::seconds>(times.longestRetryAfter));
  }
  return RetryPause(times, triesDone, wait);
}

}  // namespace fenk
