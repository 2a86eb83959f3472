// How many transfers an album runs at once, and what each answer does to a photo: checked
// answer by answer, without a server or a clock.
#include "engine/TransferWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fenk {
namespace {

using namespace std::chrono_literals;
using Clock = TransferWindow::Clock;

PolitenessTimes Times() {
  PolitenessTimes times;
  times.firstRetryPause = 1000ms;
  times.longestRetryAfter = 120000ms;
  times.refusalPause = 30000ms;
  times.refusalPausesPerAlbum = 2;
  return times;
}

// One answer in a sequence, and what the window should say after it.
struct Step {
  long status = 0;
  int tries = 1;
  bool sentBeforeLastSlowDown = false;  // the try started before the last busy or refused answer
  std::optional<int> retryAfterSeconds;
  // Expected:
  int allowed = 1;               // transfers allowed afterwards
  std::optional<int> retryInMs;  // nullopt: the photo is done
  bool pauseBegins = false;
};

// An answer to the first try of a photo, sent after the last slow-down.
Step Answer(long status, int allowed, std::optional<int> retryInMs = {}, bool pauseBegins = false) {
  Step step;
  step.status = status;
  step.allowed = allowed;
  step.retryInMs = retryInMs;
  step.pauseBegins = pauseBegins;
  return step;
}

Step Try(int tries, Step step) {
  step.tries = tries;
  return step;
}

Step SentBefore(Step step) {
  step.sentBeforeLastSlowDown = true;
  return step;
}

Step RetryAfter(int seconds, Step step) {
  step.retryAfterSeconds = seconds;
  return step;
}

struct Script {
  std::string name;
  int limit;
  bool stopped;
  std::vector<Step> steps;
};

TEST(TransferWindowTest, AnswersWidenNarrowAndPauseTheWindow) {
  const Script scripts[] = {
      {"the album starts at its limit and ordinary answers keep it there",
       4,
       false,
       {Answer(200, 4), Answer(404, 4), Answer(0, 4)}},
      {"after a refusal every answer opens one more, up to the limit; no answer opens nothing",
       4,
       false,
       {Answer(403, 1, 30000, true), Answer(0, 1), Answer(200, 2), Answer(200, 3), Answer(404, 4),
        Answer(200, 4)}},
      {"a limit of one stays at one", 1, false, {Answer(200, 1), Answer(200, 1)}},
      {"busy answers halve the window and are tried again after growing pauses",
       8,
       false,
       {Answer(503, 4, 1000), Try(2, Answer(429, 2, 2000)), Try(3, Answer(500, 1, 4000)),
        Try(4, Answer(500, 1))}},
      {"a longer Retry-After is honoured; one past the longest gives the photo up",
       4,
       false,
       {RetryAfter(10, Answer(503, 2, 10000)), Try(2, RetryAfter(121, Answer(503, 1)))}},
      {"answers to tries sent before a slow-down neither widen nor halve again",
       8,
       false,
       {Answer(503, 4, 1000), SentBefore(Answer(503, 4, 1000)), SentBefore(Answer(200, 4)),
        Answer(200, 5)}},
      {"a refusal sets the window to one and pauses every new transfer",
       4,
       false,
       {Answer(200, 4), Answer(403, 1, 30000, true), SentBefore(Answer(418, 1, 30000))}},
      {"a stop gives up every retry and begins no pause",
       4,
       true,
       {Answer(503, 2), Answer(403, 1), Answer(200, 2)}},
  };
  for (const Script& script : scripts) {
    TransferWindow window(script.limit, Times());
    Clock::time_point now{};
    for (size_t i = 0; i < script.steps.size(); ++i) {
      const Step& step = script.steps[i];
      const uint64_t mark = step.sentBeforeLastSlowDown ? window.Mark() - 1 : window.Mark();
      std::optional<std::chrono::seconds> retryAfter;
      if (step.retryAfterSeconds) {
        retryAfter = std::chrono::seconds(*step.retryAfterSeconds);
      }
      const auto verdict =
          window.Take({step.status, step.tries, retryAfter, mark}, now, script.stopped);
      const std::string where = script.name + ", answer " + std::to_string(i + 1);
      EXPECT_EQ(window.Allowed(), step.allowed) << where;
      ASSERT_EQ(verdict.retryAt.has_value(), step.retryInMs.has_value()) << where;
      if (verdict.retryAt) {
        EXPECT_EQ(*verdict.retryAt - now, std::chrono::milliseconds(*step.retryInMs)) << where;
      }
      EXPECT_EQ(verdict.pauseBegan, step.pauseBegins) << where;
    }
  }
}

TEST(TransferWindowTest, RefusalPausesAreCountedPerAlbumAndTheTriesOfAPhotoToo) {
  TransferWindow window(4, Times());
  Clock::time_point now{};
  // The first two refusals each begin a pause (the album allows two).
  for (int pause = 0; pause < 2; ++pause) {
    const auto verdict = window.Take({403, 1, {}, window.Mark()}, now, false);
    EXPECT_TRUE(verdict.pauseBegan);
    ASSERT_TRUE(verdict.retryAt);
    EXPECT_EQ(window.PausedUntil(), now + 30000ms);
    // Refused again during the pause: it waits for the same end, without a new pause.
    const auto during = window.Take({403, 2, {}, window.Mark()}, now + 1000ms, false);
    EXPECT_FALSE(during.pauseBegan);
    EXPECT_EQ(during.retryAt, now + 30000ms);
    // Its fourth try refused, a photo is given up even during a pause.
    EXPECT_FALSE(window.Take({403, 4, {}, window.Mark()}, now + 2000ms, false).retryAt);
    now += 30000ms;
  }
  const auto third = window.Take({403, 1, {}, window.Mark()}, now, false);
  EXPECT_FALSE(third.pauseBegan);
  EXPECT_FALSE(third.retryAt);
}

TEST(TransferWindowTest, ThePauseHookGivesThePauseReallyWaited) {
  TransferWindow window(4, Times(), [](std::chrono::milliseconds asked) { return asked / 100; });
  const Clock::time_point now{};
  EXPECT_EQ(window.Take({503, 1, {}, window.Mark()}, now, false).retryAt, now + 10ms);
  EXPECT_EQ(window.Take({403, 1, {}, window.Mark()}, now, false).retryAt, now + 300ms);
  EXPECT_TRUE(TransferWindow(4, Times()).Allowed() == 4 && TransferWindow(4, Times()).Widened() &&
              !TransferWindow(1, Times()).Widened());
}

}  // namespace
}  // namespace fenk
