// How the album walk answers a photo server that asks it to slow down: busy answers (429 and
// the 5xx statuses) are tried again after growing pauses, refusals (403, 418) hold back the
// album's new transfers for a while.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace fenk {

// Tries of one photo: the first and up to three more.
inline constexpr int kPhotoTryLimit = 4;

struct PolitenessTimes {
  // Before the second try of a busy photo; doubled before each further try.
  std::chrono::milliseconds firstRetryPause{1000};
  // A server that asks for a longer wait (Retry-After) is not asked again for that photo.
  std::chrono::milliseconds longestRetryAfter{120000};
  // How long a refusal holds back the album's new transfers.
  std::chrono::milliseconds refusalPause{30000};
  // Refusals after this many pauses in one album fail their photo without a pause.
  int refusalPausesPerAlbum = 3;
};

enum class AnswerKind {
  Ordinary,  // the photo is done with this answer, whatever it is
  Busy,      // 429 and every 5xx: the photo is tried again after a pause
  Refused,   // 403 and 418: the album's new transfers pause
};

AnswerKind ClassifyAnswer(long status);

// The pause before the next try of a photo whose `triesDone`-th try had a busy answer that
// asked for `retryAfter`: the growing pause, or the server's wait when that is longer. nullopt:
// the photo is not tried again (its tries are used up, or the server asks for too long a wait).
std::optional<std::chrono::milliseconds> RetryPause(const PolitenessTimes& times, int triesDone,
                                                    std::optional<std::chrono::seconds> retryAfter);

}  // namespace fenk
